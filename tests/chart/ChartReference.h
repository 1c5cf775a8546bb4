#pragma once

#include <array>
#include <cmath>
#include <complex>

/** Independent references for the chart's curves: the passive network evaluated from its
    component impedances with complex arithmetic, the published knob-to-component fits written
    out in double precision, and the closed-form magnitudes of the digital filters. */
namespace testing
{
/** Component values by leaf number (index 0 unused), in ohms, farads and henries. */
using CircuitComponents = std::array<double, 17>;

inline CircuitComponents defaultCircuitComponents()
{
    return { 0.0, 20001, 1, 1.44e-8, 0.175, 1, 100, 2107, 1, 150, 1.27e-7, 1, 4.7e-8, 2000, 1e-6, 1, 20000 };
}

/** 12.5 |Zshunt / (Zseries + Zshunt)| in dB at f Hz. The series branch is R1 in series with
    (C3 + L4 + R5 + R6) || R2, then the wye arm of the delta (R11 || C12 + R13, R16,
    R7 + R8 || (R9 + C10)) between them; the shunt branch is C14 || R15 and the opposite arm. */
inline double circuitDecibels (const CircuitComponents& v, double f)
{
    using Complex = std::complex<double>;
    const Complex s (0.0, 2.0 * M_PI * f);
    const auto r = [&] (int n) { return Complex (v[(size_t) n]); };
    const auto c = [&] (int n) { return 1.0 / (s * v[(size_t) n]); };
    const auto par = [] (Complex a, Complex b) { return a * b / (a + b); };

    const Complex upper = r (1) + par (c (3) + s * v[4] + r (5) + r (6), r (2));
    const Complex armA = par (r (11), c (12)) + r (13);
    const Complex armC = r (7) + par (r (8), r (9) + c (10));
    const Complex sum = armA + r (16) + armC;
    const Complex series = upper + armA * armC / sum;
    const Complex shunt = par (c (14), r (15)) + r (16) * armC / sum;
    return 20.0 * std::log10 (12.5 * std::abs (shunt / (series + shunt)));
}

/** The potentiometer taper of the low knobs, for knob x 10. */
inline double referenceTaper (double v)
{
    if (v <= 79.0)
        return v;

    return 1.8858e-05 * std::pow (v, 5) - 0.00841666 * std::pow (v, 4) + 1.50421 * std::pow (v, 3)
           - 134.337 * v * v + 5993.2 * v - 106818.0;
}

inline void applyLoFrequency (CircuitComponents& v, double a)
{
    if (a <= 30.0)
    {
        v[12] = (std::pow (10.0, (72.4946 - a) / 38.0692) + 8.70084) / 1e9;
        v[14] = (std::pow (10.0, (89.4578 - a) / 42.0074) + 13.9736) / 1e8;
    }
    else
    {
        v[12] = (std::pow (10.0, (108.519 - a) / 64.3284) + 5.15148) / 1e9;
        v[14] = (std::pow (10.0, (112.782 - a) / 56.2154) + 10.312) / 1e8;
    }
}

inline void applyLoBoost (CircuitComponents& v, double k) { v[15] = referenceTaper (k * 10.0) * 78.0 + 1.0; }
inline void applyLoCut (CircuitComponents& v, double k) { v[11] = referenceTaper (k * 10.0) * 780.0 + 1.0; }

inline void applyHiBoostFrequency (CircuitComponents& v, double f)
{
    v[3] = (std::pow (10.0, (12171.630662138487 - f) / 8000.0) + 0.9894936023826073) / 1e9;
    const double p = f <= 16000.0
                         ? 5.172699999999976e-15 * std::pow (f, 4) - 6.410999999999962e-20 * std::pow (f, 5)
                               - 1.5720999999999945e-10 * std::pow (f, 3) + 2.22931e-06 * f * f - 0.0148656 * f + 46.625
                         : 1.589999999999997e-12 * std::pow (f, 3) - 9.865999999999988e-08 * f * f + 0.00162904 * f;
    v[4] = p / 100.0;
}

inline void applyHiBoost (CircuitComponents& v, double k)
{
    const double y = k * 10.0 * 198.9 + 1.0;
    v[1] = 20002.0 - y;
    v[2] = y;
}

inline void applyHiBoostCurve (CircuitComponents& v, double k) { v[5] = k * 10.0 * 130.26 + 1.0; }

inline void applyHiCutFrequency (CircuitComponents& v, double f)
{
    const double b = std::min (20000.0, std::max (5000.0, f));
    v[10] = (std::pow (10.0, (50078.4 - b) / 11519.4) + 2175.58) / 1e11;
}

inline void applyHiCut (CircuitComponents& v, double k)
{
    const double r = (27.0 - 27.0 * k / 10.0) * 78.0 + 1.0;
    v[7] = r;
    v[8] = 2108.0 - r;
}

//==============================================================================
/** Magnitude in dB of a second-order section made by the bilinear transform (with the corner
    prewarped) of s^2 / (s^2 + s/Q + 1) or 1 / (s^2 + s/Q + 1), at f Hz. */
inline double biquadDecibels (bool highPass, double corner, double q, double f, double sampleRate = 88200.0)
{
    const double w = std::tan (M_PI * f / sampleRate) / std::tan (M_PI * corner / sampleRate);
    const double denominator = std::sqrt ((1.0 - w * w) * (1.0 - w * w) + (w / q) * (w / q));
    return 20.0 * std::log10 ((highPass ? w * w : 1.0) / denominator);
}

/** The frequency pixel column i of a chart of the given width stands for. */
inline double columnFrequency (int i, int width, double fmin = 10.0, double fmax = 35000.0)
{
    return fmin * std::pow (fmax / fmin, (double) i / width);
}

/** The pixel row of a level on a chart of the given height over -20..+20 dB. */
inline double decibelRow (double db, int height, double dbMin = -20.0, double dbMax = 20.0)
{
    return (dbMax - db) * height / (dbMax - dbMin);
}

/** The pixel column of a frequency. */
inline double frequencyColumn (double f, int width, double fmin = 10.0, double fmax = 35000.0)
{
    return std::round (std::log10 (f / fmin) * width / std::log10 (fmax / fmin));
}
} // namespace testing
