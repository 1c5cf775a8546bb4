#pragma once

#include <juce_graphics/juce_graphics.h>

/** Draws an image at an opacity through the context's clip exactly as
    `g.setOpacity (opacity); g.drawImageTransformed (image, transform)` does from an opaque colour,
    a tile of the image at a time where it can (the context's colour is left at that opacity).
    JUCE blits an image by making an edge table of all of the image inside the clip's bounds and
    cutting the gaps between the clip's rectangles out of it, so a clip of a few scattered
    rectangles costs as much as their bounds and more; tiles keep each such table small, and those
    the clip does not reach are skipped. Tiles are used only where each lands on whole pixels of
    the context, as the whole image would, at full opacity (a faded image has the first pixel of
    each run blended a level apart from the rest); elsewhere the image is drawn in one piece. */
void drawImageInTiles (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform, float opacity = 1.0f);
