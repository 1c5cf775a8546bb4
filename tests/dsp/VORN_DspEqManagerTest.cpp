#include "dsp/ProcessorRig.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using testing::ProcessorRig;
using Side = VORN_DspFilterEngine::Side;

struct Filters
{
    double hpCutoff;
    int hpSlope;
    double lpCutoff;
    int lpSlope;
};

/** What the manager last wrote into the engine for a channel (the cutoff of a side that is
    off is not checked: "off" leaves it alone). */
void expectFilters (ProcessorRig& rig, int ch, const Filters& expected, const char* what)
{
    auto& engine = rig.engine();
    EXPECT_EQ (engine.getSlope (Side::highPass, ch), expected.hpSlope) << what;
    EXPECT_EQ (engine.getSlope (Side::lowPass, ch), expected.lpSlope) << what;

    if (expected.hpSlope != 0)
        EXPECT_NEAR (engine.getCutoff (Side::highPass, ch), expected.hpCutoff, 0.01) << what;

    if (expected.lpSlope != 0)
        EXPECT_NEAR (engine.getCutoff (Side::lowPass, ch), expected.lpCutoff, 0.01) << what;
}

class AuditionTest : public ::testing::Test
{
protected:
    AuditionTest() : rig (48000.0, 256)
    {
        rig.set (dspHpfFrequencyCh1, 80.0f);
        rig.set (dspHpfSlopeCh1, 0.0f);
        rig.set (dspLpfFrequencyCh1, 9000.0f);
        rig.set (dspLpfSlopeCh1, 24.0f);
        rig.setValue (auditingOption, true);
    }

    void audition (int band) { rig.setValue (filterAuditionLeft, band); }

    /** Level of each channel (dB re the input) for a 1 kHz sine after 20 ms and a little. */
    std::vector<double> levelsAfterOneRamp()
    {
        const auto y = rig.runSine (1000.0, 0.5, 960 + 256);
        std::vector<double> levels;

        for (const auto& channel : y)
        {
            double peak = 0.0;

            for (size_t i = 960; i < channel.size(); ++i)
                peak = juce::jmax (peak, (double) std::abs (channel[i]));

            levels.push_back (testing::toDecibels (peak / 0.5));
        }

        return levels;
    }

    ProcessorRig rig;
};
} // namespace

TEST (VORN_DspEqManager, HiBoostBandWidthGrowsWithFrequencyAndCurve)
{
    EXPECT_NEAR (VORN_DspEqManager::auditionBandWidth (3000.0f, 0.0f), 1636.36f, 0.01f);
    EXPECT_NEAR (VORN_DspEqManager::auditionBandWidth (28000.0f, 0.0f), 15000.0f, 0.01f);
    EXPECT_NEAR (VORN_DspEqManager::auditionBandWidth (3000.0f, 10.0f), 2863.64f, 0.01f);
    EXPECT_NEAR (VORN_DspEqManager::auditionBandWidth (3000.0f, 5.0f), 1636.36f * 1.375f, 0.02f);
}

TEST_F (AuditionTest, EachBandReplacesTheChannelsFiltersByItsBandFilter)
{
    rig.set (loHzCh1, 60.0f);
    rig.set (hiBoostKHzCh1, 3000.0f);
    rig.set (hiBoostCurveCh1, 0.0f);
    rig.set (hiCutKHzCh1, 10000.0f);

    struct Case
    {
        int band;
        Filters filters;
        const char* what;
    };

    const Case cases[] = {
        // What the high-pass removes: a low-pass at its frequency, at least 12 dB/oct.
        { 1, { 0, 0, 80.0, 1 }, "high-pass band" },
        { 2, { 9000.0, 2, 0, 0 }, "low-pass band" },
        { 3, { 0, 0, 110.0, 1 }, "Lo Boost" },
        { 4, { 0, 0, 110.0, 1 }, "Lo Cut" },
        // Band width 1636.36 Hz around 3 kHz: 3000 - w / 1.35 and 3000 + 1.75 w.
        { 5, { 1787.88, 2, 5863.64, 2 }, "Hi Boost" },
        { 6, { 9800.0, 1, 0, 0 }, "Hi Cut" },
        { 0, { 80.0, 0, 9000.0, 2 }, "no audition: the channel's own filters" },
    };

    for (const auto& c : cases)
    {
        audition (c.band);
        expectFilters (rig, 0, c.filters, c.what);

        // The other channel keeps its own filters.
        expectFilters (rig, 1, { 20.0, 0, 20000.0, 0 }, c.what);
    }
}

TEST_F (AuditionTest, BandsFollowTheirControlsWhileHeld)
{
    rig.set (hiBoostKHzCh1, 3000.0f);
    rig.set (hiBoostCurveCh1, 0.0f);
    audition (5);

    rig.set (hiBoostCurveCh1, 10.0f);
    expectFilters (rig, 0, { 878.79, 2, 8011.36, 2 }, "Hi Boost, curve 10");

    // 6800 Hz snaps to the 6k step: w = 6000 x 0.5345455 + 32.727264 = 3240 widened by 75 %.
    rig.set (hiBoostKHzCh1, 6800.0f);
    const auto w = (6000.0 * 0.5345455 + 32.727264) * 1.75;
    expectFilters (rig, 0, { 6000.0 - w / 1.35, 2, w * 1.75 + 6000.0, 2 }, "Hi Boost at 6k");

    rig.set (hiCutKHzCh1, 10000.0f);
    audition (6);
    expectFilters (rig, 0, { 9800.0, 1, 0, 0 }, "Hi Cut at 10 kHz");
    rig.set (hiCutKHzCh1, 20000.0f);
    expectFilters (rig, 0, { 18000.0, 1, 0, 0 }, "Hi Cut moved to 20 kHz");

    rig.set (loHzCh1, 30.0f);
    audition (3);
    expectFilters (rig, 0, { 0, 0, 80.0, 1 }, "Lo Boost at 30 Hz");
    rig.set (loHzCh1, 95.0f); // snaps to 100
    expectFilters (rig, 0, { 0, 0, 150.0, 1 }, "Lo Boost moved to 100 Hz");

    audition (1);
    rig.set (dspHpfSlopeCh1, 24.0f);
    rig.set (dspHpfFrequencyCh1, 300.0f);
    expectFilters (rig, 0, { 0, 0, 300.0, 2 }, "high-pass band, moved");

    audition (2);
    rig.set (dspLpfSlopeCh1, 0.0f);
    rig.set (dspLpfFrequencyCh1, 4000.0f);
    expectFilters (rig, 0, { 4000.0, 1, 0, 0 }, "low-pass band, moved");
}

TEST_F (AuditionTest, FilterChangesDuringAnotherBandWaitForTheAuditionToEnd)
{
    rig.set (loHzCh1, 60.0f);
    audition (3);
    rig.set (dspLpfFrequencyCh1, 2000.0f);
    rig.set (dspHpfSlopeCh1, 12.0f);
    expectFilters (rig, 0, { 0, 0, 110.0, 1 }, "during Lo Boost");

    audition (0);
    expectFilters (rig, 0, { 80.0, 1, 2000.0, 2 }, "after Lo Boost");
}

TEST_F (AuditionTest, SameValueTwiceOrAnUnknownBandChangesNothing)
{
    audition (6);
    rig.engine().writeSlope (Side::highPass, 0, 0); // a mark to see whether anything is rewritten
    audition (6);
    EXPECT_EQ (rig.engine().getSlope (Side::highPass, 0), 0);

    audition (9);
    EXPECT_EQ (rig.processor->getDspManager().getAuditionMode (0), 9);
    EXPECT_EQ (rig.engine().getSlope (Side::highPass, 0), 0);

    audition (0);
    expectFilters (rig, 0, { 80.0, 0, 9000.0, 2 }, "after the unknown band");
}

TEST_F (AuditionTest, UnlinkedTheOtherChannelIsMutedWithinOneRampAndEndingUnmutes)
{
    rig.runSine (1000.0, 0.5, 4800);
    audition (5);
    auto levels = levelsAfterOneRamp();
    EXPECT_NEAR (levels[1], -80.0, 0.01);

    audition (0);
    levels = levelsAfterOneRamp();
    EXPECT_NEAR (levels[1], 0.0, 0.01);
    EXPECT_FALSE (rig.engine().isMuted (0));
    EXPECT_FALSE (rig.engine().isMuted (1));
}

// A new prepare (the host changes the block size mid-audition) pushes every value again,
// but the audition value has not changed, so nothing mutes the other channel anew: the
// mute itself has to survive the prepare.
TEST_F (AuditionTest, TheOtherChannelStaysMutedAcrossANewPrepare)
{
    audition (6);
    levelsAfterOneRamp();

    rig.prepare (48000.0, 128);
    const auto y = rig.runSine (1000.0, 0.5, 2048);
    float peak = 0.0f;

    for (auto v : y[1])
        peak = juce::jmax (peak, std::abs (v));

    EXPECT_NEAR (testing::toDecibels (peak / 0.5), -80.0, 0.01);
}

TEST_F (AuditionTest, LinkedChannelsBothStayAudibleUntilTheLinkIsSwitchedOff)
{
    rig.set (channelLinked, 1.0f);
    testing::pumpMessages (2);
    audition (6);
    EXPECT_NEAR (levelsAfterOneRamp()[1], 0.0, 0.01);

    rig.set (channelLinked, 0.0f);
    EXPECT_NEAR (levelsAfterOneRamp()[1], -80.0, 0.01);

    // Switching the link on again unmutes nothing; the end of the audition does.
    rig.set (channelLinked, 1.0f);
    testing::pumpMessages (2);
    EXPECT_TRUE (rig.engine().isMuted (1));
    audition (0);
    EXPECT_FALSE (rig.engine().isMuted (1));
}

TEST_F (AuditionTest, AChannelTwoAuditionMutesChannelOne)
{
    rig.setValue (filterAuditionRight, 2);
    EXPECT_TRUE (rig.engine().isMuted (0));
    EXPECT_FALSE (rig.engine().isMuted (1));
    expectFilters (rig, 1, { 20000.0, 1, 0, 0 }, "channel 2's low-pass band");
}

TEST_F (AuditionTest, SwitchingAutomaticAuditionOffEndsTheAuditionAsAReleaseWould)
{
    audition (5);
    ASSERT_TRUE (rig.engine().isMuted (1));

    rig.setValue (auditingOption, false);
    EXPECT_EQ ((int) rig.params().getNonAutomatableValue (filterAuditionLeft), 0);
    EXPECT_EQ (rig.processor->getDspManager().getAuditionMode (0), 0);
    EXPECT_FALSE (rig.engine().isMuted (1));
    expectFilters (rig, 0, { 80.0, 0, 9000.0, 2 }, "after switching automatic audition off");

    // No longer followed.
    audition (5);
    expectFilters (rig, 0, { 80.0, 0, 9000.0, 2 }, "audition value while automatic audition is off");
    EXPECT_FALSE (rig.engine().isMuted (1));
}

// The band heard: the Hi Boost audition at 3 kHz is a 24 dB/oct band from 1787.88 Hz to
// 5863.64 Hz, measured through processBlock.
TEST_F (AuditionTest, HiBoostBandSoundsAsItsTwoButterworthSides)
{
    rig.set (hiBoostKHzCh1, 3000.0f);
    rig.set (hiBoostCurveCh1, 0.0f);
    audition (5);

    const auto a = 3000.0 * 0.5345455 + 32.727264;
    const auto hp = 3000.0 - a / 1.35, lp = 3000.0 + 1.75 * a;

    for (auto f : { 500.0, 1787.88, 3000.0, 5863.64, 12000.0 })
    {
        const auto expected = testing::sideDecibels (true, 24, f, hp, 48000.0) + testing::sideDecibels (false, 24, f, lp, 48000.0);
        EXPECT_NEAR (rig.measureDecibels (f)[0], expected, expected < -40.0 ? 0.1 : 0.02) << f;
    }
}
