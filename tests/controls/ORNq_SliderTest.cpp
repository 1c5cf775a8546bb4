/*
 * Tests rotary knobs from mouse, wheel and typed input through to the parameter registry and the
 * host. Events are handed directly to a knob's handlers, a clock advanced by hand replaces
 * waiting, and the host side records what it receives as letters: b for begin, v for value, e for
 * end. A typical test sets a parameter, binds a new knob to it, clears the host's record and then
 * acts, so that the record holds only what the action caused. Later tests cover registry changes,
 * hovering, band auditions, layout and a knob destroyed while held.
 */
#include "controls/ORNq_Encoder.h"
#include "controls/ORNq_FilterSlider.h"
#include "controls/ORNq_Slider.h"
#include "core/ORNqParamCatalogue.h"
#include "support/KnobRig.h"
#include "support/MessagePump.h"
#include "support/RegistryFixture.h"
#include "support/ShowingWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace testing;

namespace
{
/** A panel that notes the wheel events that reach it. */
struct RecordingPanel : public juce::Component
{
    // The event stops here, because the base handler, which would pass it to an ancestor, is not
    // called.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheelEvents; }
    int wheelEvents = 0;
};

/** A knob whose pointer position the test decides. */
struct PointedSlider : public ORNq_Slider
{
    bool isMouseOverKnob() const override { return pointerOver; }
    bool pointerOver = false;
};

// Expected values are worked out from these limits, so they must match the range that
// dspLpfFrequencyCh1 has in the registry.
constexpr float lpfMin = 1000.0f, lpfMax = 20000.0f;
constexpr int knobSize = 117;
// 117 / 2 = 58.5. The knob is square, so the tests use this as the vertical centre too.
constexpr float centreX = knobSize / 2.0f;

// Owns the processor, panel and timers that a bound knob works with. The knobs are locals of the
// test bodies, so they are destroyed before TearDown runs and before these members go.
class KnobEditing : public ::testing::Test
{
protected:
    ORNqParamsManager& params() { return processor.getParams(); }
    HostRecorder& host() { return processor.host; }

    /** Binds a knob as the panels do: added, then bound, then laid out. */
    template <typename Knob>
    Knob& bind (Knob& knob, int id)
    {
        // Set before anything else, so that the hold timer runs on the manual clock from the first
        // press.
        knob.setTimerService (timers);
        knob.addToParent (panel, true);
        knob.attachToParameter (&params(), id);
        knob.setBounds (100, 100, knobSize, knobSize);
        return knob;
    }

    // The current and the mouse-down position are the same here, so the event does not count as
    // dragged.
    static void press (ORNq_Slider& k, float y, int keys = 0)
    {
        k.mouseDown (MouseEvents::make (k, { centreX, y }, MouseEvents::left (keys), { centreX, y }, false));
    }

    // downY is where the button went down and y is where the mouse is now. Both are absolute, so
    // successive calls of one drag repeat the same downY. Since y grows downwards, a smaller y
    // raises the value.
    static void drag (ORNq_Slider& k, float downY, float y, int keys = 0)
    {
        k.mouseDrag (MouseEvents::make (k, { centreX, y }, MouseEvents::left (keys), { centreX, downY }, y != downY));
    }

    // The modifiers are empty, because the button is no longer down when mouseUp arrives.
    static void release (ORNq_Slider& k, float downY, float y)
    {
        k.mouseUp (MouseEvents::make (k, { centreX, y }, juce::ModifierKeys(), { centreX, downY }, y != downY));
    }

    // A knob ignores a wheel event whose time equals that of the one before, so every separate
    // turn needs its own timeMs.
    static void wheel (ORNq_Slider& k, float deltaY, juce::int64 timeMs, int keys = 0, bool reversed = false)
    {
        k.mouseWheelMove (MouseEvents::make (k, { centreX, centreX }, juce::ModifierKeys (keys), { centreX, centreX }, false, juce::Time (timeMs)),
                          MouseEvents::wheel (deltaY, 0.0f, reversed));
    }

    // Delivers messages that are still queued while the processor, panel and timers exist.
    void TearDown() override { pumpMessages(); }

    KnobHostProcessor processor;
    RecordingPanel panel;
    ManualTimerService timers;
};

// Maps hertz linearly to the host's 0 to 1: 1000 gives 0, 10500 gives 0.5 and 20000 gives 1.
float lpfNormalised (float hz) { return (hz - lpfMin) / (lpfMax - lpfMin); }
} // namespace

//==============================================================================
TEST_F (KnobEditing, PressDragReleaseIsOneHostGestureWithEveryValueInsideIt)
{
    params().setAutomatableValue (nullptr, dspLpfFrequencyCh1, lpfMin);
    ORNq_Slider knob;
    bind (knob, dspLpfFrequencyCh1);
    host().events.clear();

    press (knob, 100.0f);
    // 25 px out of 250 is 0.1 of the range, so the value becomes 1000 + 1900 = 2900. The next drag
    // is 50 px from the press, which gives 0.2 and 4800.
    drag (knob, 100.0f, 75.0f);
    // Set synchronously: the registry holds the dragged value before the handler returns.
    EXPECT_FLOAT_EQ (params().getAutomatableValue (dspLpfFrequencyCh1), lpfMin + (lpfMax - lpfMin) * 25.0f / 250.0f);
    drag (knob, 100.0f, 50.0f);
    release (knob, 100.0f, 50.0f);

    // Two drags give two values; the release closes the gesture without sending the value again.
    EXPECT_EQ (host().shapeOf (dspLpfFrequencyCh1), "b v v e");
    const auto events = host().of (dspLpfFrequencyCh1);
    EXPECT_NEAR (events[1].normalised, 0.1f, 1.0e-5f);
    EXPECT_NEAR (events[2].normalised, 0.2f, 1.0e-5f);
    EXPECT_FLOAT_EQ (params().getAutomatableValue (dspLpfFrequencyCh1), lpfMin + (lpfMax - lpfMin) * 0.2f);
}

TEST_F (KnobEditing, DragDistanceForTheWholeRangeFollowsTheKnobAndTheFineModifier)
{
    // make is a factory because the knob types differ and each case needs a new knob. fullTravel
    // is the drag in pixels that covers the whole range.
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<ORNq_Slider>()> make;
        int keys;
        float fullTravel;
    };

    const int shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::ctrlModifier;

    const Case cases[] = {
        { "base", [] { return std::make_unique<ORNq_Slider>(); }, 0, 250.0f },
        { "base, shift", [] { return std::make_unique<ORNq_Slider>(); }, shift, 1000.0f },
        { "base, shift and ctrl is no fine drag", [] { return std::make_unique<ORNq_Slider>(); }, shift | ctrl | 0, 250.0f },
        { "encoder", [] { return std::make_unique<ORNq_Encoder>(); }, 0, 500.0f },
        { "encoder, shift", [] { return std::make_unique<ORNq_Encoder>(); }, shift, 2000.0f },
        { "filter knob", [] { return std::make_unique<ORNq_FilterSlider>(); }, 0, 500.0f },
        { "filter knob, shift", [] { return std::make_unique<ORNq_FilterSlider>(); }, shift, 2000.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The case before left the parameter near its maximum, so it has to go back to the start
        // of the range.
        params().setAutomatableValue (nullptr, dspLpfFrequencyCh1, lpfMin);
        auto knob = c.make();
        bind (*knob, dspLpfFrequencyCh1);

        // Ctrl alone is the reset click; with shift it starts the press as a plain one.
        const float downY = 3000.0f;
        press (*knob, downY, c.keys == (shift | ctrl) ? shift : c.keys);
        // Half the travel must land mid-range, at 10500. Starting from 3000 leaves room for the
        // longest case, which climbs 2000 + 100 px and ends at 900, still a positive coordinate.
        drag (*knob, downY, downY - c.fullTravel * 0.5f, c.keys);
        EXPECT_NEAR (params().getAutomatableValue (dspLpfFrequencyCh1), (lpfMin + lpfMax) * 0.5f, 0.02f);

        drag (*knob, downY, downY - c.fullTravel, c.keys);
        EXPECT_FLOAT_EQ (params().getAutomatableValue (dspLpfFrequencyCh1), lpfMax);

        // Pinned at the end, the anchor follows the mouse: more travel does nothing, and the
        // first pixel back lowers the value at once.
        drag (*knob, downY, downY - c.fullTravel - 100.0f, c.keys);
        EXPECT_FLOAT_EQ (params().getAutomatableValue (dspLpfFrequencyCh1), lpfMax);
        // The step back is 1/250 of the full travel, which is 1 px for the plain base knob and 8
        // px for a fine encoder drag. Each case therefore expects the same drop of 19000 / 250 =
        // 76.
        drag (*knob, downY, downY - c.fullTravel - 100.0f + c.fullTravel / 250.0f, c.keys);
        EXPECT_NEAR (params().getAutomatableValue (dspLpfFrequencyCh1), lpfMax - (lpfMax - lpfMin) / 250.0f, 0.02f);
        release (*knob, downY, downY);
    }
}

TEST_F (KnobEditing, SwitchingFineDragMidwayContinuesFromTheCurrentValue)
{
    params().setAutomatableValue (nullptr, dspLpfFrequencyCh1, lpfMin);
    ORNq_Slider knob;
    bind (knob, dspLpfFrequencyCh1);
    const int shift = juce::ModifierKeys::shiftModifier;

    press (knob, 500.0f);
    drag (knob, 500.0f, 450.0f);
    const auto atSwitch = params().getAutomatableValue (dspLpfFrequencyCh1);
    EXPECT_NEAR (atSwitch, lpfMin + (lpfMax - lpfMin) * 50.0f / 250.0f, 0.02f);

    // The left button stays in the modifiers because the drag is still going on. The drag needs a
    // new anchor here: 50 px measured from the press at the fine rate would be 0.05 of the range,
    // and the value would fall from 4800 to 1950.
    knob.modifierKeysChanged (juce::ModifierKeys (shift | juce::ModifierKeys::leftButtonModifier));
    drag (knob, 500.0f, 450.0f, shift);
    EXPECT_FLOAT_EQ (params().getAutomatableValue (dspLpfFrequencyCh1), atSwitch) << "no jump when shift goes down";

    // 100 px more at 1000 px for the whole range adds 1900, so 4800 becomes 6700.
    drag (knob, 500.0f, 350.0f, shift);
    const auto afterFine = params().getAutomatableValue (dspLpfFrequencyCh1);
    EXPECT_NEAR (afterFine, atSwitch + (lpfMax - lpfMin) * 100.0f / 1000.0f, 0.02f);

    // The same holds on the way back: without a new anchor, 150 px from the press at the coarse
    // rate would make the value leap from 6700 to 12400.
    knob.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    drag (knob, 500.0f, 350.0f);
    EXPECT_FLOAT_EQ (params().getAutomatableValue (dspLpfFrequencyCh1), afterFine) << "no jump when shift comes up";
    release (knob, 500.0f, 350.0f);
}

TEST_F (KnobEditing, ResetClickSetsTheDefaultInsideItsGestureAndTheFollowingDragDoesNothing)
{
    params().setAutomatableValue (nullptr, dspLpfFrequencyCh1, 5000.0f);
    ORNq_Slider knob;
    bind (knob, dspLpfFrequencyCh1);
    const auto defaultValue = (float) getParamDefaultValue (dspLpfFrequencyCh1);
    // With a default of 5000 the reset would change nothing and the checks below would prove
    // nothing.
    ASSERT_NE (defaultValue, 5000.0f);
    host().events.clear();

    press (knob, 100.0f, juce::ModifierKeys::ctrlModifier);
    // In a plain drag 100 px would add 0.4 of the range. After a reset click it must leave the
    // default alone, so the host sees a single value.
    drag (knob, 100.0f, 0.0f, juce::ModifierKeys::ctrlModifier);
    release (knob, 100.0f, 0.0f);

    EXPECT_EQ (host().shapeOf (dspLpfFrequencyCh1), "b v e");
    EXPECT_NEAR (host().of (dspLpfFrequencyCh1)[1].normalised, lpfNormalised (defaultValue), 1.0e-5f);
    EXPECT_FLOAT_EQ (params().getAutomatableValue (dspLpfFrequencyCh1), defaultValue);

    // Pumping gives a value posted for later the chance to arrive, which would put a v after the
    // e.
    pumpMessages();
    EXPECT_EQ (host().shapeOf (dspLpfFrequencyCh1), "b v e") << "nothing arrives after the gesture";
}

TEST_F (KnobEditing, TheResetAndFineModifiersAreTheOwnersChoice)
{
    params().setAutomatableValue (nullptr, dspLpfFrequencyCh1, 5000.0f);
    ORNq_Slider knob;
    bind (knob, dspLpfFrequencyCh1);
    const int alt = juce::ModifierKeys::altModifier, ctrl = juce::ModifierKeys::ctrlModifier;
    // Ctrl resets by default; moving the reset to alt frees it for the fine drag.
    knob.resetModifier = alt;
    knob.fineDragModifier = ctrl;

    // Ctrl is now a fine drag, not a reset.
    press (knob, 1000.0f, ctrl);
    drag (knob, 1000.0f, 900.0f, ctrl);
    release (knob, 1000.0f, 900.0f);
    // 100 px at the fine rate adds 1900 and gives 6900. A coarse drag would have given 12600.
    EXPECT_NEAR (params().getAutomatableValue (dspLpfFrequencyCh1), 5000.0f + (lpfMax - lpfMin) * 100.0f / 1000.0f, 0.02f);

    press (knob, 100.0f, alt);
    release (knob, 100.0f, 100.0f);
    EXPECT_FLOAT_EQ (params().getAutomatableValue (dspLpfFrequencyCh1), (float) getParamDefaultValue (dspLpfFrequencyCh1));
}

TEST_F (KnobEditing, TheSnapModifierHeldOnEntryDoesNotPullTheDragAnywhere)
{
    params().setAutomatableValue (nullptr, dspLpfFrequencyCh1, 5000.0f);
    ORNq_Slider knob;
    bind (knob, dspLpfFrequencyCh1);
    const int ctrl = juce::ModifierKeys::ctrlModifier;

    // Ctrl is held only while the pointer enters, which sets the snap state. The press comes
    // without it, because a press with ctrl would be a reset click.
    knob.mouseEnter (MouseEvents::make (knob, { centreX, 100.0f }, juce::ModifierKeys (ctrl), { centreX, 100.0f }, false));
    ASSERT_TRUE (knob.isSnapHeld());

    press (knob, 100.0f);
    drag (knob, 100.0f, 50.0f);
    release (knob, 100.0f, 50.0f);
    // 50 px is 0.2 of the range, so 5000 + 3800 = 8800, the same as for a drag without snap.
    EXPECT_NEAR (params().getAutomatableValue (dspLpfFrequencyCh1), 5000.0f + (lpfMax - lpfMin) * 50.0f / 250.0f, 0.02f);
}

//==============================================================================
TEST_F (KnobEditing, AWheelEventIsOneGestureWithItsValueInside)
{
    params().setAutomatableValue (nullptr, dspLpfFrequencyCh1, lpfMin);
    ORNq_Slider knob;
    bind (knob, dspLpfFrequencyCh1);
    host().events.clear();

    wheel (knob, 1.0f, 2000);

    // One unit of wheel moves 0.15 of the range.
    const auto expected = lpfMin + 0.15f * (lpfMax - lpfMin);
    // 0.15 of 19000 is 2850, so the value goes from 1000 to 3850.
    EXPECT_EQ (host().shapeOf (dspLpfFrequencyCh1), "b v e");
    EXPECT_NEAR (host().of (dspLpfFrequencyCh1)[1].normalised, 0.15f, 1.0e-5f);
    EXPECT_NEAR (params().getAutomatableValue (dspLpfFrequencyCh1), expected, 0.02f);

    pumpMessages();
    EXPECT_EQ (host().shapeOf (dspLpfFrequencyCh1), "b v e") << "no value lands after the gesture";
}

TEST_F (KnobEditing, WheelEventsRepeatedHeldOrReversedAreHandledAsAUserExpects)
{
    params().setAutomatableValue (nullptr, dspHpfSlopeCh1, 12.0f);
    ORNq_Slider knob;
    bind (knob, dspHpfSlopeCh1); // 0, 12, 24: one interval is far more than 0.15 of a wheel unit

    // 0.1 of a wheel unit asks for only 0.1 x 0.15 x 24 = 0.36, which would snap back to 12. The
    // knob has to move a full interval instead.
    wheel (knob, 0.1f, 10);
    EXPECT_FLOAT_EQ (params().getAutomatableValue (dspHpfSlopeCh1), 24.0f) << "at least one interval";

    // The time is 10 again, which marks this as the same event. The delta points down because 24
    // is the top of the range, where an upward turn would show no change even if it were handled.
    wheel (knob, -0.1f, 10);
    EXPECT_FLOAT_EQ (params().getAutomatableValue (dspHpfSlopeCh1), 24.0f) << "the same event again is ignored";

    wheel (knob, -0.1f, 11, juce::ModifierKeys::leftButtonModifier);
    EXPECT_FLOAT_EQ (params().getAutomatableValue (dspHpfSlopeCh1), 24.0f) << "ignored while a button is held";

    wheel (knob, 0.1f, 12, 0, true);
    EXPECT_FLOAT_EQ (params().getAutomatableValue (dspHpfSlopeCh1), 12.0f) << "a reversed wheel turns the other way";
}

//==============================================================================
TEST_F (KnobEditing, ADisabledKnobChangesNothingAndPassesTheWheelOn)
{
    params().setAutomatableValue (nullptr, dspLpfFrequencyCh1, 5000.0f);
    // With auditioning on, the 500 ms hold below would start one if the disabled knob reacted to
    // the press.
    params().setNonAutomatableValue (nullptr, auditingOption, true);
    RecordingPanel window;
    // Puts an enabled ancestor above the panel, where the wheel can go when the panel itself is
    // disabled.
    window.addAndMakeVisible (panel);

    for (bool disableThePanel : { false, true })
    {
        // Disabling the panel disables the knob as well, since JUCE counts a component as enabled
        // only if its parents are.
        SCOPED_TRACE (disableThePanel ? "panel disabled" : "knob disabled");
        ORNq_Encoder knob;
        bind (knob, dspLpfFrequencyCh1);
        (disableThePanel ? static_cast<juce::Component&> (panel) : knob).setEnabled (false);
        host().events.clear();
        ScopedNonAutomatableRecorder auditions (params(), { filterAuditionLeft, filterAuditionRight });
        panel.wheelEvents = window.wheelEvents = 0;

        press (knob, 100.0f);
        drag (knob, 100.0f, 0.0f);
        timers.advance (500);
        release (knob, 100.0f, 0.0f);
        press (knob, 100.0f, juce::ModifierKeys::ctrlModifier);
        release (knob, 100.0f, 100.0f);
        // This turn and the one over the name label have different times, 77 and 78, so the second
        // is no repeat of the first. Together they make the 2 expected below.
        wheel (knob, 1.0f, 77);
        knob.mouseDoubleClick (MouseEvents::make (knob, { centreX, 50.0f }, MouseEvents::left(), { centreX, 50.0f }, false, juce::Time (1000), 2));
        knob.getNameLabel().mouseWheelMove (MouseEvents::make (knob.getNameLabel(), { 1.0f, 1.0f }, {}, { 1.0f, 1.0f }, false, juce::Time (78)), MouseEvents::wheel (1.0f));

        EXPECT_TRUE (host().events.empty());
        EXPECT_FLOAT_EQ (params().getAutomatableValue (dspLpfFrequencyCh1), 5000.0f);
        EXPECT_TRUE (auditions.isEmpty());
        EXPECT_FALSE (knob.getValueBox().isBeingEdited());
        // The wheel goes on to the nearest enabled ancestor.
        EXPECT_EQ ((disableThePanel ? window : panel).wheelEvents, 2);

        // Both passes share the panel, so it must be enabled again before the next one.
        panel.setEnabled (true);
        knob.setEnabled (true);
    }
}

//==============================================================================
TEST_F (KnobEditing, HoldingAKnobFor200msAuditionsItsBandAndReleaseEndsIt)
{
    // left and right are the bands expected on the two sides. An unlinked knob auditions on its
    // own channel's side, a linked one on both, and with auditioning off both stay at 0.
    struct Case
    {
        int id;
        bool linked;
        bool auditioning;
        int left, right; // after the hold
    };

    const Case cases[] = {
        { loBoostCh1, false, true, 3, 0 },
        { loCutCh2, false, true, 0, 4 },
        { hiBoostCurveCh1, true, true, 5, 5 },
        { hiCutCh2, true, true, 6, 6 },
        { dspHpfFrequencyCh1, false, true, 1, 0 },
        { dspLpfFrequencyCh2, false, false, 0, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (getAutomatableParamName (c.id, false));
        params().setAutomatableValue (nullptr, channelLinked, c.linked ? 1.0f : 0.0f);
        params().setNonAutomatableValue (nullptr, auditingOption, c.auditioning);
        params().setNonAutomatableValue (nullptr, filterAuditionLeft, 0);
        params().setNonAutomatableValue (nullptr, filterAuditionRight, 0);

        ORNq_Encoder knob;
        bind (knob, c.id);
        // Created after the resets and the binding, so that it starts empty for the check at 199
        // ms.
        ScopedNonAutomatableRecorder auditions (params(), { filterAuditionLeft, filterAuditionRight });

        press (knob, 100.0f);
        timers.advance (199);
        EXPECT_TRUE (auditions.isEmpty()) << "not before 200 ms";
        // Brings the clock to exactly 200 ms after the press. The timer fires once and then stops.
        timers.advance (1);
        EXPECT_EQ ((int) params().getNonAutomatableValue (filterAuditionLeft), c.left);
        EXPECT_EQ ((int) params().getNonAutomatableValue (filterAuditionRight), c.right);
        EXPECT_FALSE (knob.isHoldTimerRunning());

        auditions.clear();
        release (knob, 100.0f, 100.0f);
        // The release writes a single 0 to each side, even to a side that had no audition and even
        // when auditioning is off.
        ASSERT_EQ (auditions.valuesOf (filterAuditionLeft).size(), 1u);
        ASSERT_EQ (auditions.valuesOf (filterAuditionRight).size(), 1u);
        EXPECT_EQ ((int) auditions.valuesOf (filterAuditionLeft)[0], 0);
        EXPECT_EQ ((int) auditions.valuesOf (filterAuditionRight)[0], 0);
    }
}

TEST_F (KnobEditing, AShortPressOrAResetClickStartsNoAudition)
{
    params().setNonAutomatableValue (nullptr, auditingOption, true);
    ORNq_Encoder knob;
    bind (knob, loBoostCh1);
    ScopedNonAutomatableRecorder auditions (params(), { filterAuditionLeft });

    press (knob, 100.0f);
    timers.advance (150);
    release (knob, 100.0f, 100.0f);
    // The clock goes well past 200 ms to show that the release cancelled the hold.
    timers.advance (500);
    EXPECT_EQ (auditions.valuesOf (filterAuditionLeft).size(), 1u) << "only the release's 0";

    press (knob, 100.0f, juce::ModifierKeys::ctrlModifier);
    EXPECT_FALSE (knob.isHoldTimerRunning());
    release (knob, 100.0f, 100.0f);

    // A double click stops the hold without auditioning. It opens the value editor, which a
    // knob only does on the screen.
    ShowingWindow onScreen (panel);
    press (knob, 100.0f);
    knob.mouseDoubleClick (MouseEvents::make (knob, { centreX, 100.0f }, MouseEvents::left(), { centreX, 100.0f }, false, juce::Time (1000), 2));
    EXPECT_FALSE (knob.isHoldTimerRunning());
    timers.advance (500);

    // The recorder spans the whole test, so an audition started by any of the three presses would
    // appear here as band 3.
    for (auto& v : auditions.valuesOf (filterAuditionLeft))
        EXPECT_EQ ((int) v, 0);

    release (knob, 100.0f, 100.0f);
}

//==============================================================================
TEST_F (KnobEditing, HoverPublishesTheHintAndMasksAndLeavingClearsThem)
{
    params().setAutomatableValue (nullptr, channelLinked, 0.0f);
    ORNq_Slider knob;
    bind (knob, loBoostCh1);
    ORNq_Slider partner;
    // Bound to the same control of the other channel, so it has to react once the channels are
    // linked.
    bind (partner, loBoostCh2);
    ScopedNonAutomatableRecorder published (params(), { automatableParamId, mouseOverParam, mouseOverFilter, mouseDragFilter });

    const auto enter = [&] { knob.mouseEnter (MouseEvents::make (knob, { centreX, centreX }, {}, { centreX, centreX }, false)); };
    const auto leave = [&] { knob.mouseExit (MouseEvents::make (knob, { 0.0f, 0.0f }, {}, { 0.0f, 0.0f }, false)); };

    enter();
    EXPECT_EQ ((int) params().getNonAutomatableValue (automatableParamId), loBoostCh1);
    EXPECT_EQ ((int) params().getNonAutomatableValue (mouseOverParam), 0x4);
    EXPECT_EQ ((int) params().getNonAutomatableValue (mouseOverFilter), 0x4);
    EXPECT_TRUE (knob.getValueBox().isVisible());
    EXPECT_FALSE (partner.getValueBox().isVisible());

    press (knob, centreX);
    // The press alone sets the drag mask; no movement is needed.
    EXPECT_EQ ((int) params().getNonAutomatableValue (mouseDragFilter), 0x4);
    release (knob, centreX, centreX);

    leave();
    EXPECT_EQ ((int) params().getNonAutomatableValue (automatableParamId), -1);
    EXPECT_EQ ((int) params().getNonAutomatableValue (mouseOverParam), (int) 0x80000000);
    EXPECT_EQ ((int) params().getNonAutomatableValue (mouseOverFilter), 0x4000);
    EXPECT_FALSE (knob.getValueBox().isVisible());

    // Linked, the partner's box shows too and both channels' sections light up.
    params().setAutomatableValue (nullptr, channelLinked, 1.0f);
    enter();
    // Linking adds one bit to each mask: here 0x4 becomes 0xC, and in the filter mask 0x4 becomes
    // 0x104.
    EXPECT_EQ ((int) params().getNonAutomatableValue (mouseOverParam), 0xC);
    EXPECT_EQ ((int) params().getNonAutomatableValue (mouseOverFilter), 0x104);
    EXPECT_TRUE (partner.getValueBox().isVisible());
    leave();
}

TEST_F (KnobEditing, OnlyTheRoundFaceTakesTheMouse)
{
    ORNq_Slider knob;
    bind (knob, loBoostCh1);

    // The face is a circle of radius 58.5 around (58.5, 58.5). The point (58, 1) is about 57.5 px
    // from the centre and inside, while (2, 2) is about 80 px away and outside, although it lies
    // within the bounds.
    EXPECT_TRUE (knob.hitTest (58, 58));
    EXPECT_TRUE (knob.hitTest (58, 1));
    EXPECT_FALSE (knob.hitTest (2, 2));
    EXPECT_FALSE (knob.hitTest (114, 114));
    EXPECT_FALSE (knob.hitTest (58, -1));
}

TEST_F (KnobEditing, RegistryChangesMoveTheKnobWithoutEchoingBack)
{
    ORNq_Slider knob;
    bind (knob, dspLpfFrequencyCh1);
    host().events.clear();

    params().setAutomatableValue (nullptr, dspLpfFrequencyCh1, 7000.0f);
    pumpMessages();

    EXPECT_FLOAT_EQ ((float) knob.getValue(), 7000.0f);
    EXPECT_EQ (knob.getValueBox().getText(), knob.getTextFromValue (7000.0));
    // A v with no b or e around it shows that the knob took the value over without opening a
    // gesture.
    EXPECT_EQ (host().shapeOf (dspLpfFrequencyCh1), "v") << "only the registry's own report";
}

TEST_F (KnobEditing, ATypedValueIsOneHostGesture)
{
    params().setAutomatableValue (nullptr, dspLpfFrequencyCh1, 5000.0f);
    PointedSlider knob;
    bind (knob, dspLpfFrequencyCh1);
    host().events.clear();

    // Begin, value and end, as a host recording in touch mode needs them.
    knob.getValueBox().setText ("8000", juce::sendNotificationSync);
    pumpMessages();
    EXPECT_FLOAT_EQ (params().getAutomatableValue (dspLpfFrequencyCh1), 8000.0f);
    EXPECT_EQ (host().shapeOf (dspLpfFrequencyCh1), "b v e");

    // The current value typed back sends nothing and the box keeps the value's text.
    host().events.clear();
    // The text differs but the number does not, so whether to send has to be decided on the value.
    knob.getValueBox().setText ("8000.0", juce::sendNotificationSync);
    pumpMessages();
    EXPECT_TRUE (host().events.empty());
    EXPECT_EQ (knob.getValueBox().getText(), knob.getTextFromValue (8000.0));

    // Text that is no number reads as 0, which the range limits to its start.
    knob.getValueBox().setText ("abc", juce::sendNotificationSync);
    pumpMessages();
    EXPECT_FLOAT_EQ (params().getAutomatableValue (dspLpfFrequencyCh1), lpfMin);
}

TEST_F (KnobEditing, ClosingTheValueEditorHidesTheBoxOnlyWhenThePointerIsElsewhere)
{
    PointedSlider knob;
    bind (knob, dspLpfFrequencyCh1);
    // The handler is called directly, so no editor has to open on the screen; this one just fills
    // the argument.
    juce::TextEditor editor;

    knob.getValueBox().setVisible (true);
    knob.pointerOver = true;
    knob.editorHidden (&knob.getValueBox(), editor);
    EXPECT_TRUE (knob.getValueBox().isVisible());

    knob.pointerOver = false;
    knob.editorHidden (&knob.getValueBox(), editor);
    EXPECT_FALSE (knob.getValueBox().isVisible());
}

TEST_F (KnobEditing, BindingTakesTheRangeTheDefaultAndTheBandOfTheId)
{
    // band is -1 for an id without a band to audition, and channel is -1 for one that belongs to
    // neither channel. Otherwise the channels count from 0.
    struct Case
    {
        int id;
        int band;
        int channel;
        juce::uint32 outline; // 0: the look-and-feel's own
    };

    const Case cases[] = {
        { loBoostCh1, 3, 0, 0xd9ffca3a }, { loCutCh2, 4, 1, 0xd98ac926 }, { hiBoostCurveCh2, 5, 1, 0xd91982c4 },
        { hiBoostCh1, 5, 0, 0xd91982c4 }, { hiCutCh1, 6, 0, 0xd96a4c93 }, { dspHpfFrequencyCh2, 1, 1, 0xd9ff595e },
        { dspLpfFrequencyCh1, 2, 0, 0xd9ff595e }, { gainCh2, -1, 1, 0 }, { valveEngage, -1, -1, 0 },
        { dspLpfSlopeCh2, -1, 1, 0 }, { channelLinked, -1, -1, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        ORNq_Slider knob;
        bind (knob, c.id);
        EXPECT_EQ (knob.getAuditionBand(), c.band);
        EXPECT_EQ (knob.getChannel(), c.channel);
        EXPECT_FLOAT_EQ (knob.getResetValue(), (float) getParamDefaultValue (c.id));

        // For an outline of 0 the test asks whether a colour was set at all, because findColour
        // would still return one from the look-and-feel.
        if (c.outline != 0)
            EXPECT_EQ (knob.getValueBox().findColour (juce::Label::outlineColourId).getARGB(), c.outline);
        else
            EXPECT_FALSE (knob.getValueBox().isColourSpecified (juce::Label::outlineColourId));
    }

    ORNq_Slider hpf;
    bind (hpf, dspHpfFrequencyCh1);
    // The test sets no range itself, so these limits can only come from the binding.
    EXPECT_DOUBLE_EQ (hpf.getMinimum(), 20.0);
    EXPECT_DOUBLE_EQ (hpf.getMaximum(), 500.0);
}

TEST_F (KnobEditing, TheValueBoxSitsUnderTheKnob)
{
    ORNq_Slider knob;
    bind (knob, loBoostCh1);
    // bind laid the knob out at 117 px, so doubling it shows that the box follows a later resize.
    // The left edge is 10 + 58.5 with the half pixel dropped, and the position is in the panel's
    // coordinates.
    knob.setBounds (10, 20, 234, 234);

    // Half the knob wide, 20 px per 117 px of knob high, centred right under it.
    EXPECT_EQ (knob.getValueBox().getBounds(), juce::Rectangle<int> (10 + 58, 20 + 234, 117, 40));
}

TEST_F (KnobEditing, AKnobDestroyedWhileHeldClosesItsGestureAndAudition)
{
    params().setNonAutomatableValue (nullptr, auditingOption, true);

    {
        // Leaving this scope destroys the knob with no release, so its destruction has to end both
        // the gesture and the audition.
        ORNq_Encoder knob;
        bind (knob, loBoostCh1);
        host().events.clear();
        press (knob, 100.0f);
        timers.advance (200);
        ASSERT_EQ ((int) params().getNonAutomatableValue (filterAuditionLeft), 3);
    }

    // There is no v, because the press moved nothing; the e must still follow the b.
    EXPECT_EQ (host().shapeOf (loBoostCh1), "b e");
    EXPECT_EQ ((int) params().getNonAutomatableValue (filterAuditionLeft), 0);
}
