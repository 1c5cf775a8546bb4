/*
 * Checks TptFilterStage from three sides. Its output is compared with JUCE's state-variable filter
 * sample by sample, its array of coefficients with the closed-form tangent expressions, and a
 * stage fed coefficients from outside with one tuned through its setters. Both stages of a pair
 * get the same input in the same order, because their state carries over from sample to sample.
 */
#include "dsp/TptFilterStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double butterworth = 0.70710678118654752440;
} // namespace

TEST (TptFilterStage, GivesJucesStateVariableStageToTheBit)
{
    using Type = juce::dsp::StateVariableTPTFilterType;

    for (auto type : { Type::lowpass, Type::bandpass, Type::highpass })
    {
        // The last pair lies close to Nyquist: 47000 / 96000 is about 0.49, so g reaches roughly
        // 30.
        for (const auto& [fs, fc] : { std::pair { 44100.0, 5.0 }, std::pair { 48000.0, 1000.0 }, std::pair { 96000.0, 47000.0 } })
        {
            juce::dsp::StateVariableTPTFilter<double> juceStage;
            juceStage.prepare ({ fs, 64, 1 });
            juceStage.setType (type);
            juceStage.setResonance (butterworth);
            juceStage.setCutoffFrequency (fc);

            TptFilterStage stage;
            stage.prepare (fs);
            stage.setType (type);
            stage.setResonance (butterworth);
            stage.setCutoffFrequency (fc);

            juce::Random random (4);

            for (int i = 0; i < 4096; ++i)
            {
                const auto x = (double) random.nextFloat() - 0.5;
                // Exact equality on doubles: a reordering of the stage's arithmetic that changes
                // the rounding fails here.
                ASSERT_EQ (stage.processSample (x), juceStage.processSample (0, x)) << fs << " Hz, cutoff " << fc << ", sample " << i;
            }
        }
    }
}

TEST (TptFilterStage, CoefficientsOfARunFollowTheirClosedForms)
{
    // g = tan (pi fc / fs), h = 1 / (1 + sqrt 2 g + g^2), over the whole range of cutoffs, where
    // near the limit the tangent climbs to about 32.
    for (auto fs : { 11025.0, 44100.0, 48000.0, 192000.0 })
    {
        std::vector<double> hz;

        // Geometric spacing from 5 Hz to 0.49 fs; at 48 kHz the midpoint, i = 1000, is sqrt (5 x
        // 23520), about 343 Hz.
        for (int i = 0; i <= 2000; ++i)
            hz.push_back (5.0 * std::pow (0.49 * fs / 5.0, i / 2000.0));

        const auto n = (int) hz.size();
        std::vector<double> g ((size_t) n), h ((size_t) n), gPlusR2 ((size_t) n);
        TptFilterStage::makeCoefficients (hz.data(), n, fs, butterworth, g.data(), h.data(), gPlusR2.data());

        for (size_t i = 0; i < (size_t) n; ++i)
        {
            const auto exactG = std::tan (pi * hz[i] / fs);
            const auto exactH = 1.0 / (1.0 + std::sqrt (2.0) * exactG + exactG * exactG);
            // A ratio keeps the tolerance relative, as g runs from about 8e-5 to 32.
            ASSERT_NEAR (g[i] / exactG, 1.0, 1.0e-13) << fs << " Hz, cutoff " << hz[i];
            ASSERT_NEAR (h[i] / exactH, 1.0, 1.0e-13) << fs << " Hz, cutoff " << hz[i];
            ASSERT_NEAR (gPlusR2[i], exactG + std::sqrt (2.0), 1.0e-13 * gPlusR2[i]) << fs << " Hz, cutoff " << hz[i];
        }
    }
}

TEST (TptFilterStage, SharedCoefficientsDriveAStageAsItsOwnTuningDoes)
{
    TptFilterStage tuned, driven;

    for (auto* stage : { &tuned, &driven })
    {
        stage->prepare (48000.0);
        stage->setType (juce::dsp::StateVariableTPTFilterType::highpass);
    }

    tuned.setCutoffFrequency (250.0);
    // Neither stage is given a resonance, so the match also relies on the default being the
    // Butterworth value.
    const auto c = TptFilterStage::makeCoefficients (250.0, 48000.0, butterworth);

    for (int i = 0; i < 256; ++i)
    {
        const auto x = std::sin (0.1 * i);
        ASSERT_EQ (driven.processSample (x, c.g, c.h, c.gPlusR2), tuned.processSample (x)) << i;
    }

    // A state left in the denormal range is flushed; a larger one stays.
    driven.s1 = 1.0e-9;
    // The two states bracket the flush threshold and are judged separately: clearing s1 must not
    // clear s2.
    driven.s2 = 2.0e-8;
    driven.snapToZero();
    EXPECT_EQ (driven.s1, 0.0);
    EXPECT_EQ (driven.s2, 2.0e-8);
}
