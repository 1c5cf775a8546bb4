#pragma once

#include "chart/ChartHandle.h"
#include "chart/GraphColouredNode.h"

#include <memory>

/** The curve of one equalizer section of a channel, in the section's colour, with the
    section's draggable handle placed on it. Message thread only. */
class VORN_GraphPartNode : public GraphColouredNode
{
public:
    VORN_GraphPartNode (juce::Colour colour, int sectionBit);
    ~VORN_GraphPartNode() override;

    void setDecibelRange (juce::Range<float> range, bool propagate) override;
    void setFrequencyRange (juce::Range<float> range, bool propagate) override;
    void setNodeSize (int width, int height, bool propagate) override;
    /** The handle, over every curve of the chart. */
    void paintOverlay (juce::Graphics& g) override;
    void animationStep (double elapsedMilliseconds) override;
    void finishAnimation() override;

    /** Replaces the handle by a new one of the node's kind. */
    virtual void createHandle() = 0;

    ChartHandle* getHandle() const noexcept { return handle.get(); }
    /** The handle's value box, or none when the node has no handle. */
    ChartTextBox* getValueBox() const noexcept;
    /** The section's bit in the section masks. */
    int getSection() const noexcept { return sectionBit; }
    const std::vector<float>& getResponse() const noexcept { return response; }
    juce::Point<float> getHandlePoint() const noexcept { return handlePoint; }

    //==============================================================================
    // Pointer routing to the handle; nothing happens without one.
    float distanceTo (juce::Point<float> point) const noexcept;
    void beginHandleDrag (juce::Point<float> point);
    void dragHandle (juce::Point<float> point);
    void endHandleDrag();
    void wheelHandle (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel);
    void clickHandleValueBox (const juce::MouseEvent& event);

protected:
    /** Sizes the response for the node's width and lays its frequency grid over the range. */
    virtual void rebuildGrid() = 0;

    /** Keeps a new handle and hands it the node's axes and size. */
    void setHandle (std::unique_ptr<ChartHandle> newHandle);

    int sectionBit;
    std::unique_ptr<ChartHandle> handle;
    /** Where the handle's centre sits, in chart pixels; the handle reads it. */
    juce::Point<float> handlePoint;
};
