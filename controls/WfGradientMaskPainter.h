#pragma once

#include <juce_graphics/juce_graphics.h>

/** Paints colour fades along the edges of an area, e.g. to let a chart fade into its
    background. Each edge has a solid margin along the border and a fade strip inside it.
    Edge order of every array: bottom, top, left, right. */
struct WfGradientMaskPainter
{
    enum Edge
    {
        bottom = 0,
        top,
        left,
        right
    };

    WfGradientMaskPainter();

    void setSize (int width, int height);
    /** One fade width for all four edges. */
    void setFadeWidth (int width);
    /** Sets the left margin; the other three become 0. */
    void setMargins (int leftMargin);
    void setEdgesEnabled (bool bottomOn, bool topOn, bool leftOn, bool rightOn);

    /** Rebuilds every edge's gradient as two colours placed across its fade strip. */
    void updateGradients();

    /** Paints the enabled edges with their own gradients. */
    void paint (juce::Graphics& g) const;
    /** Paints the enabled edges in one colour, fading to transparent towards the inside. */
    void paintInArea (juce::Graphics& g, juce::Colour colour) const;

    juce::ColourGradient gradients[4];
    int fadeWidths[4] { 80, 80, 80, 80 };
    int margins[4] {};
    int areaWidth = 0;
    int areaHeight = 0;
    bool edgesEnabled[4] { true, false, false, false };
};
