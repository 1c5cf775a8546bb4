/*
 * Turns drags, wheel moves, presses on value labels and typed text into value changes of a knob,
 * and lays out the labels and value box around it. The base class handles the wheel, the value box
 * and the captions; the rotary class adds dragging, dot picking and layout. Call configure()
 * first, since it creates the value labels that addToParent() and setBoundsWithLabels() then walk
 * through. The labels and the box are siblings of the knob, not children, so they must be placed
 * and transformed along with it.
 */
#include "chart/ORN_FFT_Slider.h"

#include "core/SharedConstants.h"

#include <cmath>

ORN_FFT_SliderValueLabel::ORN_FFT_SliderValueLabel (const juce::String& text, double v, ORN_FFT_Slider* o)
    : value (v), hasValue (true), owner (o)
{
    setText (text, juce::dontSendNotification);
    setEditable (false);
}

void ORN_FFT_SliderValueLabel::mouseDown (const juce::MouseEvent&)
{
    if (owner != nullptr && hasValue)
        owner->setValue (value, juce::sendNotificationSync);
}

//==============================================================================
void SliderDescLabel::mouseEnter (const juce::MouseEvent&)
{
    if (linkedButton != nullptr && linkedButton->getToggleState())
    {
        hovered = true;
        setColour (textColourId, normalTextColour);
    }
}

void SliderDescLabel::mouseExit (const juce::MouseEvent&)
{
    if (linkedButton != nullptr && linkedButton->getToggleState())
    {
        hovered = false;
        setColour (textColourId, normalTextColour);
    }
}

void SliderDescLabel::mouseDown (const juce::MouseEvent&)
{
    if (linkedButton != nullptr && clickable)
        setColour (textColourId, normalTextColour.withAlpha ((juce::uint8) 0xf2));
}

void SliderDescLabel::mouseDrag (const juce::MouseEvent& e)
{
    // Leaving the label drops the pressed tint, which shows that a release there will not toggle
    // the button.
    if (linkedButton != nullptr && clickable)
        setColour (textColourId, contains (e.getPosition()) ? normalTextColour.withAlpha ((juce::uint8) 0xf2) : normalTextColour);
}

void SliderDescLabel::mouseUp (const juce::MouseEvent& e)
{
    if (linkedButton == nullptr || ! clickable)
        return;

    // The button changes on release, not on press, and only if the pointer is still over the
    // label.
    if (contains (e.getPosition()))
        linkedButton->setToggleState (! linkedButton->getToggleState(), juce::sendNotificationSync);

    setColour (textColourId, normalTextColour);
}

//==============================================================================
ORN_FFT_Slider::ORN_FFT_Slider()
{
    valueBox.setColour (juce::Label::backgroundColourId, juce::Colour (0xfff5f5dc));
    valueBox.setColour (juce::Label::outlineColourId, juce::Colours::black);
    valueBox.setColour (juce::Label::textColourId, valueBoxTextColour);
    valueBox.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::black);
    valueBox.setColour (juce::Label::textWhenEditingColourId, valueBoxTextColour);
    valueBox.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xfff5f5dc));
    valueBox.setColour (juce::TextEditor::highlightColourId, juce::Colours::black);
    valueBox.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xfff5f5dc));
    valueBox.setJustificationType (juce::Justification::centredBottom);
    valueBox.setFont (getFontRegular().withHeight (12.0f));
    // A single click does nothing, a double click opens the editor, and losing focus commits the
    // text instead of discarding it.
    valueBox.setEditable (false, true, false);
    valueBox.setAlwaysOnTop (true);
    valueBox.setOpaque (true);
    valueBox.addListener (this);

    nameLabel.setFont (getFontRegular().withHeight (17.0f));
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xffb3b6bd));
    nameLabel.setJustificationType (juce::Justification::centred);
}

ORN_FFT_Slider::~ORN_FFT_Slider()
{
    valueBox.removeListener (this);

    for (int i = valueLabels.size(); --i >= 0;)
        valueLabels.remove (i, true);
}

// Call this once per slider: value labels are appended, not replaced.
void ORN_FFT_Slider::configure (ORN_FFT_Slider& slider, const juce::String& name, const juce::StringArray& texts,
                                juce::NormalisableRange<double> range, double reset, float fine, bool withValueBox)
{
    slider.nameLabel.setText (name, juce::dontSendNotification);
    slider.valueBoxShown = withValueBox;
    slider.fineFactor = fine;
    slider.setNormalisableRange (range);
    slider.resetValue = reset;

    const int n = texts.size();

    // The texts are spread evenly from start to end: five texts on 0 to 10 get 0, 2.5, 5, 7.5 and
    // 10. Fewer than two give no labels, which also avoids dividing by n - 1 = 0.
    for (int k = 0; k < n && n >= 2; ++k)
    {
        const auto value = (float) range.start + (float) (range.end - range.start) / (float) (n - 1) * (float) k;
        slider.valueLabels.add (new ORN_FFT_SliderValueLabel (texts[k], value, &slider));
    }
}

void ORN_FFT_Slider::addToParent (juce::Component& parent)
{
    parent.addAndMakeVisible (nameLabel);

    for (auto* label : valueLabels)
        parent.addAndMakeVisible (label);

    // Added after the labels, so the knob lies in front of them where they overlap.
    parent.addAndMakeVisible (this);

    if (valueBoxShown)
        parent.addChildComponent (valueBox);
}

bool ORN_FFT_Slider::heldModifiersEqual (const juce::ModifierKeys& mods, int flags) const noexcept
{
    // The match is exact: with Ctrl and Shift held together, neither the reset nor the fine
    // modifier matches by default.
    return mods.withoutMouseButtons().getRawFlags() == flags;
}

void ORN_FFT_Slider::refreshValueBox()
{
    // Silent, so that rewriting the text does not come back through labelTextChanged as if the
    // user had typed it.
    if (valueBoxShown)
        valueBox.setText (getTextFromValue (getValue()), juce::dontSendNotification);
}

void ORN_FFT_Slider::valueChanged()
{
    valueChangedFlag = true;
    refreshValueBox();
}

void ORN_FFT_Slider::labelTextChanged (juce::Label* label)
{
    if (label != &valueBox)
        return;

    // setValue calls valueChanged before it returns, even with an async notification, and that
    // sets the flag. If the flag stays false, the value did not move and the box would keep the
    // raw text. With the value at a maximum of 10, typing 50 clamps to 10 and changes nothing, so
    // the box is rewritten here.
    valueChangedFlag = false;
    const auto text = valueBox.getText();
    // Without a parse function, text that does not start with a number reads as 0.
    const auto v = valueFromTextFunction ? valueFromTextFunction (text) : text.getDoubleValue();
    setValue (v, juce::sendNotificationAsync);

    if (! valueChangedFlag)
    {
        valueChangedFlag = true;
        refreshValueBox();
    }
}

void ORN_FFT_Slider::editorHidden (juce::Label*, juce::TextEditor&)
{
    // mouseExit leaves the box up during an edit; if the pointer has gone by the time the edit
    // ends, it is hidden here.
    if (valueBoxShown && ! isMouseOver())
        valueBox.setVisible (false);
}

void ORN_FFT_Slider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! valueBoxShown)
        return;

    // The box must be showing first, since a hidden component cannot take the keyboard focus the
    // editor needs.
    valueBox.setVisible (true);
    valueBox.showEditor();

    if (auto* editor = valueBox.getCurrentTextEditor())
        editor->setJustification (juce::Justification::centred);
}

void ORN_FFT_Slider::mouseEnter (const juce::MouseEvent&)
{
    if (valueBoxShown)
        valueBox.setVisible (true);
}

void ORN_FFT_Slider::mouseExit (const juce::MouseEvent&)
{
    dragging = false;
    wheelMoving = false;

    if (valueBoxShown && ! valueBox.isBeingEdited())
        valueBox.setVisible (false);
}

void ORN_FFT_Slider::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // An event with the last one's time stamp is dropped: every accepted step is at least one
    // interval, so a duplicate would move the value twice.
    if (event.eventTime == lastWheelTime)
        return;

    lastWheelTime = event.eventTime;

    // With a button held the wheel is ignored, so it cannot pull the value away from a running
    // drag.
    if (event.mods.isAnyMouseButtonDown())
        return;

    wheelMoving = true;
    const auto v = getValue();
    // The axis with the larger movement wins; horizontal movement counts with its sign reversed.
    const auto delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    const auto p = juce::jlimit (0.0, 1.0, valueToProportionOfLength (v) + (wheel.isReversed ? -1.0 : 1.0) * delta * 0.15);
    auto step = proportionOfLengthToValue (p) - v;

    if (heldModifiersEqual (event.mods, fineModifier))
        step *= fineFactor;

    // Small steps are raised to one interval, or they would snap back to the old value. On a
    // linear 0 to 10 range at 5, a deltaY of 0.2 gives a step of 0.3; a fineFactor of 0.1 makes it
    // 0.03, and an interval of 0.1 lifts it to 0.1. At the end of the range the step is 0 and
    // nothing is set.
    if (step != 0.0)
        setValue (v + (step > 0 ? 1.0 : -1.0) * juce::jmax (std::abs (step), getInterval()), juce::sendNotificationAsync);
}

void ORN_FFT_Slider::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    const bool held = heldModifiersEqual (modifiers, fineModifier);

    // Only a real switch of precision moves the anchor; other modifier changes leave the drag as
    // it is.
    if (held == fine)
        return;

    // Re-anchor, so that switching precision never makes the value jump.
    dragStartY = currentY;
    dragStartValue = getValue();
    fine = held;
}

//==============================================================================
ORN_FFT_RotarySlider::ORN_FFT_RotarySlider()
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // Angles run clockwise from the top: 225 to 495 degrees, a sweep of 270 from lower left to
    // lower right. The last argument stops the knob at its ends.
    setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    setLookAndFeel (&look);
}

ORN_FFT_RotarySlider::~ORN_FFT_RotarySlider()
{
    // The look is a member and goes before the base class, which must not keep a pointer to it.
    setLookAndFeel (nullptr);
}

bool ORN_FFT_RotarySlider::hitTest (int x, int y)
{
    // Only the circle takes the mouse, so presses in the corners of the square reach the value
    // labels behind it.
    const auto r = (float) getWidth() / 2.0f;
    return juce::Point<float> ((float) x, (float) y).getDistanceFrom ({ (float) getWidth() / 2.0f, (float) getHeight() / 2.0f }) <= r;
}

void ORN_FFT_RotarySlider::mouseMove (const juce::MouseEvent& e)
{
    hoveredValueDot = -1;
    const auto& dots = look.getValueDots();

    // The first dot under the pointer wins, and its index is kept for the next mouseDown; -1 means
    // none.
    for (int i = 0; i < dots.size(); ++i)
        if (dots.getReference (i).contains (e.position, 1.0f))
        {
            hoveredValueDot = i;
            break;
        }
}

void ORN_FFT_RotarySlider::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;

    // The reset modifier outranks a hovered dot, and a dot without a matching label starts a
    // normal drag. juce::Slider's own mouse handlers are not called, so its drag-start and
    // drag-end callbacks do not fire.
    if (heldModifiersEqual (e.mods, resetModifier))
    {
        valuePicked = true;
        setValue (resetValue, juce::sendNotificationAsync);
    }
    else if (! juce::isPositiveAndBelow (hoveredValueDot, valueLabels.size()))
    {
        dragStartY = currentY = e.position.y;
        dragStartValue = getValue();
    }
    else
    {
        // Blocks mouseDrag until the release, so that a slight movement during the press cannot
        // shift the picked value.
        valuePicked = true;
        setValue (valueLabels[hoveredValueDot]->value, juce::sendNotificationAsync);
    }

    if (valueBoxShown)
        valueBox.setVisible (true);

    mouseIsDown = true;
    // Records the precision at the press, so that modifierKeysChanged can tell a later switch from
    // the state the drag began in.
    fine = heldModifiersEqual (e.mods, fineModifier);
}

void ORN_FFT_RotarySlider::mouseDrag (const juce::MouseEvent& e)
{
    if (valuePicked)
        return;

    dragging = true;
    currentY = e.position.y;

    if (! e.mouseWasDraggedSinceMouseDown() && currentY == dragStartY)
        return;

    const auto factor = heldModifiersEqual (e.mods, fineModifier) ? (double) fineFactor : 1.0;
    // Measured from the anchor, not from the last event, so rounding does not build up. 250 pixels
    // cover the full range: on a linear 0 to 10 range, 50 pixels up from 5 gives 0.5 + 0.2 = 0.7,
    // so 7; with a fineFactor of 0.1 it gives 5.2.
    const auto proportion = juce::jlimit (0.0, 1.0, valueToProportionOfLength (dragStartValue) + (dragStartY - currentY) * 0.004 * factor);
    setValue (juce::jlimit (getMinimum(), getMaximum(), proportionOfLengthToValue (proportion)), juce::sendNotificationSync);
}

void ORN_FFT_RotarySlider::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    wheelMoving = false;
    // Dragging works again from here. hoveredValueDot is kept, so a second press without moving
    // picks the same dot.
    valuePicked = false;
    mouseIsDown = false;
}

void ORN_FFT_RotarySlider::setBoundsWithLabels (int x, int y, int w, int h)
{
    const int d = juce::jmin (w, h);
    // Distances and fonts scale with the knob, 75 pixels being scale 1: there the name is 20 high
    // and starts 35 above the knob.
    const float l = (float) d / 75.0f;
    setBounds (x, y, d, d);
    look.setKnobSize (d, d, *this, valueLabels.size());

    const auto fx = (float) x, fy = (float) y, fw = (float) w;

    // Names of six or more characters get 20 scaled pixels more on each side, 115 instead of 75 at
    // scale 1.
    if (nameLabel.getText().length() < 6)
        nameLabel.setBounds (juce::Rectangle<float> (fx, fy - 35 * l, fw, 20 * l).toNearestInt());
    else
        nameLabel.setBounds (juce::Rectangle<float> (fx - 20 * l, fy - 35 * l, fw + 40 * l, 20 * l).toNearestInt());

    // The lower limit keeps the font height above zero when the knob has no size.
    nameLabel.setFont (getFontRegular().withHeight (juce::jlimit (0.1f, 10000.0f, 17.0f * l)));

    const int n = valueLabels.size();
    const auto& rotary = getRotaryParameters();
    const float j = fw / 2.0f;
    const juce::Point<float> centre (fx + j, fy + j);

    for (int k = 0; k < n && n >= 2; ++k)
    {
        // Labels sit at equal angles. With five of them the step is 67.5 degrees, so k = 2 lands
        // at 360, straight up; the cosine is subtracted below because y grows downwards.
        const float angle = rotary.startAngleRadians + (float) k / (float) (n - 1) * (rotary.endAngleRadians - rotary.startAngleRadians);
        const bool end = k == 0 || k == n - 1;
        const bool nextToEnd = n >= 4 && (k == 1 || k == n - 2);
        // Distance from the centre in knob radii: five labels get 1.3, 1.25, 1.15, 1.25 and 1.3,
        // three get 1.3, 1.15 and 1.3.
        const float factor = end ? 1.3f : (nextToEnd ? 1.25f : 1.15f);
        const juce::Point<int> position ((int) (centre.x + factor * j * std::sin (angle)), (int) (centre.y - factor * j * std::cos (angle)));

        auto* label = valueLabels[k];
        label->setFont (getFontRegular().withHeight (11.0f * l));
        label->setColour (juce::Label::textColourId, valueLabelColour);
        // The first label is at the lower left and the last at the lower right, so each is aligned
        // towards the knob.
        label->setJustificationType (k == 0 ? juce::Justification::centredRight
                                            : (k == n - 1 ? juce::Justification::centredLeft : juce::Justification::centred));
        label->owner = this;
        label->setBounds (juce::Rectangle<int> (juce::roundToInt (40 * l), juce::roundToInt (18 * l)).withCentre (position));
    }

    if (valueBoxShown)
    {
        valueBox.setFont (getFontRegular().withHeight (17.0f * l));
        // A quarter wider than the knob's area and centred below it: at width 75 it starts 9.375
        // to the left and is 93 wide after truncation.
        valueBox.setBounds ((int) (fx - (1.25f * fw - fw) / 2.0f), y + h, (int) (1.25f * fw), juce::roundToInt (24 * l));
    }
}

void ORN_FFT_RotarySlider::setTransformWithLabels (const juce::AffineTransform& transform)
{
    // A transform on the knob does not reach its siblings, so each of them gets the same one.
    setTransform (transform);
    nameLabel.setTransform (transform);

    for (auto* label : valueLabels)
        label->setTransform (transform);

    if (valueBoxShown)
        valueBox.setTransform (transform);
}
