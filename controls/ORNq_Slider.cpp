/*
 * Ties a rotary knob to one parameter in a shared registry and handles mouse, wheel, typing and
 * modifier keys itself. attachToParameter must run first: it sets the range, the reset value and
 * the callbacks that carry edits to the registry. User edits are sent between a begin and an end
 * callback, while values coming from the registry are applied silently so they do not echo back.
 * Hovering and dragging publish masks through the registry, and holding a filter knob starts an
 * audition of its band. The value box is a sibling component placed under the knob.
 */
#include "controls/ORNq_Slider.h"

#include "controls/ORNq_LAF.h"
#include "controls/SectionMasks.h"
#include "core/ORNqParamCatalogue.h"
#include "core/ORNqParamsManager.h"

namespace
{
constexpr int mouseButtonFlags = juce::ModifierKeys::leftButtonModifier
                               | juce::ModifierKeys::rightButtonModifier
                               | juce::ModifierKeys::middleButtonModifier;
} // namespace

//==============================================================================
juce::TextEditor* SliderValueTextBox::createEditorComponent()
{
    auto* textEditor = new juce::TextEditor (getName());
    textEditor->setLookAndFeel (&getLookAndFeel());
    textEditor->applyFontToAllText (getLookAndFeel().getLabelFont (*this));
    // Copied before the fixed colours below, so the fixed ones win wherever both set the same id.
    copyAllExplicitColoursTo (*textEditor);

    textEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    textEditor->setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    textEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    textEditor->setColour (juce::TextEditor::shadowColourId, juce::Colour (0x00000000));
    textEditor->setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    textEditor->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffa9ccdb));
    textEditor->setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xff000000));
    textEditor->setJustification (juce::Justification::centred);
    return textEditor;
}

//==============================================================================
ORNq_Slider::ORNq_Slider()
    : WfSlider (juce::String())
{
    setSliderStyle (RotaryVerticalDrag);
    setTextBoxStyle (NoTextBox, false, 0, 0);

    valueBox.setJustificationType (juce::Justification::centred);
    valueBox.setAlwaysOnTop (true);
    valueBox.addListener (this);

    // Angles run clockwise from the top: 1.2 pi is 216 degrees, at the lower left, and 2.8 pi is
    // 504, or 144 past a full turn, at the lower right. The sweep is 288 degrees.
    setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
}

ORNq_Slider::~ORNq_Slider()
{
    timerService->stopTimer (*this);

    if (registry != nullptr)
    {
        // A knob torn down while held (the window closed mid-drag) must not leave the host's
        // gesture open or the band auditioning.
        if (pressed)
        {
            endGesture();

            if (auditionBand != -1)
                setAuditions (false);
        }

        registry->removeAutomatableParamListener (this, paramId);
        registry->removeNonAutomatableParamListener (this, mouseOverParam);
    }

    valueBox.removeListener (this);
}

//==============================================================================
int ORNq_Slider::auditionBandForId (int id) noexcept
{
    // Both channels of a control share a band number. -1 means the knob has no audition, and
    // callers test for it before using the timer or the hold callback.
    switch (id)
    {
        case loBoostCh1: case loBoostCh2: return 3;
        case loCutCh1: case loCutCh2: return 4;
        case hiBoostCurveCh1: case hiBoostCurveCh2: case hiBoostCh1: case hiBoostCh2: return 5;
        case hiCutCh1: case hiCutCh2: return 6;
        case dspHpfFrequencyCh1: case dspHpfFrequencyCh2: return 1;
        case dspLpfFrequencyCh1: case dspLpfFrequencyCh2: return 2;
        default: return -1;
    }
}

juce::Colour ORNq_Slider::auditionOutlineColourForId (int id) noexcept
{
    switch (auditionBandForId (id))
    {
        case 3: return juce::Colour (0xffffca3a);
        case 4: return juce::Colour (0xff8ac926);
        case 5: return juce::Colour (0xff1982c4);
        case 6: return juce::Colour (0xff6a4c93);
        case 1: case 2: return juce::Colour (0xffff595e);
        default: return {};
    }
}

// Relies on the ids alternating between channels inside each block. The second block is counted
// from its own first id, so its parity holds even if that id is odd: offset 0 gives channel 0,
// offset 1 gives channel 1. Ids outside both blocks give -1.
int ORNq_Slider::channelForId (int id) noexcept
{
    if (id >= 0 && id <= gainCh2)
        return id % 2;

    if (id >= dspHpfFrequencyCh1 && id <= dspLpfSlopeCh2)
        return (id - dspHpfFrequencyCh1) % 2;

    return -1;
}

// mouseDown compares the result with resetModifier for equality. The button being pressed is part
// of the event's flags and would make that comparison fail.
int ORNq_Slider::withoutButtons (const juce::ModifierKeys& mods) noexcept
{
    return mods.getRawFlags() & ~mouseButtonFlags;
}

bool ORNq_Slider::isLinked() const
{
    // The count is checked first so that the link parameter is not read from a registry too small
    // to hold it.
    return registry != nullptr
        && registry->getNumAutomatableParameters() > channelLinked
        && juce::roundToInt (registry->getAutomatableValue (channelLinked)) != 0;
}

//==============================================================================
void ORNq_Slider::attachToParameter (WfParamsManager* r, const int& id)
{
    jassert (r != nullptr);

    registry = r;
    paramId = id;
    paramMask = parameterIdToMask (id, false);
    channel = channelForId (id);

    if (registry != nullptr && id >= 0)
        setHintParameter (registry, automatableParamId, id);

    auditionBand = auditionBandForId (id);

    if (auditionBand != -1)
        valueBox.setColour (juce::Label::outlineColourId, auditionOutlineColourForId (id).withAlpha ((juce::uint8) 0xd9));

    resetValue = (id >= 0 && id < numAutomatableParams) ? (float) getParamDefaultValue (id) : 0.0f;

    if (registry == nullptr)
        return;

    registry->addAutomatableParamListener (this, id, true);

    // Runs only for changes set with a notification. Values arriving from the registry are set
    // without one, so they are not sent back.
    onValueChange = [this] { registry->setAutomatableValue (this, paramId, (float) getValue()); };
    onDragStart = [this] { registry->beginChangeGesture (this, paramId); };
    onDragEnd = [this] { registry->endChangeGesture (this, paramId); };

    // The hover mask only decides whether the value box shows, so a knob without a mask bit has no
    // use for it.
    if (paramMask != noParameterMask)
        registry->addNonAutomatableParamListener (this, mouseOverParam, false);

    if (auditionBand != -1)
        holdCallback = [this] (bool held) { setAuditions (held); };

    // The range must be in place before the first value arrives, because the slider limits a value
    // to the range it has at that moment.
    setNormalisableRange (rangeFromRegistry());

    // automatableParamChanged returns early when the slider already holds the value, so the box
    // gets its text here in any case.
    valueChanged();
    automatableParamChanged (id, registry->getAutomatableValue (id));
    createPictograms();
    valueChanged();
}

juce::NormalisableRange<double> ORNq_Slider::rangeFromRegistry() const
{
    if (auto* product = dynamic_cast<ORNqParamsManager*> (registry))
        return product->getRange (paramId);

    return getAutomatableRange (paramId, registry != nullptr && (bool) registry->getNonAutomatableValue (quantizeKnobs));
}

void ORNq_Slider::addToParent (juce::Component& parent, const bool& visible)
{
    if (visible)
        setVisible (true);

    parent.addChildComponent (this, -1);
    addMouseListener (&parent, true);
    // Added without being shown: hovering, pressing or double-clicking the knob makes it visible.
    // It ignores the mouse, so editing is opened from the knob's own double click.
    parent.addChildComponent (valueBox);
    valueBox.setInterceptsMouseClicks (false, false);
}

// Works in proportion of travel, so a skewed range feels even along the knob. At proportion 0.5 a
// wheel delta of 0.2 leads to 0.53; near an end the limit shortens the move. Returns the
// difference in value, not the new value.
float ORNq_Slider::getWheelDelta (float v, float d)
{
    const auto p = juce::jlimit (0.0, 1.0, valueToProportionOfLength (v) + 0.15 * d);
    return (float) (proportionOfLengthToValue (p) - v);
}

double ORNq_Slider::snapValue (double attemptedValue, DragMode)
{
    // The knobs have no snap target of their own: the reset click already gives the default.
    return attemptedValue;
}

//==============================================================================
void ORNq_Slider::setAuditions (bool held)
{
    if (registry == nullptr)
        return;

    // Both channels are cleared whatever the option and the link say now, since either may have
    // changed while the knob was held.
    if (! held)
    {
        registry->setNonAutomatableValue (nullptr, filterAuditionLeft, 0);
        registry->setNonAutomatableValue (nullptr, filterAuditionRight, 0);
        return;
    }

    if (! (bool) registry->getNonAutomatableValue (auditingOption))
        return;

    const int own = channel == 0 ? filterAuditionLeft : filterAuditionRight;
    registry->setNonAutomatableValue (nullptr, own, auditionBand);

    if (isLinked())
        registry->setNonAutomatableValue (nullptr, own == filterAuditionLeft ? filterAuditionRight : filterAuditionLeft, auditionBand);
}

void ORNq_Slider::beginGesture()
{
    // The flag makes begin and end pair up exactly: a second begin or a stray end does nothing. It
    // is changed before the callback runs, so a nested call sees the new state.
    if (gestureOpen)
        return;

    gestureOpen = true;

    if (onDragStart != nullptr)
        onDragStart();
}

void ORNq_Slider::endGesture()
{
    if (! gestureOpen)
        return;

    gestureOpen = false;

    if (onDragEnd != nullptr)
        onDragEnd();
}

void ORNq_Slider::startHoldTimer()
{
    if (auditionBand != -1 && ! timerService->isTimerRunning (*this))
        timerService->startTimer (*this, holdTimeMs);
}

void ORNq_Slider::stopHoldTimer()
{
    timerService->stopTimer (*this);
}

void ORNq_Slider::publishDragSection()
{
    if (registry != nullptr)
        registry->setNonAutomatableValue (nullptr, mouseDragFilter, parameterIdToFilterSectionMask (paramId, isLinked()));
}

void ORNq_Slider::timerCallback()
{
    // Fires once per hold: the timer is stopped as soon as the audition has been requested.
    holdCallback (true);
    stopHoldTimer();
}

//==============================================================================
void ORNq_Slider::valueChanged()
{
    // Tells labelTextChanged that the box already shows the formatted value. The text is set
    // silently, so this does not count as a typed edit.
    valueTextRefreshed = true;
    valueBox.setText (getTextFromValue (getValue()), juce::dontSendNotification);
}

void ORNq_Slider::automatableParamChanged (int id, float value)
{
    // The slider holds a double and the registry a float, so the comparison is made in float;
    // otherwise rounding alone could look like a change.
    if (id != paramId || (float) getValue() == value)
        return;

    setValue (value, juce::dontSendNotification);
    valueChanged();
}

void ORNq_Slider::nonAutomatableParamChanged (int id, juce::var value)
{
    // The box follows the published mask rather than this knob's own hover, so another knob whose
    // mask shares a bit shows it too.
    if (id == mouseOverParam)
        valueBox.setVisible (((int) value & paramMask) != 0);
}

//==============================================================================
void ORNq_Slider::mouseEnter (const juce::MouseEvent& e)
{
    WfSlider::mouseEnter (e);

    if (registry == nullptr)
        return;

    const bool linked = isLinked();
    registry->setNonAutomatableValue (nullptr, mouseOverParam, parameterIdToMask (paramId, linked));
    registry->setNonAutomatableValue (nullptr, mouseOverFilter, parameterIdToFilterSectionMask (paramId, linked));
}

void ORNq_Slider::mouseExit (const juce::MouseEvent& e)
{
    WfSlider::mouseExit (e);

    if (registry == nullptr)
        return;

    registry->setNonAutomatableValue (nullptr, mouseOverParam, noParameterMask);
    registry->setNonAutomatableValue (nullptr, mouseOverFilter, noFilterSectionMask);
}

void ORNq_Slider::mouseDown (const juce::MouseEvent& e)
{
    // The custom handlers bypass juce::Slider's own enabled checks.
    if (! isEditable())
        return;

    noteSnapModifier (e);
    publishDragSection();
    pressed = true;
    beginGesture();

    const auto mods = withoutButtons (e.mods);

    // Needs exactly these keys: with any further modifier held, the press starts a normal drag. A
    // reset press sets no drag anchor and starts no hold timer, and beginDragEvent ignores its
    // movement.
    if (mods == resetModifier)
    {
        // Set inside the gesture, so that the host and the undo history see the reset as an edit.
        resetPressed = true;
        setValueNow (resetValue);
    }
    else
    {
        startDragAt (e);
    }

    if (! valueBox.isVisible())
        valueBox.setVisible (true);

    // Records the keys held at the press, so that modifierKeysChanged moves the anchor only when
    // one of them really changes.
    fineDragActive = isFineDrag (e.mods);
    altHeld = e.mods.isAltDown();
}

void ORNq_Slider::startDragAt (const juce::MouseEvent& e)
{
    dragAnchorY = (float) e.y;
    lastDragY = dragAnchorY;
    dragStartValue = (float) getValue();
    startHoldTimer();
}

bool ORNq_Slider::beginDragEvent (const juce::MouseEvent& e)
{
    if (! isEditable() || ! pressed || resetPressed)
        return false;

    noteSnapModifier (e);
    // Stored even before the movement counts as a drag, so a modifier change can re-anchor at the
    // latest position.
    lastDragY = e.position.y;
    return e.mouseWasDraggedSinceMouseDown();
}

void ORNq_Slider::dragBy (double dy, float y, bool applySnap)
{
    // 250 pixels cover the full travel: from proportion 0.4, an upward move of 50 gives 0.6. The
    // total distance from the anchor is used, not steps between events, so rounding does not build
    // up.
    auto p = valueToProportionOfLength (dragStartValue) + dy / 250.0;

    // The anchor travels with the mouse while the knob is pinned at an end, so reversing the
    // drag moves the value at once.
    if (p > 1.0)
    {
        dragAnchorY = y;
        dragStartValue = (float) getMaximum();
        p = 1.0;
    }
    else if (p < 0.0)
    {
        dragAnchorY = y;
        dragStartValue = (float) getMinimum();
        p = 0.0;
    }

    // Requested even if the value stays the same, because a cap can go on turning while the value
    // is pinned.
    repaint();

    const auto v = proportionOfLengthToValue (p);
    setValueNow (applySnap ? snapValue (v, absoluteDrag) : v);
}

void ORNq_Slider::startCapDragAt (const juce::MouseEvent& e, ORNq_LAF* capLookAndFeel)
{
    // Makes the turn reached by the last drag the starting point of this one, so the cap does not
    // jump back.
    if (capLookAndFeel != nullptr)
        capLookAndFeel->commitCapRotation (knobSlot);

    // The qualified call always runs this class's version, so an override of startDragAt may call
    // startCapDragAt without looping.
    ORNq_Slider::startDragAt (e);
    // Kept apart from dragAnchorY, which moves when the value is pinned or a modifier changes.
    capAnchorY = dragAnchorY;
}

void ORNq_Slider::dragWithCap (const juce::MouseEvent& e, ORNq_LAF* capLookAndFeel, bool applySnap)
{
    if (! beginDragEvent (e))
        return;

    const auto y = e.position.y;
    // Half speed, so a cap knob needs 500 pixels for its full travel.
    auto capDelta = (capAnchorY - y) * 0.5f;
    auto dy = (dragAnchorY - y) * 0.5f;

    if (isFineDrag (e.mods))
    {
        capDelta *= fineDragFactor;
        dy *= fineDragFactor;
    }

    // The cap's origin stays at the press, so it keeps turning while the value is pinned.
    if (capLookAndFeel != nullptr)
        capLookAndFeel->updateCapRotation (capDelta, knobSlot);

    dragBy (dy, y, applySnap);
}

void ORNq_Slider::mouseDrag (const juce::MouseEvent& e)
{
    if (! beginDragEvent (e))
        return;

    auto dy = dragAnchorY - e.position.y;

    if (isFineDrag (e.mods))
        dy *= fineDragFactor;

    dragBy (dy, e.position.y, true);
}

void ORNq_Slider::mouseUp (const juce::MouseEvent&)
{
    // Cleared before the pressed check, so they are also reset after a press that was ignored.
    snapHeld = false;
    resetPressed = false;

    if (! pressed)
        return;

    pressed = false;
    endGesture();

    if (auditionBand != -1)
    {
        // A release before the hold time must cancel the timer, or the audition would begin with
        // the button already up.
        stopHoldTimer();
        holdCallback (false);
    }
}

void ORNq_Slider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! isEditable())
        return;

    if (auditionBand != -1 && timerService->isTimerRunning (*this))
        stopHoldTimer();

    // The editor is a child of the box and cannot take keyboard focus while its parent is hidden.
    if (! valueBox.isVisible())
        valueBox.setVisible (true);

    valueBox.showEditor();
}

void ORNq_Slider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    float v = 0.0f, d = 0.0f;

    if (! readWheel (e, wheel, v, d))
        return;

    const auto c = getWheelDelta (v, d);
    // Moves at least one interval, so a small wheel movement still shifts a stepped knob: with an
    // interval of 0.5 and a computed change of 0.2, the step is 0.5.
    const auto step = juce::jmax (std::abs (c), (float) getInterval());
    const auto target = d > 0.0f ? v + step : v - step;

    // Set between begin and end: the host must see the value inside its gesture.
    setInsideGesture (snapValue (target, notDragging));
}

bool ORNq_Slider::readWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel, float& v, float& d)
{
    if (! isEditable())
    {
        // Calls the base component rather than juce::Slider, so the wheel passes on to the parent
        // and the knob stays put.
        juce::Component::mouseWheelMove (e, wheel);
        return false;
    }

    // The same wheel event reaches the knob again through the panel listening to it.
    if (e.eventTime == lastWheelEventTime)
        return false;

    lastWheelEventTime = e.eventTime;

    // A drag already holds a gesture open, and setInsideGesture would begin a second one inside
    // it.
    if (e.mods.isAnyMouseButtonDown())
        return false;

    noteSnapModifier (e);

    v = (float) getValue();
    d = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;

    if (wheel.isReversed)
        d = -d;

    // Zero must stop here: mouseWheelMove treats whatever is not above zero as downward and would
    // still move by one interval.
    return d != 0.0f;
}

void ORNq_Slider::setInsideGesture (double newValue)
{
    if (onDragStart != nullptr)
        onDragStart();

    setValueNow (newValue);

    if (onDragEnd != nullptr)
        onDragEnd();
}

void ORNq_Slider::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    // Restarts the drag from the current position and value, so a new drag speed applies only to
    // movement from here on. Without it, 100 pixels already dragged would be rescaled and the
    // value would jump.
    const auto reanchor = [this]
    {
        dragAnchorY = lastDragY;
        dragStartValue = (float) getValue();
    };

    if (isFineDrag (modifiers))
    {
        if (! fineDragActive)
        {
            reanchor();
            fineDragActive = true;
        }
    }
    else if (fineDragActive)
    {
        reanchor();
        fineDragActive = false;
    }

    if (modifiers.isAltDown())
    {
        if (! altHeld)
        {
            reanchor();
            altHeld = true;
        }
    }
    else if (altHeld)
    {
        reanchor();
        altHeld = false;
    }
}

bool ORNq_Slider::hitTest (int x, int y)
{
    const auto dx = (float) (x - getWidth() / 2);
    const auto dy = (float) (y - getHeight() / 2);
    const auto radius = (float) getWidth() / 2.0f;
    // Only the circle across the knob's width takes the mouse. On a 100 by 100 knob the corner
    // gives 5000 against 2500 and misses.
    return dx * dx + dy * dy < radius * radius;
}

void ORNq_Slider::resized()
{
    juce::Slider::resized();

    if (auto* laf = dynamic_cast<ORNq_LAF*> (&getLookAndFeel()))
        laf->setKnobSize (getWidth());

    const auto w = getWidth();
    const auto bw = juce::roundToInt (w * 0.5);
    // In the parent's coordinates, because the box is a sibling. A width of 120 gives a box 60
    // wide, 30 in from the left and 21 high.
    valueBox.setBounds (getX() + juce::roundToInt ((w - bw) * 0.5),
                        getY() + getHeight(),
                        bw,
                        juce::roundToInt (w / 117.0 * 20.0));
}

//==============================================================================
void ORNq_Slider::labelTextChanged (juce::Label* label)
{
    valueTextRefreshed = false;
    const auto text = label->getText();
    const auto v = valueFromTextFunction != nullptr ? valueFromTextFunction (text) : (double) (float) text.getDoubleValue();

    // A typed value is an edit like a drag: inside a gesture, so that a host recording in touch
    // mode takes it and the undo history keeps it as one step. Where the slider lands (its range
    // snaps and limits) is found first, so that typing the current value back sends nothing.
    const auto before = getValue();
    // A silent trial run, undone two lines below. With a maximum of 10 and the knob already there,
    // typing 12 lands on 10 and opens no gesture.
    setValue (v, juce::dontSendNotification);
    const auto newValue = getValue();
    setValue (before, juce::dontSendNotification);

    if (newValue != before)
    {
        if (onDragStart != nullptr)
            onDragStart();

        // Sent synchronously, so the new value reaches the registry before the gesture ends.
        setValue (newValue, juce::sendNotificationSync);

        if (onDragEnd != nullptr)
            onDragEnd();
    }

    // When the value did not change, nothing has rewritten the box yet, so the typed text is
    // replaced by the formatted value here.
    if (! valueTextRefreshed)
        valueChanged();
}

void ORNq_Slider::editorHidden (juce::Label*, juce::TextEditor&)
{
    // With the mouse still over the knob, the box stays and is left for the hover handling to
    // hide.
    if (! isMouseOverKnob())
        valueBox.setVisible (false);
}
