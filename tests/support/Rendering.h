#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace testing
{
/** The component and its children drawn at scale, as a display with that scale factor shows
    them: the image is the component's size times scale, and at least a pixel each way, since
    JUCE has no empty image while a component without an area still paints. */
inline juce::Image renderScaled (juce::Component& c, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) c.getWidth() * scale)),
                       juce::jmax (1, juce::roundToInt ((float) c.getHeight() * scale)), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
    return image;
}

/** A transparent w x h image with what paint draws into it. */
inline juce::Image renderPainted (int w, int h, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

inline int alphaAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha(); }

/** How many pixels of two images of one size differ in any channel. */
inline int countDifferingPixels (const juce::Image& a, const juce::Image& b)
{
    int differing = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    return differing;
}
} // namespace testing
