/*
 * Painting brings the stale part of an ARGB image up to date, flags which of its tiles hold a
 * visible pixel, then draws the image through a clip made of those tiles. Invalidation only
 * shrinks the valid area; the work waits for the next paint. Valid and drawn areas are in
 * component coordinates, tile flags in physical pixels, and the scale stored by paint links the
 * two.
 */
#include "chart/WfSparseComponentCache.h"

#include "chart/WfImageTiles.h"

void WfSparseComponentCache::paint (juce::Graphics& g)
{
    scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto compBounds = owner.getLocalBounds();
    const auto imageBounds = compBounds * scale;

    if (image.isNull() || image.getBounds() != imageBounds)
    {
        image = juce::Image (juce::Image::ARGB, juce::jmax (1, imageBounds.getWidth()), juce::jmax (1, imageBounds.getHeight()), true);
        // Rounded up so a partial tile at the edge counts: 100 pixels need (100 + 15) / 16 = 7
        // tiles.
        tilesAcross = (image.getWidth() + tileSize - 1) / tileSize;
        tilesDown = (image.getHeight() + tileSize - 1) / tileSize;
        occupied.assign ((size_t) (tilesAcross * tilesDown), false);
        validArea.clear();
    }

    if (! validArea.containsRectangle (compBounds))
    {
        juce::RectangleList<int> redrawn (compBounds);
        redrawn.subtract (validArea);

        {
            juce::Graphics imG (image);
            auto& lg = imG.getInternalContext();
            lg.addTransform (juce::AffineTransform::scale (scale));

            // With the valid parts clipped out, neither the clear nor the component's painting
            // below can touch pixels that are being kept.
            for (const auto& r : validArea)
                lg.excludeClipRectangle (r);

            lg.setFill (juce::Colours::transparentBlack);
            // Replaces instead of blending, since blending transparent black would leave the old
            // pixels there.
            lg.fillRect (compBounds, true);
            lg.setFill (juce::Colours::black);
            // Painted without the component's alpha, which is applied once when the image is drawn
            // below.
            owner.paintEntireComponent (imG, true);
        }

        const auto pixels = redrawn.getBounds().toFloat().transformedBy (juce::AffineTransform::scale (scale));
        findOccupiedTiles (pixels.getSmallestIntegerContainer().getIntersection (image.getBounds()));
        updateDrawnArea();
    }

    validArea = compBounds;

    if (drawnArea.isEmpty())
        return;

    juce::Graphics::ScopedSaveState state (g);

    if (! g.reduceClipRegion (drawnArea))
        return;

    // The ratio of the real sizes, not 1 / scale, because the image size is rounded: 101 units at
    // 1.25 give 126 pixels, not 126.25.
    drawImageInTiles (g, image, juce::AffineTransform::scale ((float) compBounds.getWidth() / (float) imageBounds.getWidth(),
                                                             (float) compBounds.getHeight() / (float) imageBounds.getHeight()),
                      owner.getAlpha());
}

void WfSparseComponentCache::findOccupiedTiles (juce::Rectangle<int> physical)
{
    if (physical.isEmpty())
        return;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // The right and bottom edges are exclusive, hence the - 1: pixels 0 to 32 touch tiles 0 and 1,
    // not 2.
    const auto tx0 = physical.getX() / tileSize, tx1 = (physical.getRight() - 1) / tileSize;
    const auto ty0 = physical.getY() / tileSize, ty1 = (physical.getBottom() - 1) / tileSize;

    for (int ty = ty0; ty <= ty1; ++ty)
    {
        const auto y0 = ty * tileSize, y1 = juce::jmin (data.height, y0 + tileSize);

        for (int tx = tx0; tx <= tx1; ++tx)
        {
            const auto x0 = tx * tileSize, x1 = juce::jmin (data.width, x0 + tileSize);
            auto any = false;

            // The whole tile is scanned, even beyond the redrawn part, because kept pixels count
            // towards its flag too.
            for (int y = y0; y < y1 && ! any; ++y)
            {
                const auto* row = reinterpret_cast<const juce::uint32*> (data.getLinePointer (y));

                // Premultiplied pixels: a pixel with no coverage is all zero.
                for (int x = x0; x < x1; ++x)
                    any = any || row[x] != 0;
            }

            occupied[(size_t) (ty * tilesAcross + tx)] = any;
        }
    }
}

void WfSparseComponentCache::updateDrawnArea()
{
    drawnArea.clear();
    const auto toLogical = juce::AffineTransform::scale (1.0f / scale);

    for (int ty = 0; ty < tilesDown; ++ty)
    {
        for (int tx = 0; tx < tilesAcross;)
        {
            if (! occupied[(size_t) (ty * tilesAcross + tx)])
            {
                ++tx;
                continue;
            }

            // A run of occupied tiles along the row is one rectangle.
            auto end = tx + 1;

            while (end < tilesAcross && occupied[(size_t) (ty * tilesAcross + end)])
                ++end;

            const auto run = juce::Rectangle<int>::leftTopRightBottom (tx * tileSize, ty * tileSize, end * tileSize, (ty + 1) * tileSize);
            // Rounded outwards so no pixel is clipped off: at scale 1.5, tiles 2 to 4 span pixels
            // 32 to 80 and become 21 to 54.
            drawnArea.add (run.toFloat().transformedBy (toLogical).getSmallestIntegerContainer());
            tx = end;
        }
    }
}

bool WfSparseComponentCache::invalidateAll()
{
    validArea.clear();
    return true;
}

bool WfSparseComponentCache::invalidate (const juce::Rectangle<int>& area)
{
    validArea.subtract (area);
    // Returning true lets JUCE carry the repaint on to the parent.
    return true;
}

void WfSparseComponentCache::releaseResources()
{
    // A null image makes the next paint allocate and redraw everything.
    image = {};
    occupied.clear();
    drawnArea.clear();
    validArea.clear();
}
