/*
 * Runs the cut-off knob of the filter panel: it converts between values and frequency text, passes
 * drags on to the turning cap and sizes the value box. Binding installs the text conversions for
 * the four filter frequencies and then refreshes the display. The cap can turn once a matching
 * look-and-feel has been found and has handed out a slot.
 */
#include "controls/ORNq_FilterSlider.h"

#include "controls/ORNq_FilterSlider_LAF.h"
#include "controls/ValueTextParser.h"
#include "core/ORNqParamCatalogue.h"
#include "core/SharedConstants.h"

ORNq_FilterSlider::ORNq_FilterSlider() = default;

ORNq_FilterSlider::~ORNq_FilterSlider()
{
    setLookAndFeel (nullptr);
}

juce::String ORNq_FilterSlider::hertzText (double value)
{
    // The unit follows the magnitude: 999.0 stays "999.0 Hz" and 1000.0 becomes "1.0 kHz".
    if (std::abs (value) < 1000.0)
        return juce::String (value, 1) + " Hz";

    return juce::String (value / 1000.0, 1) + " kHz";
}

double ORNq_FilterSlider::valueFromTypedText (const juce::String& text)
{
    // The number is read back from this copy after the parser has worked on it; the caller's text
    // stays untouched.
    auto copy = text;

    if (evaluateValueText (copy, "Hz"))
        return (float) copy.getDoubleValue();

    // Refused: the box shows the current value again.
    valueChanged();
    return (float) getValue();
}

void ORNq_FilterSlider::attachToParameter (WfParamsManager* r, const int& id)
{
    ORNq_Slider::attachToParameter (r, id);

    if (id == dspHpfFrequencyCh1 || id == dspHpfFrequencyCh2 || id == dspLpfFrequencyCh1 || id == dspLpfFrequencyCh2)
    {
        textFromValueFunction = [] (double v) { return hertzText (v); };
        valueFromTextFunction = [this] (const juce::String& text) { return valueFromTypedText (text); };
    }

    // Refreshes after the text functions are in place, so the first text shown already carries its
    // unit.
    valueChanged();
}

void ORNq_FilterSlider::lookAndFeelChanged()
{
    productLookAndFeel = dynamic_cast<ORNq_FilterSlider_LAF*> (&getLookAndFeel());

    if (productLookAndFeel == nullptr)
        return;

    if (&valueBox.getLookAndFeel() != productLookAndFeel)
        valueBox.setLookAndFeel (productLookAndFeel);

    if (knobSlot < 0)
        knobSlot = productLookAndFeel->registerKnob();
}

void ORNq_FilterSlider::startDragAt (const juce::MouseEvent& e)
{
    startCapDragAt (e, productLookAndFeel);
}

void ORNq_FilterSlider::mouseDrag (const juce::MouseEvent& e)
{
    dragWithCap (e, productLookAndFeel, true);
}

void ORNq_FilterSlider::resized()
{
    juce::Slider::resized();

    const auto w = getWidth();
    const auto s = (double) w / 80.0;

    if (productLookAndFeel != nullptr)
        productLookAndFeel->setKnobSize (w);

    // The lower limit keeps the font height above zero while the knob has no width yet.
    valueBox.setFont (getFontRegular().withHeight ((float) juce::jlimit (0.1, 10000.0, s * 15.6)));

    const auto bw = juce::roundToInt (w * 0.85);
    // At a width of 160 the box starts 25 pixels above the knob's bottom edge and is 40 high, so
    // it hangs 15 below it.
    valueBox.setBounds (getX() + juce::roundToInt ((w - bw) * 0.5),
                        getY() + getHeight() - juce::roundToInt (s * 12.5),
                        bw,
                        juce::roundToInt (s * 20.0));
}
