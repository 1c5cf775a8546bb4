#pragma once

#include "chart/GraphNodeWithPath.h"

class ChartHandle;

/** The whole-channel curve node, parent of the channel's section nodes. Besides its own look
    it is the level through which the chart root reaches the section handles of the channel on
    show; the channel node overrides the routing below (these defaults find no section). */
class GraphMainNode : public GraphNodeWithPath
{
public:
    virtual void setNoSectionHighlighted (bool noneHighlighted) { noSectionHighlighted = noneHighlighted; }
    virtual void setEngaged (bool shouldBeEngaged) { engaged = shouldBeEngaged; }
    /** Stores the flag; a change makes the chart repaint. */
    void setMouseOverEditor (bool isOverEditor);

    //==============================================================================
    // Pointer routing to the section handles, by section mask. A mask the channel does not
    // hold does nothing.

    /** True while any section's value box has its text editor open. */
    virtual bool isValueBoxEditing() const { return false; }
    /** The section whose handle is nearest (NearestHandleSearch rules); 0x4000 for none. */
    virtual int findNearestHandle (juce::Point<float>) const { return noSectionMask; }
    virtual void beginHandleDrag (int /*section*/, juce::Point<float>) {}
    virtual void dragHandle (int /*section*/, juce::Point<float>) {}
    virtual void endHandleDrag (int /*section*/) {}
    virtual void wheelHandle (int /*section*/, const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
    virtual void clickHandleValueBox (int /*section*/, const juce::MouseEvent&) {}

protected:
    /** The whole-channel fill (the base's area path stays empty here). */
    juce::Path fillPath;
    bool overEditor = false;
    bool noSectionHighlighted = false;
    bool engaged = false;
    FadingAlpha fill;
    FadingAlpha outline;
};
