#pragma once

#include "chart/GraphMainNode.h"
#include "chart/SectionCircuit.h"
#include "chart/VORN_GraphPartNode.h"
#include "core/WfParamsManager.h"
#include "dsp/DigitalResponseCurve.h"
#include "dsp/ResponseCurve.h"

#include <map>
#include <vector>

/** The whole response of one channel: the audio path's digital high-pass and low-pass filters
    times the unit's passive network, drawn as a light outline with a faint fill. It is the
    parent of the channel's six section nodes, paints their curves under its own and their
    handles over it (the highlighted section on top), and routes the pointer to their handles.
    Follows parameters only while its channel is the one the chart shows. Message thread only. */
class ChannelGraphNode : public GraphMainNode,
                         public WfParamsManager::AutomatableParamListener,
                         public WfParamsManager::NonAutomatableParamListener
{
public:
    ChannelGraphNode (WfParamsManager* params, int channel);
    ~ChannelGraphNode() override;

    void addChildNode (GraphNode* node) override;
    void setActive (bool shouldBeActive) override;
    void setNodeSize (int width, int height, bool propagate) override;
    void setFrequencyRange (juce::Range<float> range, bool propagate) override;
    void updateFromParameters() override;
    void rebuildPaths() override;
    void paintNode (juce::Graphics& g) override;
    void animationStep (double elapsedMilliseconds) override;
    void finishAnimation() override;
    void setNoSectionHighlighted (bool noneHighlighted) override;
    void setEngaged (bool shouldBeEngaged) override;

    void automatableParamChanged (int id, float value) override;
    void nonAutomatableParamChanged (int id, juce::var value) override;

    bool isValueBoxEditing() const override;
    int findNearestHandle (juce::Point<float> point) const override;
    void beginHandleDrag (int section, juce::Point<float> point) override;
    void dragHandle (int section, juce::Point<float> point) override;
    void endHandleDrag (int section) override;
    void wheelHandle (int section, const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void clickHandleValueBox (int section, const juce::MouseEvent& event) override;

    int getChannel() const noexcept { return channel; }
    /** The section node of a section mask, null when the channel has none. */
    VORN_GraphPartNode* getSection (int sectionMask) const;
    /** Section masks in painting order: the last is drawn on top. */
    const std::vector<int>& getPaintOrder() const noexcept { return paintOrder; }
    /** The channel's response in dB, one value per pixel column. */
    const std::vector<float>& getValues() const noexcept { return values; }
    const juce::Path& getFillPath() const noexcept { return fillPath; }
    float getFillAlpha() const noexcept { return fill.value; }
    float getOutlineAlpha() const noexcept { return outline.value; }
    const FadingAlpha& getFillFade() const noexcept { return fill; }
    const FadingAlpha& getOutlineFade() const noexcept { return outline; }
    bool isEngaged() const noexcept { return engaged; }

private:
    void updateTargets();
    void updatePaintOrder (int mouseOverFilterValue);
    void rebuildGrids();
    juce::Array<int> getFollowedIds (int forChannel) const;
    int idFor (int ch1Id, int ch2Id) const noexcept { return channel == 0 ? ch1Id : ch2Id; }

    std::map<int, VORN_GraphPartNode*> sections;
    std::vector<int> paintOrder;
    WfParamsManager* params;
    int channel;
    DigitalResponseCurve::FilterSettings highPass;
    DigitalResponseCurve::FilterSettings lowPass;
    SectionCircuit circuit;
    DigitalResponseCurve digitalCurve;
    ResponseCurve passiveCurve;
    std::vector<float> values;
    std::vector<float> omega;
    std::vector<float> frequencies;
    int selectedChannel = 0;
    float lastLoBoost = -1.0f, lastLoCut = -1.0f, lastLoHz = -1.0f, lastHiBoost = -1.0f, lastHiBoostCurve = -1.0f,
          lastHiBoostKHz = -1.0f, lastHiCut = -1.0f, lastHiCutKHz = -1.0f, lastHpfFrequency = -1.0f,
          lastLpfFrequency = -1.0f;
    int hpfSlopeIndex = 0;
    int lpfSlopeIndex = 0;

    JUCE_DECLARE_NON_COPYABLE (ChannelGraphNode)
};
