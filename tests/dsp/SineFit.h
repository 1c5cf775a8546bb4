#pragma once

#include <cmath>

namespace testing
{
constexpr double pi = 3.14159265358979323846;

/** Amplitude of the sinusoid at angular frequency omega (radians per sample) in y[0..n),
    where sample i lies at time start + i: a least-squares fit of a sin + b cos, exact for a
    steady sine whatever the number of periods in the window. */
inline double fitSineAmplitude (const float* y, int n, double omega, long long start)
{
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;

    for (int i = 0; i < n; ++i)
    {
        const auto t = omega * (double) (start + i);
        const auto s = std::sin (t), c = std::cos (t);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += y[i] * s;
        yc += y[i] * c;
    }

    const auto det = ss * cc - sc * sc;
    const auto a = (ys * cc - yc * sc) / det;
    const auto b = (yc * ss - ys * sc) / det;
    return std::sqrt (a * a + b * b);
}

inline double toDecibels (double gain)
{
    return 20.0 * std::log10 (gain);
}

/** |H|^2 of a bilinear, prewarped 2nd-order Butterworth low-pass or high-pass. */
inline double butterworthPowerGain (bool highPass, double f, double fc, double fs)
{
    const auto r = std::tan (pi * f / fs) / std::tan (pi * fc / fs);
    const auto r4 = r * r * r * r;
    return highPass ? r4 / (1.0 + r4) : 1.0 / (1.0 + r4);
}

/** dB of one side: slope 0, 12 or 24 dB/oct, i.e. no stage, one stage or two stages. */
inline double sideDecibels (bool highPass, int slopeDb, double f, double fc, double fs)
{
    const auto stages = slopeDb / 12;
    return stages * 10.0 * std::log10 (butterworthPowerGain (highPass, f, fc, fs));
}
} // namespace testing
