/*
 * Builds the gradients, glow images, conical discs and text outlines that controls paint with.
 * Nothing is kept between calls: the functions draw into the context, path or image they are
 * handed, or return a new gradient. Where pixels must be computed, masked or resampled, they first
 * go into a transparent ARGB scratch image, which is then drawn to the target. Only
 * renderGlowImage leaves its result with the caller, in an image that doubles as its own cache.
 */
#include "controls/DrawingEffects.h"

#include <cmath>

juce::ColourGradient radialGradient (juce::Point<float> centre, float radius,
                                     std::initializer_list<std::pair<double, juce::uint32>> stops)
{
    // A default gradient carries no colours, so the stops are the whole ramp and should begin at
    // position 0.
    juce::ColourGradient gradient;
    gradient.point1 = centre;
    // For a radial gradient only the distance between the two points counts, so the direction of
    // this offset is arbitrary.
    gradient.point2 = centre.translated (radius, 0.0f);
    gradient.isRadial = true;

    for (auto& stop : stops)
        gradient.addColour (stop.first, juce::Colour (stop.second));

    return gradient;
}

void drawPathThroughImage (juce::Graphics& g, int side, const juce::Path& path, juce::Colour colour,
                           const juce::AffineTransform& transform)
{
    juce::Image scratch (juce::Image::ARGB, side, side, true);
    {
        // The inner scope ends the drawing context before the image is read below.
        juce::Graphics sg (scratch);
        sg.setColour (colour);
        sg.fillPath (path);
    }

    g.drawImageTransformed (scratch, transform);
}

void renderGlowImage (juce::Image& image, float radius, juce::Colour colour)
{
    const auto size = juce::roundToInt (2.0f * radius);

    // Only the width is compared. To get another colour at the same size, the caller must reset
    // the image first.
    if (image.isValid() && image.getWidth() == size)
        return;

    if (image.isValid())
        image.clear (image.getBounds());

    if (size <= 0)
    {
        image = {};
        return;
    }

    image = juce::Image (juce::Image::ARGB, size, size, true);

    const auto s = (float) size;
    const auto h = s / 2.0f;
    const auto e = s / 15.0f;
    juce::Graphics g (image);

    juce::ColourGradient outer (colour, h, h, colour.withAlpha ((juce::uint8) 0), s, h, true);
    // The colour stays solid up to 45% of the radius and only then fades to transparent at the
    // rim.
    outer.addColour (0.45, colour);
    g.setGradientFill (outer);
    g.fillEllipse (0.0f, 0.0f, s, s);

    // The core is a paler tint, clamped per channel: 0xffff3b5e has green 59 and blue 94, which
    // become 230 and 223.
    const auto core = juce::Colour ((juce::uint8) colour.getRed(), (juce::uint8) juce::jmin (255, colour.getGreen() + 171),
                                    (juce::uint8) juce::jmin (255, colour.getBlue() + 129), (juce::uint8) 255);
    g.setGradientFill (juce::ColourGradient (core, h, h, colour, h + s / 4.0f, h, true));
    g.fillEllipse (s / 4.0f, s / 4.0f, s / 2.0f, s / 2.0f);
    g.setColour (core);
    g.drawEllipse (s / 4.0f, s / 4.0f, s / 2.0f, s / 2.0f, e * 0.75f);
}

void drawConicalGradient (juce::Graphics& g, const juce::ColourGradient& gradient, float diameter, float areaSize,
                          float shiftX, float shiftY, float ringWidth)
{
    const auto n = juce::roundToInt (diameter);

    if (n <= 0)
        return;

    juce::Image disc (juce::Image::ARGB, n, n, true);
    juce::HeapBlock<juce::PixelARGB> lookup;
    // The table's length depends on the distance between the gradient's two points, so that
    // distance limits how finely the colours follow the angle.
    const auto numEntries = gradient.createLookupTable (juce::AffineTransform(), lookup);

    {
        const juce::Image::BitmapData pixels (disc, juce::Image::BitmapData::writeOnly);
        const auto half = diameter / 2.0f;
        const auto dx = juce::roundToInt (shiftX), dy = juce::roundToInt (shiftY);
        // Wraps once, enough for shifts of up to n either way: with n = 10 and a shift of 3,
        // column 8 lands on 1. The bounds check below drops whatever a larger shift leaves
        // outside.
        const auto wrap = [n] (int v) { return v < 0 ? v + n : (v >= n ? v - n : v); };

        for (int i = 0; i < n; ++i)
        {
            for (int j = 0; j < n; ++j)
            {
                // Index 0 lies left of the centre; angles grow clockwise on screen.
                const auto angle = std::atan2 ((float) i - half, (float) j - half);
                // Maps -pi..pi onto the table: straight up is -pi/2, a quarter of the way in, and
                // right is 0, halfway.
                const auto index = juce::roundToInt ((float) (numEntries - 1) * (angle + juce::MathConstants<float>::pi)
                                                     / juce::MathConstants<float>::twoPi);
                const auto x = wrap (j + dx), y = wrap (i + dy);

                if (juce::isPositiveAndBelow (x, n) && juce::isPositiveAndBelow (y, n))
                    *reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y)) = lookup[juce::jlimit (0, numEntries - 1, index)];
            }
        }
    }

    const auto offset = (float) juce::roundToInt ((areaSize - diameter) / 2.0f);

    if (ringWidth > 0.0f && ringWidth < diameter / 2.0f)
    {
        juce::Image ring (juce::Image::ARGB, n, n, true);

        {
            juce::Graphics rg (ring);
            rg.setColour (juce::Colours::red);
            // The stroke is centred on its ellipse, so insetting by half its width keeps it inside
            // the image: a width of 6 covers 0 to 6 from the edge.
            rg.drawEllipse (ringWidth / 2.0f, ringWidth / 2.0f, (float) n - ringWidth, (float) n - ringWidth, ringWidth);
        }

        juce::Image masked (juce::Image::ARGB, n, n, true);

        {
            juce::Graphics mg (masked);
            // Only the ring's alpha matters as a mask; its red never shows.
            mg.reduceClipRegion (ring, juce::AffineTransform());
            mg.drawImageAt (disc, 0, 0);
        }

        g.drawImageAt (masked, (int) offset, (int) offset);
        return;
    }

    // A full disc: the caller's clip stays reduced to it.
    juce::Path circle;
    // The disc image is filled into its corners, so this clip is what makes it round.
    circle.addEllipse (offset, offset, (float) n, (float) n);
    g.reduceClipRegion (circle);
    g.drawImageAt (disc, (int) offset, (int) offset);
}

void addFittedTextToPath (juce::Path& path, const juce::Font& font, const juce::String& text, float x, float y,
                          float width, float height, juce::Justification justification, float minimumHorizontalScale,
                          bool clearFirst)
{
    juce::GlyphArrangement glyphs;
    // One line at most; a minimum scale of 0 selects the library's default squeeze limit.
    glyphs.addFittedText (font, text, x, y, width, height, justification, 1, minimumHorizontalScale);

    if (clearFirst)
        path.clear();

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        juce::Path outline;
        glyphs.getGlyph (i).createPath (outline);
        path.addPath (outline);
    }
}

void addFittedTextToPathInArea (juce::Path& path, const juce::Font& font, const juce::String& text,
                                juce::Rectangle<float> area, juce::Justification justification, float minimumHorizontalScale)
{
    addFittedTextToPath (path, font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification,
                         minimumHorizontalScale, false);
}
