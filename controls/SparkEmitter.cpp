/*
 * Animates and paints short-lived star sparks. Each update turns the clock's progress into a time
 * step, advances the active sparks and restarts expired ones at their emitter points; draw then
 * builds stars from the fade, brightness and box which that step left behind. Particles and points
 * are parallel arrays, and the active count bounds both loops. A new slot has zero life and so
 * counts as dead, which makes the first update spawn it.
 */
#include "controls/SparkEmitter.h"

#include <cmath>
#include <cstdlib>

namespace
{
/** A random number in 0..1 from the C library's generator, as the sparks' colours and lives
    have always used (RAND_MAX differs between platforms, so scale by it). */
float randomUnit()
{
    return (float) std::rand() / (float) RAND_MAX;
}

float lerp (juce::Range<float> range, float t)
{
    return range.getStart() + (range.getEnd() - range.getStart()) * t;
}
} // namespace

void SparkParticle::update (float dt)
{
    // Velocity changes before position, so the move already uses this step's speed. Age advances
    // last, so a fresh spark is first shown at age 0.
    velocityX += accelerationX * dt;
    velocityY += accelerationY * dt;
    x += velocityX * dt;
    y += velocityY * dt;

    const auto k = 0.92f * life;

    if (life <= 0.0f)
    {
        // Never spawned: nothing to show (and no division by a zero life).
        fade = brightness = 0.0f;
    }
    else if (age < k)
    {
        // With life 0.1, k is 0.092: fade climbs from 0 to 1 while brightness goes from about 0.81
        // to 1. At age 0.096 the other branch gives 0.5 for both.
        fade = age / k;
        brightness = std::pow (10.0f, age - k);
    }
    else
    {
        // The last 8 % of the life fades out linearly.
        fade = brightness = (life - age) / (0.08f * life);
    }

    fade = juce::jlimit (0.0f, 1.0f, fade);

    const auto size = fade * baseSize;
    // One offset of -2 to 2 pixels serves both axes, so the flicker runs along a diagonal.
    const auto jitter = (float) (std::rand() % 5 - 2);
    drawX = x - size / 2.0f + jitter;
    drawY = y - size / 2.0f + jitter;
    drawWidth = size;
    drawHeight = size;

    age += dt;
}

// Brightness and the draw box keep the old spark's values until the next update; the zero fade
// hides them meanwhile.
void SparkParticle::respawn (juce::Point<float> position, float size)
{
    velocityX = velocityY = 0.0f;
    accelerationX = accelerationY = 0.0f;
    age = 0.0f;
    x = position.x;
    y = position.y;
    baseSize = size;
    // The floor keeps life above zero, giving 0.00125 to 0.125 seconds of spark time.
    life = juce::jmax (randomUnit(), 0.01f) * 0.125f;
    fade = 0.0f;
}

void SparkParticle::spawnWarm (juce::Point<float> position, float size, juce::Colour given)
{
    respawn (position, size);
    const auto blue = juce::jmax ((int) given.getGreen(), 249) + std::rand() % 5;
    const auto green = juce::jmax ((int) given.getGreen(), 240) + std::rand() % 24;
    const auto red = juce::jmax ((int) given.getRed(), 230) + std::rand() % 24;
    colour = juce::Colour ((juce::uint8) (red & 0xff), (juce::uint8) (green & 0xff), (juce::uint8) (blue & 0xff),
                           (juce::uint8) 255);
}

void SparkParticle::spawnCool (juce::Point<float> position, float size)
{
    respawn (position, size);
    // These sums peak at 204, 213 and 163, so they fit a byte without masking.
    const auto blue = 200 + std::rand() % 5;
    const auto green = 200 + std::rand() % 14;
    const auto red = 140 + std::rand() % 24;
    colour = juce::Colour ((juce::uint8) red, (juce::uint8) green, (juce::uint8) blue, (juce::uint8) 255);
}

//==============================================================================
SparkEmitter::SparkEmitter (int numSlots, Clock c) : clock (std::move (c))
{
    if (! clock)
        clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    // Starts the time base here, so the first step doesn't span the counter's whole running time.
    lastUpdateMs = clock();
    setNumSlots (numSlots);
    setInterceptsMouseClicks (false, false);
}

void SparkEmitter::setNumSlots (int numSlots)
{
    // Both arrays change size together because update indexes them with the same slot number.
    particles.resize ((size_t) juce::jmax (0, numSlots));
    points.resize ((size_t) juce::jmax (0, numSlots));
    activeCount = juce::jmin (activeCount, numSlots);
}

void SparkEmitter::setPoint (int index, juce::Point<float> point)
{
    if (juce::isPositiveAndBelow (index, (int) points.size()))
        points[(size_t) index] = point;
}

void SparkEmitter::setActiveCount (int count)
{
    activeCount = juce::jlimit (0, (int) particles.size(), count);
}

// Uses the current size, so it has to be called again after the component is resized.
void SparkEmitter::resetToCentre()
{
    for (auto& point : points)
        point = { (float) getWidth() / 2.0f, (float) getHeight() / 2.0f };
}

float SparkEmitter::nextUniform()
{
    return std::generate_canonical<float, std::numeric_limits<float>::digits> (random);
}

void SparkEmitter::update (const juce::Array<juce::Colour>& pointColours)
{
    const auto now = clock();
    // Sparks run at half speed.
    const auto dt = (float) ((now - lastUpdateMs) / 1000.0 * 0.5);
    lastUpdateMs = now;

    // A colour list of another length turns every spark spawned in this pass cool.
    const auto warm = pointColours.size() == activeCount;

    for (int j = 0; j < activeCount; ++j)
    {
        auto& spark = particles[(size_t) j];
        spark.update (dt);

        // Checked after the step, so a spark that expires now is restarted in the same pass.
        if (! spark.isAlive())
        {
            const auto size = lerp (sizeRange, nextUniform());

            if (warm)
                spark.spawnWarm (points[(size_t) j], size, pointColours.getUnchecked (j));
            else
                spark.spawnCool (points[(size_t) j], size);
        }
    }
}

void SparkEmitter::draw (juce::Graphics& g)
{
    for (int j = 0; j < activeCount; ++j)
    {
        const auto& spark = particles[(size_t) j];
        const auto bounds = spark.getDrawBounds();
        const auto alpha = juce::jlimit (0, 255, juce::roundToInt (spark.fade * 255.0f));

        // Drawn in separate initialisers to fix their order, and before the skip below, so each
        // active spark takes four numbers per paint.
        const auto u1 = nextUniform(), u2 = nextUniform(), u3 = nextUniform(), u4 = nextUniform();
        const auto w = bounds.getWidth();
        const auto inner = w / 2.0f * lerp (innerRadiusRange, u1);
        // At brightness 1 and width 4 the points reach 3 to 4 pixels from the centre, beyond the
        // box's half width of 2.
        const auto outer = w / 2.0f * (lerp (outerRadiusRange, u2) * spark.brightness + 1.0f);
        const auto numPoints = juce::roundToInt (lerp (pointRange, u3));
        const auto angle = lerp (angleRange, u4);

        if (numPoints < 2)
            continue;

        juce::Path star;
        star.addStar (bounds.getCentre(), numPoints, inner, outer, angle);
        g.setColour (spark.colour.withAlpha ((juce::uint8) alpha));
        g.fillPath (star);
    }
}
