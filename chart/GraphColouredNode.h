#pragma once

#include "chart/GraphNodeWithPath.h"

#include <vector>

/** A curve in one colour whose fill and outline alphas follow the section's highlight: the
    base of the section curves and the audition overlay. */
class GraphColouredNode : public GraphNodeWithPath
{
public:
    explicit GraphColouredNode (juce::Colour colour);

    void rebuildPaths() override;
    void paintNode (juce::Graphics& g) override;
    void animationStep (double elapsedMilliseconds) override;
    void finishAnimation() override;

    /** Derives the state from the four flags; a new state re-targets both fades. */
    virtual void updateHighlight();
    /** Fills `response` with one dB value per pixel column. */
    virtual void computeResponse() = 0;
    /** Places the handle while the outline is still in chart coordinates. */
    virtual void placeHandle() = 0;

    void setEngaged (bool shouldBeEngaged);
    void setHovered (bool shouldBeHovered);
    void setMouseOverEditor (bool isOverEditor);
    void setDragged (bool shouldBeDragged);

    HighlightState getHighlightState() const noexcept { return highlightState; }
    float getFillAlpha() const noexcept { return fill.value; }
    float getOutlineAlpha() const noexcept { return outline.value; }
    const FadingAlpha& getFillFade() const noexcept { return fill; }
    const FadingAlpha& getOutlineFade() const noexcept { return outline; }
    juce::Colour getColour() const noexcept { return colour; }

protected:
    juce::Colour colour;
    HighlightState highlightState = highlightHidden;
    /** dB per pixel column; empty until a subclass sizes it (curves are drawn only then). */
    std::vector<float> response;
    FadingAlpha fill;
    FadingAlpha outline;
    bool engaged = false;
    bool hovered = false;
    bool overEditor = false;
    bool dragged = false;
};
