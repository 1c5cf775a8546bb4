/*
 * Feeds hand-made blocks to the analyser's frame function and checks the chart heights it returns.
 * A tone centred on a bin has a level known in advance; the rig turns a height back into decibels,
 * where smaller heights mean louder. Most tests call the frame function directly after preparing
 * the rig, while the correlation test goes through the worker and reads published results. Levels
 * too low to show, and input that is not finite, must land on one clip line below the chart.
 */
#include "dsp/AnalyserRig.h"
#include "dsp/SpectrumFrameFunctions.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>

namespace
{
using testing::AnalyserRig;
using Frame = std::vector<juce::AudioBuffer<float>>;

constexpr double pi = juce::MathConstants<double>::pi;

/** The symmetric windows of the analyser, written out here, normalised to sum N. */
std::vector<double> referenceWindow (int type, int n)
{
    std::vector<double> w ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        // Dividing by n - 1 makes the first and last weights equal; dividing by n would give the
        // periodic form, whose skirts differ.
        const auto phase = 2.0 * pi * i / (n - 1);

        switch (type)
        {
            // 0 is rectangular, 2 is Hann and 5 the four-term Blackman-Harris window.
            case 0: w[(size_t) i] = 1.0; break;
            case 2: w[(size_t) i] = 0.5 - 0.5 * std::cos (phase); break;
            case 5: w[(size_t) i] = 0.35875 - 0.48829 * std::cos (phase) + 0.14128 * std::cos (2 * phase) - 0.01168 * std::cos (3 * phase); break;
            default: ADD_FAILURE() << "no reference for window " << type;
        }
    }

    double sum = 0.0;

    for (auto v : w)
        sum += v;

    // With the weights summing to n, a centred sine of amplitude A gives A * n / 2 in its bin for
    // any window, so the factor 2 / n brings back A.
    for (auto& v : w)
        v *= n / sum;

    return w;
}

/** Level in dB of bin k of (scale * x * window), by a direct DFT. */
double directDftLevel (const std::vector<double>& x, const std::vector<double>& window, double scale, int k)
{
    const auto n = (int) x.size();
    std::complex<double> sum;

    // Evaluated term by term in double precision, so it shares no code or rounding with the float
    // transform under test.
    for (int i = 0; i < n; ++i)
        sum += scale * x[(size_t) i] * window[(size_t) i] * std::polar (1.0, -2.0 * pi * k * i / n);

    return 20.0 * std::log10 (std::abs (sum));
}

// A whole-numbered bin fits that many complete periods into n samples, so the block has no jump
// when repeated and the tone stays centred.
std::vector<double> binSine (int n, double bin, double amplitude)
{
    std::vector<double> x ((size_t) n);

    for (int i = 0; i < n; ++i)
        x[(size_t) i] = amplitude * std::sin (2.0 * pi * bin * i / n);

    return x;
}

void copyInto (juce::AudioBuffer<float>& buffer, int channel, const std::vector<double>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        buffer.setSample (channel, (int) i, (float) x[i]);
}

void runFrame (AnalyserRig& rig, Frame& output, Frame& input)
{
    // A failed assertion leaves only this helper; the calling test carries on with its output not
    // calculated.
    ASSERT_TRUE (rig.processor.getFrameFunction());
    rig.processor.getFrameFunction() (output, input);
}
} // namespace

//==============================================================================
class FrameCalibration : public ::testing::TestWithParam<int>
{
};

TEST_P (FrameCalibration, SineCentredOnABinReadsZeroDbAndItsNeighboursFollowTheWindow)
{
    const auto windowType = GetParam();
    AnalyserRig rig;
    rig.processor.setWindowType (windowType);
    // One source with one channel, and an FFT of 2^10 = 1024 points.
    rig.prepare ({ 1 }, 10);

    const auto n = rig.fftSize();
    ASSERT_EQ (n, 1024);
    const auto bin = 100;
    const auto x = binSine (n, bin, 1.0);
    const auto window = referenceWindow (windowType, n);

    auto input = rig.makeInput();
    auto output = rig.makeFrame();
    copyInto (input[0], 0, x);
    runFrame (rig, output, input);

    const auto* y = output[0].getReadPointer (0);
    EXPECT_NEAR (AnalyserRig::levelAtY (y[bin]), 0.0, 0.01);

    for (int k = bin - 4; k <= bin + 4; ++k)
    {
        // With the rectangular window the neighbours of a centred tone are zero apart from
        // rounding, so they fall under the limit below and only the bin itself is compared.
        const auto expected = directDftLevel (x, window, 2.0 / n, k);

        // Far down the skirts the float transform's own noise takes over.
        if (expected > -80.0)
            EXPECT_NEAR (AnalyserRig::levelAtY (y[k]), expected, 0.02) << "bin " << k;
    }
}

INSTANTIATE_TEST_SUITE_P (Windows, FrameCalibration, ::testing::Values (5, 2, 0));

TEST (SpectrumFrameFunctions, LevelsMapLinearlyOntoTheChart)
{
    // -90..0 dB on 200 pixels from the top: 0 dB at 0, -45 dB at 100, -90 dB at 200.
    struct Case
    {
        double levelDb;
        double expectedY;
    };

    // -20 dB is amplitude 0.1 and lies at 200 * 20 / 90 = 44.4 pixels. The tolerance of 0.05
    // pixels corresponds to about 0.02 dB.
    for (const auto c : { Case { 0.0, 0.0 }, Case { -45.0, 100.0 }, Case { -90.0, 200.0 }, Case { -20.0, 200.0 * 20.0 / 90.0 } })
    {
        AnalyserRig rig;
        rig.prepare ({ 1 }, 11);

        auto input = rig.makeInput();
        auto output = rig.makeFrame();
        copyInto (input[0], 0, binSine (rig.fftSize(), 300, std::pow (10.0, c.levelDb / 20.0)));
        runFrame (rig, output, input);

        EXPECT_NEAR (output[0].getSample (0, 300), c.expectedY, 0.05) << c.levelDb << " dB";
    }
}

TEST (SpectrumFrameFunctions, SilenceAndNonFiniteInputLieOnTheClipLine)
{
    AnalyserRig rig;
    rig.prepare ({ 1, 2 }, 9);

    const auto n = rig.fftSize();
    auto input = rig.makeInput();
    auto output = rig.makeFrame();

    // Source 0 digital silence; source 1 a tone with one infinite sample on the left and a
    // not-a-number on the right.
    copyInto (input[1], 0, binSine (n, 20, 0.5));
    copyInto (input[1], 1, binSine (n, 20, 0.5));
    // Every bin sums over all samples, so a single bad sample spoils the whole spectrum, not just
    // a few bins.
    input[1].setSample (0, 100, std::numeric_limits<float>::infinity());
    input[1].setSample (1, 200, std::numeric_limits<float>::quiet_NaN());
    runFrame (rig, output, input);

    const auto clip = rig.clipY();
    // The clip line lies below the bottom edge of the chart, so a clipped curve is out of sight.
    EXPECT_GT (clip, (float) AnalyserRig::chartHeight);

    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < n / 2; ++k)
            ASSERT_EQ (output[(size_t) s].getSample (0, k), clip) << "source " << s << " bin " << k;
}

TEST (SpectrumFrameFunctions, StereoModeZeroShowsTheLouderChannelInEveryBin)
{
    AnalyserRig rig;
    rig.prepare ({ 2 }, 10);

    const auto n = rig.fftSize();
    auto input = rig.makeInput();
    auto output = rig.makeFrame();

    // Left: a quiet tone at bin 50; right: a loud one at bin 200.
    copyInto (input[0], 0, binSine (n, 50, 0.1));
    copyInto (input[0], 1, binSine (n, 200, 1.0));
    runFrame (rig, output, input);

    // Output channel 0 holds the combined curve: -20 dB from the left tone of amplitude 0.1 and 0
    // dB from the right one.
    const auto* combined = output[0].getReadPointer (0);
    EXPECT_NEAR (AnalyserRig::levelAtY (combined[50]), -20.0, 0.01);
    EXPECT_NEAR (AnalyserRig::levelAtY (combined[200]), 0.0, 0.01);

    // The per-channel curves stay in their own channels.
    EXPECT_NEAR (AnalyserRig::levelAtY (output[0].getSample (1, 200)), 0.0, 0.01);
    EXPECT_EQ (output[0].getSample (1, 50), rig.clipY());
}

TEST (SpectrumFrameFunctions, ModesPickAndCombineChannels)
{
    // Left carries bin 40 at amplitude 0.5, right bin 90 at 1; both carry bin 150 at 0.25 in
    // phase, so their sum doubles it and their difference cancels it. A sum or difference is
    // scaled by 1 / N, half the single channel's 2 / N.
    constexpr auto clipped = -1000.0;
    const auto db = [] (double amplitude) { return 20.0 * std::log10 (amplitude); };

    struct Case
    {
        int mode;
        double bin40, bin90, bin150;
    };

    // In mode 3, bin 40 shows half of 0.5, about -12 dB. Bin 150 reads the same, because the two
    // halves of 0.25 add up again.
    for (const auto c : { Case { 1, db (0.5), clipped, db (0.25) },
                          Case { 2, clipped, db (1.0), db (0.25) },
                          Case { 3, db (0.25), db (0.5), db (0.25) },
                          Case { 4, db (0.25), db (0.5), clipped } })
    {
        AnalyserRig rig;
        rig.processor.setAnalysisMode (c.mode);
        rig.prepare ({ 2 }, 10);
        // The mode was requested before prepare, so this confirms that it is in force before
        // levels are judged by it.
        ASSERT_EQ (rig.processor.getAppliedAnalysisMode(), c.mode);

        const auto n = rig.fftSize();
        auto input = rig.makeInput();
        auto output = rig.makeFrame();
        const auto a = binSine (n, 40, 0.5), b = binSine (n, 90, 1.0), common = binSine (n, 150, 0.25);
        std::vector<double> left ((size_t) n), right ((size_t) n);

        for (size_t i = 0; i < (size_t) n; ++i)
        {
            left[i] = a[i] + common[i];
            right[i] = b[i] + common[i];
        }

        copyInto (input[0], 0, left);
        copyInto (input[0], 1, right);
        runFrame (rig, output, input);

        const auto* y = output[0].getReadPointer (0);

        for (const auto& [bin, expected] : { std::pair<int, double> { 40, c.bin40 }, { 90, c.bin90 }, { 150, c.bin150 } })
        {
            if (expected == clipped)
                EXPECT_EQ (y[bin], rig.clipY()) << "mode " << c.mode << " bin " << bin;
            else
                EXPECT_NEAR (AnalyserRig::levelAtY (y[bin]), expected, 0.02) << "mode " << c.mode << " bin " << bin;
        }
    }
}

TEST (SpectrumFrameFunctions, DifferenceOfAMonoSourceIsAFlatLineOnTheClipLine)
{
    AnalyserRig rig;
    rig.processor.setAnalysisMode (4);
    rig.prepare ({ 1 }, 9);

    auto input = rig.makeInput();
    auto output = rig.makeFrame();
    // A full-scale tone, so that the flat line cannot be explained by silent input.
    copyInto (input[0], 0, binSine (rig.fftSize(), 30, 1.0));
    runFrame (rig, output, input);

    for (int k = 0; k < rig.fftSize() / 2; ++k)
        ASSERT_EQ (output[0].getSample (0, k), rig.clipY());
}

TEST (SpectrumFrameFunctions, DisabledSourceKeepsItsFrameEntry)
{
    AnalyserRig rig;
    rig.prepare ({ 1, 1 }, 9);
    rig.builder->setSourceVisible (1, false);

    auto input = rig.makeInput();
    auto output = rig.makeFrame();
    output[1].clear();
    // The mark at bin 7 reveals clearing, and the zero at bin 30 reveals a calculated tone; both
    // must survive for the entry to count as untouched.
    output[1].setSample (0, 7, 123.0f);
    copyInto (input[1], 0, binSine (rig.fftSize(), 30, 1.0));
    runFrame (rig, output, input);

    EXPECT_EQ (output[1].getSample (0, 7), 123.0f);
    EXPECT_EQ (output[1].getSample (0, 30), 0.0f);
    // The visible source was processed in the same call, which shows that the frame function did
    // run.
    EXPECT_EQ (output[0].getSample (0, 30), rig.clipY());
}

TEST (SpectrumFrameFunctions, CorrelationOfIdenticalChannelsHasEqualCrossAndPowerSums)
{
    AnalyserRig rig;
    rig.processor.setAnalysisMode (5);
    rig.prepare ({ 2 }, 9);
    ASSERT_TRUE (rig.startWorker());

    juce::Random random (7);
    const auto published = rig.pushUntilFrame (
        [&] (Frame& blocks, int64_t)
        {
            for (int i = 0; i < rig.blockSize; ++i)
            {
                // Drawn once per sample and written to both channels. With equal spectra, the
                // product of one with the conjugate of the other is the power of either, so the
                // three sums must agree.
                const auto v = random.nextFloat() * 2.0f - 1.0f;
                blocks[0].setSample (0, i, v);
                blocks[0].setSample (1, i, v);
            }
        },
        [] (const Frame&) { return true; });
    ASSERT_TRUE (published);

    const auto half = rig.fftSize() / 2;
    // Index 0 is the cross sum, 1 the left power and 2 the right power; the second index picks the
    // source.
    const auto& cross = rig.processor.getPublishedCorrelation (0)[0];
    const auto& left = rig.processor.getPublishedCorrelation (1)[0];
    const auto& right = rig.processor.getPublishedCorrelation (2)[0];
    ASSERT_EQ (cross.getNumSamples(), half);

    auto nonZero = 0;

    for (int k = 0; k < half - 1; ++k)
    {
        const auto c = cross.getSample (0, k);
        EXPECT_FLOAT_EQ (c, left.getSample (0, k)) << k;
        EXPECT_FLOAT_EQ (c, right.getSample (0, k)) << k;
        nonZero += c > 0.0f ? 1 : 0;
    }

    // Three all-zero curves would pass the comparison above, so more than 128 of the 256 bins must
    // hold something.
    EXPECT_GT (nonZero, half / 2);
    // The last entry is left at zero, which is why the loop stops one short.
    EXPECT_EQ (cross.getSample (0, half - 1), 0.0f);
}
