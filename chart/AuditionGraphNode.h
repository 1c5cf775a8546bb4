#pragma once

#include "chart/GraphColouredNode.h"
#include "core/WfParamsManager.h"

#include <functional>
#include <memory>

/** Darkens the chart outside the band being auditioned while a knob or handle of that band is
    held, with thin lines at the band's edges, fading in and out over 250 ms on the display's
    refresh. Not part of the curve tree: the chart panel owns it beside the root. Takes no mouse
    clicks. Message thread only. */
class AuditionGraphNode : public GraphColouredNode,
                          public juce::Component,
                          public WfParamsManager::AutomatableParamListener,
                          public WfParamsManager::NonAutomatableParamListener
{
public:
    AuditionGraphNode (WfParamsManager* params, int channel);
    ~AuditionGraphNode() override;

    void setActive (bool shouldBeActive) override;
    void setNodeSize (int width, int height, bool propagate) override;
    void setFrequencyRange (juce::Range<float> range, bool propagate) override;
    void setDecibelRange (juce::Range<float> range, bool propagate) override;
    void updateFromParameters() override;
    void rebuildPaths() override;
    void paintNode (juce::Graphics& g) override;
    void updateHighlight() override;
    void computeResponse() override {}
    void placeHandle() override {}

    void automatableParamChanged (int id, float value) override;
    void nonAutomatableParamChanged (int id, juce::var value) override;

    void resized() override;
    void paint (juce::Graphics& g) override;

    //==============================================================================
    /** Shows the component and (re)starts the fade clock. */
    void startFade();
    bool isFadeRunning() const noexcept { return vBlank != nullptr; }
    /** One tick of the fade clock, as the display's refresh calls it. */
    void advanceFadeClock();
    /** Milliseconds, monotonic; replaceable so that fades can be stepped without a display. */
    void setTimeSource (std::function<double()> millisecondClock);

    int getChannel() const noexcept { return channel; }
    int getAuditionBand() const noexcept { return auditionBand; }
    bool isAuditioning() const noexcept { return active; }
    float getLowEdge() const noexcept { return lowEdge; }
    float getHighEdge() const noexcept { return highEdge; }
    bool hasLowEdge() const noexcept { return hasLow != 0; }
    bool hasHighEdge() const noexcept { return hasHigh != 0; }
    float getEdgeOffset() const noexcept { return edgeOffset; }
    const juce::Path& getShadePath() const noexcept { return areaPath; }
    const juce::Path& getEdgePath() const noexcept { return outlinePath; }

private:
    /** Sets the edges of a band from channel c's current values; false for no band. */
    bool applyBand (int band, int c);
    float snapped (int id, float value) const;
    float current (int id) const;
    int pick (int c, int ch1Id, int ch2Id) const noexcept { return c == 0 ? ch1Id : ch2Id; }
    juce::Array<int> getFollowedIds (int c) const;
    int nodeWidth() const noexcept { return GraphNode::width; }
    int nodeHeight() const noexcept { return GraphNode::height; }

    WfParamsManager* params;
    int channel;
    int selectedChannel = 0;
    float lowEdge = -1.0f;
    float highEdge = -1.0f;
    int hasLow = 0;
    int hasHigh = 0;
    float edgeOffset = 0.0f;
    bool active = false;
    bool shown = false;
    /** The band last applied; 7 makes the next value count whatever it is. */
    int auditionBand = 0;
    bool listening = false;
    std::unique_ptr<juce::VBlankAttachment> vBlank;
    std::function<double()> timeSource;
    double lastTick = 0.0;
    double elapsedFadeTime = 0.0;

    JUCE_DECLARE_NON_COPYABLE (AuditionGraphNode)
};
