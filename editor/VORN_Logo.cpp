/*
 * Renders two title lines and a version line into a bitmap of twice the component's size and
 * paints it at half scale. The cache is asked first, so text is drawn only when no bitmap is
 * stored under imageHash.
 */
#include "editor/VORN_Logo.h"

#include "core/SharedConstants.h"

#include <cmath>

void VORN_Logo::resized()
{
    image = juce::ImageCache::getFromHashCode (imageHash);

    if (image.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return;

    // At width 126 c is 1, so w2 is 252 and each title line is 2 * 16 = 32 bitmap pixels high, 16
    // on screen.
    const auto c = (float) getWidth() / 126.0f;
    const auto w2 = 2 * getWidth();
    const auto line = 2 * (int) std::nearbyint (15.6f * c);
    image = juce::Image (juce::Image::ARGB, w2, 2 * getHeight(), true);

    {
        juce::Graphics g (image);
        g.setColour (textColour);
        g.setFont (getFontBold().withHeight (24.0f * 1.2f * c));
        g.drawText ("WF", juce::Rectangle<int> (0, 0, w2, line), juce::Justification::centred, true);
        g.drawText ("vORN", juce::Rectangle<int> (0, line, w2, line), juce::Justification::centred, true);
        g.setFont (getFontBold().withHeight (18.0f * 1.2f * c));
        g.drawText (juce::String ("v") + version,
                    juce::Rectangle<int> (0, 2 * (int) std::nearbyint (31.2f * c), w2, 2 * (int) std::nearbyint (12.0f * c)),
                    juce::Justification::centredTop, true);
    }

    juce::ImageCache::addImageToCache (image, imageHash);
}

void VORN_Logo::paint (juce::Graphics& g)
{
    if (image.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageTransformed (image, juce::AffineTransform::scale (0.5f));
}
