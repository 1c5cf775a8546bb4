/*
 * Renders the badge into an image of twice the component's width and height and draws it at half
 * scale. resized() looks in the image cache under imageHash first and renders on a miss, then
 * stores the result there for other instances. Until a resize has found or made an image, paint()
 * draws nothing.
 */
#include "editor/Morva_Logo.h"

#include <BinaryData.h>

juce::Image Morva_Logo::getValveIcon()
{
    return juce::ImageCache::getFromMemory (WfResources::valveIcon_png, WfResources::valveIcon_pngSize);
}

void Morva_Logo::resized()
{
    image = juce::ImageCache::getFromHashCode (imageHash);

    // The key carries no size, so a cached image is taken as it is. An empty component renders
    // nothing and leaves the cache unfilled.
    if (image.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto w2 = (float) (2 * getWidth());
    const auto h2 = (float) (2 * getHeight());
    const juce::Rectangle<float> area (w2, h2);

    juce::Path outline;
    outline.loadPathFromData (WfResources::valveLogoBackground_path, (size_t) WfResources::valveLogoBackground_pathSize);

    if (! outline.isEmpty())
        outline.applyTransform (outline.getTransformToScaleToFit (area, false));

    image = juce::Image (juce::Image::ARGB, 2 * getWidth(), 2 * getHeight(), true);

    {
        // The block ends this context, and with it the drawing, before the image goes into the
        // cache.
        juce::Graphics g (image);
        g.setColour (juce::Colours::black);
        g.fillPath (outline);

        constexpr float iconAspect = 82.0f / 217.0f;
        // A 100 x 50 component gives 200 x 100 here, so the area becomes 200 x 75.6; the icon's
        // scale of 0.92 is then raised to 1.
        auto iconArea = h2 >= w2 * iconAspect ? juce::Rectangle<float> (w2, w2 * iconAspect)
                                              : juce::Rectangle<float> (h2 / iconAspect, h2);
        iconArea.setCentre (area.getCentre());

        const auto icon = getValveIcon();

        if (icon.isValid())
        {
            // Scaled up to the area when that is larger, never made smaller than the icon itself.
            const auto scale = juce::jmax (1.0f, juce::jmin (iconArea.getWidth() / (float) icon.getWidth(),
                                                             iconArea.getHeight() / (float) icon.getHeight()));
            const auto iw = (float) icon.getWidth() * scale;
            const auto ih = (float) icon.getHeight() * scale;
            g.drawImageTransformed (icon, juce::AffineTransform::scale (scale).translated (iconArea.getCentreX() - iw / 2.0f,
                                                                                          iconArea.getCentreY() - ih / 2.0f));
        }
    }

    juce::ImageCache::addImageToCache (image, imageHash);
}

void Morva_Logo::paint (juce::Graphics& g)
{
    if (image.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageTransformed (image, juce::AffineTransform::scale (0.5f));
}
