#include "dsp/WF_RmsProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** Pushes blocks whose samples count up from 0 (channel 1 negated), exactly representable
    in single precision, so every sample's place in the stream can be read back. */
struct CountingSource
{
    void push (WF_RmsProcessor& meter, int n)
    {
        juce::AudioBuffer<float> block (2, n);

        for (int i = 0; i < n; ++i)
        {
            block.setSample (0, i, (float) (next + i));
            block.setSample (1, i, -(float) (next + i));
        }

        meter.pushBlock (block);
        next += n;
    }

    long long next = 0;
};
} // namespace

TEST (WF_RmsProcessor, SizesFollowTheRate)
{
    struct Case
    {
        double fs;
        int block, window, hop, windows, fifo;
    };

    for (const auto& c : { Case { 44100.0, 512, 13230, 735, 18, 2940 }, Case { 44100.0, 1024, 13230, 735, 18, 4096 },
                           Case { 48000.0, 512, 14400, 800, 18, 3200 }, Case { 32000.0, 256, 9600, 533, 18, 2132 },
                           Case { 22050.0, 2048, 6615, 368, 17, 8192 } })
    {
        WF_RmsProcessor meter;
        meter.prepare (c.fs, c.block, 2);
        EXPECT_EQ (meter.getWindowLength(), c.window) << c.fs;
        EXPECT_EQ (meter.getHop(), c.hop) << c.fs;
        EXPECT_EQ (meter.getNumWindows(), c.windows) << c.fs;
        EXPECT_EQ (meter.getFifoSize(), c.fifo) << c.fs;
        EXPECT_EQ (meter.getSampleRate(), juce::roundToInt (c.fs));
    }
}

TEST (WF_RmsProcessor, WithoutAConsumerTheFifoFillsAndLaterBlocksAreDropped)
{
    WF_RmsProcessor meter;
    meter.prepare (44100.0, 512, 2);
    CountingSource source;

    for (int i = 0; i < 5; ++i)
        source.push (meter, 512);

    EXPECT_EQ (meter.getNumReady(), 2560);

    // 2940 samples of room, one of which the lock-free FIFO keeps free: the sixth block
    // is cut to what fits.
    source.push (meter, 512);
    EXPECT_EQ (meter.getNumReady(), 2939);

    source.push (meter, 512);
    EXPECT_EQ (meter.getNumReady(), 2939);

    // What was kept is the start of the stream, in order.
    ASSERT_TRUE (meter.processPending());
    EXPECT_EQ (meter.getNumReady(), 2939 - 735);
}

TEST (WF_RmsProcessor, ConsumerWaitsForAWholeHop)
{
    WF_RmsProcessor meter;
    meter.prepare (48000.0, 512, 2);
    CountingSource source;

    source.push (meter, 512);
    EXPECT_FALSE (meter.processPending());
    source.push (meter, 512);
    EXPECT_TRUE (meter.processPending());
    EXPECT_FALSE (meter.processPending());
}

// At 32 kHz and 22.05 kHz the window is not a whole number of hops: a hop written at the
// end of a window runs past it and has to wrap round, and every completed window must still
// be the last window length of the stream, oldest sample first.
TEST (WF_RmsProcessor, EveryCompletedWindowIsTheLatestStretchOfTheStream)
{
    for (auto fs : { 44100.0, 32000.0, 22050.0 })
    {
        WF_RmsProcessor meter;
        meter.prepare (fs, 300, 2);
        CountingSource source;
        const auto length = meter.getWindowLength();
        const auto hop = meter.getHop();
        long long consumed = 0;
        int completed = 0;

        // Several times round every window; blocks of 300 make the FIFO regions wrap too.
        while (consumed < 5LL * length)
        {
            source.push (meter, 300);

            while (meter.processPending())
            {
                consumed += hop;
                const auto& latest = meter.getLatestWindow();
                const auto newest = (long long) latest.getSample (0, length - 1);

                if (newest + 1 != consumed)
                    continue; // no window completed with this hop

                ++completed;

                // Before the stream had filled a whole window its start is still silence.
                for (int i = 0; i < length; ++i)
                {
                    const auto expected = consumed - length + i;
                    ASSERT_EQ (latest.getSample (0, i), expected < 0 ? 0.0f : (float) expected) << fs << " Hz, sample " << i;
                    ASSERT_EQ (latest.getSample (1, i), expected < 0 ? 0.0f : -(float) expected) << fs << " Hz, sample " << i;
                }
            }
        }

        // One window completes per hop, apart from the first windows' start-up.
        EXPECT_GE (completed, (int) (consumed / hop) - meter.getNumWindows()) << fs;
    }
}
