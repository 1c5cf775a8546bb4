#pragma once

#include "chart/ChartHandle.h"

/** The handle of a digital high-pass or low-pass filter: it sits on the 0 dB line and only
    moves sideways; a click beside its value box's lines switches the filter off and on again
    at its last slope. */
class DigitalFilterHandle : public ChartHandle
{
public:
    DigitalFilterHandle (WfParamsManager* params, int sectionBit, int channel, juce::Colour colour,
                         juce::Point<float>* point);
    ~DigitalFilterHandle() override;

    void setListening (bool shouldListen) override;
    void setHandleSize (float w, float h) override;
    void setXValue (float x) override;
    void setYValue (float) override {}
    void setShapeValue (float slopeValue) override;
    void setValues (float x, float y, float slopeValue) override;
    void dragTo (juce::Point<float> p) override;
    void updateBounds() override;
    void beginDrag() override;
    void endDrag() override;
    void valueBoxClicked (const juce::MouseEvent& event) override;

    int getLastSlopeIndex() const noexcept { return lastSlopeIndex; }

protected:
    /** Sets the ids, the value box and the frequency limits of one filter. */
    void configure (int xId, int slopeId, int dragValueId, int band, ChartTextBox* box);

    juce::Point<float>* point;
    /** The last slope that was not off, restored when the filter is switched on again. */
    int lastSlopeIndex = 1;

private:
    void applySlope (float slopeValue);
};

/** The high-pass filter's handle. */
class HpfFilterHandle : public DigitalFilterHandle
{
public:
    HpfFilterHandle (WfParamsManager* params, int sectionBit, int channel, juce::Colour colour, juce::Point<float>* point);
};

/** The low-pass filter's handle. */
class LpfFilterHandle : public DigitalFilterHandle
{
public:
    LpfFilterHandle (WfParamsManager* params, int sectionBit, int channel, juce::Colour colour, juce::Point<float>* point);
};
