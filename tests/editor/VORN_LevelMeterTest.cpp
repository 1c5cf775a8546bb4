#include "editor/VORN_LevelMeter.h"

#include "plugin/ORNqPluginInstance.h"
#include "support/MessagePump.h"
#include "support/PluginStateFixture.h"
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

namespace
{
/** The lamp geometry at the design size, from the front panel's numbers: a meter of 70 x 354
    (s = 2), lamps of 25 px, the lowest at y = 354 - (50 - 12.5) - 25, the top one 35 - 12.5
    below the top edge. */
constexpr float meterW = 70.0f, meterH = 354.0f;
constexpr float lampSize = 25.0f;
constexpr float lowestTop = meterH - (50.0f - 12.5f) - lampSize;
constexpr float lampStep = (meterH - ((70.0f - 12.5f) + (50.0f - 12.5f)) - lampSize) / 19.0f;

/** A lit lamp's glow is renderGlowImage's square for radius b = 15 canvas px, 30 px wide, drawn
    at half scale: 7.5 px around the lamp's centre. The lamps are 12.3 px apart, so only within
    lampStep - glowRadius of its centre does a lamp show its own glow and no neighbour's. */
constexpr float glowRadius = 7.5f;
constexpr float ownGlowRadius = lampStep - glowRadius;

juce::Point<float> lampCentre (float columnLeft, int lamp)
{
    return { columnLeft + lampSize / 2.0f, lowestTop - (float) lamp * lampStep + lampSize / 2.0f };
}

/** The most saturated visible pixel whose centre lies within radius of a lamp's centre: the
    colour of its glow's ring. Near-black pixels are skipped: their hue and saturation mean
    nothing. */
juce::Colour glowColour (const juce::Image& image, juce::Point<float> centre, float radius = ownGlowRadius)
{
    juce::Colour best;

    for (int y = (int) (centre.y - radius) - 1; y <= (int) (centre.y + radius) + 1; ++y)
        for (int x = (int) (centre.x - radius) - 1; x <= (int) (centre.x + radius) + 1; ++x)
        {
            if (centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f }) > radius)
                continue;

            const auto pixel = image.getPixelAt (x, y);

            if (pixel.getBrightness() > 0.3f && pixel.getSaturation() > best.getSaturation())
                best = pixel;
        }

    return best;
}

class LevelMeterTest : public testing::PluginStateTest
{
protected:
    void SetUp() override
    {
        processor = makeProcessor();
        juce::ImageCache::releaseUnusedImages();
    }

    std::unique_ptr<VORN_LevelMeter> makeMeter (int channel)
    {
        auto meter = std::make_unique<VORN_LevelMeter> (&registry(), channel);
        meter->setBounds (0, 0, (int) meterW, (int) meterH);
        return meter;
    }

    WfParamsManager& registry() { return processor->getParamsManager(); }
    void set (int id, juce::var v) { registry().setNonAutomatableValue (nullptr, id, v); }

    void makeOneChannel()
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        ASSERT_TRUE (processor->setBusesLayout (mono));
        ASSERT_TRUE (testing::pumpUntil ([this] { return (int) registry().getNonAutomatableValue (processorBusCount) == 1; }));
    }

    /** The id the meter asks the hint bar for while the pointer is over it. */
    int hintOf (VORN_LevelMeter& meter)
    {
        meter.getHoverCallback() (true);
        const auto id = (int) registry().getNonAutomatableValue (nonAutomatableParamId);
        meter.getHoverCallback() (false);
        return id;
    }

    std::unique_ptr<ORNqPluginInstance> processor;
};
} // namespace

TEST_F (LevelMeterTest, LampsLitFollowTheScaleFromMinus16ToPlus24)
{
    const std::pair<double, int> cases[] = {
        { -100.0, 0 }, { -16.0, 0 }, { -15.99, 1 }, { -14.0, 1 }, { -13.99, 2 }, { 0.0, 8 },
        { 10.0, 13 },  { 23.9, 20 }, { 24.0, 20 },  { 30.0, 20 },
    };

    auto meter = makeMeter (0);

    for (auto [level, lamps] : cases)
    {
        EXPECT_EQ (VORN_LevelMeter::litCountForLevel (level), lamps) << level;

        set (hardwareInLevelL, level);
        EXPECT_EQ (meter->getLitCount (0), lamps) << level;
    }
}

TEST_F (LevelMeterTest, LitLampsGlowInTheirZoneColoursAndTheRestStayDark)
{
    auto meter = makeMeter (0);
    set (doubleWindow, false);
    set (hardwareInLevelL, 30.0);
    set (hardwareInLevelR, 0.0); // 8 lamps

    const auto image = testing::renderComponent (*meter);
    const auto left = meterW / 3.0f - 12.5f;
    const auto right = meterW - (meterW / 3.0f - 12.5f) - 25.0f;

    for (int lamp = 0; lamp < 20; ++lamp)
    {
        SCOPED_TRACE ("lamp " + std::to_string (lamp));
        const auto hueExpected = lamp < 10 ? juce::Colour (0xff9acd32).getHue() : (lamp < 14 ? juce::Colour (0xffffff00).getHue() : 0.0f);
        const auto glow = glowColour (image, lampCentre (left, lamp));
        EXPECT_GT (glow.getSaturation(), 0.5f);

        // Hue is cyclic: red sits at both 0 and 1.
        const auto dh = std::abs (glow.getHue() - hueExpected);
        EXPECT_LT (std::min (dh, 1.0f - dh), 0.03f) << glow.toDisplayString (true);

        const auto other = glowColour (image, lampCentre (right, lamp));
        EXPECT_EQ (other.getSaturation() > 0.5f, lamp < 8) << other.toDisplayString (true);
    }
}

TEST_F (LevelMeterTest, DoubleWindowGivesEachPanelItsOwnCentredColumn)
{
    auto first = makeMeter (0);
    auto second = makeMeter (1);

    set (doubleWindow, false);

    for (auto* meter : { first.get(), second.get() })
    {
        EXPECT_TRUE (meter->isChannelShown (0) && meter->isChannelShown (1));
        EXPECT_FLOAT_EQ (meter->getLampArea (0, 0).getCentreX(), meterW / 3.0f);
        EXPECT_FLOAT_EQ (meter->getLampArea (1, 0).getCentreX(), meterW * 2.0f / 3.0f);
        EXPECT_FLOAT_EQ (meter->getLampArea (0, 0).getY(), lowestTop);
        EXPECT_FLOAT_EQ (meter->getLampArea (0, 19).getY(), lowestTop - 19.0f * lampStep);
        EXPECT_EQ (hintOf (*meter), hardwareInLevelL);
    }

    set (hardwareInLevelL, 30.0);
    set (hardwareInLevelR, 30.0);
    set (doubleWindow, true);

    EXPECT_TRUE (first->isChannelShown (0));
    EXPECT_FALSE (first->isChannelShown (1));
    EXPECT_EQ (first->getLitCount (1), 0);
    EXPECT_FLOAT_EQ (first->getLampArea (0, 0).getCentreX(), meterW / 2.0f);
    EXPECT_EQ (hintOf (*first), hardwareInLevelL);

    EXPECT_FALSE (second->isChannelShown (0));
    EXPECT_TRUE (second->isChannelShown (1));
    EXPECT_EQ (second->getLitCount (0), 0);
    EXPECT_EQ (second->getLitCount (1), 20);
    EXPECT_FLOAT_EQ (second->getLampArea (1, 0).getCentreX(), meterW / 2.0f);
    EXPECT_EQ (hintOf (*second), hardwareInLevelR);

    // One centred column: the column lit in the middle, nothing lit at a third of the width
    // (probed only where the centred column's glow, W/2 - W/3 away, does not reach).
    const auto image = testing::renderComponent (*second);
    EXPECT_GT (glowColour (image, lampCentre (meterW / 2.0f - 12.5f, 0)).getSaturation(), 0.5f);
    const auto clearOfCentredGlow = meterW / 2.0f - meterW / 3.0f - glowRadius;
    EXPECT_LT (glowColour (image, lampCentre (meterW / 3.0f - 12.5f, 0), clearOfCentredGlow).getSaturation(), 0.3f);

    // The level of the hidden channel no longer reaches the meter.
    set (hardwareInLevelL, 0.0);
    EXPECT_EQ (second->getLitCount (0), 0);
}

TEST_F (LevelMeterTest, AOneChannelInstanceNeverShowsASecondColumn)
{
    makeOneChannel();
    auto meter = makeMeter (0);

    for (auto doubleOn : { false, true, false })
    {
        set (doubleWindow, doubleOn);
        EXPECT_TRUE (meter->isChannelShown (0));
        EXPECT_FALSE (meter->isChannelShown (1));
        EXPECT_FLOAT_EQ (meter->getLampArea (0, 0).getCentreX(), meterW / 2.0f);
    }
}

TEST_F (LevelMeterTest, LooksAreRenderedOnceForEveryMeter)
{
    auto first = makeMeter (0);
    const auto background = juce::ImageCache::getFromHashCode (VORN_LevelMeter::backgroundHash);
    ASSERT_TRUE (background.isValid());
    EXPECT_EQ (background.getBounds(), juce::Rectangle<int> (140, 708));

    for (auto hash : { VORN_LevelMeter::lowLampHash, VORN_LevelMeter::middleLampHash, VORN_LevelMeter::topLampHash, VORN_LevelMeter::unlitLampHash })
        EXPECT_EQ (juce::ImageCache::getFromHashCode (hash).getBounds(), juce::Rectangle<int> (50, 50)) << hash;

    auto second = makeMeter (1);
    EXPECT_EQ (juce::ImageCache::getFromHashCode (VORN_LevelMeter::backgroundHash), background);

    // The "IN" caption (0xffe8e8e8) is light on the dark box, in its line from y = 12.5 s = 25
    // to 25 + 13 s = 51; above that line the box shows only its fill 0xff141617.
    const auto image = testing::renderComponent (*first);
    const auto brightestIn = [&image] (int top, int bottom)
    {
        auto brightest = 0.0f;

        for (int y = top; y < bottom; ++y)
            for (int x = 20; x < 50; ++x)
                brightest = std::max (brightest, image.getPixelAt (x, y).getBrightness());

        return brightest;
    };

    EXPECT_GT (brightestIn (25, 51), 0.8f);
    EXPECT_LT (brightestIn (12, 25), 0.15f);
    EXPECT_LT (image.getPixelAt (35, 60).getBrightness(), 0.15f);

    // A recessed box: its fill inside, transparent outside the rounded corners (corner 2 r(10 s)
    // in the double-size image), the shadow kept inside the box.
    EXPECT_EQ (background.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (background.getPixelAt (70, 354), juce::Colour (0xff141617));
}
