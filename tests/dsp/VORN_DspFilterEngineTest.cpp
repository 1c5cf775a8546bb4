#include "dsp/VORN_DspFilterEngine.h"
#include "dsp/SineFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using Side = VORN_DspFilterEngine::Side;

/** An engine without an owner (the prepared rate bounds the cutoffs) fed block by block,
    with a running sample clock so that sines continue across blocks. */
struct EngineRig
{
    EngineRig (double rate, int block, int channels = 2) : fs (rate), blockSize (block)
    {
        engine.prepare (fs, channels, blockSize);
        buffer.setSize (juce::jmax (channels, 2), blockSize);
    }

    void set (Side side, int ch, double cutoff, int slope)
    {
        engine.writeCutoff (side, ch, cutoff);
        engine.writeSlope (side, ch, slope);
        engine.markPending (ch);
    }

    /** Runs n samples of a sine of amplitude a at f Hz through both channels; returns
        channel ch's output. */
    std::vector<float> runSine (double f, double a, int n, int ch = 0)
    {
        return run (n, ch, [this, f, a] (long long t) { return a * std::sin (2.0 * testing::pi * f * (double) t / fs); });
    }

    template <typename Signal>
    std::vector<float> run (int n, int ch, Signal signal)
    {
        std::vector<float> out;
        out.reserve ((size_t) n);

        while (n > 0)
        {
            const auto count = juce::jmin (n, blockSize);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), count);

            for (int i = 0; i < count; ++i)
                for (int c = 0; c < block.getNumChannels(); ++c)
                    block.setSample (c, i, (float) signal (clock + i));

            engine.process (block);
            out.insert (out.end(), block.getReadPointer (ch), block.getReadPointer (ch) + count);
            clock += count;
            n -= count;
        }

        return out;
    }

    /** Gain in dB at f after settling, measured on channel ch. */
    double measureDecibels (double f, int ch = 0, double settleSeconds = 0.3, double measureSeconds = 0.3)
    {
        runSine (f, 0.5, (int) (settleSeconds * fs), ch);
        const auto start = clock;
        const auto y = runSine (f, 0.5, (int) (measureSeconds * fs), ch);
        return testing::toDecibels (testing::fitSineAmplitude (y.data(), (int) y.size(), 2.0 * testing::pi * f / fs, start) / 0.5);
    }

    double fs;
    int blockSize;
    VORN_DspFilterEngine engine;
    juce::AudioBuffer<float> buffer;
    long long clock = 0;
};

double largestStep (const std::vector<float>& y)
{
    double largest = 0.0;

    for (size_t i = 1; i < y.size(); ++i)
        largest = juce::jmax (largest, (double) std::abs (y[i] - y[i - 1]));

    return largest;
}

bool allFinite (const std::vector<float>& y)
{
    for (auto v : y)
        if (! std::isfinite (v))
            return false;

    return true;
}
} // namespace

//==============================================================================
TEST (VORN_DspFilterEngine, CutoffsAreClampedToFiveHertzAndJustBelowNyquist)
{
    struct Case
    {
        double fs;
        Side side;
        double setting;
        double applied; // where the response is -3.01 dB
        double probe;   // a second point of the curve
    };

    // 0.49 x fs: 21609 Hz at 44.1 kHz, 23520 Hz at 48 kHz.
    for (const auto& c : { Case { 44100.0, Side::highPass, 3.0, 5.0, 12.0 },
                           Case { 44100.0, Side::lowPass, 30000.0, 21609.0, 15000.0 },
                           Case { 48000.0, Side::lowPass, 1.0e6, 23520.0, 10000.0 } })
    {
        EngineRig rig (c.fs, 512);
        rig.set (c.side, 0, c.setting, VORN_DspFilterEngine::slope12);
        const bool hp = c.side == Side::highPass;
        const auto settle = hp ? 1.0 : 0.2;

        for (auto f : { c.applied, c.probe })
        {
            const auto expected = testing::sideDecibels (hp, 12, f, c.applied, c.fs);
            EXPECT_NEAR (rig.measureDecibels (f, 0, settle, 1.0), expected, 0.02) << "setting " << c.setting << " at " << f << " Hz";
        }
    }
}

TEST (VORN_DspFilterEngine, MuteGlidesGeometricallyToMinusEightyDecibelsOverTwentyMilliseconds)
{
    // 0.02 x 11025 is 220.5: the length is truncated, not rounded.
    for (const auto& [fs, length] : { std::pair { 44100.0, 882 }, std::pair { 48000.0, 960 }, std::pair { 11025.0, 220 } })
    {
        EngineRig rig (fs, 100);
        const auto dc = [] (long long) { return 1.0; };
        rig.run (300, 1, dc);

        rig.engine.writeMute (1, true);
        rig.engine.markPending (1);
        const auto down = rig.run (length + 150, 1, dc);

        for (int k = 1; k < length; ++k)
            ASSERT_NEAR (down[(size_t) k - 1] / std::pow (1.0e-4, (double) k / length), 1.0, 1e-6) << fs << " Hz, sample " << k;

        for (int k = length; k <= length + 150; ++k)
            ASSERT_EQ (down[(size_t) k - 1], (float) 1.0e-4) << fs << " Hz, sample " << k;

        rig.engine.writeMute (1, false);
        rig.engine.markPending (1);
        const auto up = rig.run (length + 150, 1, dc);

        for (int k = 1; k < length; ++k)
            ASSERT_NEAR (up[(size_t) k - 1] / std::pow (1.0e-4, 1.0 - (double) k / length), 1.0, 1e-6) << fs << " Hz, sample " << k;

        for (int k = length; k <= length + 150; ++k)
            ASSERT_EQ (up[(size_t) k - 1], 1.0f) << fs << " Hz, sample " << k;
    }
}

TEST (VORN_DspFilterEngine, MutingAgainDuringTheGlideDoesNotRestartIt)
{
    EngineRig rig (48000.0, 128);
    const auto dc = [] (long long) { return 1.0; };

    rig.engine.writeMute (0, true);
    rig.engine.markPending (0);
    auto y = rig.run (512, 0, dc);

    rig.engine.writeMute (0, true);
    rig.engine.markPending (0);
    const auto rest = rig.run (512, 0, dc);
    y.insert (y.end(), rest.begin(), rest.end());

    // Restarted, it would still be gliding 20 ms after the second request.
    EXPECT_EQ (y[959], (float) 1.0e-4);
    EXPECT_NEAR (y[700] / std::pow (1.0e-4, 701.0 / 960.0), 1.0, 1e-6);
}

TEST (VORN_DspFilterEngine, WithBothSidesOffTheChannelsLeaveBitIdentical)
{
    EngineRig rig (44100.0, 256);
    juce::Random random (7);

    rig.set (Side::highPass, 0, 300.0, VORN_DspFilterEngine::slopeOff);
    rig.set (Side::lowPass, 1, 3000.0, VORN_DspFilterEngine::slopeOff);

    std::vector<float> input;
    const auto y = rig.run (4096, 1, [&] (long long)
                            {
                                input.push_back (random.nextFloat() * 2.0f - 1.0f);
                                return (double) input.back();
                            });

    // The run writes both channels with one draw per channel and sample: channel 1 took
    // every second draw.
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_EQ (y[i], input[2 * i + 1]) << i;
}

TEST (VORN_DspFilterEngine, OnlyTheFirstTwoChannelsAreFiltered)
{
    EngineRig rig (48000.0, 256, 4);
    EXPECT_EQ (rig.engine.getNumChannels(), 2);

    for (int ch = 0; ch < 2; ++ch)
    {
        rig.engine.writeMute (ch, true);
        rig.set (Side::lowPass, ch, 1000.0, VORN_DspFilterEngine::slope24);
    }

    rig.runSine (5000.0, 0.5, 4800);

    juce::AudioBuffer<float> block (4, 256);

    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 256; ++i)
            block.setSample (ch, i, 0.5f);

    rig.engine.process (block);

    for (int ch = 2; ch < 4; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (block.getSample (ch, i), 0.5f);

    EXPECT_LT (std::abs (block.getSample (0, 255)), 1.0e-3f);
}

//==============================================================================
// A sine moves by at most 2 a sin(pi f / fs) from one sample to the next; a glide or a slope
// swap that clicks shows up as a step well above that (a swap between stage counts of a
// 500 Hz high-pass under a 1 kHz sine jumps by about half the amplitude).
class EngineGlides : public ::testing::Test
{
protected:
    static constexpr double fs = 48000.0;
    static constexpr double f = 1000.0;
    static constexpr double amplitude = 0.5;

    EngineGlides() : rig (fs, 256) {}

    double sineStep() const { return 2.0 * amplitude * std::sin (testing::pi * f / fs); }

    std::vector<float> run (int n) { return rig.runSine (f, amplitude, n); }

    void expectSmooth (const std::vector<float>& y, const char* what)
    {
        EXPECT_TRUE (allFinite (y)) << what;
        EXPECT_LT (largestStep (y), 1.25 * sineStep()) << what;
    }

    EngineRig rig;
};

TEST_F (EngineGlides, SlopeChangesCrossFade)
{
    rig.set (Side::highPass, 0, 500.0, VORN_DspFilterEngine::slopeOff);
    rig.set (Side::lowPass, 0, 2000.0, VORN_DspFilterEngine::slopeOff);
    run (4800);

    std::vector<float> y;

    for (auto slope : { 1, 2, 0, 2, 1, 0 })
    {
        rig.set (Side::highPass, 0, 500.0, slope);
        rig.set (Side::lowPass, 0, 2000.0, slope);

        // Settled and mid-glide changes alike.
        const auto part = run (slope == 2 ? 3000 : 500);
        y.insert (y.end(), part.begin(), part.end());
    }

    expectSmooth (y, "slope swaps");
}

TEST_F (EngineGlides, CutoffChangesGlide)
{
    rig.set (Side::highPass, 0, 20.0, VORN_DspFilterEngine::slope24);
    rig.set (Side::lowPass, 0, 20000.0, VORN_DspFilterEngine::slope24);
    run (9600);

    std::vector<float> y;

    for (const auto& [hp, lp] : { std::pair { 500.0, 1000.0 }, std::pair { 20.0, 20000.0 }, std::pair { 900.0, 1100.0 }, std::pair { 5.0, 23520.0 } })
    {
        for (int block = 0; block < 8; ++block)
        {
            // A new target every block, and the same one again, which must not restart.
            rig.set (Side::highPass, 0, hp * (1.0 + 0.01 * (block / 2)), VORN_DspFilterEngine::slope24);
            rig.set (Side::lowPass, 0, lp, VORN_DspFilterEngine::slope24);
            const auto part = run (256);
            y.insert (y.end(), part.begin(), part.end());
        }
    }

    expectSmooth (y, "cutoff glides");
}

TEST_F (EngineGlides, ASlopeWrittenWhileACrossFadeEndsWaitsForItsTurn)
{
    rig.set (Side::highPass, 0, 500.0, VORN_DspFilterEngine::slope12);
    run (256 * 3);

    // The 960-sample fade ends inside the fourth block. A new slope written before that
    // block, but not yet marked pending while two blocks run (the message thread was
    // preempted between its writes), must not swap the stages when the fade ends.
    rig.engine.writeSlope (Side::highPass, 0, VORN_DspFilterEngine::slope24);
    auto y = run (512);
    rig.engine.markPending (0);
    const auto rest = run (2048);
    y.insert (y.end(), rest.begin(), rest.end());

    expectSmooth (y, "slope written during the end of a fade");
}

//==============================================================================
TEST (VORN_DspFilterEngine, NonFiniteInputDoesNotPoisonLaterBlocks)
{
    for (auto bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                      -std::numeric_limits<double>::infinity() })
    {
        for (bool gliding : { false, true })
        {
            EngineRig rig (48000.0, 256);
            rig.set (Side::highPass, 0, 100.0, VORN_DspFilterEngine::slope24);
            rig.set (Side::lowPass, 0, 5000.0, VORN_DspFilterEngine::slope12);
            rig.runSine (1000.0, 0.5, 4800);

            if (gliding)
                rig.set (Side::highPass, 0, 300.0, VORN_DspFilterEngine::slope24);

            // One bad sample in the middle of a block, then a whole bad block.
            rig.run (256, 0, [bad] (long long t) { return t % 256 == 100 ? bad : 0.1; });
            rig.run (256, 0, [bad] (long long) { return bad; });

            rig.run (256, 0, [] (long long) { return 0.1; });
            EXPECT_TRUE (allFinite (rig.runSine (1000.0, 0.5, 1024))) << bad << (gliding ? " while gliding" : " steady");
        }
    }
}

TEST (VORN_DspFilterEngine, DecayingStatesAreFlushedToExactZero)
{
    EngineRig rig (48000.0, 256);
    rig.set (Side::highPass, 0, 20.0, VORN_DspFilterEngine::slope24);
    rig.set (Side::lowPass, 0, 1000.0, VORN_DspFilterEngine::slope24);
    rig.runSine (440.0, 0.5, 9600);

    // Left alone the tails would decay through the denormal range for seconds.
    rig.run (48000, 0, [] (long long) { return 0.0; });
    const auto y = rig.run (256, 0, [] (long long) { return 0.0; });

    for (auto v : y)
        ASSERT_EQ (v, 0.0f);
}

TEST (VORN_DspFilterEngine, BlocksLongerThanPreparedMatchPreparedSizeBlocks)
{
    // During the glides, where the gain ramp renders a new value for every sample.
    const auto configure = [] (VORN_DspFilterEngine& e)
    {
        e.writeMute (1, true);
        e.writeCutoff (Side::lowPass, 0, 2000.0);
        e.writeSlope (Side::lowPass, 0, VORN_DspFilterEngine::slope24);
        e.markPending (0);
        e.markPending (1);
    };
    const auto signal = [] (long long t) { return (double) (float) std::sin (0.05 * (double) t); };

    VORN_DspFilterEngine engine;
    engine.prepare (44100.0, 2, 256);
    configure (engine);

    juce::AudioBuffer<float> big (2, 1000);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
            big.setSample (ch, i, (float) signal (i));

    engine.process (big);

    for (int ch = 0; ch < 2; ++ch)
    {
        EngineRig blockwise (44100.0, 256);
        configure (blockwise.engine);
        const auto y = blockwise.run (1000, ch, signal);

        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (big.getSample (ch, i), y[(size_t) i]) << "channel " << ch << " sample " << i;
    }
}
