#include "extras/WF_GainReductionProcessor.h"
#include "extras/WF_KMeterProcessor.h"
#include "extras/WF_PeakProcessorStereo.h"
#include "extras/WF_VScopeProcessor.h"

#include "extras/MeterTestSupport.h"

#include <gtest/gtest.h>

TEST (WF_VScopeProcessor, SizesFollowTheRateInWholeHops)
{
    struct Case
    {
        double fs;
        int block;
        int scopeWindow, scopeWindows, scopeFifo;
        int kWindow, kWindows, kFifo;
        int hop;
    };

    // The windows are whole numbers of hops: at 32 kHz 50 ms is 1600 samples, three hops
    // of 533 are 1599.
    for (const auto& c : { Case { 48000.0, 512, 2400, 3, 12800, 28800, 36, 3200, 800 },
                           Case { 44100.0, 1024, 2205, 3, 16384, 26460, 36, 4096, 735 },
                           Case { 32000.0, 256, 1599, 3, 8528, 19188, 36, 2132, 533 },
                           Case { 96000.0, 64, 4800, 3, 25600, 57600, 36, 6400, 1600 } })
    {
        WF_VScopeProcessor scope;
        scope.prepare (c.fs, c.block, 2);
        EXPECT_EQ (scope.getHop(), c.hop) << c.fs;
        EXPECT_EQ (scope.getWindowLength(), c.scopeWindow) << c.fs;
        EXPECT_EQ (scope.getNumWindows(), c.scopeWindows) << c.fs;
        EXPECT_EQ (scope.getFifoSize(), c.scopeFifo) << c.fs;
        EXPECT_EQ (scope.getLatestWindow().getNumSamples(), c.scopeWindow) << c.fs;

        WF_KMeterProcessor kMeter;
        kMeter.prepare (c.fs, c.block, 2);
        EXPECT_EQ (kMeter.getHop(), c.hop) << c.fs;
        EXPECT_EQ (kMeter.getWindowLength(), c.kWindow) << c.fs;
        EXPECT_EQ (kMeter.getNumWindows(), c.kWindows) << c.fs;
        EXPECT_EQ (kMeter.getFifoSize(), c.kFifo) << c.fs;

        WF_GainReductionProcessor gainReduction;
        gainReduction.prepare (c.fs, c.block, 2);
        EXPECT_EQ (gainReduction.getHop(), c.hop) << c.fs;
        EXPECT_EQ (gainReduction.getFifoSize(), c.kFifo) << c.fs;
        EXPECT_EQ (gainReduction.getLatestWindow().getNumSamples(), c.hop) << c.fs;

        WF_PeakProcessorStereo peak;
        peak.prepare (c.fs, c.block, 2);
        EXPECT_EQ (peak.getHop(), c.hop) << c.fs;
        EXPECT_EQ (peak.getChannelFifoSize(), c.kFifo) << c.fs;
    }
}

TEST (WF_VScopeProcessor, StaggeredWindowsAreTheNearestWholeNumberOfHops)
{
    // At 22.05 kHz a hop is 367.5 samples, rounded to 367 or 368: 50 ms (1102.5 samples) is
    // nearest to three hops, not two, and 600 ms (13230 samples) to 36 hops, not 35.
    WF_VScopeProcessor scope;
    scope.prepare (22050.0, 256, 2);
    ASSERT_TRUE (scope.getHop() == 367 || scope.getHop() == 368) << scope.getHop();
    EXPECT_EQ (scope.getNumWindows(), 3);
    EXPECT_EQ (scope.getWindowLength(), 3 * scope.getHop());

    WF_KMeterProcessor kMeter;
    kMeter.prepare (22050.0, 256, 2);
    EXPECT_EQ (kMeter.getHop(), scope.getHop());
    EXPECT_EQ (kMeter.getNumWindows(), 36);
    EXPECT_EQ (kMeter.getWindowLength(), 36 * kMeter.getHop());
    EXPECT_EQ (kMeter.getLatestWeightedWindow().getNumSamples(), 36 * kMeter.getHop());
}

TEST (WF_VScopeProcessor, EveryHopPublishesTheLatestWindowInOrder)
{
    // 32 kHz is the rate whose 50 ms are not a whole number of hops.
    for (const auto fs : { 48000.0, 32000.0, 22050.0 })
    {
        WF_VScopeProcessor scope;
        scope.prepare (fs, 300, 2);
        testing::CountingBlocks source;
        long long consumed = 0;

        for (int b = 0; b < 200; ++b)
        {
            source.push (scope, 300);

            while (scope.processPending())
            {
                consumed += scope.getHop();
                ASSERT_TRUE (testing::holdsStreamEndingAt (scope.getLatestWindow(), consumed, scope.getWindowLength())) << fs;
            }
        }

        EXPECT_GT (consumed, 50000) << fs;
    }
}

TEST (WF_VScopeProcessor, TooLittleAudioLeavesTheOutputAndAFullFifoDropsTheRest)
{
    WF_VScopeProcessor scope;
    scope.prepare (48000.0, 512, 2);
    testing::CountingBlocks source;

    source.push (scope, 799);
    EXPECT_FALSE (scope.processPending());
    source.push (scope, 1);
    ASSERT_TRUE (scope.processPending());
    EXPECT_TRUE (testing::holdsStreamEndingAt (scope.getLatestWindow(), 800, 2400));

    // 12800 samples of room, one kept free by the FIFO: the rest of a long push is dropped.
    for (int i = 0; i < 30; ++i)
        source.push (scope, 512);

    EXPECT_EQ (scope.getNumReady(), 12799);
}

TEST (WF_GainReductionProcessor, PublishesEachHopAsItComes)
{
    WF_GainReductionProcessor meter;
    meter.prepare (48000.0, 256, 2);
    testing::CountingBlocks source;
    long long consumed = 0;

    for (int b = 0; b < 40; ++b)
    {
        source.push (meter, 256);

        while (meter.processPending())
        {
            consumed += 800;
            ASSERT_TRUE (testing::holdsStreamEndingAt (meter.getLatestWindow(), consumed, 800));
        }
    }

    EXPECT_EQ (consumed, 40 * 256 / 800 * 800);
}

TEST (WF_PeakProcessorStereo, ChannelsHaveTheirOwnFifos)
{
    WF_PeakProcessorStereo peak;
    peak.prepare (48000.0, 512, 2);
    testing::CountingBlocks source;

    // A mono block feeds both channels with its one channel.
    peak.pushBlock (source.next (800, 1));
    ASSERT_TRUE (peak.processPending());

    for (int i = 0; i < 800; ++i)
    {
        ASSERT_EQ (peak.getLatestWindow().getSample (0, i), (float) (i + 1));
        ASSERT_EQ (peak.getLatestWindow().getSample (1, i), (float) (i + 1));
    }

    // Channel 1 short of a hop: channel 0's hop is taken, then the whole call says false.
    const auto stereo = source.next (800);
    peak.pushChannel (stereo, 0);
    EXPECT_FALSE (peak.processPending());
    EXPECT_EQ (peak.getNumReady (0), 0);

    for (int i = 0; i < 800; ++i)
        ASSERT_EQ (peak.getLatestWindow().getSample (0, i), (float) (801 + i));

    peak.pushChannel (stereo, 1);
    EXPECT_TRUE (peak.processChannel (1));
    EXPECT_FALSE (peak.processChannel (2));

    // A block that does not fit whole is dropped for that channel only.
    for (int i = 0; i < 7; ++i)
        peak.pushChannel (source.next (512), 0);

    EXPECT_EQ (peak.getNumReady (0), 3072);
    EXPECT_EQ (peak.getNumReady (1), 0);
}
