#include "chart/WfSparseComponentCache.h"

#include <gtest/gtest.h>

// A layer of thin curves and small marks kept in an image: the window must get exactly what the
// layer paints, while only the tiles holding something are drawn from the image, and a part of
// the layer invalidated is painted again and looked at again.

namespace
{
/** A transparent layer with a few marks on it, counting its paints and where they were clipped. */
struct SparseMarks : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        lastClip = g.getClipBounds();
        g.setColour (juce::Colour (0xcc50a0f0));

        for (const auto& m : marks)
            g.fillEllipse (m);

        g.setColour (juce::Colour (0x80f0a030));
        g.drawLine (0.0f, 150.5f, 400.0f, 170.5f, 1.5f);
    }

    std::vector<juce::Rectangle<float>> marks { { 20.0f, 20.0f, 9.0f, 9.0f }, { 300.5f, 60.25f, 3.0f, 3.0f } };
    int paints = 0;
    juce::Rectangle<int> lastClip;
};

/** The layer over an opaque picture, painted as a window paints it, with or without the cache. */
struct SparseCacheRig
{
    explicit SparseCacheRig (bool cached)
    {
        parent.setSize (400, 200);
        parent.addAndMakeVisible (layer);
        layer.setBounds (parent.getLocalBounds());

        if (cached)
        {
            cache = new WfSparseComponentCache (layer);
            layer.setCachedComponentImage (cache);
        }
    }

    juce::Image render (float scale)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt (400 * scale), juce::roundToInt (200 * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.fillAll (juce::Colour (0xff203040));
        parent.paintEntireComponent (g, false);
        return image;
    }

    juce::Component parent;
    SparseMarks layer;
    WfSparseComponentCache* cache = nullptr; // owned by the layer
};

int largestDifference (const juce::Image& a, const juce::Image& b)
{
    auto largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = juce::jmax (largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()));
        }
    }

    return largest;
}
} // namespace

TEST (SparseComponentCache, drawsWhatTheLayerPaintsFromTheTilesThatHoldSomething)
{
    for (const auto scale : { 1.0f, 2.0f, 1.5f })
    {
        SparseCacheRig cached (true), direct (false);
        EXPECT_EQ (largestDifference (cached.render (scale), direct.render (scale)), 0) << "scale " << scale;

        const auto& drawn = cached.cache->getDrawnArea();
        EXPECT_TRUE (drawn.containsPoint ({ 24, 24 })) << "scale " << scale;
        EXPECT_TRUE (drawn.containsPoint ({ 301, 61 })) << "scale " << scale;
        EXPECT_TRUE (drawn.containsPoint ({ 200, 160 })) << "scale " << scale;
        // Nothing lies around the middle of the layer or in its bottom-right corner.
        EXPECT_FALSE (drawn.intersects (juce::Rectangle<int> (120, 80, 100, 40))) << "scale " << scale;
        EXPECT_FALSE (drawn.containsPoint ({ 390, 195 })) << "scale " << scale;
        // A 1.5-pixel line, two marks: a small part of the layer is drawn from the image.
        auto area = 0;

        for (const auto& r : drawn)
            area += r.getWidth() * r.getHeight();

        EXPECT_LT (area, 400 * 200 / 4) << "scale " << scale;
    }
}

TEST (SparseComponentCache, aChangedPartIsPaintedAgainAloneAndItsTilesFollow)
{
    SparseCacheRig cached (true), direct (false);
    cached.render (1.0f);
    const auto paintsBefore = cached.layer.paints;

    // Nothing invalidated: the image is drawn again, the layer not painted.
    cached.render (1.0f);
    EXPECT_EQ (cached.layer.paints, paintsBefore);

    // The small mark moves far away: only the two places it left and reached are painted again.
    for (auto* rig : { &cached, &direct })
    {
        rig->layer.marks[1] = { 100.0f, 100.0f, 3.0f, 3.0f };
        rig->layer.repaint (300, 60, 5, 5);
        rig->layer.repaint (100, 100, 4, 4);
    }

    const auto image = cached.render (1.0f);
    EXPECT_EQ (cached.layer.paints, paintsBefore + 1);
    EXPECT_TRUE (juce::Rectangle<int> (96, 56, 212, 52).contains (cached.layer.lastClip)) << cached.layer.lastClip.toString();
    EXPECT_EQ (largestDifference (image, direct.render (1.0f)), 0);

    const auto& drawn = cached.cache->getDrawnArea();
    EXPECT_TRUE (drawn.containsPoint ({ 101, 101 }));
    EXPECT_FALSE (drawn.containsPoint ({ 301, 61 }));

    // Everything invalidated: painted again whole.
    cached.layer.repaint();
    cached.render (1.0f);
    EXPECT_EQ (cached.layer.paints, paintsBefore + 2);
    EXPECT_EQ (cached.layer.lastClip, cached.layer.getLocalBounds());
}
