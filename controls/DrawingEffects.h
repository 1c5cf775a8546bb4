#pragma once

#include "controls/ShadowParameters.h"
#include "controls/StackBlur.h"

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>
#include <utility>

/** A radial gradient centred at centre reaching radius; each stop is (position, ARGB). */
juce::ColourGradient radialGradient (juce::Point<float> centre, float radius,
                                     std::initializer_list<std::pair<double, juce::uint32>> stops);

/** Fills path with colour in a transparent side x side scratch image and draws that image
    through transform, so the transform resamples the filled pixels rather than the outline. */
void drawPathThroughImage (juce::Graphics& g, int side, const juce::Path& path, juce::Colour colour,
                           const juce::AffineTransform& transform);

/** Renders the glow of a lit light into image: a square of round (2 x radius) pixels. An
    image that already has that width is kept as it is, so this can run on every resize. */
void renderGlowImage (juce::Image& image, float radius, juce::Colour colour);

/** Draws a disc (or, with 0 < ringWidth < diameter / 2, a ring touching the disc's edge)
    whose colour follows the gradient around its centre, clockwise from the left. The disc
    is centred in a square area of areaSize; shiftX and shiftY rotate the pattern's pixels.
    A full disc leaves the context's clip reduced to the disc. */
void drawConicalGradient (juce::Graphics& g, const juce::ColourGradient& gradient, float diameter, float areaSize,
                          float shiftX, float shiftY, float ringWidth);

/** Appends the outline of the text, laid out on one line and fitted into the box, to path. */
void addFittedTextToPath (juce::Path& path, const juce::Font& font, const juce::String& text, float x, float y,
                          float width, float height, juce::Justification justification,
                          float minimumHorizontalScale = 0.0f, bool clearFirst = false);

/** The same for a rectangle; never clears the path first. */
void addFittedTextToPathInArea (juce::Path& path, const juce::Font& font, const juce::String& text,
                                juce::Rectangle<float> area, juce::Justification justification,
                                float minimumHorizontalScale = 0.0f);
