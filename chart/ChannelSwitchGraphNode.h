#pragma once

#include "chart/GraphMainNode.h"
#include "chart/GraphSwitchNode.h"
#include "core/WfParamsManager.h"

/** Shows the channel node of the selected channel ("SELECTED CHANNEL"); a one-channel instance
    always shows channel 0. */
class ChannelSwitchGraphNode : public GraphSwitchNode,
                               public WfParamsManager::NonAutomatableParamListener
{
public:
    explicit ChannelSwitchGraphNode (WfParamsManager* params);
    ~ChannelSwitchGraphNode() override;

    void addChildNode (GraphNode* node) override;
    void rebuildPaths() override {}
    void setActive (bool active) override;
    void nonAutomatableParamChanged (int id, juce::var value) override;

    /** The channel node on show, null before the first selection. */
    GraphMainNode* getShownChannel() const noexcept;
    int getNumChannels() const noexcept { return channels.size(); }
    GraphMainNode* getChannel (int index) const noexcept { return channels[index]; }
    int getSelectedChannel() const noexcept { return selectedChannel; }

private:
    juce::Array<GraphMainNode*> channels;
    WfParamsManager* params;
    int selectedChannel = -1;
    bool listening = false;
};
