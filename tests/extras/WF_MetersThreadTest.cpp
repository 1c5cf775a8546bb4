/*
 * Feeds a meter thread a counting stream and checks that its callback gets every sample once and
 * in order. Channel 1 carries the negated count, so a lost, repeated or swapped sample shows as a
 * mismatch, which the test reads through atomics. Stopping is tried on an idle thread and on one
 * holding a partial block.
 */
#include "extras/WF_MetersThread.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
/** Checks that the blocks it is handed continue the counting stream without gap. */
struct CountingMeter : WF_MetersThread
{
    CountingMeter() : WF_MetersThread ("Test meter", 2, 100, 1000) {}
    // The thread calls this class's override and uses its fields, so it must end before they are
    // destroyed.
    ~CountingMeter() override { stopMeterThread(); }

    void processMeterBlock (const juce::AudioBuffer<float>& block) override
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            ++expected;

            if (block.getSample (0, i) != (float) expected || block.getSample (1, i) != -(float) expected)
                broken = true;
        }

        // Stored after broken, so a reader that sees the final count also sees a mismatch found on
        // the way.
        seen = expected;
        roomMade.signal();
    }

    long long expected = 0;
    std::atomic<long long> seen { 0 };
    std::atomic<bool> broken { false };
    juce::WaitableEvent roomMade;
};
} // namespace

TEST (WF_MetersThread, StressEveryPushedSampleReachesTheMeterOnceInOrder)
{
    CountingMeter meter;
    meter.startThread();
    // A multiple of the 100-sample block, so no remainder is left waiting, and below 2^24, so each
    // count is exact as a float.
    constexpr long long total = 200000;

    // A writer thread of its own, in uneven blocks, waiting for room rather than dropping.
    std::thread writer ([&meter]
                        {
                            long long next = 1;
                            juce::Random random (7);

                            while (next <= total)
                            {
                                const auto n = (int) std::min<long long> (1 + random.nextInt (250), total - next + 1);

                                while (meter.getFreeSpace() < n)
                                    meter.roomMade.wait (10);

                                juce::AudioBuffer<float> block (2, n);

                                for (int i = 0; i < n; ++i)
                                {
                                    block.setSample (0, i, (float) (next + i));
                                    block.setSample (1, i, -(float) (next + i));
                                }

                                meter.pushBlock (block);
                                next += n;
                            }
                        });

    // Joined before the assertion: a failed ASSERT returns at once, and destroying a joinable
    // std::thread ends the program.
    writer.join();
    ASSERT_TRUE (testing::pumpUntil ([&] { return meter.seen.load() == total; }, 20000));
    EXPECT_FALSE (meter.broken.load());
}

TEST (WF_MetersThread, StopsPromptlyWhetherIdleOrFed)
{
    {
        CountingMeter idle;
        idle.startThread();
        ASSERT_TRUE (idle.isThreadRunning());
    }

    CountingMeter fed;
    fed.startThread();
    juce::AudioBuffer<float> block (2, 150);

    for (int i = 0; i < 150; ++i)
    {
        block.setSample (0, i, (float) (i + 1));
        block.setSample (1, i, -(float) (i + 1));
    }

    fed.pushBlock (block);
    // Of 150 samples one block of 100 is handed over; the other 50 are still waiting when the
    // thread is stopped.
    ASSERT_TRUE (testing::pumpUntil ([&] { return fed.seen.load() == 100; }));
    fed.stopMeterThread();
    EXPECT_FALSE (fed.isThreadRunning());
    EXPECT_FALSE (fed.broken.load());
}
