#pragma once

#include "chart/VORN_GraphPartNode.h"
#include "core/WfParamsManager.h"
#include "dsp/DigitalResponseCurve.h"

#include <vector>

/** The curve of one of the audio path's digital filters. A filter switched off keeps showing
    the shape of its last slope, dimmed by the highlight. Follows parameters only while its
    channel is the one the chart shows. Message thread only. */
class DigitalPartGraphNode : public VORN_GraphPartNode,
                             public WfParamsManager::AutomatableParamListener,
                             public WfParamsManager::NonAutomatableParamListener
{
public:
    ~DigitalPartGraphNode() override;

    void updateFromParameters() override;
    void setActive (bool shouldBeActive) override;
    void computeResponse() override;
    void placeHandle() override;

    void automatableParamChanged (int id, float value) override;
    void nonAutomatableParamChanged (int id, juce::var value) override;

    int getChannel() const noexcept { return channel; }
    float getFrequency() const noexcept { return frequency; }
    int getSlopeIndex() const noexcept { return slopeIndex; }
    int getDrawingOrder() const noexcept { return drawingOrder; }
    bool isEngaged() const noexcept { return engaged; }
    bool isActive() const noexcept { return active; }

protected:
    DigitalPartGraphNode (WfParamsManager* params, int channel, juce::Colour colour, int sectionBit, bool highPass);

    void rebuildGrid() override;
    int engageId() const noexcept { return channel == 0 ? 0 : 1; }

    WfParamsManager* params;
    int channel;
    bool highPass;
    int frequencyId;
    int slopeId;
    int dragId;
    /** Clamp of a dragged frequency. */
    juce::Range<float> dragLimits;
    int lastSelectedChannel = 0;
    DigitalResponseCurve::FilterSettings filter;
    DigitalResponseCurve filterResponse;
    std::vector<float> frequencies;
    float frequency = -1.0f;
    int slopeIndex = 0;
    /** The last slope index that was not off: the curve is always drawn with it. */
    int drawingOrder = 1;
    bool active = false;
};

class HpfPartGraphNode : public DigitalPartGraphNode
{
public:
    HpfPartGraphNode (WfParamsManager* params, int channel, juce::Colour colour);
    void createHandle() override;
};

class LpfPartGraphNode : public DigitalPartGraphNode
{
public:
    LpfPartGraphNode (WfParamsManager* params, int channel, juce::Colour colour);
    void createHandle() override;
};
