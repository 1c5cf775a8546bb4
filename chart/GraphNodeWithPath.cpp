/*
 * Keeps the chart-to-pixel transform in step with the dB range and height, and reserves path
 * storage when the size is set. The base setters run first, because updateTransform reads the
 * values they store.
 */
#include "chart/GraphNodeWithPath.h"

void GraphNodeWithPath::setDecibelRange (juce::Range<float> range, bool propagate)
{
    GraphNode::setDecibelRange (range, propagate);
    updateTransform();
}

void GraphNodeWithPath::setFrequencyRange (juce::Range<float> range, bool propagate)
{
    // No transform update is needed, since x is already in pixel columns.
    GraphNode::setFrequencyRange (range, propagate);
}

void GraphNodeWithPath::setNodeSize (int newWidth, int newHeight, bool propagate)
{
    GraphNode::setNodeSize (newWidth, newHeight, propagate);

    if (hasDrawableAxes())
    {
        // A curve of width points then never reallocates while it is rebuilt.
        const auto coordinates = juce::roundToInt (3.2 * width);
        areaPath.preallocateSpace (coordinates);
        outlinePath.preallocateSpace (coordinates);
    }

    updateTransform();
}

bool GraphNodeWithPath::hasDrawableAxes() const noexcept
{
    return height >= 1 && decibelRange.getEnd() - decibelRange.getStart() > 0.0f;
}

void GraphNodeWithPath::updateTransform() noexcept
{
    if (! hasDrawableAxes())
    {
        transform = {};
        return;
    }

    // For -20 to 20 dB at height 400 the scale is 10, so 5 dB maps to 200 - 50 = 150.
    const auto scale = (float) height / (decibelRange.getEnd() - decibelRange.getStart());
    transform = juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, -scale, decibelRange.getEnd() * scale);
}
