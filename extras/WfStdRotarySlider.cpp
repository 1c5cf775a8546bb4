/*
 * Draws a rotary knob with its title and text box, and animates the pointer towards the current
 * value. Each paint compares the target angle with the slider's displayedAngle, draws a trail
 * across the gap and closes a tenth of it. While a gap remains, a display refresh callback asks
 * for the next paint; the paint that finds it closed removes the callback. mouseDown and
 * syncPointerAngle put displayedAngle on the value directly, so no trail follows from them.
 */
#include "extras/WfStdRotarySlider.h"

juce::Slider::SliderLayout WfStdRotarySlider::WfStdRotarySlider_LAF::getSliderLayout (juce::Slider& slider)
{
    const auto W = slider.getWidth(), H = slider.getHeight();
    const auto boxW = juce::roundToInt ((double) W / 1.25), boxH = juce::roundToInt ((double) H / 5.5);
    const auto boxBottom = H - juce::roundToInt ((double) H / 20.0);

    juce::Slider::SliderLayout layout;
    layout.textBoxBounds = { (W - boxW) / 2, boxBottom - boxH, boxW, boxH };

    // The top seventh is kept for the title, the same share drawRotarySlider uses. The jmin calls
    // keep the dial's height from going negative. A 100 by 220 slider gets an 80 by 40 text box at
    // y 169 and a dial area 149 high from y 31.
    const auto top = juce::jmin (juce::roundToInt ((double) H / 7.0), H);
    layout.sliderBounds = { 0, top, W, H - top - juce::jmin (boxH, H - top) };
    return layout;
}

juce::Label* WfStdRotarySlider::WfStdRotarySlider_LAF::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (juce::Font (0.5f * (float) slider.getTextBoxHeight(), juce::Font::plain));
    return label;
}

void WfStdRotarySlider::WfStdRotarySlider_LAF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (! label.isBeingEdited())
    {
        const auto font = getLabelFont (label);
        g.setColour (juce::Colour (0xff98cfc9));
        g.setFont (font);
        const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        g.drawFittedText (label.getText(), area, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())), label.getMinimumHorizontalScale());
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
        g.drawRect (label.getLocalBounds());
    }
}

void WfStdRotarySlider::WfStdRotarySlider_LAF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                                                 float startAngle, float endAngle, juce::Slider& slider)
{
    // Title.
    const auto t = juce::roundToInt ((float) slider.getHeight() / 7.0f);
    g.setColour (slider.findColour (juce::Slider::textBoxTextColourId));
    g.setFont ((float) t / 1.1f);
    g.drawFittedText (slider.getName(), x, 0, slider.getWidth(), t, juce::Justification::centred, 1);

    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId).withAlpha (slider.isEnabled() ? 1.0f : 0.75f);
    const auto w = (float) juce::jmax (width - 20, 0), h = (float) juce::jmax (height - 20, 0);
    const auto r = juce::jmin (w, h) / 2.0f;
    const auto cx = (float) x + 10.0f + w / 2.0f, cy = (float) y + 10.0f + h / 2.0f;

    // The clip lasts until the function returns, so the rim, trail and pointer are all cut to the
    // disc.
    const juce::Graphics::ScopedSaveState state (g);
    juce::Path disc;
    disc.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    g.reduceClipRegion (disc);
    g.setColour (fill);
    g.fillAll();

    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    // The stroke is centred on the disc's edge and the clip hides its outer half: a radius of 50
    // gives a 10 pixel stroke, of which 5 show.
    g.strokePath (disc, juce::PathStrokeType (r / 5.0f));

    juce::Path pointer;
    pointer.addRectangle (cx - 0.5f, cy - r, 1.0f, r / 1.2f);
    const auto pointerColour = slider.findColour (juce::Slider::thumbColourId);
    auto target = startAngle + position * (endAngle - startAngle);

    if (auto* knob = dynamic_cast<WfStdRotarySlider*> (&slider))
    {
        // displayedAngle starts at 0, which is no value's angle, so the first paint places it on
        // the value instead of sweeping there.
        if (knob->jump)
        {
            knob->jump = false;
            target = knob->getValueAngle();
            knob->displayedAngle = target;
        }

        const auto step = (target - knob->displayedAngle) / 10.0f;

        // A step of 0.001 means 0.01 radians remain. Snapping here ends an approach that would
        // otherwise only shrink by a tenth per paint, and lets the refresh stop.
        if (std::abs (step) <= 0.001f)
        {
            knob->displayedAngle = target;

            if (! knob->vblank.isEmpty())
                knob->vblank = {};
        }
        else
        {
            if (knob->vblank.isEmpty())
                knob->vblank = juce::VBlankAttachment (knob, [knob] { knob->repaint(); });

            // Fades the whole trail out before the snap: k is 1 for steps above 0.01 and falls in
            // a straight line to 0 at 0.001.
            const auto k = std::abs (step) > 0.01f ? 1.0f : std::abs (step) * 111.111115f - 0.111111164f;

            // The 100 copies span the whole gap, getting more opaque towards the target. For a gap
            // of 1 radian the step is 0.1 and the copies lie 0.01 apart; the next paint starts
            // with a gap of 0.9.
            for (int i = 0; i < 100; ++i)
            {
                g.setColour (pointerColour.withAlpha (juce::jlimit (0.0f, 1.0f, (float) i * k / 100.0f)));
                g.fillPath (pointer, juce::AffineTransform::rotation (knob->displayedAngle + (float) i * step / 10.0f, cx, cy));
            }

            knob->displayedAngle += step;
        }
    }

    g.setColour (pointerColour);
    g.fillPath (pointer, juce::AffineTransform::rotation (target, cx, cy));
}

//==============================================================================
WfStdRotarySlider::WfStdRotarySlider (const juce::String& name)
    : WfSlider (name)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // The sweep is 270 degrees, centred on straight up: with the range below, 0 points to lower
    // left, 5 up and 10 to lower right.
    setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    setRange (0.0, 10.0, 0.0);
    setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 30);
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff252629));
    setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff51565f));
    setColour (juce::Slider::thumbColourId, juce::Colour (0xff98cfc9));
    setLookAndFeel (&lookAndFeel);
}

WfStdRotarySlider::~WfStdRotarySlider()
{
    // The callback holds a plain pointer to this slider, so it goes first. The look-and-feel is
    // detached because that member is destroyed before the base slider.
    vblank = {};
    setLookAndFeel (nullptr);
}

float WfStdRotarySlider::getValueAngle()
{
    const auto params = getRotaryParameters();
    return params.startAngleRadians
           + (params.endAngleRadians - params.startAngleRadians) * (float) valueToProportionOfLength (getValue());
}

void WfStdRotarySlider::mouseDown (const juce::MouseEvent& e)
{
    juce::Slider::mouseDown (e);
    displayedAngle = getValueAngle();
}

void WfStdRotarySlider::resized()
{
    juce::Slider::resized();
    // getSliderLayout places the box without reading these sizes; the height of 30 matters to
    // createSliderTextBox, which makes the font half of it.
    setTextBoxStyle (juce::Slider::TextBoxBelow, false, getWidth(), 30);
}

void WfStdRotarySlider::syncPointerAngle()
{
    jump = false;
    displayedAngle = getValueAngle();
}
