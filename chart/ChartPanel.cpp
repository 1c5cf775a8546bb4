/*
 * Builds the curve tree of both channels and the two audition overlays, then turns mouse events
 * into registry values and handle actions. hoveredSection links the events: a move sets it from
 * the nearest handle, and press, drag, release, wheel and double click act on the section it
 * holds, so the move has to come first. While a value box is being typed into, the mouse handlers
 * do nothing beyond publishing the cursor position. The panel also registers its graph root with
 * the registry and has to take it out again before the root is destroyed.
 */
#include "chart/ChartPanel.h"

#include "chart/AuditionGraphNode.h"
#include "chart/ChannelGraphNode.h"
#include "chart/DigitalPartGraphNode.h"
#include "chart/PassivePartGraphNode.h"
#include "chart/WfSparseComponentCache.h"
#include "core/ORNqParamCatalogue.h"

// Each section is one bit: 1 to 32 for channel 1, and the same six shifted by 6, 64 to 2048, for
// channel 2. The table holds channel 1's ids only. Unlinked, 256 >> 6 is 4, which gives loBoostCh1
// and loHzCh1, and moving those bits up by one turns them into channel 2's ids.
juce::uint32 sectionParameterMask (int sectionMask, bool linked) noexcept
{
    // Ids must stay below 31: the mask has 32 bits, and bit 31 is the answer for no section.
    auto bit = [] (int id) { return (juce::uint32) 1 << id; };

    // Ids of one section of channel 1; channel 2's are the next ids of each pair.
    auto channelOneIds = [&] (int section) -> juce::uint32
    {
        switch (section)
        {
            case 1:  return bit (dspHpfFrequencyCh1) | bit (dspHpfSlopeCh1);
            case 2:  return bit (dspLpfFrequencyCh1) | bit (dspLpfSlopeCh1);
            case 4:  return bit (loBoostCh1) | bit (loHzCh1);
            // Low boost and low cut share one frequency, so loHzCh1 is in the masks of both.
            case 8:  return bit (loCutCh1) | bit (loHzCh1);
            case 16: return bit (hiBoostCurveCh1) | bit (hiBoostCh1) | bit (hiBoostKHzCh1);
            case 32: return bit (hiCutCh1) | bit (hiCutKHzCh1);
            default: return 0;
        }
    };

    const bool secondChannel = sectionMask >= 64 && sectionMask <= 2048;
    const auto ids = channelOneIds (secondChannel ? sectionMask >> 6 : sectionMask);

    // Combined sections have to be caught by the second test, as the table alone can miss them: 65
    // (64 | 1) shifts down to 1 and would pass as a single section of channel 2. The values 0x4000
    // and -1 match no table entry and end here too.
    if (ids == 0 || (sectionMask & (sectionMask - 1)) != 0)
        return 0x80000000u;

    if (linked)
        return ids | (ids << 1);

    return secondChannel ? ids << 1 : ids;
}

//==============================================================================
ChartPanel::ChartPanel (WfParamsManager* p)
    : params (p)
{
    auto* channelSwitch = new ChannelSwitchGraphNode (params);

    for (int channel = 0; channel < 2; ++channel)
        buildChannel (*channelSwitch, channel);

    graphRoot.addChildNode (channelSwitch);
    graphRoot.setVisible (true);
    // The curves change only with their settings, fades, drags and hovering, while the analyser
    // under them repaints with every frame: they are drawn from an image kept of them, only
    // where they have something to draw.
    graphRoot.setCachedComponentImage (new WfSparseComponentCache (graphRoot));
    addAndMakeVisible (graphRoot);

    // Added after graphRoot, so the overlays lie in front of the curves. addChildComponent does
    // not make them visible.
    for (auto* node : auditionNodes)
        if (auto* component = dynamic_cast<juce::Component*> (node))
            addChildComponent (component);

    if (params != nullptr)
    {
        // From here on the registry refers to graphRoot, so each listener added in this block
        // needs its counterpart in the destructor.
        params->addNonAutomatableParamListener (&graphRoot, NonAutomatableParamId::mouseOverEditor, true);
        params->addNonAutomatableParamListener (&graphRoot, NonAutomatableParamId::mouseOverFilter, true);
        params->addNonAutomatableParamListener (&graphRoot, NonAutomatableParamId::mouseDragFilter, true);
        params->addNonAutomatableParamListener (&graphRoot, NonAutomatableParamId::scaleFactor, false);
        params->addAutomatableParamListener (&graphRoot, engageCh1, true);
        params->addAutomatableParamListener (&graphRoot, engageCh2, true);
    }
}

ChartPanel::~ChartPanel()
{
    // graphRoot is a member and is destroyed only after this body, so it is still valid while the
    // registry lets go of it. params has to outlive the panel for this.
    if (params != nullptr)
    {
        params->removeNonAutomatableParamListener (&graphRoot, NonAutomatableParamId::mouseOverEditor);
        params->removeNonAutomatableParamListener (&graphRoot, NonAutomatableParamId::mouseOverFilter);
        params->removeNonAutomatableParamListener (&graphRoot, NonAutomatableParamId::mouseDragFilter);
        params->removeNonAutomatableParamListener (&graphRoot, NonAutomatableParamId::scaleFactor);
        params->removeAutomatableParamListener (&graphRoot, engageCh1);
        params->removeAutomatableParamListener (&graphRoot, engageCh2);
    }

    auditionNodes.clear (true);
}

// Called for channel 0 and then channel 1, which makes the index in auditionNodes equal to the
// channel; getAuditionNode relies on that.
void ChartPanel::buildChannel (ChannelSwitchGraphNode& channelSwitch, int channel)
{
    auto* channelNode = new ChannelGraphNode (params, channel);

    // Section colours are the same for both channels.
    VORN_GraphPartNode* sections[] = {
        new LoBoostPartGraphNode (params, channel, juce::Colour (0xffffca3a)),
        new LoCutPartGraphNode (params, channel, juce::Colour (0xff8ac926)),
        new HiBoostPartGraphNode (params, channel, juce::Colour (0xff1982c4)),
        new HiCutPartGraphNode (params, channel, juce::Colour (0xff6a4c93)),
        new HpfPartGraphNode (params, channel, juce::Colour (0xffff595e)),
        new LpfPartGraphNode (params, channel, juce::Colour (0xffff595e)),
    };

    for (auto* section : sections)
    {
        // The box becomes a child component of graphRoot itself, while its section goes under the
        // channel node, so the two sit at different places in the tree.
        if (auto* box = section->getValueBox())
            graphRoot.addChildComponent (box);

        channelNode->addChildNode (section);
    }

    channelSwitch.addChildNode (channelNode);
    auditionNodes.add (new AuditionGraphNode (params, channel));
}

void ChartPanel::resized()
{
    graphRoot.setBounds (getLocalBounds());

    // The array holds GraphNode pointers, so the cast is needed to reach the component side of an
    // overlay.
    for (auto* node : auditionNodes)
        if (auto* component = dynamic_cast<juce::Component*> (node))
            component->setBounds (getLocalBounds());
}

void ChartPanel::setTimeSource (std::function<double()> millisecondClock)
{
    graphRoot.setTimeSource (millisecondClock);

    for (auto* node : auditionNodes)
        if (auto* audition = dynamic_cast<AuditionGraphNode*> (node))
            audition->setTimeSource (millisecondClock);
}

void ChartPanel::setFrequencyRange (float minHz, float maxHz)
{
    // An upper limit that is not above the lower one gives an empty range at the lower one: 1000
    // and 20 become 1000 to 1000.
    const juce::Range<float> range (minHz, minHz < maxHz ? maxHz : minHz);
    graphRoot.setFrequencyRange (range, true);

    for (auto* node : auditionNodes)
        node->setFrequencyRange (range, false);

    // Without a size there is nothing to lay out yet; the first real resize does it with the new
    // range.
    if (getWidth() > 0 && getHeight() > 0)
        resized();
}

void ChartPanel::setDecibelRange (float minDb, float maxDb)
{
    const juce::Range<float> range (minDb, minDb < maxDb ? maxDb : minDb);
    graphRoot.setDecibelRange (range, true);

    for (auto* node : auditionNodes)
        node->setDecibelRange (range, false);

    if (getWidth() > 0 && getHeight() > 0)
        resized();
}

//==============================================================================
void ChartPanel::publishCursor (const juce::MouseEvent& event)
{
    if (params == nullptr)
        return;

    // x comes first, then y. The callers publish before they test isEditing(), so the position
    // stays current while a value is typed.
    juce::Array<juce::var> xy { (double) event.position.x, (double) event.position.y };
    params->setNonAutomatableValue (nullptr, NonAutomatableParamId::chartCursorXYCoord, xy);
}

void ChartPanel::mouseMove (const juce::MouseEvent& event)
{
    publishCursor (event);

    if (isEditing())
        return;

    const auto section = graphRoot.findNearestHandle (event.position);

    // Only a change of the handle under the pointer is published, not every move.
    if (section == hoveredSection)
        return;

    hoveredSection = section;

    if (params == nullptr)
        return;

    const bool linked = juce::roundToInt (params->getAutomatableValue (channelLinked)) != 0;
    params->setNonAutomatableValue (nullptr, NonAutomatableParamId::mouseOverFilter, section);
    params->setNonAutomatableValue (nullptr, NonAutomatableParamId::mouseOverParam,
                                    (int) sectionParameterMask (section, linked));
}

void ChartPanel::mouseEnter (const juce::MouseEvent& event)
{
    publishCursor (event);

    if (isEditing())
        return;

    if (params != nullptr)
        params->setNonAutomatableValue (nullptr, NonAutomatableParamId::mouseOverChart, true);

    // Finds the handle at the entry point at once instead of waiting for the next move.
    mouseMove (event);
}

void ChartPanel::mouseExit (const juce::MouseEvent&)
{
    // Leaving the chart while a value is typed keeps both hoveredSection and the published hover
    // values.
    if (isEditing())
        return;

    hoveredSection = noSectionMask;

    if (params == nullptr)
        return;

    params->setNonAutomatableValue (nullptr, NonAutomatableParamId::mouseOverChart, false);
    params->setNonAutomatableValue (nullptr, NonAutomatableParamId::mouseOverFilter, noSectionMask);
    params->setNonAutomatableValue (nullptr, NonAutomatableParamId::mouseOverParam, (int) 0x80000000u);
}

void ChartPanel::mouseDown (const juce::MouseEvent& event)
{
    if (isEditing())
        return;

    if (params != nullptr)
        params->setNonAutomatableValue (nullptr, NonAutomatableParamId::mouseDragFilter, hoveredSection);

    if (hoveredSection == noSectionMask)
        return;

    // JUCE sends mouseDrag instead of mouseMove while a button is held, so hoveredSection stays
    // put and the drag keeps its handle even when the pointer passes nearer to another.
    graphRoot.beginHandleDrag (hoveredSection, event.position);
    repaint();
}

void ChartPanel::mouseDrag (const juce::MouseEvent& event)
{
    publishCursor (event);

    if (isEditing() || hoveredSection == noSectionMask)
        return;

    graphRoot.dragHandle (hoveredSection, event.position);
}

void ChartPanel::mouseUp (const juce::MouseEvent&)
{
    if (isEditing() || hoveredSection == noSectionMask)
        return;

    graphRoot.endHandleDrag (hoveredSection);
    repaint();
}

void ChartPanel::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (isEditing() || hoveredSection == noSectionMask)
        return;

    // JUCE reports a double click after the second release, so the drag begun by that press has
    // already ended here.
    graphRoot.clickHandleValueBox (hoveredSection, event);
}

void ChartPanel::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (isEditing() || hoveredSection == noSectionMask)
        return;

    graphRoot.wheelHandle (hoveredSection, event, wheel);
}
