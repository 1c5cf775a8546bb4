/*
 * Draws the filter knobs from cached layers that the base class renders, plus two arcs stroked
 * afresh at each paint. A new width sets the geometry and the cache codes first, because the
 * render steps read both. Painting then stacks ring, bevel, turned cap and highlight, and lays the
 * track and the red value arc around them.
 */
#include "controls/ORNq_FilterSlider_LAF.h"

#include "core/SharedConstants.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

juce::PathStrokeType arcStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}
} // namespace

ORNq_FilterSlider_LAF::ORNq_FilterSlider_LAF() = default;

ORNq_FilterSlider_LAF::~ORNq_FilterSlider_LAF()
{
    trackPath.clear();
}

void ORNq_FilterSlider_LAF::setKnobSize (const int& width)
{
    if (width == knobWidth)
        return;

    // At the design width of 80 the scale is 1, the ring 21, the cap 80 - 42 = 38 and its radius
    // 19.
    knobScale = (float) width / 80.0f;
    labelFont = getFontRegular().withHeight (15.6f * knobScale);

    knobWidth = width;
    knobCentre = (float) width * 0.5f;
    ringWidth = juce::jmax (1.0f, std::round (21.0f * knobScale));
    capDiameter = std::round ((float) width - 2.0f * ringWidth);
    capRadius = capDiameter * 0.5f;
    lineWidth = std::round (1.25f * knobScale);

    // Own cache codes, so these layers never mix with the front-panel knobs'.
    ringHash = 9;
    bevelHash = 10;
    capHash = 11;
    highlightHash = 12;

    renderKnobHighlight();
    renderKnobPointer();
    renderKnobBody();
    renderKnobRing();
}

void ORNq_FilterSlider_LAF::renderKnobBody()
{
    arcThickness = 4.0f * knobScale;
    // Depends on the cap radius, so setKnobSize must have set that before. At a width of 80 the
    // arc's radius is 19 + 7.25 = 26.25.
    arcRadius = capRadius + 7.25f * knobScale;

    trackPath.clear();

    // The arc runs clockwise from 216 degrees past twelve o'clock over a sweep of 288. Without a
    // radius the path stays empty.
    if (arcRadius > 0.0f)
        trackPath.addCentredArc (knobCentre, knobCentre, arcRadius, arcRadius, 0.0f, 1.2f * pi, 2.8f * pi, true);
}

void ORNq_FilterSlider_LAF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                              float startAngle, float endAngle, juce::Slider& slider)
{
    const auto slot = findKnobSlot (slider);

    if (slot < 0)
    {
        LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos, startAngle, endAngle, slider);
        return;
    }

    drawFilterKnob (g, slot, sliderPos, startAngle, endAngle, slider.isEnabled());
}

void ORNq_FilterSlider_LAF::drawFilterKnob (juce::Graphics& g, int slotIndex, float sliderPos, float startAngle, float endAngle, bool enabled)
{
    const auto c = knobCentre;
    const auto r = capRadius;

    g.setOpacity (1.0f);
    drawLayer (g, ringImage, {});
    drawLayer (g, bevelImage, juce::AffineTransform::translation (c - r, c - r));
    // Moves the cap's centre to the origin, turns it there and then carries it to the knob's
    // centre; turning first would swing it round its corner.
    drawLayer (g, capImage, juce::AffineTransform::translation (-r, -r).rotated (getCapAngle (slotIndex)).translated (c, c));
    drawLayer (g, highlightImage, juce::AffineTransform::translation (std::trunc (c - r), std::trunc (c - r)));

    g.setColour (juce::Colour (0xff282225));
    g.strokePath (trackPath, arcStroke (arcThickness));

    if (arcRadius > 0.0f)
    {
        // Even at the start of the range the value shows, as a round dot.
        juce::Path valueArc;
        valueArc.addCentredArc (c, c, arcRadius, arcRadius, 0.0f, startAngle,
                                startAngle + (endAngle - startAngle) * juce::jmax (sliderPos, 0.001f), true);

        // A disabled knob keeps its value arc at 0x73 of 0xff, about 45 percent opacity.
        g.setColour (juce::Colour (0xffd91f1f).withAlpha ((juce::uint8) (enabled ? 0xff : 0x73)));
        g.strokePath (valueArc, arcStroke (arcThickness));
    }
}
