#pragma once

#include <juce_graphics/juce_graphics.h>

/** Readies the pixels of a new image that is about to be drawn over from end to end: asks the
    system to back them with large pages and to map every page at once, in one call, instead of
    taking a fault per page as each is first written. Call it before anything draws into the
    image; its pixels are left as they are, and it is freed as before. Does nothing where the
    system offers neither. */
void prepareLargeImage (const juce::Image& image);
