/*
 * Keeps a section's handle in step with the node that carries it. A change of axes or size goes to
 * the base class first and then to the handle, so both map the chart alike; a handle that arrives
 * later receives the stored axes and size in setHandle. Painting, animation and pointer calls are
 * passed on, and each of them tolerates a node without a handle.
 */
#include "chart/VORN_GraphPartNode.h"

#include <limits>

VORN_GraphPartNode::VORN_GraphPartNode (juce::Colour c, int bit)
    : GraphColouredNode (c)
    , sectionBit (bit)
{
}

VORN_GraphPartNode::~VORN_GraphPartNode()
{
    // The handle reads handlePoint, so it is destroyed here, while the node's members and base are
    // still alive.
    handle.reset();
}

void VORN_GraphPartNode::setHandle (std::unique_ptr<ChartHandle> newHandle)
{
    handle = std::move (newHandle);

    // A null handle just removes the old one; the node then behaves as one without a handle.
    if (handle == nullptr)
        return;

    handle->setFrequencyRange (frequencyRange.getStart(), frequencyRange.getEnd());
    handle->setDecibelRange (decibelRange.getStart(), decibelRange.getEnd());
    handle->setChartSize (width, height);
}

ChartTextBox* VORN_GraphPartNode::getValueBox() const noexcept
{
    return handle != nullptr ? handle->getValueBox() : nullptr;
}

void VORN_GraphPartNode::setDecibelRange (juce::Range<float> range, bool propagate)
{
    GraphColouredNode::setDecibelRange (range, propagate);

    if (handle != nullptr)
        handle->setDecibelRange (range.getStart(), range.getEnd());
}

void VORN_GraphPartNode::setFrequencyRange (juce::Range<float> range, bool propagate)
{
    GraphColouredNode::setFrequencyRange (range, propagate);

    if (handle != nullptr)
        handle->setFrequencyRange (range.getStart(), range.getEnd());

    // An empty response means that no grid has been laid yet; setNodeSize lays it later with the
    // range stored above.
    if (! response.empty())
    {
        rebuildGrid();
        rebuildPaths();
    }
}

void VORN_GraphPartNode::setNodeSize (int newWidth, int newHeight, bool propagate)
{
    GraphColouredNode::setNodeSize (newWidth, newHeight, propagate);

    if (handle != nullptr)
        handle->setChartSize (newWidth, newHeight);

    // The grid comes first, so the response already has the new width's size when
    // updateFromParameters runs.
    rebuildGrid();
    updateFromParameters();
}

void VORN_GraphPartNode::paintOverlay (juce::Graphics& g)
{
    if (handle != nullptr)
        handle->paint (g);
}

void VORN_GraphPartNode::animationStep (double elapsedMilliseconds)
{
    GraphColouredNode::animationStep (elapsedMilliseconds);

    if (handle != nullptr)
        handle->animationStep (elapsedMilliseconds);
}

void VORN_GraphPartNode::finishAnimation()
{
    GraphColouredNode::finishAnimation();

    if (handle != nullptr)
        handle->finishAnimation();
}

//==============================================================================
float VORN_GraphPartNode::distanceTo (juce::Point<float> point) const noexcept
{
    // The largest float loses against any real distance, so a nearest-handle search passes over a
    // node without a handle.
    return handle != nullptr ? handle->distanceTo (point) : std::numeric_limits<float>::max();
}

void VORN_GraphPartNode::beginHandleDrag (juce::Point<float> point)
{
    if (handle != nullptr)
        handle->beginHandleDrag (point);
}

void VORN_GraphPartNode::dragHandle (juce::Point<float> point)
{
    if (handle != nullptr)
        handle->dragHandle (point);
}

void VORN_GraphPartNode::endHandleDrag()
{
    if (handle != nullptr)
        handle->endHandleDrag();
}

void VORN_GraphPartNode::wheelHandle (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (handle != nullptr)
        handle->wheelHandle (event, wheel);
}

void VORN_GraphPartNode::clickHandleValueBox (const juce::MouseEvent& event)
{
    if (handle != nullptr)
        handle->clickHandleValueBox (event);
}
