#pragma once

#include "chart/GraphNode.h"

/** Shows one of its children and keeps only that one's subtree active. */
class GraphSwitchNode : public GraphNode
{
public:
    void paintNode (juce::Graphics& g) override;

    /** Activates child index (and its children), deactivates the others, refreshes the shown
        child from the parameters and tells the parent. The same index again does nothing. */
    void showChild (int index);
    int getShownChildIndex() const noexcept { return shownChild; }
    GraphNode* getShownChild() const noexcept;

protected:
    int shownChild = -1;
};
