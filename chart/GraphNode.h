#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** How a chart section shows itself: hidden while the mouse is outside the editor, else idle,
    dragged or hovered, each in an engaged and a bypassed form. */
enum HighlightState
{
    highlightHidden = 0,
    highlightIdle = 1,
    highlightDragged = 2,
    highlightHovered = 3,
    highlightBypassedIdle = 4,
    highlightBypassedDragged = 5,
    highlightBypassedHovered = 6
};

/** Dragged wins over hovered; nothing shows while the mouse is outside the editor. */
HighlightState getHighlightState (bool overEditor, bool engaged, bool dragged, bool hovered) noexcept;

/** The fill and outline alphas a section curve fades to in each state. */
struct HighlightTargets
{
    float fill = 0.0f;
    float outline = 0.0f;
};

HighlightTargets getHighlightTargets (HighlightState state) noexcept;

/** Every chart fade runs linearly over this time, from wherever it stands when re-targeted. */
constexpr double chartFadeMilliseconds = 250.0;

/** Section mask that stands for no section. */
constexpr int noSectionMask = 0x4000;

/** One alpha of a chart element moving linearly to its target. */
struct FadingAlpha
{
    float value = 0.0f;
    float step = 0.0f; // per millisecond
    float target = 0.0f;

    /** Sets the target and the step that reaches it in 250 ms from the current value. */
    void setTarget (float newTarget) noexcept;
    /** Moves by step x ms, never past the target and never outside 0..1. */
    void advance (double milliseconds) noexcept;
    /** Jumps to the target (clamped to 0..1) and stops. */
    void finish() noexcept;
};

/** Colour alpha byte of a chart alpha: 255 from 1 up, 0 from 0 down, else rounded. */
juce::uint8 chartAlphaToByte (float alpha) noexcept;

/** Picks the handle nearest to the pointer: only handles closer than 200 px count, and of two at
    the same distance the smaller section mask wins, whatever order they are offered in. */
class NearestHandleSearch
{
public:
    static constexpr float maximumDistance = 200.0f;

    void consider (int sectionMask, float distance) noexcept;
    /** The chosen section mask, 0x4000 when none was close enough. */
    int getResult() const noexcept { return result; }

private:
    float best = std::numeric_limits<float>::max();
    int result = noSectionMask;
};

//==============================================================================
/** A node of the EQ chart's curve tree. Every node covers the whole chart area and knows the
    chart's axes and pixel size; parents own their children. Message thread only. */
class GraphNode
{
public:
    GraphNode() = default;
    virtual ~GraphNode();

    /** Takes ownership; null is ignored. */
    virtual void addChildNode (GraphNode* node);
    virtual void setDecibelRange (juce::Range<float> range, bool propagate);
    virtual void setFrequencyRange (juce::Range<float> range, bool propagate);
    virtual void setNodeSize (int width, int height, bool propagate);
    /** A node's look changed: passed upward until the root repaints. */
    virtual void childNodeChanged (GraphNode* node);
    virtual void rebuildPaths() = 0;
    virtual void updateFromParameters() {}
    virtual void paintNode (juce::Graphics& g) = 0;
    virtual void paintOverlay (juce::Graphics&) {}
    /** Registers (true) or drops (false) the node's parameter listeners. */
    virtual void setActive (bool) {}
    virtual void animationStep (double elapsedMilliseconds);
    virtual void finishAnimation();
    /** A node's fade targets changed (from any cause: hover, drag, engage, slope...): passed
        upward; the root starts its fade clock. */
    virtual void fadeTargetsChanged();

    GraphNode* getParentNode() const noexcept { return parent; }
    int getNumChildNodes() const noexcept { return children.size(); }
    GraphNode* getChildNode (int index) const noexcept { return children[index]; }

    juce::Range<float> getDecibelRange() const noexcept { return decibelRange; }
    juce::Range<float> getFrequencyRange() const noexcept { return frequencyRange; }
    int getNodeWidth() const noexcept { return width; }
    int getNodeHeight() const noexcept { return height; }
    float getLineThickness() const noexcept { return lineThickness; }

    /** round(log10(f / fmin) x width / log10(fmax / fmin)), as a float holding that integer. */
    float frequencyToX (float frequency) const noexcept;
    /** (dBmax - dB) x height / (dBmax - dBmin). */
    float decibelToY (float decibels) const noexcept;
    /** The frequency that pixel column x stands for: fmin (fmax / fmin)^(x / width). */
    float xToFrequency (float x) const noexcept;

protected:
    GraphNode* parent = nullptr;
    juce::OwnedArray<GraphNode> children;
    juce::Range<float> decibelRange { 0.0f, 0.0f };
    juce::Range<float> frequencyRange { 10.0f, 50000.0f };
    int width = 0;
    int height = 0;
    /** The window scale: outlines are stroked this many pixels wide (times their own factor). */
    float lineThickness = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE (GraphNode)
};

/** setActive on the node, then, child by child, on each subtree. */
void setActiveRecursive (GraphNode* node, bool active);
