/*
 * Shows two or three parameter values of one chart handle as text lines and lets the user type new
 * ones. Each subclass passes its parameter ids to build(), which creates the labels and starts
 * listening, so nothing is shown before that call. A parameter change runs through
 * formatDisplayText() into the matching label. Typed text goes the other way: it is parsed,
 * snapped to the parameter's range, shown and written to the registry in one gesture. The line's
 * kind, found from the id, decides the unit and the wording in both directions.
 */
#include "chart/ChartTextBox.h"

#include "chart/ChartParameterRange.h"
#include "controls/ShadowParameters.h"
#include "controls/ValueTextParser.h"
#include "core/ORNqParamCatalogue.h"

#include <cstdio>

namespace
{
// The two kilohertz kinds are parsed and displayed alike and differ only after a refused entry:
// for 12340 Hz the low-pass line goes back to "12.34 kHz", the other to "12.3 kHz".
enum class LineKind
{
    none,
    hertz,
    knob,
    kiloHertz,
    lowPassKiloHertz,
    slope,
    bandwidth
};

bool isEither (int id, int ch1, int ch2) noexcept { return id == ch1 || id == ch2; }

LineKind getLineKind (int id) noexcept
{
    if (isEither (id, loHzCh1, loHzCh2) || isEither (id, dspHpfFrequencyCh1, dspHpfFrequencyCh2))
        return LineKind::hertz;

    if (isEither (id, loBoostCh1, loBoostCh2) || isEither (id, loCutCh1, loCutCh2)
        || isEither (id, hiBoostCh1, hiBoostCh2) || isEither (id, hiCutCh1, hiCutCh2))
        return LineKind::knob;

    if (isEither (id, hiBoostKHzCh1, hiBoostKHzCh2) || isEither (id, hiCutKHzCh1, hiCutKHzCh2))
        return LineKind::kiloHertz;

    if (isEither (id, dspLpfFrequencyCh1, dspLpfFrequencyCh2))
        return LineKind::lowPassKiloHertz;

    if (isEither (id, dspHpfSlopeCh1, dspHpfSlopeCh2) || isEither (id, dspLpfSlopeCh1, dspLpfSlopeCh2))
        return LineKind::slope;

    if (isEither (id, hiBoostCurveCh1, hiBoostCurveCh2))
        return LineKind::bandwidth;

    return LineKind::none;
}

juce::String oneDecimal (double v) { return juce::String (v, 1); }

/** Shortest plain notation with up to six significant digits (20, 12.5). */
juce::String generalForm (double v)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%.6g", v);
    return buffer;
}

// Kilohertz lines are parsed in Hz as well, because the parameters hold Hz; handleTextEntry()
// deals with small numbers meant as kilohertz.
const char* unitForParser (LineKind kind) noexcept
{
    switch (kind)
    {
        case LineKind::hertz:
        case LineKind::kiloHertz:
        case LineKind::lowPassKiloHertz: return "Hz";
        case LineKind::slope:            return "dB";
        case LineKind::bandwidth:        return "BW";
        case LineKind::knob:
        case LineKind::none:
        default:                         return "";
    }
}

/** The line's text right after a typed value was taken. */
juce::String acceptedText (LineKind kind, float v)
{
    // Slopes keep their decimals here, whereas formatDisplayText() rounds them to whole numbers.
    switch (kind)
    {
        case LineKind::hertz:            return oneDecimal (v) + " Hz";
        case LineKind::knob:             return oneDecimal (v);
        case LineKind::kiloHertz:
        case LineKind::lowPassKiloHertz: return oneDecimal (v / 1000.0) + " kHz";
        case LineKind::slope:            return generalForm (v) + " dB/oct";
        case LineKind::bandwidth:        return oneDecimal (v) + " BW";
        case LineKind::none:
        default:                         return {};
    }
}

/** The line's text after a refused entry, from the parameter's current value. */
juce::String refusedText (LineKind kind, float current)
{
    if (kind == LineKind::lowPassKiloHertz)
        return generalForm (current / 1000.0) + " kHz";

    return acceptedText (kind, current);
}
} // namespace

//==============================================================================
HandleValueTextBox::HandleValueTextBox()
    : juce::Label ({}, {})
{
}

// Label takes ownership of the editor returned here and deletes it when editing ends.
juce::TextEditor* HandleValueTextBox::createEditorComponent()
{
    auto* textEditor = new juce::TextEditor (getName());

    if (&textEditor->getLookAndFeel() != &getLookAndFeel())
        textEditor->setLookAndFeel (&getLookAndFeel());

    textEditor->applyFontToAllText (getLookAndFeel().getLabelFont (*this));
    // The label's own colours are copied first so that the settings below win where both name the
    // same colour.
    copyAllExplicitColoursTo (*textEditor);

    textEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    textEditor->setColour (juce::TextEditor::textColourId, juce::Colour (0xffe8e8e8));
    textEditor->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffa9ccdb));
    textEditor->setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xff000000));
    textEditor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    textEditor->setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    textEditor->setJustification (juce::Justification::centred);
    return textEditor;
}

//==============================================================================
ChartTextBox::ChartTextBox (WfParamsManager* p, int ch)
    : params (p)
    , channel (ch)
{
    // Neither the box nor its labels take the mouse, so clicks go through to the chart underneath.
    // Editing is therefore started by showEditorForLabel().
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

ChartTextBox::~ChartTextBox()
{
    // Mirrors the registrations in build(), skipping the unused ids in the same way.
    if (params != nullptr)
    {
        params->removeNonAutomatableParamListener (this, NonAutomatableParamId::scaleFactor);

        for (auto id : { firstId, secondId, thirdId })
            if (id >= 0)
                params->removeAutomatableParamListener (this, id);
    }

    labels.clear();
}

// Call once, from a subclass constructor: each call adds more labels. An id of -1 means that the
// parameter is absent, and the hash code is the image cache key of the background.
void ChartTextBox::build (int first, int second, int third, int backgroundHashCode)
{
    firstId = first;
    secondId = second;
    thirdId = third;
    backgroundCode = backgroundHashCode;

    // Three lines need both a second and a third id. With one of them absent there are two lines,
    // and idForLabel() puts the id that is present on the second.
    const int numLabels = (third >= 0 && second >= 0) ? 3 : 2;

    for (int i = 0; i < numLabels; ++i)
    {
        auto* label = labels.add (new HandleValueTextBox());
        // Single clicks do not edit, double clicks may, and losing the keyboard focus discards the
        // typed text, so only a confirmed entry reaches handleTextEntry().
        label->setEditable (false, true, true);
        label->setColour (juce::Label::textColourId, juce::Colour (0xffe8e8e8));
        label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);

        // The outer lines are aligned towards the middle of the box, which keeps the text together
        // when the box is tall.
        if (i == 0)
            label->setJustificationType (juce::Justification::centredBottom);
        else if (i == numLabels - 1)
            label->setJustificationType (juce::Justification::centredTop);
        else
            label->setJustificationType (juce::Justification::centred);

        label->onTextChange = [this, i] { handleTextEntry (i); };
        addAndMakeVisible (label);
    }

    // Without a registry the box keeps its labels, but they receive no values.
    if (params == nullptr)
        return;

    params->addNonAutomatableParamListener (this, NonAutomatableParamId::scaleFactor, false);

    for (auto id : { firstId, secondId, thirdId })
        if (id >= 0)
            params->addAutomatableParamListener (this, id, false);
}

// For the high-pass and low-pass boxes secondId is -1, so label 1 maps to thirdId, the slope.
// Labels and parameters must be matched through this method, not by position.
int ChartTextBox::idForLabel (int labelIndex) const noexcept
{
    switch (labelIndex)
    {
        case 0:  return firstId;
        case 1:  return secondId >= 0 ? secondId : thirdId;
        case 2:  return thirdId;
        default: return -1;
    }
}

// Examples: 60 on a hertz line gives "60.0 Hz", 12500 on a kilohertz line "12.5 kHz", and a slope
// of 0 "OFF". An id with no line kind gives an empty text.
juce::String ChartTextBox::formatDisplayText (int id, float value)
{
    switch (getLineKind (id))
    {
        case LineKind::hertz:            return oneDecimal (value) + " Hz";
        case LineKind::knob:             return oneDecimal (value);
        case LineKind::bandwidth:        return oneDecimal (value) + " BW";
        case LineKind::kiloHertz:
        case LineKind::lowPassKiloHertz: return oneDecimal (value / 1000.0) + " kHz";
        case LineKind::slope:
        {
            const auto n = juce::roundToInt (value);
            return n == 0 ? juce::String ("OFF") : juce::String (n) + " dB/oct";
        }
        case LineKind::none:
        default:                         return {};
    }
}

void ChartTextBox::automatableParamChanged (int id, float value)
{
    // idForLabel() returns -1 for a line without a parameter, so a negative id could match such a
    // line.
    if (id < 0)
        return;

    for (int i = 0; i < labels.size(); ++i)
        if (idForLabel (i) == id)
            labels[i]->setText (formatDisplayText (id, value), juce::dontSendNotification);
}

void ChartTextBox::nonAutomatableParamChanged (int id, juce::var value)
{
    if (id != NonAutomatableParamId::scaleFactor)
        return;

    scale = (float) (double) value;
    // The font size depends on the scale, so the layout has to run even when the box keeps its
    // size.
    resized();
}

void ChartTextBox::handleTextEntry (int labelIndex)
{
    // An index out of range gives a null label, which the test below catches.
    auto* label = labels[labelIndex];
    const int id = idForLabel (labelIndex);

    if (label == nullptr || id < 0 || params == nullptr)
        return;

    const auto kind = getLineKind (id);
    auto text = label->getText();

    // "OFF" is no number, so it is handled before the parser sees it. Case and surrounding spaces
    // do not matter, and the slope is set to 0.
    if (kind == LineKind::slope && text.trim().toLowerCase() == "off")
    {
        label->setText ("OFF", juce::dontSendNotification);
        setInOneGesture (id, 0.0f);
        return;
    }

    // A refused entry leaves the parameter alone and puts its current value back in the line.
    if (! evaluateValueText (text, unitForParser (kind)))
    {
        label->setText (refusedText (kind, params->getAutomatableValue (id)), juce::dontSendNotification);
        return;
    }

    auto v = text.getFloatValue();

    // A small number in a kHz line means kilohertz.
    if ((kind == LineKind::kiloHertz || kind == LineKind::lowPassKiloHertz) && v < 30.0f)
        v *= 1000.0f;

    // Snapping comes before both the display and the write, so the line shows the very value that
    // the parameter is given.
    v = snapToParameterRange (*params, id, v);
    label->setText (acceptedText (kind, v), juce::dontSendNotification);
    setInOneGesture (id, v);
}

void ChartTextBox::setInOneGesture (int id, float value)
{
    // A typed value is an edit like a drag: a host recording in touch mode takes it only
    // inside a gesture, and the undo history keeps it as one step.
    params->beginChangeGesture (this, id);
    params->setAutomatableValue (this, id, value);
    params->endChangeGesture (this, id);
}

//==============================================================================
void ChartTextBox::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // A box without a size cannot be laid out, and renderBackground() could not create an image
    // for it.
    if (w <= 0 || h <= 0)
        return;

    for (auto* label : labels)
        label->setFont (juce::Font (12.0f * scale));

    if (labels.size() == 3)
    {
        // The line height is rounded, so three lines can miss the box height by a pixel: 50 gives
        // 17 each, 51 in all, and 49 gives 16 each, 48 in all.
        const int h3 = juce::roundToInt (h / 3.0);

        for (int i = 0; i < 3; ++i)
            labels[i]->setBounds (0, i * h3, w, h3);
    }
    else
    {
        const int h2 = juce::roundToInt (h * 0.5);

        for (int i = 0; i < labels.size(); ++i)
            labels[i]->setBounds (0, i * h2, w, h2);
    }

    // backgroundImage holds a reference to the shared picture, which keeps the cache from
    // releasing it while this box exists.
    backgroundImage = juce::ImageCache::getFromHashCode (backgroundCode);

    if (! backgroundImage.isValid())
        renderBackground();
}

void ChartTextBox::renderBackground()
{
    // Drawn once per kind, at twice the size of the first box laid out, and shared from the
    // cache by every box of that kind whatever its size.
    const int w = getWidth() * 2;
    const int h = getHeight() * 2;
    juce::Image image (juce::Image::ARGB, w, h, true);

    {
        // The inner scope destroys the Graphics before the image goes into the cache, so all
        // drawing has been completed by then.
        juce::Graphics g (image);
        juce::Path box;
        // The radius is in doubled pixels: 12 here shows as 6 in a box of the size the picture was
        // made for.
        box.addRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 12.0f);
        g.setColour (juce::Colour (0xff242528).withAlpha (0.75f));
        g.fillPath (box);
        drawInnerShadowForPath (ShadowParameters (juce::Colours::white.withAlpha (0.25f), {}, 5, 0), g, box);
    }

    juce::ImageCache::addImageToCache (image, backgroundCode);
    backgroundImage = image;
}

void ChartTextBox::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

// JUCE also calls this when a component further up gets a new parent, so attaching the whole chart
// to a window hides the box again.
void ChartTextBox::parentHierarchyChanged()
{
    // The handle decides when the box shows.
    if (getParentComponent() != nullptr)
        setVisible (false);
}

bool ChartTextBox::isEditing() const
{
    for (auto* label : labels)
        if (label->isBeingEdited())
            return true;

    return false;
}

void ChartTextBox::showEditorForLabel (int labelIndex)
{
    // An index without a label does nothing.
    if (auto* label = labels[labelIndex])
        label->showEditor();
}

juce::Rectangle<int> ChartTextBox::getLabelBoundsInParent (int labelIndex) const
{
    jassert (juce::isPositiveAndBelow (labelIndex, labels.size()));

    // Label bounds are relative to the box, so adding the box position gives parent coordinates: a
    // label at y 25 in a box at y 40 ends up at y 65.
    if (auto* label = labels[labelIndex])
        return label->getBounds() + getPosition();

    return {};
}

//==============================================================================
PassiveLobChartTextBox::PassiveLobChartTextBox (WfParamsManager* p, int ch)
    : ChartTextBox (p, ch)
{
    // Channel 0 takes the CH1 ids and any other channel the CH2 ids, as in the constructors below.
    build (ch == 0 ? loHzCh1 : loHzCh2, ch == 0 ? loBoostCh1 : loBoostCh2, -1, 33);
}

PassiveLocChartTextBox::PassiveLocChartTextBox (WfParamsManager* p, int ch)
    : ChartTextBox (p, ch)
{
    // The frequency id is the same as in the low boost box, so a frequency typed in either one
    // changes both.
    build (ch == 0 ? loHzCh1 : loHzCh2, ch == 0 ? loCutCh1 : loCutCh2, -1, 34);
}

PassiveHibChartTextBox::PassiveHibChartTextBox (WfParamsManager* p, int ch)
    : ChartTextBox (p, ch)
{
    // The one kind with all three ids, and so with three lines: frequency, boost and bandwidth.
    build (ch == 0 ? hiBoostKHzCh1 : hiBoostKHzCh2, ch == 0 ? hiBoostCh1 : hiBoostCh2,
           ch == 0 ? hiBoostCurveCh1 : hiBoostCurveCh2, 35);
}

PassiveHicChartTextBox::PassiveHicChartTextBox (WfParamsManager* p, int ch)
    : ChartTextBox (p, ch)
{
    build (ch == 0 ? hiCutKHzCh1 : hiCutKHzCh2, ch == 0 ? hiCutCh1 : hiCutCh2, -1, 36);
}

HpfChartTextBox::HpfChartTextBox (WfParamsManager* p, int ch)
    : ChartTextBox (p, ch)
{
    build (ch == 0 ? dspHpfFrequencyCh1 : dspHpfFrequencyCh2, -1, ch == 0 ? dspHpfSlopeCh1 : dspHpfSlopeCh2, 32);
}

LpfChartTextBox::LpfChartTextBox (WfParamsManager* p, int ch)
    : ChartTextBox (p, ch)
{
    // Background code 32 is shared with the high-pass box, so whichever of the two is laid out
    // first draws the picture for both. A box meant to look different needs a code of its own.
    build (ch == 0 ? dspLpfFrequencyCh1 : dspLpfFrequencyCh2, -1, ch == 0 ? dspLpfSlopeCh1 : dspLpfSlopeCh2, 32);
}
