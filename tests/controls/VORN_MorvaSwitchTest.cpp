/*
 * A two-setting switch made of a lamp, a knob and two captions is tested on two levels. The first
 * fixture calls the parts' mouse handlers directly and compares the exact events that reach the
 * registry, along with layout, hit area and pictures. The second puts the switch in a real window
 * and sends pointer events through its peer, so hit testing decides which part receives them. One
 * registry value ties the parts together, so a click on one part is also checked on the others.
 */
#include "controls/VORN_MorvaSwitch.h"

#include "ControlTestRig.h"
#include "support/RecordingListeners.h"
#include "support/RegistryFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using testing::AutomatableEvent;
using testing::beginEvent;
using testing::changeEvent;
using testing::endEvent;
using testing::mouseAt;
using testing::mouseAtCentre;

/** A plain registry: it keeps any value as given, so the widgets' own rounding shows. */
class VORN_MorvaSwitchWidgets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cached pictures are found again whatever the size of the switch, so one left by a test
        // with another size could be reused here. This drops those that nothing holds any more.
        juce::ImageCache::releaseUnusedImages();
        fixture.registry.addAutomatableParamListener (&recorder, valveEngage, true);
        // The design width of 85, at which the lamp is 50 px square and the knob 54.
        valveSwitch.setBounds (0, 0, 85, 119);
    }

    void TearDown() override { fixture.registry.removeAutomatableParamListener (&recorder, valveEngage); }

    // The lamp opens its gesture on the press and sends the value and the end on the release, so a
    // press alone would not change the setting. The captions do all of it on the press and need no
    // full click.
    void click (juce::Component& c)
    {
        c.mouseDown (mouseAtCentre (c));
        c.mouseUp (mouseAtCentre (c));
    }

    // Declared first so that the registry exists before valveSwitch takes its address, and is
    // destroyed after it.
    testing::RegistryFixture fixture;
    testing::RecordingAutomatableListener recorder;
    VORN_MorvaSwitch valveSwitch { &fixture.registry };
};

// One complete gesture in the order the registry must see it. The source is null, since these
// parts do not name themselves as the sender.
std::vector<AutomatableEvent> selection (float value)
{
    return { beginEvent (nullptr, valveEngage), changeEvent (nullptr, valveEngage, value), endEvent (nullptr, valveEngage) };
}
} // namespace

TEST_F (VORN_MorvaSwitchWidgets, CaptionsSendTheirSettingEvenWhenSelected)
{
    fixture.registry.setAutomatableValue (nullptr, valveEngage, 1.0f);
    // The recorder also hears the change made just above, which must not count as the caption's.
    recorder.events.clear();

    auto& heat = valveSwitch.getHeatLabel();
    heat.mouseDown (mouseAtCentre (heat));
    EXPECT_EQ (recorder.events, selection (1.0f));

    recorder.events.clear();
    auto& flat = valveSwitch.getFlatLabel();
    flat.mouseDown (mouseAtCentre (flat));
    EXPECT_EQ (recorder.events, selection (0.0f));
    // Neither the lamp nor the knob was clicked; they follow the registry value the caption sent.
    EXPECT_FALSE (valveSwitch.getDiode().isLit());
    EXPECT_FALSE (valveSwitch.getToggle().isHeat());
}

TEST_F (VORN_MorvaSwitchWidgets, LampTogglesFromWhatItShowsAndKnobFromTheRegistry)
{
    // 0.4 shows FLAT (rounded), but is not exactly 0 in the registry.
    fixture.registry.setAutomatableValue (nullptr, valveEngage, 0.4f);
    EXPECT_FALSE (valveSwitch.getDiode().isLit());
    EXPECT_FALSE (valveSwitch.getToggle().isHeat());
    recorder.events.clear();

    auto& lamp = valveSwitch.getDiode();
    lamp.mouseDown (mouseAtCentre (lamp));
    // The press sends no value yet. If the mouse were never released, the setting would stay as it
    // was.
    EXPECT_EQ (recorder.events, (std::vector<AutomatableEvent> { beginEvent (nullptr, valveEngage) }));
    lamp.mouseUp (mouseAtCentre (lamp));
    EXPECT_EQ (recorder.events, selection (1.0f));
    EXPECT_TRUE (lamp.isLit());
    EXPECT_TRUE (valveSwitch.getToggle().isHeat());

    fixture.registry.setAutomatableValue (nullptr, valveEngage, 0.4f);
    recorder.events.clear();
    click (valveSwitch.getToggle());
    // The knob asks whether the registry holds exactly 0. 0.4 does not, so the click sends 0,
    // although the knob already showed FLAT. The lamp, going by what it shows, sent 1 from the
    // same value.
    EXPECT_EQ (recorder.events, selection (0.0f));

    // From exactly 0 the knob goes to 1; the lamp then shows lit and goes back to 0.
    click (valveSwitch.getToggle());
    click (lamp);
    EXPECT_EQ (fixture.registry.getAutomatableValue (valveEngage), 0.0f);

    // Another id is not the valve stage's business.
    lamp.automatableParamChanged (engageCh1, 1.0f);
    EXPECT_FALSE (lamp.isLit());
}

TEST_F (VORN_MorvaSwitchWidgets, ChildrenArePlacedFromTheDesignWidth)
{
    valveSwitch.setBounds (0, 0, 170, 238);

    // Twice the design width of 85.
    EXPECT_EQ (valveSwitch.getFlatLabel().getBounds(), juce::Rectangle<int> (0, 132, 56, 24));
    EXPECT_EQ (valveSwitch.getHeatLabel().getBounds(), juce::Rectangle<int> (52, 106, 62, 24));
    // Halved, these are the design boxes: the lamp 50 px square at (16, 0), the knob 54 px square
    // at (14, 65).
    EXPECT_EQ (valveSwitch.getDiode().getBounds(), juce::Rectangle<int> (32, 0, 100, 100));
    EXPECT_EQ (valveSwitch.getToggle().getBounds(), juce::Rectangle<int> (28, 130, 108, 108));
    // The text height follows the caption's own height, so it scales with the switch too.
    EXPECT_FLOAT_EQ (valveSwitch.getHeatLabel().font.getHeight(), 24.0f);
}

TEST_F (VORN_MorvaSwitchWidgets, KnobTakesClicksOnlyInsideItsCircle)
{
    auto& knob = valveSwitch.getToggle();
    // The numbers below hold for this size alone, so the test stops here if it differs.
    ASSERT_EQ (knob.getWidth(), 54);

    // In the knob's 108 px image: centre (h/4, 0.275 h), radius (hypot (0.1 h, 0.32 h) + 0.1 h) / 2.
    const auto h = 108.0;
    // The image is twice the knob's size, so its lengths are halved here. The centre is (27, 30),
    // as 29.7 rounds up, and the radius 23.5 rounds to 24.
    const int cx = (int) std::lround (h / 4), cy = (int) std::lround (0.275 * h);
    const int radius = (int) std::lround ((std::hypot (0.1 * h, 0.32 * h) + 0.1 * h) * 0.5);
    EXPECT_EQ (knob.getHitCentre(), juce::Point<int> (cx, cy));
    EXPECT_EQ (knob.getHitRadius(), radius);

    struct Case
    {
        int x, y;
        bool hits;
    };

    const Case cases[] = {
        { cx, cy, true },
        { cx + radius, cy, true },      // on the rim
        { cx + radius, cy + 1, true },  // a fraction beyond, cut to whole pixels
        { cx + radius + 1, cy, false },
        { cx, cy - radius - 1, false },
        { 0, 0, false },                // the corner of the square
        { 53, 53, false },
    };

    // The distance is cut to a whole number before it is compared: (51, 31) is 24.02 away and
    // still hits, (52, 30) is 25 away and misses.
    for (auto c : cases)
        EXPECT_EQ (knob.hitTest (c.x, c.y), c.hits) << c.x << ", " << c.y;
}

TEST_F (VORN_MorvaSwitchWidgets, ImagesAreTwiceTheSizeAndSharedByEverySwitch)
{
    auto& lamp = valveSwitch.getDiode();
    ASSERT_TRUE (lamp.getLitImage().isValid());
    EXPECT_EQ (lamp.getLitImage().getBounds(), juce::Rectangle<int> (0, 0, 100, 100));
    EXPECT_EQ (valveSwitch.getToggle().getHeatImage().getWidth(), 108);

    // A second switch, even of another size, finds the four images in the cache.
    VORN_MorvaSwitch other (&fixture.registry);
    other.setBounds (0, 0, 170, 238);
    // For juce::Image, == asks whether both share the same pixel data, not whether they look
    // alike. The larger switch therefore uses the very picture made for the smaller one.
    EXPECT_TRUE (other.getDiode().getLitImage() == lamp.getLitImage());
    EXPECT_TRUE (other.getDiode().getUnlitImage() == lamp.getUnlitImage());
    EXPECT_TRUE (other.getToggle().getFlatImage() == valveSwitch.getToggle().getFlatImage());
    EXPECT_TRUE (other.getToggle().getHeatImage() == valveSwitch.getToggle().getHeatImage());
}

TEST_F (VORN_MorvaSwitchWidgets, LitLensGlowsAndTheKnobPointsToItsSetting)
{
    const auto& lamp = valveSwitch.getDiode();
    const auto litCentre = lamp.getLitImage().getPixelAt (50, 50);
    const auto unlitCentre = lamp.getUnlitImage().getPixelAt (50, 50);

    // The lens centre: lit glow 0xf43c3a under a 0xff4c4a hot spot, unlit 0x940c15 under 0x992c2a.
    EXPECT_GT (litCentre.getRed(), 0xe0);
    EXPECT_LT (unlitCentre.getRed(), 0xb0);
    // Even unlit the lens must look red, not grey: 0x99 exceeds 0x2c by 0x6d, clearly more than
    // the 0x40 asked for.
    EXPECT_GT (unlitCentre.getRed(), unlitCentre.getGreen() + 0x40);

    // The lit lamp's faint halo reaches past the bezel; the unlit one leaves the corner area clear.
    EXPECT_GT (lamp.getLitImage().getPixelAt (50, 6).getAlpha(), 0);
    EXPECT_EQ (lamp.getUnlitImage().getPixelAt (50, 6).getAlpha(), 0);

    // A point 0.4 h up the nose from the knob centre (h/2, 0.55 h): upright for HEAT, turned
    // 54 degrees to the left for FLAT.
    const auto& knob = valveSwitch.getToggle();
    const auto h = 108.0f;
    // 0.3 of pi is 54 degrees.
    const auto turn = 0.3f * juce::MathConstants<float>::pi;
    const juce::Point<int> heatNose ((int) (0.5f * h), (int) (0.15f * h));
    // At h = 108 the nose points are (54, 16) for HEAT and (19, 34) for FLAT.
    const juce::Point<int> flatNose ((int) (0.5f * h - 0.4f * h * std::sin (turn)), (int) (0.55f * h - 0.4f * h * std::cos (turn)));

    // Each picture is probed at both points: opaque at its own nose and nearly clear at the
    // other's, so swapped or unturned pictures would fail.
    EXPECT_EQ (knob.getHeatImage().getPixelAt (heatNose.x, heatNose.y).getAlpha(), 0xff);
    EXPECT_LT (knob.getFlatImage().getPixelAt (heatNose.x, heatNose.y).getAlpha(), 0x20);
    EXPECT_EQ (knob.getFlatImage().getPixelAt (flatNose.x, flatNose.y).getAlpha(), 0xff);
    EXPECT_LT (knob.getHeatImage().getPixelAt (flatNose.x, flatNose.y).getAlpha(), 0x20);
}

//==============================================================================
/** The switch in a real window, driven through the window's own mouse input. */
class VORN_MorvaSwitchWindow : public testing::ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        setFromOutside (valveEngage, 0.0f);
        gestures.counts.clear();

        valveSwitch = std::make_unique<VORN_MorvaSwitch> (&registry());
        window.setBounds (100, 100, 200, 200);
        window.addAndMakeVisible (*valveSwitch);
        valveSwitch->setBounds (20, 20, 85, 119);
        // This creates the native peer that send needs. The assertion below keeps the test body
        // from running without one.
        window.addToDesktop (0);
        window.setVisible (true);
        ASSERT_NE (window.getPeer(), nullptr);
    }

    void TearDown() override
    {
        // JUCE keeps the mouse state outside this window, so a last event over an empty corner,
        // with no button down, leaves nothing hovered or held when the switch is destroyed.
        send ({ 190.0f, 190.0f }, {});
        window.removeFromDesktop();
        valveSwitch.reset();
        ControlTest::TearDown();
    }

    void send (juce::Point<float> positionInWindow, juce::ModifierKeys mods)
    {
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, positionInWindow, mods,
                                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                            juce::Time::currentTimeMillis());
    }

    // The first event moves the pointer there without a button, so the part is entered before it
    // is pressed, as with a real mouse.
    void clickAt (juce::Point<float> p)
    {
        send (p, {});
        send (p, juce::ModifierKeys::leftButtonModifier);
        send (p, {});
    }

    juce::Component window;
    std::unique_ptr<VORN_MorvaSwitch> valveSwitch;
};

TEST_F (VORN_MorvaSwitchWindow, HoveringAnyPartAsksForTheValveHint)
{
    testing::ScopedNonAutomatableRecorder recorder (registry(), { automatableParamId });

    // getBounds is relative to the switch, which sits at (20, 20) in the window, so that offset is
    // added.
    const auto lampCentre = valveSwitch->getDiode().getBounds().getCentre().toFloat() + juce::Point<float> (20.0f, 20.0f);
    // Starting outside the switch makes the next move a real entry.
    send ({ 190.0f, 10.0f }, {});
    send (lampCentre, {});
    // Fatal if empty, because back() on an empty vector is undefined.
    ASSERT_FALSE (recorder.valuesOf (automatableParamId).empty());
    EXPECT_EQ (recorder.valuesOf (automatableParamId).back(), juce::var (valveEngage));

    send ({ 190.0f, 10.0f }, {});
    EXPECT_EQ (recorder.valuesOf (automatableParamId).back(), juce::var (-1));
}

TEST_F (VORN_MorvaSwitchWindow, ClickOutsideTheKnobCircleDoesNothing)
{
    const auto knobOrigin = valveSwitch->getToggle().getBounds().getPosition().toFloat() + juce::Point<float> (20.0f, 20.0f);

    // The knob's bottom-left corner lies outside its circle (and outside every other part).
    clickAt (knobOrigin + juce::Point<float> (1.0f, 52.0f));
    // The clicked point is about 34 px from the hit centre, beyond the radius of 24. Not even a
    // gesture without a value may be opened.
    EXPECT_EQ (registry().getAutomatableValue (valveEngage), 0.0f);
    EXPECT_TRUE (gestures.counts.empty());

    // The same route with the point inside the circle does switch, which shows that the events
    // arrive and that the circle stopped the first click.
    const auto centre = valveSwitch->getToggle().getHitCentre().toFloat();
    clickAt (knobOrigin + centre);
    EXPECT_EQ (registry().getAutomatableValue (valveEngage), 1.0f);
    EXPECT_EQ (gestures.of (valveEngage), std::make_pair (1, 1));
    EXPECT_TRUE (valveSwitch->getToggle().isHeat());
    EXPECT_TRUE (valveSwitch->getDiode().isLit());
}
