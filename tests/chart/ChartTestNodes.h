#pragma once

#include "chart/GraphColouredNode.h"
#include "chart/GraphMainNode.h"

#include <vector>

namespace testing
{
/** A leaf node that records what the tree does to it. */
class RecordingGraphNode : public GraphNode
{
public:
    void rebuildPaths() override { ++rebuilds; }
    void paintNode (juce::Graphics&) override {}
    void setActive (bool a) override { active = a; activations.push_back (a); }
    void updateFromParameters() override { ++updates; }

    void setNodeSize (int w, int h, bool propagate) override
    {
        GraphNode::setNodeSize (w, h, propagate);
        sizes.push_back ({ w, h });
        rangesAtSizing.push_back ({ frequencyRange, decibelRange });
    }

    bool active = false;
    std::vector<bool> activations;
    int updates = 0;
    int rebuilds = 0;
    std::vector<std::pair<int, int>> sizes;
    std::vector<std::pair<juce::Range<float>, juce::Range<float>>> rangesAtSizing;
};

/** A channel node that records activation and refreshes. */
class RecordingMainNode : public GraphMainNode
{
public:
    void rebuildPaths() override {}
    void paintNode (juce::Graphics&) override {}
    void setActive (bool a) override { active = a; }
    void updateFromParameters() override { ++updates; }

    bool active = false;
    int updates = 0;
};

/** A coloured curve with a flat response, so its fades can be driven by hand. */
class FlatColouredNode : public GraphColouredNode
{
public:
    FlatColouredNode() : GraphColouredNode (juce::Colours::red) {}

    void computeResponse() override { std::fill (response.begin(), response.end(), level); }
    void placeHandle() override {}

    void setNodeSize (int w, int h, bool propagate) override
    {
        GraphColouredNode::setNodeSize (w, h, propagate);
        response.assign ((size_t) w, level);
        rebuildPaths();
    }

    float level = 0.0f;
};
} // namespace testing
