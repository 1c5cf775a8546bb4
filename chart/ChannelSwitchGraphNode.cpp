/*
 * Listens for the selected channel and shows the child with that index, after clearing the dragged
 * section. The stored index starts at -1, so the first selection of a channel counts as a change.
 */
#include "chart/ChannelSwitchGraphNode.h"

#include "core/ORNqParamCatalogue.h"

ChannelSwitchGraphNode::ChannelSwitchGraphNode (WfParamsManager* p)
    : params (p)
{
}

ChannelSwitchGraphNode::~ChannelSwitchGraphNode()
{
    setActive (false);
}

void ChannelSwitchGraphNode::addChildNode (GraphNode* node)
{
    if (node == nullptr)
        return;

    GraphSwitchNode::addChildNode (node);

    if (auto* channel = dynamic_cast<GraphMainNode*> (node))
        channels.add (channel);
}

void ChannelSwitchGraphNode::setActive (bool active)
{
    if (params == nullptr)
        return;

    if (active)
    {
        listening = true;
        params->addNonAutomatableParamListener (this, NonAutomatableParamId::selectedChannel, false);
    }
    else if (listening)
    {
        // The flag lets the destructor call setActive (false) without removing a listener that was
        // not added.
        listening = false;
        params->removeNonAutomatableParamListener (this, NonAutomatableParamId::selectedChannel);
    }
}

void ChannelSwitchGraphNode::nonAutomatableParamChanged (int id, juce::var value)
{
    if (id != NonAutomatableParamId::selectedChannel || params == nullptr)
        return;

    // A one-channel instance always shows its only channel.
    const bool oneChannel = (int) params->getNonAutomatableValue (NonAutomatableParamId::processorBusCount) == 1;
    const int index = oneChannel ? 0 : (int) value;

    if (index == selectedChannel)
        return;

    // No section of the newly shown channel may start out dragged.
    params->setNonAutomatableValue (nullptr, NonAutomatableParamId::mouseDragFilter, noSectionMask);
    // Stored before showChild, so code reached from there already sees the new index.
    selectedChannel = index;
    showChild (index);

    if (parent != nullptr)
        parent->childNodeChanged (this);
}

GraphMainNode* ChannelSwitchGraphNode::getShownChannel() const noexcept
{
    // Also null when the shown child is not a GraphMainNode.
    return dynamic_cast<GraphMainNode*> (getShownChild());
}
