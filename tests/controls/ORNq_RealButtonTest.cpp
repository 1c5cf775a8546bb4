/*
 * Drives a latching, lit button with mouse events sent straight to its parts, then reads back the
 * parameter value in the registry, the visibility of the light diode and the gesture counts. The
 * fixture binds the button to a parameter that starts at 0, so the tests share one known starting
 * state. Changes are tested in both directions, from the mouse to the registry and from the
 * registry to the button, followed by the layout and the values published on hover.
 */
#include "controls/ORNq_RealButton.h"

#include "ControlTestRig.h"
#include "support/RecordingListeners.h"
#include "support/RegistryFixture.h"

#include <gtest/gtest.h>

namespace
{
using testing::mouseAt;
using testing::mouseAtCentre;

class ORNq_RealButtonTest : public testing::ControlTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because the lines below already use the inherited panel and
        // registry.
        ControlTest::SetUp();
        panel.setVisible (true);
        setFromOutside (engageCh1, 0.0f);
        // A change from outside counts as a gesture too, so the counts are cleared after it.
        // Clearing before the button is attached lets a gesture sent by attaching show up in the
        // tests.
        gestures.counts.clear();

        button.addToParent (&panel);
        button.setBounds (100, 100, 120, 75);
        button.attachToParameter (&registry(), engageCh1);
    }

    void TearDown() override
    {
        // The button is a member of this fixture and outlives TearDown, so the panel lets go of it
        // and of its caption before the base cleans up.
        panel.removeAllChildren();
        ControlTest::TearDown();
    }

    void press() { inner().mouseDown (mouseAtCentre (inner())); }
    void release() { inner().mouseUp (mouseAtCentre (inner())); }
    ORNq_ToggleButton& inner() { return *button.getInnerButton (0); }

    ORNq_RealButton button;
};
} // namespace

TEST_F (ORNq_RealButtonTest, PressTurnsOnAtOnceAndTheReleaseSendsNothing)
{
    press();
    EXPECT_EQ (registry().getAutomatableValue (engageCh1), 1.0f);
    EXPECT_TRUE (button.getLightDiode().isVisible());
    // Both counts reach 1 while the mouse is still down, so the release has to leave them there.
    EXPECT_EQ (gestures.of (engageCh1), std::make_pair (1, 1));

    release();
    EXPECT_EQ (registry().getAutomatableValue (engageCh1), 1.0f);
    EXPECT_EQ (gestures.of (engageCh1), std::make_pair (1, 1));

    press();
    release();
    EXPECT_EQ (registry().getAutomatableValue (engageCh1), 0.0f);
    EXPECT_FALSE (button.getLightDiode().isVisible());
    EXPECT_EQ (gestures.of (engageCh1), std::make_pair (2, 2));
}

TEST_F (ORNq_RealButtonTest, DraggingOffUndoesThePressAndDraggingBackRedoesIt)
{
    press();
    // Outside the 39 px button, whose own coordinates start at 0.
    const auto off = mouseAt (inner(), { -30.0f, -30.0f }, juce::ModifierKeys::leftButtonModifier, true);
    inner().mouseDrag (off);
    EXPECT_EQ (registry().getAutomatableValue (engageCh1), 0.0f);

    // Staying off does nothing more.
    inner().mouseDrag (off);
    EXPECT_EQ (gestures.of (engageCh1), std::make_pair (2, 2));

    inner().mouseDrag (mouseAtCentre (inner()));
    EXPECT_EQ (registry().getAutomatableValue (engageCh1), 1.0f);
    inner().mouseDrag (off);
    inner().mouseUp (off);

    EXPECT_EQ (registry().getAutomatableValue (engageCh1), 0.0f);
    EXPECT_FALSE (button.getLightDiode().isVisible());
    // The press makes 1, leaving 2, coming back 3 and leaving again 4; the release outside adds
    // none.
    EXPECT_EQ (gestures.of (engageCh1), std::make_pair (4, 4));
    EXPECT_FALSE (inner().isInsideWhileDragging());
}

TEST_F (ORNq_RealButtonTest, ClickingTheLensIsPressingTheButton)
{
    auto& lens = *button.getDarkDiode (0);
    lens.mouseDown (mouseAtCentre (lens));
    EXPECT_EQ (registry().getAutomatableValue (engageCh1), 1.0f);
    EXPECT_TRUE (inner().getToggleState());
    EXPECT_EQ (gestures.of (engageCh1), std::make_pair (1, 1));

    // A second mouse down with no mouse up in between still toggles, from 1 back to 0.
    lens.mouseDown (mouseAtCentre (lens));
    EXPECT_EQ (registry().getAutomatableValue (engageCh1), 0.0f);
    EXPECT_EQ (gestures.of (engageCh1), std::make_pair (2, 2));
}

TEST_F (ORNq_RealButtonTest, FollowsOutsideChangesWithoutSendingBack)
{
    testing::RecordingAutomatableListener recorder;
    registry().addAutomatableParamListener (&recorder, engageCh1, true);

    struct Case
    {
        float value;
        bool on;
    };

    // Values are rounded to the nearest whole number.
    for (auto c : { Case { 1.0f, true }, Case { 0.4f, false }, Case { 0.6f, true }, Case { 0.0f, false }, Case { 1.4f, true } })
    {
        // Each value flips the state left by the one before, so a missed update cannot pass by
        // chance.
        setFromOutside (engageCh1, c.value);
        EXPECT_EQ (inner().getToggleState(), c.on) << c.value;
        EXPECT_EQ (button.getLightDiode().isVisible(), c.on) << c.value;
    }

    // The outside changes carry a null source; an event with a source would be the button echoing
    // the value.
    for (auto& e : recorder.events)
        EXPECT_EQ (e.source, nullptr) << e;

    // Only the outside changes' own gestures reached the host.
    EXPECT_EQ (gestures.of (engageCh1), std::make_pair (5, 5));
    // The recorder is a local, so it is unregistered before it goes out of scope.
    registry().removeAutomatableParamListener (&recorder, engageCh1);
}

TEST_F (ORNq_RealButtonTest, LaysItsPartsOutFromItsHeight)
{
    // Height 75 is twice the design height: button 2 x 19.5 = 39 at the bottom centre, the lens
    // 30 wide centred 15 px down, the caption 2 x 43.25 by 2 x 10.75 (rounded half up) right
    // under the button, in the parent.
    EXPECT_EQ (inner().getBounds(), juce::Rectangle<int> ((120 - 39) / 2, 75 - 39, 39, 39));
    EXPECT_EQ (button.getDarkDiode (0)->getBounds().getCentre(), juce::Point<int> (60, 15));
    EXPECT_EQ (button.getDarkDiode (0)->getWidth(), 30);
    EXPECT_EQ (button.getLightDiode().getBounds(), button.getDarkDiode (0)->getBounds());

    auto& caption = button.getCaption();
    EXPECT_EQ (caption.getParentComponent(), &panel);
    EXPECT_EQ (caption.getWidth(), 87);
    EXPECT_EQ (caption.getHeight(), 22);
    // Caption bounds are in the panel's coordinates, so its top is at 100 + 75 = 175.
    EXPECT_EQ (caption.getY(), button.getBottom());
    EXPECT_FALSE (button.getBounds().intersects (caption.getBounds()));
    EXPECT_FLOAT_EQ (caption.getFont().getHeight(), 24.0f);
}

TEST_F (ORNq_RealButtonTest, PublishesTheHintRequestButNeverTheParameterMask)
{
    testing::ScopedNonAutomatableRecorder recorder (registry(), { automatableParamId, mouseOverParam, mouseOverFilter });

    button.mouseEnter (mouseAtCentre (button));
    button.mouseExit (mouseAt (button, { -5.0f, -5.0f }));

    // Entering publishes the id and leaving publishes -1, in that order.
    EXPECT_EQ (recorder.valuesOf (automatableParamId), (std::vector<juce::var> { engageCh1, -1 }));
    EXPECT_EQ (recorder.count (mouseOverParam), 0);
    // ENGAGE acts on no curve section.
    EXPECT_EQ (recorder.valuesOf (mouseOverFilter), (std::vector<juce::var> { 0x4000, 0x4000 }));
}
