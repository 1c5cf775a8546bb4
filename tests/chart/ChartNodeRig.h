#pragma once

#include "chart/GraphNode.h"
#include "core/ORNqParamCatalogue.h"
#include "support/RegistryFixture.h"

#include <memory>

namespace testing
{
/** Counts the look changes its children report, standing in for the chart's root. */
struct RecordingParentNode : GraphNode
{
    void childNodeChanged (GraphNode*) override { ++changes; }
    void rebuildPaths() override {}
    void paintNode (juce::Graphics&) override {}

    int changes = 0;
};

/** A plain registry and the chart's axes: 10 Hz to 35 kHz, -20 to +20 dB, 700 x 300 px. */
struct ChartNodeRig
{
    static constexpr int width = 700;
    static constexpr int height = 300;

    /** Gives a node the chart's axes and size, the way the chart panel does. */
    static void layOut (GraphNode& node, int w = width, int h = height)
    {
        node.setFrequencyRange ({ 10.0f, 35000.0f }, true);
        node.setDecibelRange ({ -20.0f, 20.0f }, true);
        node.setNodeSize (w, h, true);
    }

    void set (int id, float value) { registry.setAutomatableValue (nullptr, id, value); }
    void setNon (int id, const juce::var& value) { registry.setNonAutomatableValue (nullptr, id, value); }

    RegistryFixture fixture;
    WfParamsManager& registry = fixture.registry;
};

/** The colour of a pixel as the image holds it. */
inline juce::Colour pixelAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }

/** True when the pixel is lit (not the black background). */
inline bool isLit (const juce::Image& image, int x, int y)
{
    const auto c = image.getPixelAt (x, y);
    return c.getRed() + c.getGreen() + c.getBlue() > 30;
}
} // namespace testing
