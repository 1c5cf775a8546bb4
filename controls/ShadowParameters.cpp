#include "controls/ShadowParameters.h"

#include "controls/StackBlur.h"

namespace
{
/** The smallest integer box holding the path, grown by margin on every side. */
juce::Rectangle<int> shapeBox (const juce::Path& path, int margin)
{
    return path.getBounds().getSmallestIntegerContainer().expanded (margin);
}

bool isTooSmall (juce::Rectangle<int> area)
{
    return area.isEmpty() || area.getWidth() <= 2 || area.getHeight() <= 2;
}

/** The path moved by offset, in the coordinates of a mask image covering area. */
juce::Path shiftedIntoMask (const juce::Path& path, juce::Point<int> offset, juce::Rectangle<int> area)
{
    juce::Path shifted (path);
    shifted.applyTransform (juce::AffineTransform::translation ((float) (offset.x - area.getX()),
                                                                (float) (offset.y - area.getY())));
    return shifted;
}

void strokeOutline (juce::Graphics& g, const juce::Path& path, int spread)
{
    g.strokePath (path, juce::PathStrokeType ((float) (2 * spread), juce::PathStrokeType::mitered,
                                              juce::PathStrokeType::butt));
}
} // namespace

void drawDropShadowForPath (const ShadowParameters& shadow, juce::Graphics& g, const juce::Path& path, bool fillUnderShape)
{
    const auto margin = shadow.radius + shadow.spread + 1;
    const auto clipBox = g.getClipBounds().expanded (margin);
    const auto area = shapeBox (path, margin).translated (shadow.offset.x, shadow.offset.y).getIntersection (clipBox);

    if (isTooSmall (area))
        return;

    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);

    {
        juce::Graphics mg (mask);
        const auto shifted = shiftedIntoMask (path, shadow.offset, area);
        mg.setColour (juce::Colours::white);

        if (! shifted.isEmpty())
            mg.fillPath (shifted);

        if (shadow.spread > 0)
            strokeOutline (mg, shifted, shadow.spread);
    }

    if (shadow.radius > 0)
        applyStackBlur (mask, shadow.radius);

    if (fillUnderShape)
    {
        g.setColour (shadow.colour);
        g.drawImageAt (mask, area.getX(), area.getY(), true);
        return;
    }

    // Only outside the shape: clip to the area minus the shape.
    const juce::Graphics::ScopedSaveState state (g);
    juce::Path outside (path);
    outside.addRectangle (area);
    outside.setUsingNonZeroWinding (false);
    g.reduceClipRegion (outside);
    g.setColour (shadow.colour);
    g.drawImageAt (mask, area.getX(), area.getY(), true);
}

namespace
{
void drawInnerShadow (const ShadowParameters& shadow, juce::Graphics& g, const juce::Path& path, int bandRows)
{
    const auto margin = shadow.radius + shadow.spread + 1;
    const auto clipBox = g.getClipBounds().expanded (margin);
    const auto box = shapeBox (path, margin);
    const auto area = box.getUnion (box.translated (shadow.offset.x, shadow.offset.y)).getIntersection (clipBox);

    if (isTooSmall (area))
        return;

    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);

    {
        juce::Graphics mg (mask);
        const auto shifted = shiftedIntoMask (path, shadow.offset, area);

        // Everything outside the moved shape casts the shadow.
        juce::Path outside (shifted);
        outside.addRectangle (0.0f, 0.0f, (float) area.getWidth(), (float) area.getHeight());
        outside.setUsingNonZeroWinding (false);
        mg.setColour (juce::Colours::white);
        mg.fillPath (outside);

        if (shadow.spread > 1)
            strokeOutline (mg, shifted, shadow.spread);
    }

    if (shadow.radius > 0)
        applyStackBlur (mask, shadow.radius);

    const auto drawBand = [&] (const juce::Rectangle<int>* band)
    {
        const juce::Graphics::ScopedSaveState state (g);

        if (band != nullptr)
            g.reduceClipRegion (*band);

        g.reduceClipRegion (path);
        g.setColour (shadow.colour);
        g.drawImageAt (mask, area.getX(), area.getY(), true);
    };

    if (bandRows <= 0)
    {
        drawBand (nullptr);
        return;
    }

    // Clipping to a soft mask gives JUCE's clip an edge wherever the alpha changes, nearly every
    // pixel here: over a whole large box its edge table grows to megabytes and is copied each
    // time it grows. A band's table stays small. A whole-pixel rectangle leaves the clip's rows
    // inside it exactly as they were, so the bands give the pixels of one pass.
    const auto rows = g.getClipBounds().getIntersection (area);

    for (int top = rows.getY(); top < rows.getBottom(); top += bandRows)
    {
        const juce::Rectangle<int> band (rows.getX(), top, rows.getWidth(), juce::jmin (bandRows, rows.getBottom() - top));
        drawBand (&band);
    }
}
} // namespace

void drawInnerShadowForPath (const ShadowParameters& shadow, juce::Graphics& g, const juce::Path& path)
{
    drawInnerShadow (shadow, g, path, 0);
}

void drawInnerShadowForPathInPixels (const ShadowParameters& shadow, juce::Graphics& g, const juce::Path& path)
{
    drawInnerShadow (shadow, g, path, 32);
}
