/*
 * Drives a WfSlider by calling its mouse methods with hand-made events, so no window or message
 * loop is involved. The snap test follows one latch, set and cleared by modifier keys and pointer
 * moves, which decides whether snapValue returns the dragged value or the double-click value. The
 * last test nests the slider in two parents that count wheel events, to see where the wheel goes
 * when the slider or its panel is disabled.
 */
#include "controls/WfSlider.h"
#include "support/KnobRig.h"

#include <gtest/gtest.h>

#include <vector>

using namespace testing;

namespace
{
// Counts the wheel events that reach it and does not pass them on, so the count tells where an
// event stopped.
struct WheelCountingParent : public juce::Component
{
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheelEvents; }
    int wheelEvents = 0;
};

// keys takes raw ModifierKeys flags, so mouse buttons and keyboard keys can be or-ed together.
juce::MouseEvent at (juce::Component& c, float x, int keys = 0, bool dragged = false, juce::int64 time = 1000)
{
    return MouseEvents::make (c, { x, 5.0f }, juce::ModifierKeys (keys), { 10.0f, 5.0f }, dragged, juce::Time (time));
}
} // namespace

TEST (WfSliderSnap, TheSnapModifierSeenOnEntryOrPressSnapsToTheDoubleClickValueUntilRelease)
{
    WfSlider slider;
    slider.setRange (0.0, 10.0);
    // The double-click reset is switched off here, yet 7.0 still serves as the snap target: 3.0
    // comes back as 7.0 while the latch is set.
    slider.setDoubleClickReturnValue (false, 7.0);
    const int ctrl = juce::ModifierKeys::ctrlModifier, alt = juce::ModifierKeys::altModifier;
    ASSERT_EQ (slider.getSnapModifier(), ctrl) << "not the AAX build";

    EXPECT_DOUBLE_EQ (slider.snapValue (3.0, juce::Slider::absoluteDrag), 3.0);

    slider.mouseEnter (at (slider, 10.0f, ctrl));
    EXPECT_DOUBLE_EQ (slider.snapValue (3.0, juce::Slider::absoluteDrag), 7.0);
    slider.mouseEnter (at (slider, 10.0f));
    EXPECT_TRUE (slider.isSnapHeld()) << "latched until released or left";
    slider.mouseExit (at (slider, 10.0f));
    EXPECT_DOUBLE_EQ (slider.snapValue (3.0, juce::Slider::absoluteDrag), 3.0);

    // A key change sets and clears the latch without a pointer event. The release also leaves it
    // clear for the next part.
    slider.modifierKeysChanged (juce::ModifierKeys (ctrl));
    EXPECT_TRUE (slider.isSnapHeld());
    slider.modifierKeysChanged (juce::ModifierKeys());
    EXPECT_FALSE (slider.isSnapHeld());

    slider.setSnapModifier (alt);
    slider.mouseEnter (at (slider, 10.0f, ctrl));
    EXPECT_FALSE (slider.isSnapHeld());
    // An extra key does not matter: alt with shift still latches, so the modifier has to be
    // present but need not be alone.
    slider.mouseEnter (at (slider, 10.0f, alt | juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (slider.isSnapHeld());
}

TEST (WfSliderSnap, ADoubleClickNeverResetsAndTheHoverCallbackFollowsEnterAndExit)
{
    WfSlider slider;
    slider.setRange (0.0, 10.0);
    slider.setValue (2.0);
    // The reset is enabled with 5.0 as its target, so a value that stays at 2.0 shows that the
    // double click itself is ignored.
    slider.setDoubleClickReturnValue (true, 5.0, juce::ModifierKeys());
    std::vector<bool> hovers;
    slider.setHoverCallback ([&] (bool entered) { hovers.push_back (entered); });

    slider.mouseDoubleClick (at (slider, 10.0f));
    EXPECT_DOUBLE_EQ (slider.getValue(), 2.0);

    slider.mouseEnter (at (slider, 10.0f));
    slider.mouseExit (at (slider, 10.0f));
    EXPECT_EQ (hovers, (std::vector<bool> { true, false }));
}

TEST (WfSliderSnap, ADisabledSliderOrPanelIgnoresDragsAndHandsTheWheelOn)
{
    WheelCountingParent window, panel;
    WfSlider slider;
    window.addAndMakeVisible (panel);
    panel.setBounds (0, 0, 300, 40);
    panel.addAndMakeVisible (slider);
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setBounds (0, 0, 200, 20);
    slider.setRange (0.0, 10.0);
    slider.setValue (5.0);

    // The casts give both pointers the one type that the braced list needs. Disabling the panel
    // disables the slider too, as a JUCE component counts as enabled only while its parents are.
    for (auto* disabled : { (juce::Component*) &slider, (juce::Component*) &panel })
    {
        disabled->setEnabled (false);
        panel.wheelEvents = window.wheelEvents = 0;

        slider.mouseDown (at (slider, 100.0f, juce::ModifierKeys::leftButtonModifier));
        // Goes from the middle of a 200 pixel slider to near its right end, far enough for an
        // accepted drag to show in the value.
        slider.mouseDrag (at (slider, 190.0f, juce::ModifierKeys::leftButtonModifier, true));
        slider.mouseUp (at (slider, 190.0f, 0, true));
        slider.mouseWheelMove (at (slider, 100.0f, 0, false, 2000), MouseEvents::wheel (1.0f));

        EXPECT_DOUBLE_EQ (slider.getValue(), 5.0);
        // The wheel goes to the nearest enabled ancestor.
        EXPECT_EQ ((disabled == &panel ? window : panel).wheelEvents, 1);
        // Restored so that the second pass tests the panel's flag alone.
        disabled->setEnabled (true);
    }
}
