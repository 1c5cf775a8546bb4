/*
 * Keeps at most one child on show: showChild moves the active flags to it before refreshing it and
 * telling the parent, and painting looks it up again by index.
 */
#include "chart/GraphSwitchNode.h"

void GraphSwitchNode::paintNode (juce::Graphics& g)
{
    if (auto* child = getShownChild())
        child->paintNode (g);
}

GraphNode* GraphSwitchNode::getShownChild() const noexcept
{
    return juce::isPositiveAndBelow (shownChild, children.size()) ? children[shownChild] : nullptr;
}

void GraphSwitchNode::showChild (int index)
{
    if (index == shownChild)
        return;

    shownChild = index;

    // An index such as -1 is stored too: getShownChild then gives nullptr and nothing is painted.
    if (! juce::isPositiveAndBelow (index, children.size()))
        return;

    for (int i = 0; i < children.size(); ++i)
    {
        auto* child = children[i];
        child->setActive (i == index);

        for (int j = 0; j < child->getNumChildNodes(); ++j)
            setActiveRecursive (child->getChildNode (j), i == index);
    }

    children[index]->updateFromParameters();

    if (parent != nullptr)
        parent->childNodeChanged (this);
}
