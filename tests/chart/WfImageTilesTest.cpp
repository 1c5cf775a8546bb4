#include "chart/WfImageTiles.h"

#include "support/Rendering.h"

#include <gtest/gtest.h>

// Drawing an image a tile at a time must give the very pixels one call of JUCE's renderer gives,
// whatever the context's scale, the image's transform and the clip.

namespace
{
juce::Image noiseImage (int w, int h, bool opaque)
{
    juce::Random random (5);
    juce::Image image (opaque ? juce::Image::RGB : juce::Image::ARGB, w, h, false);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                                  (juce::uint8) random.nextInt (256), opaque ? (juce::uint8) 255 : (juce::uint8) random.nextInt (256)));

    return image;
}

struct Case
{
    const char* name;
    float contextScale;
    juce::AffineTransform transform;
    bool opaque;
    float opacity;
};
} // namespace

TEST (ImageTiles, drawsWhatOneDrawOfTheWholeImageDraws)
{
    const Case cases[] {
        { "scale 1", 1.0f, {}, true, 1.0f },
        { "scale 1, shifted", 1.0f, juce::AffineTransform::translation (7.0f, -3.0f), false, 1.0f },
        { "scale 2, image at the display's pixels", 2.0f, juce::AffineTransform::scale (0.5f), true, 1.0f },
        { "scale 1.5, image at the display's pixels", 1.5f, juce::AffineTransform::scale (1.0f / 1.5f), false, 1.0f },
        { "half-transparent", 1.0f, {}, false, 0.5f },
        { "resampled: half a pixel off", 1.0f, juce::AffineTransform::translation (0.5f, 0.0f), true, 1.0f },
        { "resampled: scaled", 1.0f, juce::AffineTransform::scale (0.8f), false, 1.0f },
    };

    // A clip of scattered rectangles, as a window's repaint of a few strips gives.
    juce::RectangleList<int> clip;
    clip.add ({ 2, 10, 60, 150 });
    clip.add ({ 90, 40, 128, 20 });
    clip.add ({ 230, 0, 41, 190 });
    clip.add ({ 300, 170, 5, 5 });

    for (const auto& c : cases)
    {
        const auto image = noiseImage (310, 197, c.opaque);
        const auto w = juce::roundToInt (340 * c.contextScale), h = juce::roundToInt (230 * c.contextScale);

        const auto draw = [&] (int how)
        {
            return testing::renderPainted (w, h, [&] (juce::Graphics& g)
            {
                g.fillCheckerBoard ({ 0.0f, 0.0f, (float) w, (float) h }, 9.0f, 9.0f, juce::Colours::teal, juce::Colours::orange);
                g.addTransform (juce::AffineTransform::scale (c.contextScale));
                g.setOrigin (11, 6);
                g.reduceClipRegion (clip);

                if (how == 1)
                {
                    drawImageInTiles (g, image, c.transform, c.opacity);
                }
                else if (how == 2)
                {
                    g.setOpacity (c.opacity);
                    g.drawImageTransformed (image, c.transform);
                }
            });
        };

        const auto whole = draw (2);
        EXPECT_EQ (testing::countDifferingPixels (draw (1), whole), 0) << c.name;
        // Not a vacuous match: the image did change much of the clipped area.
        EXPECT_GT (testing::countDifferingPixels (draw (0), whole), 10000) << c.name;
    }
}
