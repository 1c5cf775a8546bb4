/*
 * A spark animation is tested in two layers. A particle derives its fade, brightness and draw box
 * from its age whenever update runs; the emitter ages its active particles by a clock, revives
 * dead ones at their slot's point and paints them as stars. The tests set fields directly and then
 * call one step. In the emitter tests time is a plain number in EmitterRig, and random results are
 * checked by range.
 */
#include "controls/SparkEmitter.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (SparkParticle, FadesInOver92PercentThenOutLinearly)
{
    struct Row
    {
        float age, fade, brightness;
    };

    // life 0.1 s: k = 0.092; fade = age / k and brightness = 10^(age - k) before k, then both
    // (life - age) / (0.08 life).
    const Row rows[] {
        { 0.0f, 0.0f, std::pow (10.0f, -0.092f) },
        { 0.046f, 0.5f, std::pow (10.0f, -0.046f) },
        { 0.092f, 1.0f, 1.0f },
        { 0.096f, 0.5f, 0.5f },
        { 0.1f, 0.0f, 0.0f },
    };

    // At age 0.096 the fade-out has (0.1 - 0.096) / 0.008 = 0.5 left. Brightness starts at about
    // 0.81 rather than 0, so the two curves differ until both reach 1 at 0.092.
    for (const auto& row : rows)
    {
        SparkParticle spark;
        spark.life = 0.1f;
        spark.age = row.age;
        spark.baseSize = 10.0f;
        // A step of zero seconds recomputes the derived fields without ageing the spark, so the
        // row's age is the one evaluated.
        spark.update (0.0f);

        EXPECT_NEAR (spark.fade, row.fade, 1e-4f) << row.age;
        EXPECT_NEAR (spark.brightness, row.brightness, 1e-4f) << row.age;
        // The width is baseSize scaled by fade, 5 at half fade. The random jitter shifts the box
        // but does not change its width.
        EXPECT_NEAR (spark.getDrawBounds().getWidth(), row.fade * 10.0f, 1e-3f) << row.age;
    }

    SparkParticle gone;
    gone.life = 0.1f;
    // Life is an exclusive limit: a spark whose age equals it is already dead.
    gone.age = 0.1f;
    EXPECT_FALSE (gone.isAlive());
    gone.age = 0.0999f;
    EXPECT_TRUE (gone.isAlive());
}

TEST (SparkParticle, MovesWithTheNewVelocityAndAges)
{
    SparkParticle spark;
    spark.life = 1.0f;
    spark.x = 10.0f;
    spark.y = 20.0f;
    spark.velocityX = 4.0f;
    spark.accelerationX = 10.0f;
    spark.accelerationY = -2.0f;
    spark.baseSize = 8.0f;
    // Velocity is updated first and then used for the move: 4 + 10 x 0.5 = 9, so x becomes 14.5.
    // Moving with the old velocity would give 12. velocityY is not set, so its -1 also relies on a
    // default of 0.
    spark.update (0.5f);

    EXPECT_FLOAT_EQ (spark.velocityX, 9.0f);
    EXPECT_FLOAT_EQ (spark.velocityY, -1.0f);
    EXPECT_FLOAT_EQ (spark.x, 10.0f + 9.0f * 0.5f);
    EXPECT_FLOAT_EQ (spark.y, 20.0f - 0.5f);
    EXPECT_FLOAT_EQ (spark.age, 0.5f);

    // The draw box is centred on the spark, jittered by the same whole number (-2..2) on both axes.
    const auto box = spark.getDrawBounds();
    const auto jitterX = box.getCentreX() - spark.x;
    const auto jitterY = box.getCentreY() - spark.y;
    EXPECT_FLOAT_EQ (jitterX, jitterY);
    EXPECT_LE (std::abs (jitterX), 2.0f);
    EXPECT_FLOAT_EQ (jitterX, std::round (jitterX));
}

TEST (SparkParticle, SpawnedSparksStartFreshWithTheirColours)
{
    // A fixed seed for std::rand, and many rounds, because a single random draw would say little
    // about the limits of a range.
    std::srand (11);

    for (int i = 0; i < 200; ++i)
    {
        SparkParticle warm;
        // Slots are used again, so the spawn has to clear the age and speed left by the previous
        // spark.
        warm.age = 3.0f;
        warm.velocityX = 5.0f;
        warm.spawnWarm ({ 3.0f, 4.0f }, 6.0f, juce::Colour ((juce::uint8) 100, (juce::uint8) 245, (juce::uint8) 10, (juce::uint8) 255));

        EXPECT_EQ (warm.age, 0.0f);
        EXPECT_EQ (warm.velocityX, 0.0f);
        EXPECT_EQ (warm.fade, 0.0f);
        EXPECT_EQ (warm.x, 3.0f);
        EXPECT_EQ (warm.baseSize, 6.0f);
        // The life is random between 1% and 100% of 0.125 s and never zero, which matters because
        // the fade divides by it.
        EXPECT_GE (warm.life, 0.01f * 0.125f);
        EXPECT_LE (warm.life, 0.125f);
        // red from max(100, 230), green from max(245, 240), blue from max(green 245, 249).
        EXPECT_GE (warm.colour.getRed(), 230);
        EXPECT_LE (warm.colour.getRed(), 253);
        EXPECT_GE (warm.colour.getBlue(), 249);
        EXPECT_LE (warm.colour.getBlue(), 253);
        EXPECT_EQ (warm.colour.getAlpha(), 255);

        SparkParticle cool;
        cool.spawnCool ({ 0.0f, 0.0f }, 2.0f);
        EXPECT_GE (cool.colour.getRed(), 140);
        // Cool red ends at 163 and warm red starts at 230, so red alone tells the two kinds apart
        // in the emitter tests.
        EXPECT_LE (cool.colour.getRed(), 163);
        EXPECT_GE (cool.colour.getGreen(), 200);
        EXPECT_LE (cool.colour.getGreen(), 213);
        EXPECT_GE (cool.colour.getBlue(), 200);
        EXPECT_LE (cool.colour.getBlue(), 204);
    }
}

namespace
{
struct EmitterRig
{
    // The clock captures this, so a rig must stay where it was built and not be copied or moved.
    EmitterRig() : emitter (4, [this] { return nowMs; })
    {
        emitter.random.seed (3);
        emitter.setSize (100, 60);
        emitter.sizeRange = { 4.0f, 6.0f };
    }

    // Declared before emitter, so it already holds 1000 if the emitter reads the clock while it is
    // constructed.
    double nowMs = 1000.0;
    SparkEmitter emitter;
};
} // namespace

TEST (SparkEmitter, AdvancesActiveSparksAtHalfSpeed)
{
    EmitterRig rig;
    rig.emitter.setActiveCount (2);

    // A long life keeps the sparks alive through the step; otherwise update would respawn them, as
    // the next test shows, and the age would not be the elapsed time.
    for (auto& spark : rig.emitter.particles)
        spark.life = 10.0f;

    rig.nowMs += 200.0; // 0.2 s of real time is 0.1 s for the sparks
    rig.emitter.update ({});

    EXPECT_NEAR (rig.emitter.particles[0].age, 0.1f, 1e-6f);
    EXPECT_NEAR (rig.emitter.particles[1].age, 0.1f, 1e-6f);
    EXPECT_EQ (rig.emitter.particles[2].age, 0.0f); // inactive slots stay as they are
}

TEST (SparkEmitter, DeadSparksRespawnAtTheirPointWarmOrCool)
{
    EmitterRig rig;
    rig.emitter.setActiveCount (2);
    rig.emitter.setPoint (0, { 10.0f, 20.0f });
    rig.emitter.setPoint (1, { 70.0f, 30.0f });

    // One colour per active slot: warm sparks near the given colours.
    rig.emitter.update ({ juce::Colour (0xff804020), juce::Colour (0xff804020) });

    for (int j = 0; j < 2; ++j)
    {
        const auto& spark = rig.emitter.particles[(size_t) j];
        EXPECT_TRUE (spark.isAlive());
        // The clock has not moved since the rig was built, so a new spark is still exactly on its
        // point.
        EXPECT_EQ (spark.x, rig.emitter.points[(size_t) j].x);
        EXPECT_EQ (spark.y, rig.emitter.points[(size_t) j].y);
        EXPECT_GE (spark.baseSize, 4.0f);
        EXPECT_LE (spark.baseSize, 6.0f);
        EXPECT_GE (spark.colour.getRed(), 230);
    }

    // A colour list of another length: cool sparks (red 140..163).
    for (auto& spark : rig.emitter.particles)
        spark.age = spark.life;

    // Both sparks were just aged to death. One colour for two active slots is a mismatch, so both
    // turn cool, even slot 0, which has a colour at its index.
    rig.emitter.update ({ juce::Colour (0xff804020) });
    EXPECT_LE (rig.emitter.particles[0].colour.getRed(), 163);
    EXPECT_LE (rig.emitter.particles[1].colour.getRed(), 163);
}

TEST (SparkEmitter, ResetToCentreAndSettersStayInRange)
{
    EmitterRig rig;
    rig.emitter.resetToCentre();

    for (const auto& point : rig.emitter.points)
        EXPECT_EQ (point, juce::Point<float> (50.0f, 30.0f));

    // The rig has four slots, so 9 is cut to 4; a larger count would index past the vectors.
    rig.emitter.setActiveCount (9);
    EXPECT_EQ (rig.emitter.activeCount, 4);
    rig.emitter.setPoint (7, { 1.0f, 1.0f }); // ignored, not a slot
    EXPECT_EQ (rig.emitter.points.size(), 4u);
}

TEST (SparkEmitter, DrawsEachActiveSparkAsAStarInItsColour)
{
    EmitterRig rig;
    rig.emitter.setActiveCount (1);
    // Each range is closed to a single value, which takes the chance out of the star's shape.
    rig.emitter.innerRadiusRange = { 0.5f, 0.5f };
    rig.emitter.outerRadiusRange = { 1.0f, 1.0f };
    rig.emitter.pointRange = { 5.0f, 5.0f };

    auto& spark = rig.emitter.particles[0];
    spark.colour = juce::Colour (0xff20c0f0);
    spark.fade = 1.0f;
    spark.brightness = 1.0f;
    // The draw box is written directly and update is not called, so painting has to work from the
    // stored fields. Origin (30, 20) and size 20 put the centre at (40, 30).
    spark.drawX = 30.0f;
    spark.drawY = 20.0f;
    spark.drawWidth = 20.0f;
    spark.drawHeight = 20.0f;

    juce::Image image (juce::Image::ARGB, 100, 60, true);
    {
        // The Graphics object ends with the block, so drawing is finished before the pixels are
        // read.
        juce::Graphics g (image);
        rig.emitter.paintEntireComponent (g, false);
    }

    // A star of inner radius 5 and outer radius 10 x (1 x 1 + 1) = 20 around (40, 30).
    EXPECT_EQ (image.getPixelAt (40, 30), spark.colour);
    // This pixel is about 56 px from the centre, well outside the outer radius of 20.
    EXPECT_EQ (image.getPixelAt (90, 55).getAlpha(), 0);

    // A spark that has faded out draws nothing visible.
    spark.fade = 0.0f;
    juce::Image faded (juce::Image::ARGB, 100, 60, true);
    {
        juce::Graphics g (faded);
        rig.emitter.paintEntireComponent (g, false);
    }
    EXPECT_EQ (faded.getPixelAt (40, 30).getAlpha(), 0);
}
