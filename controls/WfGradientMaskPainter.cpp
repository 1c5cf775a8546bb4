/*
 * Draws colour fades along up to four sides of a rectangle: a solid margin at the border, then a
 * gradient strip inside it. The setters for size, fade width and margin store their values and
 * rebuild the gradients, whose end points are absolute coordinates; the edge switches are plain
 * flags read while painting. Both paint methods share the strip geometry and the paint order, but
 * one uses the colours held in the gradients and the other a colour passed in. Code that writes
 * the public arrays directly has to call updateGradients() before paint() shows the change.
 */
#include "controls/WfGradientMaskPainter.h"

namespace
{
// A gradient without a stop at this index counts as transparent, so edges that were given no
// colours can still be rebuilt and painted.
juce::Colour colourOrTransparent (const juce::ColourGradient& gradient, int index)
{
    return index < gradient.getNumColours() ? gradient.getColour (index) : juce::Colour (0x00000000);
}

/** The margin strip along the outer border and the fade strip inside it, for one edge. */
struct Strips
{
    juce::Rectangle<int> margin, fade;
};

// Works inwards from the border. With w = 200, m = 10 and f = 80 the right margin covers x 190 to
// 200 and its fade x 110 to 190, so the two strips touch without overlapping.
Strips stripsOf (int edge, int w, int h, int m, int f)
{
    switch (edge)
    {
        case WfGradientMaskPainter::left:   return { { 0, 0, m, h }, { m, 0, f, h } };
        case WfGradientMaskPainter::top:    return { { 0, 0, w, m }, { 0, m, w, f } };
        case WfGradientMaskPainter::right:  return { { w - m, 0, m, h }, { w - m - f, 0, f, h } };
        default:                            return { { 0, h - m, w, m }, { 0, h - m - f, w, f } };
    }
}

// Edges are painted left, top, right, bottom.
constexpr int paintOrder[] { WfGradientMaskPainter::left, WfGradientMaskPainter::top, WfGradientMaskPainter::right,
                             WfGradientMaskPainter::bottom };

// Gradients run towards growing x or y, so the border end is the first colour on the left and top
// but the second colour on the right and bottom.
bool outerEndIsFirstColour (int edge)
{
    return edge == WfGradientMaskPainter::left || edge == WfGradientMaskPainter::top;
}
} // namespace

WfGradientMaskPainter::WfGradientMaskPainter()
{
    updateGradients();
}

void WfGradientMaskPainter::setSize (int width, int height)
{
    areaWidth = width;
    areaHeight = height;
    updateGradients();
}

void WfGradientMaskPainter::setFadeWidth (int width)
{
    for (auto& w : fadeWidths)
        w = width;

    updateGradients();
}

void WfGradientMaskPainter::setMargins (int leftMargin)
{
    margins[bottom] = margins[top] = margins[right] = 0;
    margins[left] = leftMargin;
    updateGradients();
}

void WfGradientMaskPainter::setEdgesEnabled (bool bottomOn, bool topOn, bool leftOn, bool rightOn)
{
    edgesEnabled[bottom] = bottomOn;
    edgesEnabled[top] = topOn;
    edgesEnabled[left] = leftOn;
    edgesEnabled[right] = rightOn;
}

// Keeps the first two colours of each gradient and drops further stops, because each gradient is
// built anew. With a height of 100, no margin and a fade of 80, the bottom gradient runs from y =
// 20 to y = 100.
void WfGradientMaskPainter::updateGradients()
{
    const auto w = (float) areaWidth, h = (float) areaHeight;

    for (int edge = 0; edge < 4; ++edge)
    {
        const auto first = colourOrTransparent (gradients[edge], 0);
        const auto second = colourOrTransparent (gradients[edge], 1);
        const auto m = (float) margins[edge], f = (float) fadeWidths[edge];

        juce::Point<float> p1, p2;

        switch (edge)
        {
            case bottom: p1 = { 0.0f, h - m - f }; p2 = { 0.0f, h - m }; break;
            case top:    p1 = { 0.0f, m };         p2 = { 0.0f, m + f }; break;
            case left:   p1 = { m, 0.0f };         p2 = { m + f, 0.0f }; break;
            default:     p1 = { w - m - f, 0.0f }; p2 = { w - m, 0.0f }; break;
        }

        gradients[edge] = juce::ColourGradient (first, p1, second, p2, false);
    }
}

void WfGradientMaskPainter::paint (juce::Graphics& g) const
{
    // Where strips cross in a corner, the edge painted later lies on top.
    for (const auto edge : paintOrder)
    {
        if (! edgesEnabled[edge])
            continue;

        const auto strips = stripsOf (edge, areaWidth, areaHeight, margins[edge], fadeWidths[edge]);
        const auto& gradient = gradients[edge];

        if (margins[edge] > 0)
        {
            // The margin takes the gradient's colour at its border end, so it joins the fade
            // without a visible step.
            g.setColour (colourOrTransparent (gradient, outerEndIsFirstColour (edge) ? 0 : 1));
            g.fillRect (strips.margin);
        }

        g.setGradientFill (gradient);
        g.fillRect (strips.fade);
    }
}

void WfGradientMaskPainter::paintInArea (juce::Graphics& g, juce::Colour colour) const
{
    // Same colour with zero alpha, so the two ends of the fade differ in opacity only.
    const auto clear = colour.withAlpha ((juce::uint8) 0);

    for (const auto edge : paintOrder)
    {
        if (! edgesEnabled[edge])
            continue;

        const auto m = margins[edge], f = fadeWidths[edge];
        const auto strips = stripsOf (edge, areaWidth, areaHeight, m, f);
        const auto w = (float) areaWidth, h = (float) areaHeight;

        if (m > 0)
        {
            g.setColour (colour);
            g.fillRect (strips.margin);
        }

        juce::ColourGradient fade;

        switch (edge)
        {
            case left:   fade = { colour, (float) m, 0.0f, clear, (float) (m + f), 0.0f, false }; break;
            case top:    fade = { colour, 0.0f, (float) m, clear, 0.0f, (float) (m + f), false }; break;
            case right:  fade = { clear, w - (float) (m + f), 0.0f, colour, w - (float) m, 0.0f, false }; break;
            default:     fade = { clear, 0.0f, h - (float) (m + f), colour, 0.0f, h - (float) m, false }; break;
        }

        g.setGradientFill (fade);
        g.fillRect (strips.fade);
    }
}
