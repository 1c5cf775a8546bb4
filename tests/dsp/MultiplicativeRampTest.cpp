/*
 * Tests a value that moves to its target by a constant factor per step, over a fixed number of
 * steps. A ramp is reset and prepared, setTargetValue starts the glide from where the value
 * stands, and advance or renderBlock consume its steps and then hold the target. Intermediate
 * values are compared with a power function within a tolerance, while end values and ramps driven
 * along two paths must agree bit for bit.
 */
#include "dsp/MultiplicativeRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<double> advance (MultiplicativeRamp& ramp, int n)
{
    std::vector<double> values;

    for (int i = 0; i < n; ++i)
        values.push_back (ramp.advance());

    return values;
}

// steps is the length of a glide, whatever its distance, and not a speed. The ramp comes back idle
// at start.
MultiplicativeRamp makeRamp (double start, uint32_t steps, int blockSize = 64)
{
    MultiplicativeRamp ramp;
    ramp.reset (start);
    ramp.prepare (blockSize, steps);
    return ramp;
}
} // namespace

TEST (MultiplicativeRamp, GlidesGeometricallyAndEndsExactlyOnTheTarget)
{
    struct Case
    {
        double from, to;
        uint32_t steps;
    };

    for (const auto& c : { Case { 1.0, 1.0e-4, 882 }, Case { 1.0e-4, 1.0, 960 }, Case { 20.0, 500.0, 7 },
                           Case { 22000.0, 1000.0, 1 } })
    {
        auto ramp = makeRamp (c.from, c.steps);
        ramp.setTargetValue (c.to);
        const auto values = advance (ramp, (int) c.steps + 3);

        // values[0] is already one step on, so sample k sits at k - 1. From 20 to 500 in 7 steps
        // the factor is 25^(1/7), about 1.584, giving 31.68, 50.17 and so on; a one-step glide
        // skips this loop.
        for (uint32_t k = 1; k < c.steps; ++k)
        {
            const auto expected = c.from * std::pow (c.to / c.from, (double) k / c.steps);
            EXPECT_NEAR (values[k - 1] / expected, 1.0, 1e-9) << "sample " << k << " of " << c.steps;
        }

        // Bit-exact, not merely close: the end of a mute must be exactly unity gain again.
        EXPECT_EQ (values[c.steps - 1], c.to);
        EXPECT_EQ (values[c.steps], c.to);
        EXPECT_FALSE (ramp.isRamping());
    }
}

// The limit is an absolute distance. Taken relative to 1000 it would be 0.001, and the second
// target would be jumped to as well.
TEST (MultiplicativeRamp, ValueWithinAMillionthJumps)
{
    auto ramp = makeRamp (1000.0, 100);
    ramp.setTargetValue (1000.0 + 5.0e-7);
    EXPECT_FALSE (ramp.isRamping());
    EXPECT_EQ (ramp.advance(), 1000.0 + 5.0e-7);

    // 2e-6 away is a glide.
    ramp.setTargetValue (1000.0 + 2.5e-6);
    EXPECT_TRUE (ramp.isRamping());
}

TEST (MultiplicativeRamp, SameTargetDoesNotRestartTheGlide)
{
    auto reference = makeRamp (1.0, 50);
    auto ramp = makeRamp (1.0, 50);
    reference.setTargetValue (1.0e-4);
    ramp.setTargetValue (1.0e-4);

    const auto firstHalf = advance (ramp, 20);
    ramp.setTargetValue (1.0e-4);
    // 30 steps of the glide remain, then 10 held values. A restart would have spread the rest over
    // 50 fresh steps, and the 60 values would differ from the reference.
    const auto rest = advance (ramp, 40);

    auto expected = advance (reference, 60);
    std::vector<double> got (firstHalf);
    got.insert (got.end(), rest.begin(), rest.end());
    EXPECT_EQ (got, expected);
}

TEST (MultiplicativeRamp, ZeroIsHeadedForAsTheFloorAndAskingAgainDoesNotRestart)
{
    auto ramp = makeRamp (1.0, 10);
    ramp.setTargetValue (0.0);
    const auto values = advance (ramp, 10);
    EXPECT_EQ (values.back(), 1.0e-6);

    // Idle on the floor: zero again is the same target, not a new (flat) glide.
    ramp.setTargetValue (0.0);
    EXPECT_FALSE (ramp.isRamping());

    // From exactly zero (a jump) a new glide starts at the floor.
    ramp.reset (0.0);
    ramp.setTargetValue (1.0);
    // Ten steps from 1.0e-6 to 1 need a factor of 1.0e6^0.1, about 3.98, so the first value is
    // about 3.98e-6.
    EXPECT_NEAR (ramp.advance(), std::pow (1.0e6, 0.1) * 1.0e-6, 1e-15);
}

TEST (MultiplicativeRamp, RenderBlockContinuesAcrossBlocksAndHoldsAfterTheEnd)
{
    auto ramp = makeRamp (1.0, 150, 100);
    ramp.setTargetValue (1.0e-4);

    // The glide ends at index 49 of the second block, where k is 150; the third block is all
    // target.
    for (int block = 0; block < 3; ++block)
    {
        ramp.renderBlock (100);

        for (int i = 0; i < 100; ++i)
        {
            // Sample k (from 1) of the glide, then the exact target for the rest.
            const auto k = block * 100 + i + 1;
            const auto expected = k < 150 ? std::pow (1.0e-4, k / 150.0) : 1.0e-4;
            ASSERT_NEAR (ramp.getBlockValues()[i] / (float) expected, 1.0f, 1e-6f) << "block " << block << " sample " << i;

            if (k >= 150)
                ASSERT_EQ (ramp.getBlockValues()[i], (float) 1.0e-4);
        }
    }
}

TEST (MultiplicativeRamp, AdvancingIntoAnArrayGivesWhatSampleBySampleAdvancingGives)
{
    // Runs that end before, on and after the glide's last step, then idle runs.
    for (const auto& lengths : { std::vector<int> { 3, 4, 0, 5 }, std::vector<int> { 7, 2 }, std::vector<int> { 1, 1, 1, 1, 1, 1, 1, 3 }, std::vector<int> { 64 } })
    {
        auto bySample = makeRamp (20.0, 7);
        auto byArray = makeRamp (20.0, 7);
        bySample.setTargetValue (500.0);
        byArray.setTargetValue (500.0);

        for (auto n : lengths)
        {
            // The extra slot holds -1, which no glide between 20 and 500 produces, so a write past
            // the run shows, also for the empty run.
            std::vector<double> values ((size_t) n + 1, -1.0);
            byArray.advance (values.data(), n);
            const auto expected = advance (bySample, n);

            for (size_t i = 0; i < (size_t) n; ++i)
                ASSERT_EQ (values[i], expected[i]) << "sample " << i;

            EXPECT_EQ (values[(size_t) n], -1.0) << "written past the run";
            EXPECT_EQ (byArray.getRemainingSteps(), bySample.getRemainingSteps());
            EXPECT_EQ (byArray.getCurrentValue(), bySample.getCurrentValue());
        }
    }
}

TEST (MultiplicativeRamp, ARampInStepFollowsTheOtherExactly)
{
    auto leader = makeRamp (100.0, 50);
    auto follower = makeRamp (100.0, 50);
    auto other = makeRamp (100.0, 50);
    leader.setTargetValue (300.0);
    follower.setTargetValue (300.0);
    other.setTargetValue (301.0);

    EXPECT_TRUE (follower.isInStepWith (leader));
    EXPECT_FALSE (other.isInStepWith (leader));

    // The leader moves 20 steps alone and the follower then catches up in one call; both have 30
    // steps left, so the 40 values compared run past the end.
    advance (leader, 20);
    follower.followInStep (leader);
    EXPECT_TRUE (follower.isInStepWith (leader));
    EXPECT_EQ (advance (follower, 40), advance (leader, 40));
}
