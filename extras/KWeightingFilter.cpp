/*
 * Runs samples through two second-order sections whose coefficients come from constants at 48 kHz
 * and from a bilinear transform elsewhere. Each section keeps its last two inputs and outputs
 * between calls, so a signal may be split into blocks of any length. Coefficients and states are
 * separate: changing the rate keeps the states, and resetting keeps the coefficients.
 */
#include "extras/KWeightingFilter.h"

#include <cmath>

KWeightingFilter::KWeightingFilter()
{
    setSampleRate (48000.0);
}

void KWeightingFilter::setSampleRate (double sampleRate) noexcept
{
    const auto rate = std::round (sampleRate);

    // The negated comparison also catches NaN, so zero, negative and undefined rates all fall back
    // to the 48 kHz set.
    if (rate == 48000.0 || ! (rate > 0.0))
    {
        setCoefficients (highPass, 1.0f, -2.0f, 1.0f, -1.9900474548339844f, 0.9900722503662109f);
        setCoefficients (preFilter, 1.5351248979568481f, -2.6916961669921875f, 1.1983928680419922f,
                         -1.6906592845916748f, 0.7324807643890381f);
        return;
    }

    // The 48 kHz design's analogue corner and Q, bilinear-transformed again at this rate.
    {
        const auto k0 = std::sqrt (6.229845850545357e-6);
        // atan turns k0 back into an angle, which is scaled by the rate ratio and warped again. At
        // 96 kHz the angle halves, and K drops from about 0.002496 to 0.001248.
        const auto K = std::tan (std::atan (k0) * 48000.0 / rate);
        const auto Q = k0 / 0.004988668868837758;
        const auto g = 1.0049948987146884;
        const auto a0 = 1.0 + K / Q + K * K;
        setCoefficients (highPass, (float) (g / a0), (float) (-2.0 * g / a0), (float) (g / a0),
                         (float) (2.0 * (K * K - 1.0) / a0), (float) ((1.0 - K / Q + K * K) / a0));
    }

    {
        const auto k0 = std::sqrt (0.012217285945072697);
        const auto K = std::tan (std::atan (k0) * 48000.0 / rate);
        const auto Q = k0 / 0.15630048465266372;
        // Vh is the gain at half the sample rate, about 1.585 or 4 dB, and c the gain at zero
        // frequency, practically 1; Vb weights the middle term.
        const auto Vh = 1.5848647011308554;
        const auto Vb = 1.2587209302325613;
        const auto c = 1.000000000000008;
        const auto a0 = 1.0 + K / Q + K * K;
        setCoefficients (preFilter, (float) ((Vh + Vb * K / Q + c * K * K) / a0),
                         (float) (2.0 * (c * K * K - Vh) / a0), (float) ((Vh - Vb * K / Q + c * K * K) / a0),
                         (float) (2.0 * (K * K - 1.0) / a0), (float) ((1.0 - K / Q + K * K) / a0));
    }
}

void KWeightingFilter::processBlock (StageIndex index, float* samples, int numSamples) noexcept
{
    auto& s = stages[(std::size_t) index];
    const auto b0 = s.b0, b1 = s.b1, b2 = s.b2, a1 = s.a1, a2 = s.a2;
    auto x1 = s.x1, x2 = s.x2, y1 = s.y1, y2 = s.y2;

    // The older values must be shifted before the newer ones are overwritten. The state keeps y in
    // double precision; only the output sample is rounded to float.
    const auto step = [&] (float& sample)
    {
        const auto x = (double) sample;
        const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        sample = (float) y;
    };

    int i = 0;

    // Ten samples make two rounds of four here and leave two for the loop below.
    for (; i + 4 <= numSamples; i += 4)
    {
        step (samples[i]);
        step (samples[i + 1]);
        step (samples[i + 2]);
        step (samples[i + 3]);
    }

    for (; i < numSamples; ++i)
        step (samples[i]);

    s.x1 = x1;
    s.x2 = x2;
    s.y1 = y1;
    s.y2 = y2;
}

void KWeightingFilter::processCascade (float* samples, int numSamples) noexcept
{
    processBlock (preFilter, samples, numSamples);
    processBlock (highPass, samples, numSamples);
    snapToZero();
}

// Feedback coefficients are expected with the sign that processBlock subtracts.
void KWeightingFilter::setCoefficients (StageIndex index, float b0, float b1, float b2, float a1, float a2) noexcept
{
    auto& s = stages[(std::size_t) index];
    s.b0 = b0;
    s.b1 = b1;
    s.b2 = b2;
    s.a1 = a1;
    s.a2 = a2;
}

void KWeightingFilter::reset() noexcept
{
    reset (highPass);
    reset (preFilter);
}

void KWeightingFilter::reset (StageIndex index) noexcept
{
    auto& s = stages[(std::size_t) index];
    s.x1 = s.x2 = s.y1 = s.y2 = 0.0;
}

void KWeightingFilter::snapToZero() noexcept
{
    // The threshold is 1e-8 as a float, as the states were tested in single precision.
    constexpr auto limit = (double) 1.0e-8f;

    // A NaN state fails the comparison and stays; only reset clears it.
    for (auto& s : stages)
        for (auto* state : { &s.x1, &s.x2, &s.y1, &s.y2 })
            if (std::abs (*state) <= limit)
                *state = 0.0;
}
