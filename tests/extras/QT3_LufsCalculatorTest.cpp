#include "extras/QT3_LufsCalculator.h"

#include "dsp/SineFit.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double fs = 48000.0;

/** Feeds stereo 1 kHz sines (the EBU test signal: the same sine in both channels) and measures
    every hop as soon as it is queued, without the worker thread. */
struct StereoSineSource
{
    explicit StereoSineSource (QT3_LufsCalculator& c) : calculator (c) { calculator.prepare (fs, 2, blockSize); }

    /** Level in dBFS (sine peak), duration in seconds. */
    void play (double dbfs, double seconds)
    {
        const auto amplitude = std::pow (10.0, dbfs / 20.0);
        auto remaining = (long long) std::llround (seconds * fs);
        juce::AudioBuffer<float> block (2, blockSize);

        while (remaining > 0)
        {
            const auto n = (int) std::min<long long> (blockSize, remaining);
            block.setSize (2, n, false, false, true);

            for (int i = 0; i < n; ++i)
            {
                const auto x = (float) (amplitude * std::sin (2.0 * testing::pi * (double) ((position + i) % 48) / 48.0));
                block.setSample (0, i, x);
                block.setSample (1, i, x);
            }

            calculator.pushBlock (block);

            while (calculator.processBlock())
            {
            }

            position += n;
            remaining -= n;
        }
    }

    static constexpr int blockSize = 1000;
    QT3_LufsCalculator& calculator;
    long long position = 0;
};

/** The mean square that gives a block of exactly `tenths` x 0.1 LUFS (one channel, weight 1). */
double meanSquareOf (int tenths)
{
    return std::pow (10.0, (tenths / 10.0 + 0.691) / 10.0);
}
} // namespace

TEST (QT3_LufsCalculator, Tech3341StationaryCasesReadTheirLevel)
{
    // Cases 1 and 2: a stereo sine of -23 (-33) dBFS peak reads -23 (-33) LUFS on every scale.
    for (const auto level : { -23.0, -33.0 })
    {
        QT3_LufsCalculator calculator;
        StereoSineSource source (calculator);
        source.play (level, 20.0);

        EXPECT_NEAR (calculator.getMomentaryLoudness(), level, 0.1);
        EXPECT_NEAR (calculator.getShortTermLoudness(), level, 0.1);
        EXPECT_NEAR (calculator.getIntegratedLoudness(), level, 0.1);
    }
}

TEST (QT3_LufsCalculator, Tech3341GatedCasesIntegrateToMinus23)
{
    struct Segment
    {
        double dbfs, seconds;
    };

    const std::vector<std::vector<Segment>> cases {
        { { -36, 10 }, { -23, 60 }, { -36, 10 } },                           // case 3: relative gate
        { { -72, 10 }, { -36, 10 }, { -23, 60 }, { -36, 10 }, { -72, 10 } }, // case 4: both gates
        { { -26, 20 }, { -20, 20.1 }, { -26, 20 } },                         // case 5: no gating
    };

    for (size_t i = 0; i < cases.size(); ++i)
    {
        QT3_LufsCalculator calculator;
        StereoSineSource source (calculator);

        for (const auto& s : cases[i])
            source.play (s.dbfs, s.seconds);

        EXPECT_NEAR (calculator.getIntegratedLoudness(), -23.0, 0.1) << "case " << i + 3;
    }
}

TEST (QT3_LufsCalculator, Tech3342LoudnessRange)
{
    struct Case
    {
        std::vector<double> levels; // 20 s each
        double range;
    };

    for (const auto& c : { Case { { -20, -30 }, 10 }, Case { { -20, -15 }, 5 }, Case { { -40, -20 }, 20 },
                           Case { { -50, -35, -20, -35, -50 }, 15 } })
    {
        QT3_LufsCalculator calculator;
        StereoSineSource source (calculator);

        for (const auto level : c.levels)
            source.play (level, 20.0);

        EXPECT_NEAR (calculator.getLoudnessRange(), c.range, 1.0) << c.range;
    }
}

TEST (QT3_LufsCalculator, SilenceStaysAtTheFloor)
{
    QT3_LufsCalculator calculator;
    StereoSineSource source (calculator);
    source.play (-400.0, 5.0);

    EXPECT_FLOAT_EQ (calculator.getMomentaryLoudness(), -300.0f);
    EXPECT_FLOAT_EQ (calculator.getIntegratedLoudness(), -300.0f);
    EXPECT_FLOAT_EQ (calculator.getLoudnessRange(), -1.0f);
    EXPECT_EQ (calculator.getIntegratedContainer().getBlockCount(), 0);
    EXPECT_TRUE (calculator.getIntegratedContainer().getHistogram().empty());
}

TEST (QT3_LufsCalculator, ShortTermValuesOutsideTheTargetAreCounted)
{
    QT3_LufsCalculator calculator;
    calculator.setTargetRange (true, -24.0, -22.0);
    StereoSineSource source (calculator);

    // 10 s at -23 (inside), then 10 s at -30 (below), then 10 s at -16 (above): the 3 s
    // short-term span takes 30 hops to settle after each step.
    source.play (-23.0, 10.0);
    EXPECT_LE (calculator.getBelowCount(), 30);
    const auto belowAfterStart = calculator.getBelowCount();
    EXPECT_EQ (calculator.getAboveCount(), 0);

    source.play (-30.0, 10.0);
    EXPECT_GE (calculator.getBelowCount() - belowAfterStart, 70);
    EXPECT_LE (calculator.getBelowCount() - belowAfterStart, 100);

    source.play (-16.0, 10.0);
    EXPECT_GE (calculator.getAboveCount(), 70);
}

TEST (IntegratedLufsContainer, BlocksAreBinnedAndGated)
{
    QT3_LufsCalculator::IntegratedLufsContainer container (-700, -700);

    // A block exactly at the absolute gate is not counted; one a tenth above is.
    EXPECT_EQ (QT3_LufsCalculator::IntegratedLufsContainer::blockLoudness (meanSquareOf (-700)), -700);
    EXPECT_DOUBLE_EQ (container.evaluate (meanSquareOf (-700)), -300.0);
    EXPECT_EQ (container.getBlockCount(), 0);
    EXPECT_TRUE (container.getHistogram().empty());

    container.evaluate (meanSquareOf (-699));
    EXPECT_EQ (container.getBlockCount(), 1);

    // Two identical blocks share a bin.
    EXPECT_NEAR (container.evaluate (meanSquareOf (-200)), -20.0, 1e-4);
    EXPECT_NEAR (container.evaluate (meanSquareOf (-200)), -20.0, 1e-4);
    EXPECT_EQ (container.getHistogram().at (-200), 2);
    EXPECT_EQ (container.getMaxLoudness(), -200);
}

TEST (IntegratedLufsContainer, ABlockExactlyAtTheRelativeGateCounts)
{
    // Find n blocks at -20 LUFS and one block X such that the gate (mean - 10 LU) falls
    // exactly on X's bin: the result must then average all n + 1 blocks.
    for (int n = 1; n < 200; ++n)
    {
        for (int x = -400; x < -200; ++x)
        {
            const auto mean = (n * meanSquareOf (-200) + meanSquareOf (x)) / (n + 1);

            if (std::lround (10.0 * (10.0 * std::log10 (mean) - 10.691)) != x)
                continue;

            QT3_LufsCalculator::IntegratedLufsContainer container (-700, -700);
            double result = 0;

            for (int i = 0; i < n; ++i)
                container.evaluate (meanSquareOf (-200));

            result = container.evaluate (meanSquareOf (x));
            ASSERT_EQ (container.getRelativeGate(), x);
            EXPECT_NEAR (result, 10.0 * std::log10 (mean) - 0.691, 1e-3);
            EXPECT_LT (result, -20.0);
            return;
        }
    }

    FAIL() << "no gate on a bin found";
}

TEST (QT3_LufsCalculator, MovingPowerAveragesTheLastHops)
{
    QT3_LufsCalculator::MovingPower power;
    power.prepare (4, 8.0);

    struct Step
    {
        double energy, mean;
    };

    for (const auto& s : { Step { 8, 1 }, Step { 8, 2 }, Step { 16, 4 }, Step { 0, 4 }, Step { 0, 3 }, Step { 0, 2 }, Step { 0, 0 } })
        EXPECT_DOUBLE_EQ (power.push (s.energy), s.mean);
}

TEST (QT3_LufsCalculator, StressWorkerMeasuresWhatTheAudioSidePushes)
{
    double now = 0.0;
    std::atomic<double> clockMs { 0.0 };
    QT3_LufsCalculator calculator ([&clockMs] { return clockMs.load(); });
    calculator.prepare (fs, 2, 480);
    calculator.startThread();

    // 2 s of a -23 dBFS stereo sine in 10 ms blocks, as an audio callback would push them.
    juce::AudioBuffer<float> block (2, 480);

    for (int b = 0; b < 200; ++b)
    {
        for (int i = 0; i < 480; ++i)
        {
            const auto x = (float) (std::pow (10.0, -23.0 / 20.0) * std::sin (2.0 * testing::pi * (double) (i % 48) / 48.0));
            block.setSample (0, i, x);
            block.setSample (1, i, x);
        }

        // Wait for room rather than drop: the worker may lag behind the test.
        ASSERT_TRUE (testing::pumpUntil ([&] { return calculator.getFreeSpace() >= 480; }));
        calculator.pushBlock (block);
        now += 10.0;
        clockMs = now;
    }

    ASSERT_TRUE (testing::pumpUntil ([&] { return calculator.getNumHopsMeasured() == 20; }));
    EXPECT_NEAR (calculator.getMomentaryLoudness(), -23.0, 0.1);

    // With nothing more queued, the worker times its idle spell by the clock.
    clockMs = now + 500.0;
    ASSERT_TRUE (testing::pumpUntil ([&] { return calculator.getMsWithoutBlock() >= 500.0; }));
}
