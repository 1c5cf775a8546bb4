#include "editor/PanelBoxBackground.h"

#include "controls/ShadowParameters.h"
#include "core/LargePages.h"
#include "core/SharedConstants.h"

juce::Image renderPanelBoxBackground (int width2, int height2, float s, const juce::StringArray& captionLines)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width2), juce::jmax (1, height2), true);

    // The fill below writes nearly every pixel: map the image's pages in one go.
    prepareLargeImage (image);

    juce::Graphics g (image);

    const auto corner = 2.0f * (float) juce::roundToInt (10.0f * s);
    const auto area = image.getBounds().toFloat();

    juce::Path box;
    box.addRoundedRectangle (area, corner);
    g.setColour (juce::Colour (0xff141617));
    g.fillPath (box);

    // A recessed box: the shadow darkens the box along its edge and stays inside it, so the
    // corners outside the rounding remain transparent over the panel's texture.
    drawInnerShadowForPathInPixels (ShadowParameters (juce::Colours::black, {}, juce::roundToInt (corner), 0), g, box);

    const auto inset = 0.6f * s;
    g.setColour (juce::Colours::white.withAlpha (0.2f));
    g.drawRoundedRectangle (area.reduced (inset), corner - inset, 1.2f * s);

    g.setColour (juce::Colour (0xffe8e8e8));
    const auto lineTop = 2 * juce::roundToInt (12.5f * s);
    const auto lineHeight = 2 * juce::roundToInt (13.0f * s);
    auto fontHeight = 26.0f * s;

    for (int i = 0; i < captionLines.size(); ++i)
    {
        g.setFont (getFontBold().withHeight (juce::jlimit (0.1f, 10000.0f, fontHeight)));
        g.drawText (captionLines[i], juce::Rectangle<int> (0, lineTop + i * lineHeight, width2, lineHeight),
                    juce::Justification::centred, true);
        fontHeight *= 0.9f;
    }

    return image;
}
