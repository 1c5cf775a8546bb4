#pragma once

#include "chart/ChartHandle.h"

/** Knob values that give a level on the passive sections' curves, fitted to the circuit.
    Approximate: the fits do not invert the model exactly. */
float loBoostKnobForDecibels (float decibels) noexcept;
float loCutKnobForDecibels (float decibels) noexcept;
float hiCutKnobForDecibels (float decibels) noexcept;
/** The Hi Boost level also depends on the curve width (HI BOOST CURVE, 0..10). */
float hiBoostKnobForDecibels (float decibels, float curve) noexcept;

//==============================================================================
/** The handle of a passive section: it sits on the section's curve at the section's frequency
    and moves in both directions, the height turned into the section's knob value. Every value
    a drag writes lies inside the change gestures of the parameters it touches. */
class DravikHandle : public ChartHandle
{
public:
    DravikHandle (WfParamsManager* params, int sectionBit, int channel, juce::Colour colour, juce::Point<float>* point);
    ~DravikHandle() override;

    void setListening (bool shouldListen) override;
    void setHandleSize (float w, float h) override;
    void setXValue (float x) override;
    void setYValue (float y) override;
    void setShapeValue (float v) override;
    void setValues (float x, float y, float third) override;
    void dragTo (juce::Point<float> p) override;
    void updateBounds() override;
    void beginDrag() override;
    void endDrag() override;
    void valueBoxClicked (const juce::MouseEvent& event) override;

    /** The knob value that gives the level at the handle's frequency. */
    virtual float decibelsToKnob (float decibels) const = 0;

protected:
    /** Sets the ids, the value box and the frequency limits of one section; a shape id of -1
        for none. */
    void configure (int xId, int yId, int shapeId, int dragValueId, int band, ChartTextBox* box);
    juce::var makeDragValue() const;
    /** Whether the value box sits above the handle (else below). */
    virtual bool isBoxAbove() const { return true; }
    /** The ids a drag holds a change gesture on. */
    juce::Array<int> getGestureIds() const;

    juce::Point<float>* point;
    /** The last frequency the node reported, also while a drag holds the shown one. */
    float lastFrequency = -1.0f;
};

class PassiveLoBoostFilterHandle : public DravikHandle
{
public:
    PassiveLoBoostFilterHandle (WfParamsManager* params, int sectionBit, int channel, juce::Colour colour, juce::Point<float>* point);
    float decibelsToKnob (float decibels) const override { return loBoostKnobForDecibels (decibels); }
};

class PassiveLoCutFilterHandle : public DravikHandle
{
public:
    PassiveLoCutFilterHandle (WfParamsManager* params, int sectionBit, int channel, juce::Colour colour, juce::Point<float>* point);
    float decibelsToKnob (float decibels) const override { return loCutKnobForDecibels (decibels); }

protected:
    bool isBoxAbove() const override { return false; }
};

class PassiveHiBoostFilterHandle : public DravikHandle
{
public:
    PassiveHiBoostFilterHandle (WfParamsManager* params, int sectionBit, int channel, juce::Colour colour, juce::Point<float>* point);
    float decibelsToKnob (float decibels) const override { return hiBoostKnobForDecibels (decibels, shapeValue); }
    /** Widens or narrows the curve (HI BOOST CURVE) by at least one step per wheel event. */
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
};

class PassiveHiCutFilterHandle : public DravikHandle
{
public:
    PassiveHiCutFilterHandle (WfParamsManager* params, int sectionBit, int channel, juce::Colour colour, juce::Point<float>* point);
    float decibelsToKnob (float decibels) const override { return hiCutKnobForDecibels (decibels); }

protected:
    bool isBoxAbove() const override { return false; }
};
