#pragma once

#include "chart/GraphRootComponent.h"
#include "core/WfParamsManager.h"

#include <functional>

/** The automatable parameters (bit n = id n) that the controls of a section change, as the
    knobs read them to highlight themselves; with the channels linked, both channels' ids.
    0x80000000 for anything that is not one section. */
juce::uint32 sectionParameterMask (int sectionMask, bool linked) noexcept;

/** The interactive EQ chart: builds and owns the curve tree of both channels and the two
    audition overlays, lays them over its whole area, and turns the mouse into chart actions:
    where the pointer is, which section's handle is under it, and that handle's drags, wheel
    and double clicks. It reads no parameter to draw; the nodes follow the registry. */
class ChartPanel : public juce::Component
{
public:
    explicit ChartPanel (WfParamsManager* params);
    ~ChartPanel() override;

    void resized() override;
    void paint (juce::Graphics&) override {}

    /** Sets the axes on the whole tree and the audition overlays; lays out again when sized. */
    void setFrequencyRange (float minHz, float maxHz);
    void setDecibelRange (float minDb, float maxDb);
    /** The millisecond clock of the fades of the whole tree and the audition overlays. */
    void setTimeSource (std::function<double()> millisecondClock);

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    GraphRootComponent& getGraphRoot() noexcept { return graphRoot; }
    int getNumAuditionNodes() const noexcept { return auditionNodes.size(); }
    /** The audition overlay of channel 0 or 1 (a node and a component), null when absent. */
    GraphNode* getAuditionNode (int channel) const noexcept { return auditionNodes[channel]; }
    /** Section mask under the pointer; 0x4000 for none, -1 before the first movement. */
    int getHoveredSection() const noexcept { return hoveredSection; }

private:
    void publishCursor (const juce::MouseEvent& event);
    bool isEditing() const { return graphRoot.isValueBoxEditing(); }
    void buildChannel (ChannelSwitchGraphNode& channelSwitch, int channel);

    WfParamsManager* params;
    int hoveredSection = -1;
    GraphRootComponent graphRoot;
    juce::OwnedArray<GraphNode> auditionNodes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChartPanel)
};
