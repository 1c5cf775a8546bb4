/*
 * Turns a column-by-column dB response into a filled area and a stroked outline, and paints both
 * with alphas that fade with the highlight. The setters store one flag each and go through
 * updateHighlight, which re-targets the fades and tells the parent. The animation calls then move
 * the alphas, and paintNode reads them.
 */
#include "chart/GraphColouredNode.h"

GraphColouredNode::GraphColouredNode (juce::Colour c)
    : colour (c)
{
    updateHighlight();
}

void GraphColouredNode::rebuildPaths()
{
    if (response.empty())
        return;

    computeResponse();

    const int count = juce::jmin (width, (int) response.size());

    outlinePath.clear();

    if (count > 0)
    {
        outlinePath.startNewSubPath (0.0f, response[0]);

        for (int i = 1; i < count; ++i)
            outlinePath.lineTo ((float) i, response[(size_t) i]);
    }

    placeHandle();

    // The area copies the centre line before the stroke replaces it, then closes along 0 dB.
    // Transforming it any sooner would turn y = 0 into the top edge of the chart.
    areaPath = outlinePath;
    areaPath.lineTo ((float) width, 0.0f);
    areaPath.lineTo (0.0f, 0.0f);
    areaPath.closeSubPath();
    areaPath.applyTransform (transform);

    juce::Path stroked;
    juce::PathStrokeType (lineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (stroked, outlinePath, transform, 1.0f);
    // The stored outline is now the contour of the stroke in pixels, which is why paintNode fills
    // it.
    outlinePath.swapWithPath (stroked);

    if (parent != nullptr)
        parent->childNodeChanged (this);
}

void GraphColouredNode::paintNode (juce::Graphics& g)
{
    for (auto* child : children)
        child->paintNode (g);

    if (fill.value > 0.0f)
    {
        g.setColour (colour.withAlpha (chartAlphaToByte (fill.value)));
        g.fillPath (areaPath);
    }

    if (outline.value > 0.0f)
    {
        g.setColour (colour.withAlpha (chartAlphaToByte (outline.value)));
        g.fillPath (outlinePath);
    }
}

void GraphColouredNode::updateHighlight()
{
    const auto state = ::getHighlightState (overEditor, engaged, dragged, hovered);

    // An unchanged state must leave here: setting the same target again halfway through a fade
    // would stretch the rest over a fresh 250 ms.
    if (state == highlightState)
        return;

    highlightState = state;
    const auto targets = getHighlightTargets (state);
    fill.setTarget (targets.fill);
    outline.setTarget (targets.outline);

    if (parent != nullptr)
    {
        parent->childNodeChanged (this);
        parent->fadeTargetsChanged();
    }
}

void GraphColouredNode::animationStep (double elapsedMilliseconds)
{
    fill.advance (elapsedMilliseconds);
    outline.advance (elapsedMilliseconds);
    GraphNodeWithPath::animationStep (elapsedMilliseconds);
}

void GraphColouredNode::finishAnimation()
{
    fill.finish();
    outline.finish();
    GraphNodeWithPath::finishAnimation();
}

void GraphColouredNode::setEngaged (bool b)
{
    engaged = b;
    updateHighlight();
}

void GraphColouredNode::setHovered (bool b)
{
    hovered = b;
    updateHighlight();
}

void GraphColouredNode::setMouseOverEditor (bool b)
{
    overEditor = b;
    updateHighlight();
}

void GraphColouredNode::setDragged (bool b)
{
    dragged = b;
    updateHighlight();
}
