/*
 * A slider whose own look-and-feel draws the track, value bar and value text from stored paths.
 * Resizing rebuilds the track and resets the remembered values, which makes the next paint rebuild
 * the bar and text; otherwise those two are rebuilt only when the value changes. Both painting and
 * layout read the owner slider, so the look-and-feel is tied to that one slider.
 */
#include "extras/WfStdLinearSlider.h"

WfStdLinearSlider::WfStdLinearSlider_LAF::WfStdLinearSlider_LAF (WfStdLinearSlider& s, bool isHorizontal)
    : owner (s), horizontal (isHorizontal)
{
}

// Gives the text box 1/5.25 of the long side, but at least 14 pixels each way, and the slider the
// rest after a gap of 4. A horizontal 210 by 20 slider gets a 40 by 20 box and slider bounds
// starting at 44, 166 wide. A box enlarged to the minimum is shifted by half the added size: at
// height 10 it is 14 high and starts at -2.
juce::Slider::SliderLayout WfStdLinearSlider::WfStdLinearSlider_LAF::getSliderLayout (juce::Slider& slider)
{
    const auto W = slider.getWidth(), H = slider.getHeight();
    const auto naturalW = horizontal ? juce::roundToInt ((double) W / 5.25) : W;
    const auto naturalH = horizontal ? H : juce::roundToInt ((double) H / 5.25);
    const auto boxW = juce::jmax (14, naturalW), boxH = juce::jmax (14, naturalH);

    juce::Slider::SliderLayout layout;
    const auto x = naturalW < 14 ? -((14 - naturalW) / 2) : 0;
    const auto lift = naturalH < 14 ? (14 - naturalH) / 2 : 0;
    const auto y = horizontal ? -lift : H - boxH - lift;
    layout.textBoxBounds = { x, y, boxW, boxH };

    if (horizontal)
    {
        const auto left = juce::jmin (boxW + 4, W);
        // left is capped at W, so a very narrow slider gets zero width instead of a negative one.
        layout.sliderBounds = { left, 0, W - left, H };
    }
    else
    {
        layout.sliderBounds = { 0, 0, W, H - juce::jmin (boxH + 4, H) };
    }

    return layout;
}

void WfStdLinearSlider::WfStdLinearSlider_LAF::updateGeometry()
{
    unit = 1.0f;
    const auto area = getSliderLayout (owner).sliderBounds;
    const auto w = (float) area.getWidth(), h = (float) area.getHeight();
    trackWidth = horizontal ? h : w;
    // Leaves 4 pixels on each side of the bar: a track 20 thick holds a bar 12 thick.
    barWidth = trackWidth - 8.0f * unit;

    track.clear();
    track.addRoundedRectangle (0.0f, 0.0f, w, h, trackWidth / 2.0f);

    juce::Path inner;
    // The 2-pixel stroke is centred on its path, so an inset of 1 puts the outline's outer edge on
    // the track's edge.
    inner.addRoundedRectangle (unit, unit, w - 2.0f * unit, h - 2.0f * unit, (trackWidth - 2.0f) / 2.0f);
    trackOutline.clear();
    juce::PathStrokeType (2.0f * unit).createStrokedPath (trackOutline, inner);

    // The next paint rebuilds the bar and the label text.
    lastBarValue = lastLabelValue = owner.getValue() - 1000.0;
    owner.repaint();
}

void WfStdLinearSlider::WfStdLinearSlider_LAF::updateBarPath (int x, int y, int width, int height)
{
    const auto inset = (trackWidth - barWidth) / 2.0f;
    const auto span = owner.getMaximum() - owner.getMinimum();
    // An empty value range would divide by zero, so it counts as the minimum.
    const auto p = span > 0.0 ? (float) ((owner.getValue() - owner.getMinimum()) / span) : 0.0f;
    const auto b = juce::jmax (0.0f, barWidth);
    bar.clear();

    if (horizontal)
    {
        // The bar is never shorter than its thickness, so the minimum shows as a round dot. With x
        // 0, width 166, inset 4 and thickness 12, the length runs from 12 through 85 at half to
        // 158.
        const auto length = ((float) width - 2.0f * ((float) x + inset) - b) * p + b;
        bar.addRoundedRectangle ((float) x + inset, (float) y + inset, length, b, b / 2.0f);
    }
    else
    {
        const auto length = ((float) height - 2.0f * ((float) y + inset) - b) * p + b;
        // Measured back from the bottom edge, so a vertical bar grows upwards.
        bar.addRoundedRectangle ((float) x + inset, (float) height - ((float) y + inset) - length, b, length, b / 2.0f);
    }
}

void WfStdLinearSlider::WfStdLinearSlider_LAF::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float,
                                                                 float, float, juce::Slider::SliderStyle, juce::Slider&)
{
    // The positions passed in are ignored; the value alone decides whether the bar is rebuilt,
    // which is why updateGeometry must reset lastBarValue.
    if (! juce::approximatelyEqual (owner.getValue(), lastBarValue))
    {
        lastBarValue = owner.getValue();
        updateBarPath (x, y, width, height);
    }

    g.setColour (trackColour);
    g.fillPath (track);
    g.setColour (trackOutlineColour);
    g.fillPath (trackOutline);
    g.setColour (barColour);
    g.fillPath (bar);
}

juce::Label* WfStdLinearSlider::WfStdLinearSlider_LAF::createSliderTextBox (juce::Slider& slider)
{
    return juce::LookAndFeel_V4::createSliderTextBox (slider);
}

void WfStdLinearSlider::WfStdLinearSlider_LAF::updateLabelPath (juce::Label& label)
{
    const auto thickness = (float) (horizontal ? label.getHeight() : label.getWidth());
    const auto length = (float) (horizontal ? label.getWidth() : label.getHeight());
    auto font = getLabelFont (label).withHeight (juce::jlimit (0.1f, 10000.0f, 0.95f * thickness));

    // This runs during painting, so the font is set only when it differs, as setting it can ask
    // for another repaint.
    if (font != label.getFont())
        label.setFont (font);

    juce::GlyphArrangement glyphs;
    // The text is laid out as if horizontal, with the label's long side as its width; vertical
    // sliders then turn it and move it down by that length to bring it back inside the label.
    glyphs.addFittedText (font, owner.getTextFromValue (owner.getValue()), 0.0f, 0.0f, length, thickness,
                          juce::Justification::centred, 1);
    labelText.clear();
    glyphs.createPath (labelText);

    // Vertical sliders read their value from bottom to top.
    if (! horizontal)
        labelText.applyTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi).translated (0.0f, length));
}

void WfStdLinearSlider::WfStdLinearSlider_LAF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (! juce::approximatelyEqual (owner.getValue(), lastLabelValue))
    {
        lastLabelValue = owner.getValue();
        updateLabelPath (label);
    }

    // While editing, the stored text is left out so that it does not show behind the editor.
    if (! label.isBeingEdited())
    {
        g.setColour (labelTextColour);
        g.fillPath (labelText);
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
        g.drawRect (label.getLocalBounds());
    }
}

//==============================================================================
WfStdLinearSlider::WfStdLinearSlider (bool horizontal, const juce::String& name)
    : WfSlider (name), lookAndFeel (*this, horizontal)
{
    setSliderStyle (horizontal ? juce::Slider::LinearHorizontal : juce::Slider::LinearVertical);
    // getSliderLayout sets the real bounds and does not use the 40 by 14 given here.
    setTextBoxStyle (horizontal ? juce::Slider::TextBoxLeft : juce::Slider::TextBoxBelow, false, 40, 14);
    setLookAndFeel (&lookAndFeel);
}

WfStdLinearSlider::~WfStdLinearSlider()
{
    // Detached first, since the look-and-feel is a member and is destroyed before the Slider base.
    setLookAndFeel (nullptr);
}

void WfStdLinearSlider::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);
}

void WfStdLinearSlider::resized()
{
    juce::Slider::resized();

    // Without an area the inset paths would get negative sizes, so the geometry waits for a real
    // size.
    if (getWidth() > 0 && getHeight() > 0)
        lookAndFeel.updateGeometry();
}
