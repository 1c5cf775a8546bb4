#include "chart/WfImageTiles.h"

#include <cmath>
#include <optional>

namespace
{
/** Reads the software renderer's current transform, which JUCE keeps to itself, to compose it
    with an image's transform as the renderer does before it draws. */
struct RendererTransform : juce::LowLevelGraphicsSoftwareRenderer
{
    static std::optional<juce::AffineTransform> combinedWith (juce::LowLevelGraphicsContext& context, const juce::AffineTransform& t)
    {
        auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context);

        if (software == nullptr)
            return std::nullopt;

        return (software->*(&RendererTransform::stack))->transform.getTransformWith (t);
    }
};

/** Whether the renderer copies the image's pixels one to one, at whole pixels: it then blits it. */
bool landsOnWholePixels (const juce::AffineTransform& t) noexcept
{
    return t.mat00 == 1.0f && t.mat11 == 1.0f && t.mat01 == 0.0f && t.mat10 == 0.0f
        && t.mat02 == std::floor (t.mat02) && t.mat12 == std::floor (t.mat12);
}
} // namespace

void drawImageInTiles (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform, float opacity)
{
    // As wide as the strips the analyser repaints, and tall enough that a tile's own cost is small
    // beside its pixels.
    constexpr int tileWidth = 128, tileHeight = 64;

    g.setColour (juce::Colours::black.withAlpha (opacity));

    if (! image.isValid() || transform.isSingularity())
        return;

    const auto clip = g.getClipBounds().toFloat().transformedBy (transform.inverted()).getSmallestIntegerContainer();
    const auto area = clip.getIntersection (image.getBounds());

    if (area.isEmpty())
        return;

    const auto tileTransform = [&transform] (juce::Rectangle<int> tile)
    {
        return juce::AffineTransform::translation ((float) tile.getX(), (float) tile.getY()).followedBy (transform);
    };

    const auto forEachTile = [&area] (auto&& call)
    {
        for (int y = area.getY() / tileHeight * tileHeight; y < area.getBottom(); y += tileHeight)
            for (int x = area.getX() / tileWidth * tileWidth; x < area.getRight(); x += tileWidth)
                if (! call (juce::Rectangle<int> (x, y, tileWidth, tileHeight).getIntersection (area)))
                    return false;

        return true;
    };

    // Every tile must land where its pixels lie in the whole image.
    auto& context = g.getInternalContext();
    const auto tiled = opacity >= 1.0f && forEachTile ([&] (juce::Rectangle<int> tile)
    {
        const auto combined = RendererTransform::combinedWith (context, tileTransform (tile));
        return combined.has_value() && landsOnWholePixels (*combined);
    });

    if (! tiled)
    {
        g.drawImageTransformed (image, transform);
        return;
    }

    forEachTile ([&] (juce::Rectangle<int> tile)
    {
        if (! tile.isEmpty() && g.clipRegionIntersects (tile.toFloat().transformedBy (transform).getSmallestIntegerContainer()))
            g.drawImageTransformed (image.getClippedImage (tile), tileTransform (tile));

        return true;
    });
}
