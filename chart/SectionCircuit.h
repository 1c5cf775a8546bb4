#pragma once

#include "dsp/PassiveEqModel.h"

/** The taper of the Lo Boost and Lo Cut potentiometers, for a knob value x 10 (0 to 100):
    straight up to 79, a fitted polynomial above. */
float knobTaper (float v) noexcept;

/** A copy of the equalizer's passive network with the controls last applied to it. Each setter
    stores its input and sets exactly the components that control moves, by fits of the unit's
    parts; no two setters share a component, so the order of applying them does not matter.
    Inputs are not validated: callers clamp knob values where theirs can leave 0..10. */
struct SectionCircuit
{
    SectionCircuit() = default;

    /** "LO Hz" in Hz: the two low-section capacitors (leaves 12 and 14). */
    void setLoFrequency (float hz) noexcept;
    /** "LO BOOST" knob 0..10: leaf 15. */
    void setLoBoost (float knob) noexcept;
    /** "LO CUT" knob 0..10: leaf 11. */
    void setLoCut (float knob) noexcept;
    /** "HI BOOST KHz" in Hz: the resonator's capacitor and inductor (leaves 3 and 4). */
    void setHiBoostFrequency (float hz) noexcept;
    /** "HI BOOST" knob 0..10: the 20 kOhm potentiometer (leaves 1 and 2). */
    void setHiBoost (float knob) noexcept;
    /** "HI BOOST CURVE" knob 0..10: leaf 5. */
    void setHiBoostCurve (float knob) noexcept;
    /** "HI CUT KHz" in Hz (the component follows 5..20 kHz only): leaf 10. */
    void setHiCutFrequency (float hz) noexcept;
    /** "HI CUT" knob 0..10: the 2108 Ohm potentiometer (leaves 7 and 8). */
    void setHiCut (float knob) noexcept;

    float loFrequency = 20.0f;
    float loBoostStep = 0.0f;
    float loCutStep = 0.0f;
    float hiBoostFrequency = 3000.0f;
    float hiBoostStep = 0.0f;
    float hiBoostCurveStep = 0.0f;
    float hiCutFrequency = 5000.0f;
    float hiCutStep = 0.0f;
    PassiveEqModel model;

    JUCE_DECLARE_NON_COPYABLE (SectionCircuit)
};
