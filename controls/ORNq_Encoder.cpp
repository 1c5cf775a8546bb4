/*
 * Turns mouse drags and wheel moves on the large panel knob into parameter values, and lays out
 * the label, value box and pictograms around it. The label forwards its mouse events, so the knob
 * can also be worked from its name. Binding to a parameter subscribes the knob to the quantising
 * switch, which swaps the slider's range and the wheel sensitivity, while a separate continuous
 * range goes on measuring wheel travel. The cap's rotation lives in the look-and-feel, in a slot
 * the knob registers for. The surrounding parts belong to the knob's parent and are placed in the
 * parent's coordinates.
 */
#include "controls/ORNq_Encoder.h"

#include "controls/ORNq_LAF.h"
#include "controls/PanelLettering.h"
#include "controls/SectionMasks.h"
#include "core/ORNqParamCatalogue.h"

//==============================================================================
ORNq_EncoderLabel::ORNq_EncoderLabel (ORNq_Encoder& o)
    : owner (&o)
{
}

void ORNq_EncoderLabel::setLines (const juce::StringArray& newLines)
{
    lines = newLines;
    repaint();
}

void ORNq_EncoderLabel::setFont (const juce::Font& newFont)
{
    font = newFont;
    repaint();
}

void ORNq_EncoderLabel::paint (juce::Graphics& g)
{
    // Returns before the height is divided by the number of lines, which would be zero here.
    if (lines.isEmpty())
        return;

    g.setColour (textColour);
    g.setFont (font);

    // Whole pixels per line: 20 pixels and three lines give 6 each, and the 2 left over stay blank
    // at the bottom.
    const int lineHeight = getHeight() / lines.size();

    for (int i = 0; i < lines.size(); ++i)
        g.drawText (lines[i], 0, i * lineHeight, getWidth(), lineHeight, juce::Justification::centred, true);
}

void ORNq_EncoderLabel::mouseEnter (const juce::MouseEvent& e) { owner->mouseEnter (e); }
void ORNq_EncoderLabel::mouseDown (const juce::MouseEvent& e) { owner->mouseDown (e); }
void ORNq_EncoderLabel::mouseDrag (const juce::MouseEvent& e) { owner->mouseDrag (e); }
void ORNq_EncoderLabel::mouseUp (const juce::MouseEvent& e) { owner->mouseUp (e); }
void ORNq_EncoderLabel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) { owner->mouseWheelMove (e, wheel); }

void ORNq_EncoderLabel::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Set before the knob is told, so that an exit arriving while it still handles the double
    // click is already held back.
    doubleClicked = true;
    owner->mouseDoubleClick (e);
}

void ORNq_EncoderLabel::mouseExit (const juce::MouseEvent& e)
{
    // The value editor opened by a double click takes the pointer; the exit that follows must
    // leave the hint and the value box up.
    if (! doubleClicked)
        owner->mouseExit (e);

    // A double click holds back one exit at most; the next one reaches the knob again.
    doubleClicked = false;
}

//==============================================================================
ORNq_Encoder::ORNq_Encoder() = default;

ORNq_Encoder::~ORNq_Encoder()
{
    // Undoes the subscription made in attachToParameter; an unbound knob has no registry and
    // nothing to undo.
    if (registry != nullptr)
        registry->removeNonAutomatableParamListener (this, quantizeKnobs);

    setLookAndFeel (nullptr);
}

juce::StringArray ORNq_Encoder::nameLinesForId (int id)
{
    // A name of the form "HI BOOST CURVE (CH1)" splits at its spaces into four words and loses the
    // last, which leaves three lines.
    auto words = juce::StringArray::fromTokens (getAutomatableParamName (id, false), " ", "");
    words.removeString ("(CH1)");
    words.removeString ("(CH2)");
    return words;
}

void ORNq_Encoder::attachToParameter (WfParamsManager* r, const int& id)
{
    ORNq_Slider::attachToParameter (r, id);
    nameLabel.setLines (nameLinesForId (id));

    if (registry != nullptr)
    {
        // Kept apart from the slider's own range, which applyQuantize replaces, so that wheel
        // travel has the same measure in both modes.
        continuousRange = getKnobRange (id, false);
        registry->addNonAutomatableParamListener (this, quantizeKnobs, false);
    }
}

void ORNq_Encoder::addToParent (juce::Component& parent, const bool& visible)
{
    ORNq_Slider::addToParent (parent, visible);

    // addChildComponent leaves the visible flag alone, so the label of a hidden knob joins the
    // parent unseen.
    if (visible)
        nameLabel.setVisible (true);

    parent.addChildComponent (nameLabel);
    nameLabel.addMouseListener (&parent, true);

    for (auto* pictogram : { narrowPictogram.get(), widePictogram.get() })
    {
        if (pictogram == nullptr)
            continue;

        if (visible)
            parent.addAndMakeVisible (pictogram);
        else
            parent.addChildComponent (pictogram);

        pictogram->addMouseListener (&parent, true);
    }
}

std::unique_ptr<juce::Component> ORNq_Encoder::createPictogram (bool)
{
    return nullptr;
}

void ORNq_Encoder::createPictograms()
{
    if (paramId != hiBoostCurveCh1 && paramId != hiBoostCurveCh2)
        return;

    narrowPictogram = createPictogram (false);
    widePictogram = createPictogram (true);
    // Needs both, because the layout dereferences the two pictograms under this one flag.
    pictogramsCreated = narrowPictogram != nullptr && widePictogram != nullptr;

    // Without a parent yet, addToParent adds the pictograms later.
    if (auto* parent = getParentComponent())
    {
        for (auto* pictogram : { narrowPictogram.get(), widePictogram.get() })
        {
            if (pictogram == nullptr)
                continue;

            if (isVisible())
                parent->addAndMakeVisible (pictogram);
            else
                parent->addChildComponent (pictogram);
        }
    }

    resized();
}

void ORNq_Encoder::lookAndFeelChanged()
{
    productLookAndFeel = dynamic_cast<ORNq_LAF*> (&getLookAndFeel());

    if (productLookAndFeel == nullptr)
    {
        lookAndFeelFound = false;
        return;
    }

    if (&valueBox.getLookAndFeel() != productLookAndFeel)
        valueBox.setLookAndFeel (productLookAndFeel);

    lookAndFeelFound = true;

    // A negative slot means none was taken yet, so repeated notifications do not register the knob
    // again.
    if (knobSlot < 0)
        knobSlot = productLookAndFeel->registerKnob();
}

void ORNq_Encoder::nonAutomatableParamChanged (int id, juce::var value)
{
    if (id == quantizeKnobs)
    {
        if (registry != nullptr && paramId >= 0)
            applyQuantize ((bool) value);

        return;
    }

    ORNq_Slider::nonAutomatableParamChanged (id, value);
}

void ORNq_Encoder::applyQuantize (bool shouldQuantize)
{
    quantized = shouldQuantize;
    wheelSensitivity = quantized ? 0.35f : 0.75f;

    // The new range snaps the value silently; the registry must hear the snapped value, inside
    // a gesture like every other edit.
    const auto before = (float) getValue();
    setNormalisableRange (rangeFromRegistry());

    // A value that already sat on a step of the new range sends nothing, and neither does
    // switching quantising off.
    if (quantized && (float) getValue() != before && onValueChange != nullptr)
    {
        if (onDragStart != nullptr)
            onDragStart();

        onValueChange();

        if (onDragEnd != nullptr)
            onDragEnd();
    }

    valueChanged();
}

//==============================================================================
void ORNq_Encoder::startDragAt (const juce::MouseEvent& e)
{
    startCapDragAt (e, lookAndFeelFound ? productLookAndFeel : nullptr);
}

void ORNq_Encoder::mouseDrag (const juce::MouseEvent& e)
{
    dragWithCap (e, lookAndFeelFound ? productLookAndFeel : nullptr, false);
}

float ORNq_Encoder::getWheelDelta (float v, float d)
{
    // Moves the knob's position by 0.15 of its travel per unit of d, then turns the new position
    // back into a value. On a linear 0..10 scale with v = 5 and d = 1, the position goes from 0.5
    // to 0.65 and the result is 6.5 - 5 = 1.5. The clamp holds the position inside the travel, so
    // a move towards a nearby end gives less.
    const auto p = juce::jlimit (0.0, 1.0, valueToProportionOfLength (v) + 0.15 * d);
    return (float) (continuousRange.convertFrom0to1 (p) - v);
}

void ORNq_Encoder::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    float v = 0.0f, d = 0.0f;

    if (! readWheel (e, wheel, v, d))
        return;

    const auto c = getWheelDelta (v, d);
    const auto sign = d > 0.0f ? 1.0f : -1.0f;

    if (quantized)
    {
        // Travel gathered towards one detent says nothing about the other direction.
        if (wheelAccumulator * sign < 0.0f)
            wheelAccumulator = 0.0f;

        // Small moves add up until the slider snaps to another step. With c = 0.15 and a
        // sensitivity of 0.35 the sums are 0.0525, 0.105, 0.1575 and so on, provided the interval
        // is smaller than one such move.
        const auto step = juce::jmax (std::abs (c * wheelSensitivity), (float) continuousRange.interval) * sign + wheelAccumulator;
        wheelAccumulator = step;
        setInsideGesture (v + step);

        // Compared in whole tenths; once the value has moved, the gathered travel is spent.
        if (juce::roundToInt (getValue() * 10.0) != juce::roundToInt (v * 10.0f))
            wheelAccumulator = 0.0f;
    }
    else
    {
        // A slight turn still moves the value by one interval of the slider.
        const auto step = juce::jmax (std::abs (c * wheelSensitivity), (float) getInterval()) * sign;
        setInsideGesture (v + step);
    }
}

void ORNq_Encoder::resized()
{
    juce::Slider::resized();

    const auto w = getWidth();
    const auto s = (double) w / 117.0;

    if (lookAndFeelFound)
        productLookAndFeel->setKnobSize (w);

    // Distance from the knob's left edge to the label's, in units of a 117 pixel wide design. At a
    // width of 234, s is 2 and 33.0 puts the label 66 pixels to the left.
    double k = 33.0;

    switch (paramId)
    {
        case loBoostCh1: case loBoostCh2: k = 39.3; break;
        case hiBoostCurveCh1: case hiBoostCurveCh2: k = 39.6; break;
        case hiBoostCh1: case hiBoostCh2: k = 39.9; break;
        case hiCutCh1: case hiCutCh2: case gainCh1: case gainCh2: k = 31.8; break;
        default: break;
    }

    const auto offset = juce::roundToInt (s * k);
    const auto lineHeight = juce::roundToInt (s * 9.9);
    const auto numLines = nameLabel.getNumLines();
    // Two words at a width of 117 give a line height of 10 and a label 20 high, whose top lies 48
    // + 2 = 50 pixels below the knob's. Counts other than two and three get the height of a single
    // line.
    const auto labelHeight = (numLines == 2 || numLines == 3) ? lineHeight * numLines : lineHeight;

    nameLabel.setBounds (getX() - offset,
                         (int) ((w - labelHeight) * 0.5) + getY() + juce::roundToInt (s * 2.0),
                         juce::roundToInt (s * 47.4),
                         labelHeight);
    nameLabel.setFont (getPanelLetteringFont ((float) (s * 14.4)));

    const auto bw = juce::roundToInt (w * 0.5);
    valueBox.setBounds (getX() + juce::roundToInt ((w - bw) * 0.5),
                        getY() + getHeight() - juce::roundToInt (s * 15.0),
                        bw,
                        juce::roundToInt (s * 20.0));

    if (pictogramsCreated)
    {
        const auto pw = juce::roundToInt (s * 30.0);
        const auto ph = juce::roundToInt (s * 17.0);
        const auto py = juce::roundToInt (getHeight() * 0.875 + getY());
        narrowPictogram->setBounds (juce::roundToInt (getX() - s * 5.0), py, pw, ph);
        widePictogram->setBounds (juce::roundToInt (s * 91.0 + getX()), py, pw, ph);
    }
}
