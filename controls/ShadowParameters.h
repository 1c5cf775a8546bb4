#pragma once

#include <juce_graphics/juce_graphics.h>

/** How a shadow looks: its colour, how far it is moved from the shape, how soft it is and
    by how many pixels the shape is grown before blurring. */
struct ShadowParameters
{
    ShadowParameters() = default;

    ShadowParameters (juce::Colour shadowColour, juce::Point<int> shadowOffset, int blurRadius, int shadowSpread)
        : colour (shadowColour), offset (shadowOffset), radius (blurRadius), spread (shadowSpread)
    {
    }

    juce::Colour colour { 0xff000000 };
    juce::Point<int> offset;
    int radius = 0;
    int spread = 0;
};

/** Draws the blurred shadow of the path (not the path itself). With fillUnderShape false the
    shadow is only painted outside the shape. Leaves the shadow colour set on the context
    when fillUnderShape is true. */
void drawDropShadowForPath (const ShadowParameters& shadow, juce::Graphics& g, const juce::Path& path,
                            bool fillUnderShape = true);

/** Draws a shadow inside the path along its edge, as if the path were a hole lit from the
    offset's opposite side. The path itself is not drawn; the context is left as it was. */
void drawInnerShadowForPath (const ShadowParameters& shadow, juce::Graphics& g, const juce::Path& path);

/** drawInnerShadowForPath for a context that draws straight onto whole pixels (an image's own
    Graphics, moved by whole pixels at most, never scaled or rotated): the same pixels, drawn a
    band of rows at a time, which keeps JUCE's clip for a large soft shadow small. */
void drawInnerShadowForPathInPixels (const ShadowParameters& shadow, juce::Graphics& g, const juce::Path& path);
