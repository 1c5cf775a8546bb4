/*
 * Checks the filter against the published 48 kHz coefficients in two ways: directly, by reading
 * each stage back, and by sound, by passing sines through the cascade and comparing the gain with
 * the response computed from the published biquads. The second way also covers rates that have no
 * published coefficients. The remaining tests look at the stored state: tiny values become zero,
 * and a reset clears one stage or both without touching the coefficients.
 */
#include "extras/KWeightingFilter.h"

#include "dsp/SineFit.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

namespace
{
/** The two stages as published in ITU-R BS.1770 for 48 kHz (pre-filter, then RLB). */
struct Biquad
{
    // Normalised so that a0 is 1; a1 and a2 carry the sign they have in the denominator, 1 + a1
    // z^-1 + a2 z^-2.
    double b0, b1, b2, a1, a2;
};

constexpr Biquad publishedPreFilter { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
constexpr Biquad publishedHighPass { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };

double biquadDecibels (const Biquad& q, double f, double fs)
{
    // z1 is z^-1 on the unit circle, so the quotient below is the exact frequency response, with
    // no signal run.
    const auto z1 = std::polar (1.0, -2.0 * testing::pi * f / fs);
    const auto z2 = z1 * z1;
    const auto h = (q.b0 + q.b1 * z1 + q.b2 * z2) / (1.0 + q.a1 * z1 + q.a2 * z2);
    return 20.0 * std::log10 (std::abs (h));
}

double publishedDecibels (double f)
{
    // The stages run in series, so their gains multiply and their decibels add.
    return biquadDecibels (publishedPreFilter, f, 48000.0) + biquadDecibels (publishedHighPass, f, 48000.0);
}

/** Runs a unit sine through a fresh filter for two seconds and fits the last second. */
double measuredDecibels (double f, double fs)
{
    KWeightingFilter filter;
    filter.setSampleRate (fs);
    const auto n = (int) (2 * fs);
    std::vector<float> x ((size_t) n);
    const auto omega = 2.0 * testing::pi * f / fs;

    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) std::sin (omega * i);

    // Odd-sized pieces, so the four-at-a-time loop and its tail both run.
    for (int i = 0; i < n; i += 1001)
        filter.processCascade (x.data() + i, std::min (1001, n - i));

    // The first second is dropped to let the start-up transient die away: the 48 kHz high-pass has
    // poles of radius about 0.995, which leave nothing after 48000 samples. The input has
    // amplitude 1, so the fitted amplitude is the gain itself.
    const auto half = n / 2;
    return testing::toDecibels (testing::fitSineAmplitude (x.data() + half, n - half, omega, half));
}
} // namespace

TEST (KWeightingFilter, At48kHzTheStagesAreThePublishedOnes)
{
    for (const auto rate : { 48000.0, 47999.6, 48000.4 })
    {
        KWeightingFilter filter;
        // Moves the filter off 48 kHz first, so the next call has to bring the coefficients back;
        // a new filter already holds the published pre-filter b0.
        filter.setSampleRate (44100.0);
        filter.setSampleRate (rate);

        for (const auto& [index, q] : { std::pair { KWeightingFilter::preFilter, publishedPreFilter },
                                        std::pair { KWeightingFilter::highPass, publishedHighPass } })
        {
            const auto& s = filter.getStage (index);
            EXPECT_NEAR (s.b0, q.b0, 1e-7) << rate;
            EXPECT_NEAR (s.b1, q.b1, 1e-7) << rate;
            EXPECT_NEAR (s.b2, q.b2, 1e-7) << rate;
            EXPECT_NEAR (s.a1, q.a1, 1e-7) << rate;
            EXPECT_NEAR (s.a2, q.a2, 1e-7) << rate;
        }
    }
}

TEST (KWeightingFilter, EveryRateMatchesThe48kHzDesign)
{
    // The published curve: +0.691 dB at 1 kHz (the offset loudness takes back), the +4 dB
    // shelf at the top and the high-pass at the bottom.
    EXPECT_NEAR (publishedDecibels (1000.0), 0.691, 0.01);
    EXPECT_NEAR (publishedDecibels (10000.0), 4.0, 0.1);
    EXPECT_LT (publishedDecibels (20.0), -10.0);

    // The reference stays the 48 kHz curve at the same frequency in Hz. Coefficients left
    // unchanged at 96000 would fail, giving at 10 kHz the published gain of 5 kHz.
    for (const auto fs : { 48000.0, 44100.0, 96000.0 })
        for (const auto f : { 100.0, 1000.0, 10000.0 })
            EXPECT_NEAR (measuredDecibels (f, fs), publishedDecibels (f), 0.01) << f << " Hz at " << fs;
}

TEST (KWeightingFilter, TinyStatesSnapToZero)
{
    struct Case
    {
        float input;
        double expectedState;
    };

    // The magnitude decides: 5e-9 and 1e-8 become zero, while -2e-8 survives despite being
    // negative.
    for (const auto& c : { Case { 5e-9f, 0.0 }, Case { -2e-8f, (double) -2e-8f }, Case { 1e-8f, 0.0 } })
    {
        KWeightingFilter filter;

        // Both stages pass the sample through, so it lands in every state unchanged.
        filter.setCoefficients (KWeightingFilter::highPass, 1, 0, 0, 0, 0);
        filter.setCoefficients (KWeightingFilter::preFilter, 1, 0, 0, 0, 0);
        auto sample = c.input;
        filter.processCascade (&sample, 1);

        for (const auto index : { KWeightingFilter::highPass, KWeightingFilter::preFilter })
        {
            EXPECT_EQ (filter.getStage (index).x1, c.expectedState) << c.input;
            EXPECT_EQ (filter.getStage (index).y1, c.expectedState) << c.input;
        }
    }
}

TEST (KWeightingFilter, ResetClearsTheStatesAndKeepsTheCoefficients)
{
    KWeightingFilter filter;
    std::vector<float> x (100, 0.5f);
    filter.processCascade (x.data(), (int) x.size());
    // Without a non-zero state here, the zero checks below would prove nothing.
    ASSERT_NE (filter.getStage (KWeightingFilter::highPass).y1, 0.0);

    filter.reset (KWeightingFilter::preFilter);
    EXPECT_EQ (filter.getStage (KWeightingFilter::preFilter).y1, 0.0);
    EXPECT_NE (filter.getStage (KWeightingFilter::highPass).y1, 0.0);

    filter.reset();
    EXPECT_EQ (filter.getStage (KWeightingFilter::highPass).y1, 0.0);
    EXPECT_NEAR (filter.getStage (KWeightingFilter::preFilter).b0, publishedPreFilter.b0, 1e-7);
}
