#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <random>
#include <vector>

/** One spark: fades in over 92 % of its life, flashes, then fades out linearly. */
struct SparkParticle
{
    bool isAlive() const noexcept { return life > age; }
    juce::Rectangle<float> getDrawBounds() const noexcept { return { drawX, drawY, drawWidth, drawHeight }; }

    /** Advances the spark by dt seconds. */
    void update (float dt);
    /** Restarts the spark at position with a warm colour near the given one. */
    void spawnWarm (juce::Point<float> position, float baseSize, juce::Colour colour);
    /** Restarts the spark at position with a random cool (blue-green) colour. */
    void spawnCool (juce::Point<float> position, float baseSize);

    juce::Colour colour;
    float fade = 0.0f;
    float brightness = 0.0f;
    float x = 0.0f, y = 0.0f;
    float velocityX = 0.0f, velocityY = 0.0f;
    float accelerationX = 0.0f, accelerationY = 0.0f;
    float life = 0.0f;
    float age = 0.0f;
    float baseSize = 0.0f;
    float drawX = 0.0f, drawY = 0.0f, drawWidth = 0.0f, drawHeight = 0.0f;

private:
    void respawn (juce::Point<float> position, float size);
};

/** A set of sparks, one per emitter point, drawn as small flickering stars. The owner places
    it over its view, seeds the random engine, sets the ranges and calls update and repaint
    from its own timer or vertical blank. */
class SparkEmitter : public juce::Component
{
public:
    /** A millisecond clock; the default is JUCE's high-resolution counter. */
    using Clock = std::function<double()>;

    explicit SparkEmitter (int numSlots = 0, Clock clock = {});

    void setNumSlots (int numSlots);
    void setPoint (int index, juce::Point<float> point);
    void setActiveCount (int count);
    /** Puts every emitter point at the component's centre. */
    void resetToCentre();

    /** Advances every active spark by half the time since the last update and respawns the
        dead ones: warm in pointColours[j] when there is one colour per active slot, else cool. */
    void update (const juce::Array<juce::Colour>& pointColours);
    void draw (juce::Graphics& g);

    void paint (juce::Graphics& g) override { draw (g); }

    std::mt19937 random;
    juce::Range<float> sizeRange { 2.0f, 6.0f };
    juce::Range<float> innerRadiusRange { 0.2f, 0.4f };
    juce::Range<float> outerRadiusRange { 0.5f, 1.0f };
    juce::Range<float> pointRange { 4.0f, 7.0f };
    juce::Range<float> angleRange { 0.0f, juce::MathConstants<float>::twoPi };

    std::vector<SparkParticle> particles;
    std::vector<juce::Point<float>> points;
    double lastUpdateMs = 0.0;
    int activeCount = 0;

private:
    float nextUniform();

    Clock clock;
};
