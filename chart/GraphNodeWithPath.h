#pragma once

#include "chart/GraphNode.h"

/** A node that draws a curve: an area path between the curve and the 0 dB line and an outline,
    both built in chart coordinates (x in pixel columns, y in dB) and mapped to pixels. */
class GraphNodeWithPath : public GraphNode
{
public:
    void setDecibelRange (juce::Range<float> range, bool propagate) override;
    void setFrequencyRange (juce::Range<float> range, bool propagate) override;
    void setNodeSize (int width, int height, bool propagate) override;

    const juce::Path& getAreaPath() const noexcept { return areaPath; }
    const juce::Path& getOutlinePath() const noexcept { return outlinePath; }
    /** Chart coordinates to pixels: y_pixel = (dBmax - dB) h / (dBmax - dBmin). */
    const juce::AffineTransform& getTransform() const noexcept { return transform; }

protected:
    /** Identity until the node has a height and a non-empty dB range. */
    void updateTransform() noexcept;
    /** True once the transform maps dB to pixels. */
    bool hasDrawableAxes() const noexcept;

    juce::Path areaPath;
    juce::Path outlinePath;
    juce::AffineTransform transform;
};
