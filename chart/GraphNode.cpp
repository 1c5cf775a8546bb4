/*
 * Holds the shared mechanics of the chart tree: highlight states and their alphas, linear fades,
 * the choice of the nearest handle and the mapping between frequency or level and pixels. Ranges,
 * size and animation steps travel down to the children, while change and fade notices climb
 * through the parents. The mapping reads the node's own ranges and size, so these must be set
 * before its results mean anything.
 */
#include "chart/GraphNode.h"

#include <cmath>

HighlightState getHighlightState (bool overEditor, bool engaged, bool dragged, bool hovered) noexcept
{
    if (! overEditor)
        return highlightHidden;

    if (engaged)
        return dragged ? highlightDragged : (hovered ? highlightHovered : highlightIdle);

    return dragged ? highlightBypassedDragged : (hovered ? highlightBypassedHovered : highlightBypassedIdle);
}

HighlightTargets getHighlightTargets (HighlightState state) noexcept
{
    switch (state)
    {
        case highlightIdle:            return { 0.0f, 0.45f };
        // A drag trades the outline for a strong fill; the bypassed states follow the same
        // pattern, but fainter.
        case highlightDragged:         return { 0.7f, 0.0f };
        case highlightHovered:         return { 0.2f, 0.75f };
        case highlightBypassedIdle:    return { 0.0f, 0.3f };
        case highlightBypassedDragged: return { 0.4f, 0.0f };
        case highlightBypassedHovered: return { 0.15f, 0.5f };
        case highlightHidden:
        default:                       return { 0.0f, 0.0f };
    }
}

//==============================================================================
void FadingAlpha::setTarget (float newTarget) noexcept
{
    target = newTarget;
    // Going from 0.75 to 0.45 gives -0.0012 per millisecond, so 100 ms later the value is 0.63.
    step = (float) ((target - value) / chartFadeMilliseconds);
}

void FadingAlpha::advance (double milliseconds) noexcept
{
    // The sign of the step tells on which side the target must stop the value; a step of zero
    // leaves it alone.
    if (step > 0.0f)
    {
        const auto a = (float) (value + step * milliseconds);
        value = a < 0.0f ? 0.0f : juce::jmin (target, a);
    }
    else if (step < 0.0f)
    {
        const auto a = (float) (value + step * milliseconds);
        value = a < target ? target : juce::jmin (1.0f, a);
    }
}

void FadingAlpha::finish() noexcept
{
    value = juce::jlimit (0.0f, 1.0f, target);
    step = 0.0f;
}

juce::uint8 chartAlphaToByte (float alpha) noexcept
{
    if (alpha >= 1.0f)
        return 255;

    if (alpha <= 0.0f)
        return 0;

    return (juce::uint8) juce::roundToInt (alpha * 255.0f);
}

void NearestHandleSearch::consider (int sectionMask, float distance) noexcept
{
    // Written as a negated less-than so that NaN is turned away too, along with exactly 200.
    if (! (distance < maximumDistance))
        return;

    // With masks 4 and 2 both at 50 px, 2 wins in either order.
    if (distance < best || (distance == best && sectionMask < result))
    {
        best = distance;
        result = sectionMask;
    }
}

//==============================================================================
GraphNode::~GraphNode()
{
    // Last to first, as the children were stacked.
    for (int i = children.size(); --i >= 0;)
        children.remove (i, true);
}

void GraphNode::addChildNode (GraphNode* node)
{
    if (node == nullptr)
        return;

    node->parent = this;
    children.add (node);
}

void GraphNode::setDecibelRange (juce::Range<float> range, bool propagate)
{
    decibelRange = range;

    if (propagate)
        for (auto* child : children)
            child->setDecibelRange (range, true);
}

void GraphNode::setFrequencyRange (juce::Range<float> range, bool propagate)
{
    frequencyRange = range;

    if (propagate)
        for (auto* child : children)
            child->setFrequencyRange (range, true);
}

void GraphNode::setNodeSize (int newWidth, int newHeight, bool propagate)
{
    width = newWidth;
    height = newHeight;

    if (propagate)
        for (auto* child : children)
            child->setNodeSize (newWidth, newHeight, true);
}

void GraphNode::childNodeChanged (GraphNode*)
{
    // Passes itself on, so the parent hears from its direct child and not from the node where the
    // change began.
    if (parent != nullptr)
        parent->childNodeChanged (this);
}

void GraphNode::fadeTargetsChanged()
{
    if (parent != nullptr)
        parent->fadeTargetsChanged();
}

void GraphNode::animationStep (double elapsedMilliseconds)
{
    for (auto* child : children)
        child->animationStep (elapsedMilliseconds);
}

void GraphNode::finishAnimation()
{
    for (auto* child : children)
        child->finishAnimation();
}

float GraphNode::frequencyToX (float frequency) const noexcept
{
    const auto fmin = frequencyRange.getStart();
    const auto fmax = frequencyRange.getEnd();

    // Keeps zero, negative and NaN values away from the logarithms.
    if (! (fmin > 0.0f) || ! (fmax > fmin) || ! (frequency > 0.0f))
        return 0.0f;

    // From 10 to 50000 Hz over 1000 px, 1000 Hz gives 2 x 1000 / 3.699 = 540.7, hence column 541.
    return (float) std::round (std::log10 (frequency / fmin) * (float) width / std::log10 (fmax / fmin));
}

float GraphNode::decibelToY (float decibels) const noexcept
{
    const auto span = decibelRange.getLength();

    if (! (span > 0.0f))
        return 0.0f;

    return (decibelRange.getEnd() - decibels) * (float) height / span;
}

float GraphNode::xToFrequency (float x) const noexcept
{
    if (width <= 0)
        return frequencyRange.getStart();

    // Undoes frequencyToX except for its rounding: with the same range and width, column 541 gives
    // about 1003 Hz, not 1000.
    return frequencyRange.getStart()
         * std::pow (frequencyRange.getEnd() / frequencyRange.getStart(), x / (float) width);
}

void setActiveRecursive (GraphNode* node, bool active)
{
    if (node == nullptr)
        return;

    // The node goes before its children, so a parent is switched on or off ahead of its subtree.
    node->setActive (active);

    for (int i = 0; i < node->getNumChildNodes(); ++i)
        setActiveRecursive (node->getChildNode (i), active);
}
