#include "extras/WF_KMeterProcessor.h"

#include "dsp/SineFit.h"
#include "extras/MeterTestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** Pushes a 1 kHz sine of unit amplitude at 48 kHz in 480-sample blocks and drains every hop. */
void pushSine (WF_KMeterProcessor& meter, int blocks, long long& position)
{
    juce::AudioBuffer<float> block (2, 480);

    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < 480; ++i)
        {
            const auto x = (float) std::sin (2.0 * testing::pi * (double) ((position + i) % 48) / 48.0);
            block.setSample (0, i, x);
            block.setSample (1, i, 0.5f * x);
        }

        position += 480;
        meter.pushBlock (block);

        while (meter.processPending())
        {
        }
    }
}
} // namespace

TEST (WF_KMeterProcessor, PlainWindowsHoldTheLatest600ms)
{
    WF_KMeterProcessor meter;
    meter.prepare (48000.0, 500, 2);
    testing::CountingBlocks source;
    long long consumed = 0;

    for (int b = 0; b < 200; ++b)
    {
        source.push (meter, 500);

        while (meter.processPending())
        {
            consumed += 800;
            ASSERT_TRUE (testing::holdsStreamEndingAt (meter.getLatestWindow(), consumed, 28800));
        }
    }

    EXPECT_EQ (consumed, 200 * 500 / 800 * 800);
}

TEST (WF_KMeterProcessor, WeightedWindowsAreKWeightedOnlyWhileSwitchedOn)
{
    WF_KMeterProcessor meter;
    meter.prepare (48000.0, 480, 2);
    long long position = 0;

    pushSine (meter, 100, position);
    EXPECT_EQ (meter.getLatestWeightedWindow().getMagnitude (0, 28800), 0.0f);

    // Switched on: after a second to settle, the weighted copy of a 1 kHz sine is the sine
    // lifted by the K-weighting gain at 1 kHz, 0.691 dB (the offset loudness takes back).
    meter.setKWeighting (true);
    pushSine (meter, 100, position);

    const auto omega = 2.0 * testing::pi / 48.0;
    const auto start = position / 800 * 800 - 28800;

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* plain = meter.getLatestWindow().getReadPointer (ch);
        const auto* weighted = meter.getLatestWeightedWindow().getReadPointer (ch);
        const auto plainLevel = testing::fitSineAmplitude (plain, 28800, omega, start);
        const auto weightedLevel = testing::fitSineAmplitude (weighted, 28800, omega, start);
        EXPECT_NEAR (plainLevel, ch == 0 ? 1.0 : 0.5, 1e-5);
        EXPECT_NEAR (testing::toDecibels (weightedLevel / plainLevel), 0.691, 0.01) << ch;
    }
}

TEST (WF_KMeterProcessor, SamplesQueuedUnweightedNeverEnterTheWeightedWindows)
{
    WF_KMeterProcessor meter;
    meter.prepare (48000.0, 480, 2);
    long long position = 0;

    // Weighted for a while: the weighted queue's whole storage has held the weighted sine.
    meter.setKWeighting (true);
    pushSine (meter, 100, position);
    ASSERT_GT (meter.getLatestWeightedWindow().getMagnitude (0, 28800 - 800, 800), 0.5f);

    // Two hops queued while switched off, taken after switching on again: the weighted
    // windows take them as silence, not as what the weighted queue held before.
    meter.setKWeighting (false);
    juce::AudioBuffer<float> block (2, 1600);

    for (int i = 0; i < 1600; ++i)
        for (int ch = 0; ch < 2; ++ch)
            block.setSample (ch, i, (float) std::sin (2.0 * testing::pi * (double) ((position + i) % 48) / 48.0));

    position += 1600;
    meter.pushBlock (block);
    meter.setKWeighting (true);

    for (int hop = 1; hop <= 2; ++hop)
    {
        ASSERT_TRUE (meter.processPending());

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (meter.getLatestWeightedWindow().getMagnitude (ch, 28800 - 800, 800), 0.0f) << hop;
            EXPECT_GT (meter.getLatestWindow().getMagnitude (ch, 28800 - 800, 800), 0.9f) << hop;
        }
    }

    // What is queued from now on is weighted again.
    pushSine (meter, 5, position);
    EXPECT_GT (meter.getLatestWeightedWindow().getMagnitude (0, 28800 - 800, 800), 0.5f);
}
