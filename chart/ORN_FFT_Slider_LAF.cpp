/*
 * Draws a rotary knob from images prepared ahead of time, so that a repaint only copies them and
 * fills one path. setKnobSize derives the measures and calls renderImages, which fills the images,
 * the pointer and the value dots; drawRotarySlider then layers them. setKnobSize must run before
 * the first paint and again when the size, rotary angles, interval or label count changes, since
 * the dots are fixed when rendered.
 */
#include "chart/ORN_FFT_Slider_LAF.h"

#include "controls/DrawingEffects.h"

#include <cmath>

namespace
{
juce::ColourGradient stops (std::initializer_list<std::pair<double, juce::Colour>> list)
{
    // The span between the points sets the length of the colour table drawConicalGradient
    // reads; a gradient without points has a table of one entry, one flat colour.
    juce::ColourGradient gradient;
    gradient.point1 = { 0.0f, 0.0f };
    gradient.point2 = { 4096.0f, 0.0f };

    for (auto& s : list)
        gradient.addColour (s.first, s.second);

    return gradient;
}
} // namespace

// Measures scale from a 75 pixel knob. A 100 by 120 knob gives d = 100, unit = 1.33, ringWidth =
// 13, inner = 100 - 26 = 74 and lineWidth = 3. The ring is a whole number of pixels, so inner is
// whole too and fits its images exactly.
void ORN_FFT_Slider_LAF::setKnobSize (int width, int height, juce::Slider& slider, int numValueLabels)
{
    const auto d = (float) juce::jmin (width, height);
    unit = d / 75.0f;
    size = d;
    radius = d / 2.0f;
    ringWidth = (float) juce::jmax (1, juce::roundToInt (10.0f * unit));
    inner = (float) juce::roundToInt (d - 2.0f * ringWidth);
    innerRadius = inner / 2.0f;
    lineWidth = (float) juce::jmax (1, juce::roundToInt (2.0f * unit));
    renderImages (slider, numValueLabels);
}

void ORN_FFT_Slider_LAF::renderImages (juce::Slider& slider, int numValueLabels)
{
    const int d = juce::jmax (1, (int) size), i = juce::jmax (1, (int) inner);
    const auto black = juce::Colours::black;
    const auto clear = juce::Colours::transparentBlack;

    ringImage = juce::Image (juce::Image::ARGB, i, i, true);
    {
        juce::Graphics g (ringImage);
        {
            juce::Graphics::ScopedSaveState s (g);
            drawConicalGradient (g, stops ({ { 0, black.withAlpha ((juce::uint8) 0x80) }, { 0.13, clear }, { 0.37, clear },
                                             { 0.5, black.withAlpha ((juce::uint8) 0x8c) }, { 0.63, clear }, { 0.87, clear },
                                             { 1, black.withAlpha ((juce::uint8) 0x80) } }),
                                 inner, inner, 0, 0, lineWidth);
        }
        juce::Graphics::ScopedSaveState s (g);
        drawConicalGradient (g, stops ({ { 0, black.withAlpha ((juce::uint8) 0x66) }, { 0.13, clear }, { 0.37, clear },
                                         { 0.5, black.withAlpha ((juce::uint8) 0x66) }, { 0.63, clear }, { 0.87, clear },
                                         { 1, black.withAlpha ((juce::uint8) 0x66) } }),
                             inner - 2 * lineWidth, inner, 0, 0, 0);
    }

    const float a = innerRadius;
    // Built around the origin and pointing up, so that paint can turn it about the knob's centre
    // and then move it there. With a = 27.5 and lineWidth = 2 it reaches from y = -24.9 to about
    // -8.7.
    pointer.clear();
    pointer.addRectangle (-0.059f * a, 1.3f * lineWidth - a, 0.118f * a, a / 1.7f);

    knobImage = juce::Image (juce::Image::ARGB, i, i, true);
    {
        juce::Graphics g (knobImage);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd8d2cd), 0, 0, juce::Colour (0xff928b85), 0, inner, false));
        g.fillEllipse (0, 0, inner, inner);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffbbb4b0), lineWidth, 0, juce::Colour (0xffb4b4b4), inner - lineWidth, 0, false));
        g.fillEllipse (lineWidth, lineWidth, inner - 2 * lineWidth, inner - 2 * lineWidth);
    }

    const auto& params = slider.getRotaryParameters();
    const float start = params.startAngleRadians, end = params.endAngleRadians;
    const juce::Point<float> centre (size / 2.0f, size / 2.0f);
    const float distance = 6.0f * unit + inner / 2.0f;

    // Places a dot straight above the origin, turns it clockwise by angle, then moves it to the
    // centre; the other order would turn it about the image's corner.
    auto dotAt = [&] (float angle, float diameter)
    {
        juce::Path dot;
        dot.addEllipse (-diameter / 2.0f, -distance - diameter / 2.0f, diameter, diameter);
        dot.applyTransform (juce::AffineTransform::rotation (angle).translated (centre));
        return dot;
    };

    tickImage = juce::Image (juce::Image::ARGB, d, d, true);
    {
        juce::Graphics g (tickImage);
        g.setColour (juce::Colour (0xffb3b6bd));
        g.fillPath (dotAt (0.0f, unit));
        g.fillPath (dotAt (0.0f, 5.0f * unit));

        // The 39 small dots split the sweep into 40 steps, leaving out both ends. An interval of
        // 0, a continuous slider, gets them too.
        if (slider.getInterval() < 1.0)
            for (int k = 1; k <= 39; ++k)
                g.fillPath (dotAt (start + (end - start) * (float) k / 40.0f, unit));

        valueDots.clear();

        // Five labels sit at 0, 1/4, 1/2, 3/4 and 1 of the sweep. A single label would divide by
        // zero, so fewer than two give no dots.
        for (int k = 0; k < numValueLabels && numValueLabels > 1; ++k)
        {
            auto dot = dotAt (start + (end - start) * (float) k / (float) (numValueLabels - 1), 5.0f * unit);
            valueDots.add (dot);
            g.fillPath (dot);
        }
    }

    shadowImage = juce::Image (juce::Image::ARGB, d, d, true);
    {
        juce::Graphics g (shadowImage);
        g.setColour (black.withAlpha ((juce::uint8) 0x59));
        g.drawEllipse ((size - inner) / 2.0f, (size - inner) / 2.0f, inner, inner, unit / 2.0f);

        const float f = inner + juce::jmax (2.0f, 2.0f * unit);
        const juce::Point<float> c (size / 2.0f + unit, size / 2.0f + 3.0f * unit);
        juce::ColourGradient disc (black, c.x, c.y, clear, c.x + f / 2.0f, c.y, true);
        disc.addColour (0.5, black);
        g.setGradientFill (disc);
        g.fillEllipse (c.x - f / 2.0f, c.y - f / 2.0f, f, f);
    }
}

// The slider's rectangle is ignored: everything is drawn from the origin at the size last given to
// setKnobSize. Later layers cover earlier ones, so the shadow's middle vanishes under the knob and
// the ring shades the pointer.
void ORN_FFT_Slider_LAF::drawRotarySlider (juce::Graphics& g, int, int, int, int, float position, float startAngle,
                                           float endAngle, juce::Slider&)
{
    // Equals ringWidth, for example 37.5 - 27.5 = 10, which centres the inner images in the knob.
    const auto o = (float) (int) (radius - innerRadius);
    g.drawImageAt (tickImage, 0, 0);
    g.drawImageAt (shadowImage, 0, 0);
    g.drawImageAt (knobImage, (int) o, (int) o);
    g.setColour (juce::Colours::black);
    g.fillPath (pointer, juce::AffineTransform::rotation (startAngle + position * (endAngle - startAngle)).translated (radius, radius));
    g.drawImageAt (ringImage, (int) o, (int) o);
}
