#include "dsp/TptFilterStage.h"

#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
} // namespace

TptFilterStage::TptFilterStage()
{
    update();
}

void TptFilterStage::prepare (double newSampleRate) noexcept
{
    jassert (newSampleRate > 0.0);
    sampleRate = newSampleRate;
    reset();
    update();
}

void TptFilterStage::setResonance (double newResonance) noexcept
{
    jassert (newResonance > 0.0);
    resonance = newResonance;
    update();
}

void TptFilterStage::setCutoffFrequency (double hz) noexcept
{
    jassert (juce::isPositiveAndBelow (hz, sampleRate * 0.5));
    cutoff = hz;
    update();
}

TptFilterStage::Coefficients TptFilterStage::makeCoefficients (double hz, double rate, double newResonance) noexcept
{
    Coefficients c;
    const auto r2 = 1.0 / newResonance;
    c.g = std::tan (pi * hz / rate);
    c.h = 1.0 / (1.0 + r2 * c.g + c.g * c.g);
    c.gPlusR2 = c.g + r2;
    return c;
}

// tan x for 0 < x < pi/2 as p / q: Lambert's continued fraction of the tangent cut after nine
// levels, x P(x^2) / Q(x^2), within 4e-14 of the exact value over the cutoffs' whole range (up
// to 0.49 pi). The coefficients are whole numbers, exact as doubles. With g = p / q,
// h = q^2 / (q^2 + R2 p q + p^2), so one division serves both. No branch: the loop vectorises,
// four angles at a time where the processor can. The loader runs the clones' resolver before
// a sanitizer's runtime is ready, so sanitizer builds keep the one plain version.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__) && ! defined(WFVORN_SANITIZER_BUILD)
__attribute__ ((target_clones ("fma", "default")))
#endif
void TptFilterStage::makeCoefficients (const double* hz, int n, double rate, double newResonance,
                                       double* g, double* h, double* gPlusR2) noexcept
{
    const auto r2 = 1.0 / newResonance;
    const auto angleScale = pi / rate;

    for (int i = 0; i < n; ++i)
    {
        const auto x = hz[i] * angleScale;
        const auto z = x * x;
        const auto p = x * (654729075.0 - z * (91891800.0 - z * (2837835.0 - z * (25740.0 - z * 55.0))));
        const auto q = 654729075.0 - z * (310134825.0 - z * (18918900.0 - z * (315315.0 - z * (1485.0 - z))));
        const auto d = q * q + r2 * p * q + p * p;
        const auto inverse = 1.0 / (q * d);
        const auto gi = p * d * inverse;
        g[i] = gi;
        h[i] = q * q * q * inverse;
        gPlusR2[i] = gi + r2;
    }
}
