#pragma once

#include <juce_graphics/juce_graphics.h>

/** Blurs a single-channel image in place with the StackBlur algorithm (rows, then columns).
    Only the first byte of each pixel is read and written, so the image is meant to be
    SingleChannel. The radius is clamped to 2..254; callers skip the call for radius 0. */
void applyStackBlur (juce::Image& image, int radius);
