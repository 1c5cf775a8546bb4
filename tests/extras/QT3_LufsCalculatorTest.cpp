#include "extras/QT3_LufsCalculator.h"

#include "dsp/SineFit.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

namespace
{
constexpr double fs = 48000.0;

/** Feeds stereo 1 kHz sines (the EBU test signal: the same sine in both channels) and measures
    every hop as soon as it is queued, without the worker thread. */
struct StereoSineSource
{
    explicit StereoSineSource (QT3_LufsCalculator& c, int sampleRate = (int) fs)
        : calculator (c), rate (sampleRate)
    {
        calculator.prepare (rate, 2, blockSize);

        // Sample n's phase in whole cycles is (n x 1000 Hz modulo the rate) / rate, exact, and
        // repeats after rate / gcd (1000, rate) samples: one period of values serves throughout.
        period.resize ((size_t) (rate / std::gcd (1000LL, rate)));

        for (size_t n = 0; n < period.size(); ++n)
            period[n] = std::sin (2.0 * testing::pi * (double) (((long long) n * 1000) % rate) / (double) rate);
    }

    /** Level in dBFS (sine peak), duration in seconds. */
    void play (double dbfs, double seconds)
    {
        const auto amplitude = std::pow (10.0, dbfs / 20.0);
        auto remaining = (long long) std::llround (seconds * rate);
        juce::AudioBuffer<float> block (2, blockSize);

        while (remaining > 0)
        {
            const auto n = (int) std::min<long long> (blockSize, remaining);
            block.setSize (2, n, false, false, true);

            for (int i = 0; i < n; ++i)
            {
                const auto x = (float) (amplitude * period[(size_t) ((position + i) % (long long) period.size())]);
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
    long long rate;
    std::vector<double> period;
    long long position = 0;
};

/** The mean square that gives a block of exactly `tenths` x 0.1 LUFS (one channel, weight 1). */
double meanSquareOf (int tenths)
{
    return std::pow (10.0, (tenths / 10.0 + 0.691) / 10.0);
}
} // namespace

namespace
{
struct EbuCase
{
    struct Segment
    {
        double dbfs, seconds;
    };

    static constexpr double none = 1.0e9; // not checked by the case

    const char* name;
    std::vector<Segment> segments;
    double stationary; // momentary and short-term, LUFS
    double integrated; // LUFS
    double range;      // LU
};

/** The EBU loudness test cases: Tech 3341 cases 1 to 5, Tech 3342 cases 1 to 4. */
const std::vector<EbuCase>& ebuCases()
{
    constexpr auto none = EbuCase::none;

    static const std::vector<EbuCase> cases {
        // A stereo sine of -23 (-33) dBFS peak reads -23 (-33) LUFS on every scale.
        { "Tech3341Case1", { { -23, 20 } }, -23, -23, none },
        { "Tech3341Case2", { { -33, 20 } }, -33, -33, none },
        // The relative gate; both gates; no gating.
        { "Tech3341Case3", { { -36, 10 }, { -23, 60 }, { -36, 10 } }, none, -23, none },
        { "Tech3341Case4", { { -72, 10 }, { -36, 10 }, { -23, 60 }, { -36, 10 }, { -72, 10 } }, none, -23, none },
        { "Tech3341Case5", { { -26, 20 }, { -20, 20.1 }, { -26, 20 } }, none, -23, none },
        { "Tech3342Case1", { { -20, 20 }, { -30, 20 } }, none, none, 10 },
        { "Tech3342Case2", { { -20, 20 }, { -15, 20 } }, none, none, 5 },
        { "Tech3342Case3", { { -40, 20 }, { -20, 20 } }, none, none, 20 },
        { "Tech3342Case4", { { -50, 20 }, { -35, 20 }, { -20, 20 }, { -35, 20 }, { -50, 20 } }, none, none, 15 },
    };

    return cases;
}

/** Every EBU case at every rate: (sample rate, index into the table). */
class QT3_LufsCalculatorEbuCases : public ::testing::TestWithParam<std::tuple<int, int>>
{
};
} // namespace

TEST_P (QT3_LufsCalculatorEbuCases, ReadTheirLevelsAndRanges)
{
    const auto [rate, index] = GetParam();
    const auto& c = ebuCases()[(size_t) index];
    QT3_LufsCalculator calculator;
    StereoSineSource source (calculator, rate);

    for (const auto& s : c.segments)
        source.play (s.dbfs, s.seconds);

    if (c.stationary != EbuCase::none)
    {
        EXPECT_NEAR (calculator.getMomentaryLoudness(), c.stationary, 0.1);
        EXPECT_NEAR (calculator.getShortTermLoudness(), c.stationary, 0.1);
    }

    if (c.integrated != EbuCase::none)
        EXPECT_NEAR (calculator.getIntegratedLoudness(), c.integrated, 0.1);

    if (c.range != EbuCase::none)
        EXPECT_NEAR (calculator.getLoudnessRange(), c.range, 1.0);
}

INSTANTIATE_TEST_SUITE_P (Rates, QT3_LufsCalculatorEbuCases,
                          ::testing::Combine (::testing::Values (44100, 48000, 96000), ::testing::Range (0, (int) ebuCases().size())),
                          [] (const auto& info)
                          {
                              return std::string (ebuCases()[(size_t) std::get<1> (info.param)].name) + "At"
                                     + std::to_string (std::get<0> (info.param)) + "Hz";
                          });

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
