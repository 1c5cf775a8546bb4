/*
 * Turns knob positions and switch frequencies into resistances, capacitances and inductances and
 * writes them straight into the circuit model. Knob setters scale 0..10 to 0..100 and store that
 * step; frequency setters store the hertz they were given. With the knob inside its range every
 * resistance stays at 1 or above, so no resistor in the network falls to zero.
 */
#include "chart/SectionCircuit.h"

#include <cmath>

// The constants below come from fits of the unit's parts and are kept as fitted; where a
// constant is single precision the arithmetic around it is too, so the curves match the unit's
// own evaluation to the last bit.

float knobTaper (float v) noexcept
{
    // At 100 the polynomial gives about 256, so the last fifth of the travel covers more than two
    // thirds of the resistance.
    if (v <= 79.0f)
        return v;

    const float v2 = v * v;
    const float v3 = v2 * v;
    const float v4 = v3 * v;
    const float v5 = v4 * v;

    // The terms reach 1.5 million and cancel down to a few hundred, so the sum runs in double
    // although the powers are single.
    return (float) (1.8858e-05 * v5 - 0.00841666 * v4 + 1.50421 * v3 - 134.337 * v2
                    + 5993.2 * (double) v - 106818.0);
}

void SectionCircuit::setLoFrequency (float a) noexcept
{
    loFrequency = a;

    float c12, c14;

    // 30 itself takes the first fit. At 20 Hz C12 is (23.9 + 8.7) / 1e9, about 32.6 nF.
    if (a <= 30.0f)
    {
        c12 = (std::pow (10.0f, (72.4946f - a) / 38.0692f) + 8.70084f) / 1e9f;
        c14 = (std::pow (10.0f, (89.4578f - a) / 42.0074f) + 13.9736f) / 1e8f;
    }
    else
    {
        c12 = (std::pow (10.0f, (108.519f - a) / 64.3284f) + 5.15148f) / 1e9f;
        c14 = (std::pow (10.0f, (112.782f - a) / 56.2154f) + 10.312f) / 1e8f;
    }

    model.C12.setComponentValue (c12);
    model.C14.setComponentValue (c14);
}

void SectionCircuit::setLoBoost (float k) noexcept
{
    loBoostStep = k * 10.0f;
    model.R15.setComponentValue (knobTaper (k * 10.0f) * 78.0f + 1.0f);
}

void SectionCircuit::setLoCut (float k) noexcept
{
    loCutStep = k * 10.0f;
    model.R11.setComponentValue (knobTaper (k * 10.0f) * 780.0f + 1.0f);
}

void SectionCircuit::setHiBoostFrequency (float f) noexcept
{
    hiBoostFrequency = f;

    const double fd = f;
    model.C3.setComponentValue ((float) ((std::pow (10.0, (12171.630662138487 - fd) / 8000.0) + 0.9894936023826073) / 1e9));

    const float f2single = f * f;
    const double f2 = f2single;
    const double f3 = f2 * fd;
    double p;

    // At 3000 Hz C3 is about 15 nF and L4 about 0.18, which resonate close to 3 kHz.
    if (f <= 16000.0f)
    {
        const double f4 = f2 * f2;
        const double f5 = f4 * fd;
        p = 5.172699999999976e-15 * f4 - 6.410999999999962e-20 * f5 - 1.5720999999999945e-10 * f3
          + 2.22931e-06 * f2 - 0.0148656 * fd + 46.625;
    }
    else
    {
        p = 1.589999999999997e-12 * f3 - 9.865999999999988e-08 * f2 + 0.00162904 * fd;
    }

    model.L4.setComponentValue ((float) (p / 100.0));
}

void SectionCircuit::setHiBoost (float k) noexcept
{
    hiBoostStep = k * 10.0f;
    // The two parts add up to 20002: knob 10 gives 19891 and 111.
    const float y = k * 10.0f * 198.9f + 1.0f;
    model.R1.setComponentValue (20002.0f - y);
    model.R2.setComponentValue (y);
}

void SectionCircuit::setHiBoostCurve (float k) noexcept
{
    hiBoostCurveStep = k * 10.0f;
    model.R5.setComponentValue (k * 10.0f * 130.26f + 1.0f);
}

void SectionCircuit::setHiCutFrequency (float f) noexcept
{
    hiCutFrequency = f;

    // The capacitor follows the switch's range only; the stored frequency keeps the input.
    const double b = f < 5000.0f ? 5000.0 : juce::jmin (20000.0, (double) f);
    model.C10.setComponentValue ((float) ((std::pow (10.0, (50078.4 - b) / 11519.4) + 2175.58) / 1e11));
}

void SectionCircuit::setHiCut (float k) noexcept
{
    hiCutStep = k * 10.0f;
    const auto t = (float) ((double) (k * 10.0f) / 100.0);
    // Runs downwards: knob 0 gives 2107 and 1, knob 10 gives 1 and 2107.
    const float r = (27.0f - 27.0f * t) * 78.0f + 1.0f;
    model.R7.setComponentValue (r);
    model.R8.setComponentValue (2108.0f - r);
}
