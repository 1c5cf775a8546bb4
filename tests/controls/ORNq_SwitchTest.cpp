/*
 * These tests drive a lamp switch bound to a registry parameter and check the position it reports,
 * the lens its light sits on, and the values and gestures that reach the registry. Each test
 * builds its switch through makeSwitch, which clears the records first, so the expected lists hold
 * just what followed. Presses and clicks go straight into the components' mouse handlers, and
 * outside changes go through the registry. Time is a manual clock, so a held button repeats only
 * when a test advances it.
 */
#include "controls/ORNq_Switch.h"

#include "ControlTestRig.h"
#include "ManualTimerService.h"
#include "support/RecordingListeners.h"
#include "support/RegistryFixture.h"

#include <gtest/gtest.h>

namespace
{
using testing::mouseAt;
using testing::mouseAtCentre;

// The choices, in their own units, of the parameters the switches below are bound to.
const std::vector<float> loHzChoices { 20.0f, 30.0f, 60.0f, 100.0f };
// Position i stands for element i, so the list length has to match the positions count passed to
// makeSwitch: 3 here, 4 for loHzChoices.
const std::vector<float> hiCutKHzChoices { 5000.0f, 10000.0f, 20000.0f };

// Google Test builds a new fixture object for each test, so recorder and clock never carry events
// or timers over from another test.
class ORNq_SwitchTest : public testing::ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        panel.setVisible (true);
        registry().addAutomatableParamListener (&recorder, loHzCh1, true);
        registry().addAutomatableParamListener (&recorder, hiCutKHzCh1, true);
    }

    void TearDown() override
    {
        // The registry was given a plain pointer to the recorder, which dies with this fixture, so
        // it is taken off both parameters before the base class tears down.
        registry().removeAutomatableParamListener (&recorder, loHzCh1);
        registry().removeAutomatableParamListener (&recorder, hiCutKHzCh1);
        panel.removeAllChildren();
        ControlTest::TearDown();
    }

    /** Builds a switch on the panel, bound to id at startValue, with the manual clock. */
    std::unique_ptr<ORNq_Switch> makeSwitch (int buttons, int positions, int id, float startValue)
    {
        // The value is set before the switch exists, so attachToParameter has to pick it up as the
        // start position. The records are cleared after this set but before construction, so
        // anything the switch sent while being attached would still show up in a test's list.
        setFromOutside (id, startValue);
        gestures.counts.clear();
        recorder.events.clear();

        auto s = std::make_unique<ORNq_Switch> (buttons, positions);
        s->setTimerService (clock);
        s->addToParent (&panel);
        // LaysItsPositionsOutInARow works its numbers out from this 200 by 75 size and the origin
        // (20, 150).
        s->setBounds (20, 150, 200, 75);
        s->attachToParameter (&registry(), id);
        return s;
    }

    // Leaves the button held, so that a test can advance the clock or drag before it calls
    // release.
    static void press (ORNq_Switch& s, int button)
    {
        auto& inner = *s.getInnerButton (button);
        inner.mouseDown (mouseAtCentre (inner));
    }

    static void release (ORNq_Switch& s, int button)
    {
        auto& inner = *s.getInnerButton (button);
        inner.mouseUp (mouseAtCentre (inner));
    }

    /** The values the switch itself sent, oldest first. */
    std::vector<float> sentValues (const ORNq_Switch& s) const
    {
        std::vector<float> values;

        // The source filter drops changes made with a null source, which is how a test can change
        // the parameter from outside and still expect an empty list.
        for (auto& e : recorder.events)
            if (e.kind == testing::AutomatableEvent::change && e.source == &s)
                values.push_back (e.value);

        return values;
    }

    // A single light is moved from lens to lens. Comparing centres keeps the check independent of
    // the two sizes, and a hidden light counts as off wherever it is.
    static bool lightIsOn (ORNq_Switch& s, int position)
    {
        return s.getLightDiode().isVisible() && s.getLightDiode().getBounds().getCentre() == s.getDarkDiode (position)->getBounds().getCentre();
    }

    testing::ManualTimerService clock;
    testing::RecordingAutomatableListener recorder;
};
} // namespace

TEST_F (ORNq_SwitchTest, PressesStepWrapOrClampAndAlwaysSend)
{
    struct Case
    {
        const char* name;
        int buttons, positions, id;
        // Held by reference to the lists at the top of the file, which outlive the cases. The two
        // vectors below must be equally long, as they are read with one index.
        const std::vector<float>& choices;
        int startPosition;
        std::vector<int> presses;  // inner button index per press
        std::vector<int> expected; // position after each press
    };

    // With one button a press moves up and wraps, so from 2 of 0..2 the first press gives 0. With
    // two buttons, index 0 steps down, index 1 steps up, and both ends hold.
    const Case cases[] = {
        { "one button wraps", 1, 3, hiCutKHzCh1, hiCutKHzChoices, 2, { 0, 0, 0, 0, 0 }, { 0, 1, 2, 0, 1 } },
        { "down at the bottom stays", 2, 4, loHzCh1, loHzChoices, 0, { 0, 1, 0, 0 }, { 0, 1, 0, 0 } },
        { "up at the top stays", 2, 4, loHzCh1, loHzChoices, 1, { 1, 1, 1, 1, 0 }, { 2, 3, 3, 3, 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = makeSwitch (c.buttons, c.positions, c.id, c.choices[(size_t) c.startPosition]);
        EXPECT_EQ (s->getSelectedPosition(), c.startPosition);
        EXPECT_TRUE (lightIsOn (*s, c.startPosition));

        std::vector<float> expectedValues;

        for (size_t i = 0; i < c.presses.size(); ++i)
        {
            press (*s, c.presses[i]);
            release (*s, c.presses[i]);
            EXPECT_EQ (s->getSelectedPosition(), c.expected[i]) << "press " << i;
            EXPECT_TRUE (lightIsOn (*s, c.expected[i])) << "press " << i;
            // Taken from the position after the press, so a press against an end adds the same
            // value again: the second case expects 20, 30, 20, 20.
            expectedValues.push_back (c.choices[(size_t) c.expected[i]]);
        }

        // Every press is one gesture with one value, also where the position did not move.
        EXPECT_EQ (sentValues (*s), expectedValues);
        const auto n = (int) c.presses.size();
        EXPECT_EQ (gestures.of (c.id), std::make_pair (n, n));
        EXPECT_FALSE (clock.isTimerRunning (*s));
    }
}

TEST_F (ORNq_SwitchTest, HeldButtonRepeatsEvery350Milliseconds)
{
    auto s = makeSwitch (2, 4, loHzCh1, 20.0f);

    // The press itself steps at once, from 0 to 1; the clock matters only for the repeats that
    // follow.
    press (*s, 1);
    EXPECT_EQ (s->getSelectedPosition(), 1);
    clock.advance (349);
    EXPECT_EQ (s->getSelectedPosition(), 1);
    clock.advance (1);
    EXPECT_EQ (s->getSelectedPosition(), 2);
    clock.advance (350);
    EXPECT_EQ (s->getSelectedPosition(), 3);
    // The third repeat would be due at 1050 ms, so the release at 1000 ms comes before it.
    clock.advance (300); // one second after the press
    release (*s, 1);
    clock.advance (2000);

    EXPECT_EQ (s->getSelectedPosition(), 3);
    // Position 3 is the top, so a late repeat would not show in the position. It would show here,
    // as a second 100.
    EXPECT_EQ (sentValues (*s), (std::vector<float> { 30.0f, 60.0f, 100.0f }));
    EXPECT_EQ (gestures.of (loHzCh1), std::make_pair (3, 3));
    EXPECT_FALSE (clock.isTimerRunning (*s));
}

TEST_F (ORNq_SwitchTest, DraggingOffAHeldButtonStepsOnceAndStopsTheRepeat)
{
    auto s = makeSwitch (2, 4, loHzCh1, 20.0f);
    auto& up = *s->getInnerButton (1);

    press (*s, 1);
    // The point lies above and to the left of the button. Leaving it steps from 1 to 2 and ends
    // the repeat; the 1000 ms below would otherwise hold two more steps.
    up.mouseDrag (mouseAt (up, { -40.0f, -40.0f }, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_EQ (s->getSelectedPosition(), 2);
    EXPECT_FALSE (clock.isTimerRunning (*s));
    clock.advance (1000);
    EXPECT_EQ (s->getSelectedPosition(), 2);

    // Coming back onto the button with the mouse still down acts like a new press: one step at
    // once, then the repeat runs again.
    up.mouseDrag (mouseAtCentre (up));
    EXPECT_EQ (s->getSelectedPosition(), 3);
    EXPECT_TRUE (clock.isTimerRunning (*s));

    // No mouseUp follows, so the exit alone has to stop the timer.
    up.mouseExit (mouseAt (up, { -40.0f, -40.0f }));
    EXPECT_FALSE (clock.isTimerRunning (*s));
}

TEST_F (ORNq_SwitchTest, ClickingALensOrItsCaptionSelectsThatPosition)
{
    auto s = makeSwitch (2, 4, loHzCh1, 20.0f);
    // Three captions for four positions are allowed; the last caption then has an empty text.
    s->setPositionCaptions ({ "20", "30", "60" });
    EXPECT_EQ (s->getPositionCaption (2)->getText(), "60");
    EXPECT_EQ (s->getPositionCaption (3)->getText(), "");

    auto& lens = *s->getDarkDiode (2);
    // The click jumps from 0 straight to 2 and sends 60 alone, without the 30 in between.
    lens.mouseDown (mouseAtCentre (lens));
    EXPECT_EQ (s->getSelectedPosition(), 2);
    EXPECT_TRUE (lightIsOn (*s, 2));

    auto& caption = *s->getPositionCaption (3);
    caption.mouseDown (mouseAtCentre (caption));
    caption.mouseDown (mouseAtCentre (caption));
    EXPECT_EQ (s->getSelectedPosition(), 3);
    // The caption is a control here, so even two clicks in a row must not open a text editor on
    // it.
    EXPECT_FALSE (caption.isBeingEdited());

    // The repeated click still sends its value.
    EXPECT_EQ (sentValues (*s), (std::vector<float> { 60.0f, 100.0f, 100.0f }));
    EXPECT_EQ (gestures.of (loHzCh1), std::make_pair (3, 3));
}

TEST_F (ORNq_SwitchTest, OutsideChangesMoveTheLightWithoutSendingBack)
{
    auto s = makeSwitch (2, 4, loHzCh1, 20.0f);

    // Between choices the midpoints decide: below 25, 45, 80 give positions 0, 1, 2.
    const std::pair<float, int> cases[] = { { 24.0f, 0 }, { 25.0f, 1 }, { 50.0f, 2 }, { 79.9f, 2 }, { 100.0f, 3 }, { 20.0f, 0 } };

    // 25 is exactly the midpoint of 20 and 30 and goes to the upper position. The last case jumps
    // from 3 back to 0 in one change.
    for (auto [value, expected] : cases)
    {
        registry().setAutomatableValue (nullptr, loHzCh1, value);
        EXPECT_EQ (s->getSelectedPosition(), expected) << value;
        EXPECT_TRUE (lightIsOn (*s, expected)) << value;
    }

    EXPECT_TRUE (sentValues (*s).empty());
    EXPECT_TRUE (gestures.counts.empty());

    // Called directly, step clamps 0 + 9 to the last position and sends nothing, unlike a press.
    s->step (9);
    EXPECT_EQ (s->getSelectedPosition(), 3);
    EXPECT_TRUE (sentValues (*s).empty());
}

TEST_F (ORNq_SwitchTest, LaysItsPositionsOutInARow)
{
    auto s = makeSwitch (2, 4, loHzCh1, 20.0f);

    // Height 75: s = 2; buttons 39 wide, 66 apart, at the bottom; four 30 px lenses 15 px down,
    // the first at ceil(8.5 s) + ceil(3.75 s) = 25, then every ceil(20.4 s) = 41.
    EXPECT_EQ (s->getInnerButton (0)->getBounds().getCentre(), juce::Point<int> ((200 - 66) / 2, 75 - 39 / 2));
    EXPECT_EQ (s->getInnerButton (1)->getBounds().getCentre(), juce::Point<int> ((200 + 66) / 2, 75 - 39 / 2));

    for (int i = 0; i < 4; ++i)
    {
        const auto centre = juce::Point<int> (25 + 41 * i, 15);
        EXPECT_EQ (s->getDarkDiode (i)->getBounds().getCentre(), centre) << i;

        // Each caption sits above its lens, in the panel.
        auto& caption = *s->getPositionCaption (i);
        EXPECT_EQ (caption.getParentComponent(), &panel);
        // The caption's centre is 11 px above the switch's top edge, where a child of the switch
        // would be clipped. As a child of the panel it needs the switch's origin added: the first
        // one is centred at (45, 139).
        EXPECT_EQ (caption.getBounds().getCentre(), s->getBounds().getPosition().translated (centre.x, 15 - 26)) << i;
        EXPECT_EQ (caption.getWidth(), 60);
    }
}

TEST_F (ORNq_SwitchTest, HoverAndPressPublishTheSectionsOfTheBoundParameter)
{
    // The published sections depend on the link, so it is set explicitly before anything is
    // hovered.
    setFromOutside (channelLinked, 0.0f);
    auto s = makeSwitch (2, 4, loHzCh1, 20.0f);
    testing::ScopedNonAutomatableRecorder published (registry(), { automatableParamId, mouseOverFilter, mouseDragFilter, mouseOverParam });

    auto& lens = *s->getDarkDiode (1);

    // Enter the switch, move onto one of its lenses (the exit lands inside the switch), then
    // leave the whole control.
    s->mouseEnter (mouseAtCentre (*s));
    // An exit that lands inside the switch publishes -1 as the parameter but leaves
    // mouseOverFilter alone. Only the last exit, outside the switch, adds the 0x4000 to the list
    // below.
    s->mouseExit (mouseAtCentre (*s));
    s->mouseEnter (mouseAtCentre (lens).getEventRelativeTo (&lens));
    s->mouseDown (mouseAtCentre (lens));
    s->mouseExit (mouseAt (*s, { -10.0f, 300.0f }));

    // LO Hz acts on both low sections of its channel: 0x4 | 0x8.
    EXPECT_EQ (published.valuesOf (mouseOverFilter), (std::vector<juce::var> { 0xC, 0xC, 0x4000 }));
    EXPECT_EQ (published.valuesOf (mouseDragFilter), (std::vector<juce::var> { 0xC }));
    EXPECT_EQ (published.valuesOf (automatableParamId), (std::vector<juce::var> { loHzCh1, -1, loHzCh1, -1 }));
    EXPECT_EQ (published.count (mouseOverParam), 0);

    // Linked, a control acts on both channels: the second channel's bits are shifted by 6.
    setFromOutside (channelLinked, 1.0f);
    published.clear();
    // The same switch is used on, so it has to read the link when it is hovered. 0xC shifted by 6
    // is 0x300, and together they give 0x30C.
    s->mouseEnter (mouseAtCentre (*s));
    EXPECT_EQ (published.valuesOf (mouseOverFilter), (std::vector<juce::var> { 0x30C }));
}
