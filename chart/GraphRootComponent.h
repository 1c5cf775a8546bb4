#pragma once

#include "chart/ChannelSwitchGraphNode.h"
#include "core/WfParamsManager.h"

#include <functional>
#include <memory>

/** Hosts the chart's curve tree: sizes and paints it, runs every fade on one clock stepped by
    the display's refresh, and routes the chart panel's pointer actions to the handles of the
    channel on show. Takes no mouse clicks itself; the panel does. Message thread only. */
class GraphRootComponent : public GraphNode,
                           public juce::Component,
                           public WfParamsManager::AutomatableParamListener,
                           public WfParamsManager::NonAutomatableParamListener
{
public:
    GraphRootComponent();
    ~GraphRootComponent() override;

    void addChildNode (GraphNode* node) override;
    void childNodeChanged (GraphNode* node) override;
    void rebuildPaths() override {}
    void paintNode (juce::Graphics& g) override;
    /** Any change of a node's targets runs the clock, not only the hover, drag and engage ids. */
    void fadeTargetsChanged() override { startFade(); }

    void automatableParamChanged (int id, float value) override;
    void nonAutomatableParamChanged (int id, juce::var value) override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    ChannelSwitchGraphNode* getChannelSwitch() const noexcept { return channelSwitch; }

    //==============================================================================
    // Fades

    /** (Re)starts the fade clock: it runs until 250 ms after the last trigger. */
    void startFade();
    bool isFadeRunning() const noexcept { return vBlank != nullptr; }
    /** One tick of the fade clock, as the display's refresh calls it. */
    void advanceFadeClock();
    /** Milliseconds, monotonic; replaceable so that fades can be stepped without a display. */
    void setTimeSource (std::function<double()> millisecondClock);

    //==============================================================================
    // Pointer routing, on the channel on show

    bool isValueBoxEditing() const;
    /** Section mask of the nearest handle within 200 px, 0x4000 for none. */
    int findNearestHandle (juce::Point<float> point) const;
    void beginHandleDrag (int section, juce::Point<float> point);
    void dragHandle (int section, juce::Point<float> point);
    void endHandleDrag (int section);
    /** The wheel re-anchors a running drag at the handle's new place; the next drag event is
        swallowed. */
    void wheelHandle (int section, const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel);
    void clickHandleValueBox (int section, const juce::MouseEvent& event);

private:
    GraphMainNode* getShownChannel() const noexcept;

    ChannelSwitchGraphNode* channelSwitch = nullptr;
    std::unique_ptr<juce::VBlankAttachment> vBlank;
    std::function<double()> timeSource;
    double lastTick = 0.0;
    double elapsedFadeTime = 0.0;

    JUCE_DECLARE_NON_COPYABLE (GraphRootComponent)
};
