/*
 * Checks a painter that fades the edges of an area, by its settings and by the pixels it draws.
 * The settings are flags, fade widths, margins and gradients, held per edge. Painting goes two
 * ways: paintInArea masks with a single given colour, while paint uses the stored gradients. The
 * tests set the size before they paint or read gradient positions, because the strips are placed
 * from it.
 */
#include "controls/WfGradientMaskPainter.h"

#include "support/Rendering.h"

#include <gtest/gtest.h>

namespace
{
using testing::alphaAt;

/** Alpha of a linear fade over the pixel centred at position p, opaque at `opaqueAt` and clear at `clearAt`. */
double fadeAlpha (double p, double opaqueAt, double clearAt)
{
    // Works in either direction, since the signs of both differences cancel. With opaque at 30 and
    // clear at 70, position 49.5 gives -20.5 / -40 = 0.51, an alpha of about 131. The two ends
    // must differ, or this divides by zero.
    return 255.0 * juce::jlimit (0.0, 1.0, (p - clearAt) / (opaqueAt - clearAt));
}
} // namespace

TEST (WfGradientMaskPainter, StartsWithABottomFadeOf80)
{
    WfGradientMaskPainter painter;
    EXPECT_TRUE (painter.edgesEnabled[WfGradientMaskPainter::bottom]);
    EXPECT_FALSE (painter.edgesEnabled[WfGradientMaskPainter::top]);
    EXPECT_FALSE (painter.edgesEnabled[WfGradientMaskPainter::left]);
    EXPECT_FALSE (painter.edgesEnabled[WfGradientMaskPainter::right]);

    for (int edge = 0; edge < 4; ++edge)
    {
        EXPECT_EQ (painter.fadeWidths[edge], 80);
        EXPECT_EQ (painter.margins[edge], 0);
    }

    EXPECT_EQ (painter.areaWidth, 0);
    EXPECT_EQ (painter.areaHeight, 0);
}

TEST (WfGradientMaskPainter, OnlyTheBottomEdgePaintsOneFadeStrip)
{
    WfGradientMaskPainter painter;
    painter.setSize (120, 200);
    const auto image = testing::renderPainted (120, 200, [&] (juce::Graphics& g) { painter.paintInArea (g, juce::Colours::black); });

    // Clear at y = 120, opaque at y = 200; nothing above the strip.
    for (const auto y : { 125, 160, 199 })
        EXPECT_NEAR (alphaAt (image, 60, y), fadeAlpha (y + 0.5, 200.0, 120.0), 4.0) << y;

    EXPECT_EQ (alphaAt (image, 60, 119), 0);
    EXPECT_EQ (alphaAt (image, 60, 10), 0);
    // The outermost columns, above the bottom strip, would show a left or right fade if one were
    // painted.
    EXPECT_EQ (alphaAt (image, 0, 60), 0);
    EXPECT_EQ (alphaAt (image, 119, 60), 0);
}

TEST (WfGradientMaskPainter, InAreaPaintsMarginsSolidAndFadesInward)
{
    // The analyser's settings: left and bottom edges, a left margin.
    WfGradientMaskPainter painter;
    // The first flag is the bottom edge and the third the left one, as the pixel checks below
    // confirm.
    painter.setEdgesEnabled (true, false, true, false);
    painter.setFadeWidth (40);
    painter.setMargins (30);
    painter.setSize (300, 200);

    const juce::Colour mask (0xff181419);
    const auto image = testing::renderPainted (300, 200, [&] (juce::Graphics& g) { painter.paintInArea (g, mask); });

    EXPECT_EQ (image.getPixelAt (5, 50), mask);  // the solid margin
    EXPECT_EQ (image.getPixelAt (29, 50), mask);
    EXPECT_NEAR (alphaAt (image, 49, 50), fadeAlpha (49.5, 30.0, 70.0), 4.0);
    EXPECT_EQ (alphaAt (image, 71, 50), 0);
    // The margin of 30 does not apply at the bottom: the fade runs right up to y = 200, whereas a
    // solid margin would make row 190 fully opaque.
    EXPECT_NEAR (alphaAt (image, 150, 190), fadeAlpha (190.5, 200.0, 160.0), 4.0);
    EXPECT_EQ (alphaAt (image, 150, 100), 0);
}

TEST (WfGradientMaskPainter, GradientsArePlacedAcrossTheirFadeStrips)
{
    WfGradientMaskPainter painter;
    painter.gradients[WfGradientMaskPainter::left] = juce::ColourGradient (juce::Colours::red, 0, 0, juce::Colours::blue, 1, 0, false);
    // Leaves this gradient with a single colour, to see it filled up to two.
    painter.gradients[WfGradientMaskPainter::right].addColour (0.0, juce::Colours::green);
    painter.setFadeWidth (20);
    painter.setMargins (10);
    painter.setSize (200, 100);

    struct Expected
    {
        int edge;
        juce::Point<float> first, second;
    };

    // Both points run from left to right or top to bottom, whichever side is the outer one. The
    // margin moves the left strip alone, to 10 .. 30; the right one ends at the full width, 200 -
    // 20 = 180 to 200. All four are placed although just the bottom edge is enabled by default.
    const Expected expected[] {
        { WfGradientMaskPainter::bottom, { 0, 80 }, { 0, 100 } },
        { WfGradientMaskPainter::top, { 0, 0 }, { 0, 20 } },
        { WfGradientMaskPainter::left, { 10, 0 }, { 30, 0 } },
        { WfGradientMaskPainter::right, { 180, 0 }, { 200, 0 } },
    };

    for (const auto& e : expected)
    {
        const auto& gradient = painter.gradients[e.edge];
        EXPECT_EQ (gradient.getNumColours(), 2) << e.edge;
        EXPECT_EQ (gradient.point1, e.first) << e.edge;
        EXPECT_EQ (gradient.point2, e.second) << e.edge;
        EXPECT_FALSE (gradient.isRadial);
    }

    // Colours are kept; a gradient with fewer than two gets transparent black for the rest.
    EXPECT_EQ (painter.gradients[WfGradientMaskPainter::left].getColour (0), juce::Colours::red);
    EXPECT_EQ (painter.gradients[WfGradientMaskPainter::left].getColour (1), juce::Colours::blue);
    EXPECT_EQ (painter.gradients[WfGradientMaskPainter::right].getColour (0), juce::Colours::green);
    EXPECT_EQ (painter.gradients[WfGradientMaskPainter::right].getColour (1), juce::Colour (0x00000000));
}

TEST (WfGradientMaskPainter, PaintUsesTheGradientsAndTheirOuterColourForMargins)
{
    WfGradientMaskPainter painter;
    // Switches off the default bottom fade, so the left strip is all there is to see.
    painter.setEdgesEnabled (false, false, true, false);
    painter.gradients[WfGradientMaskPainter::left] = juce::ColourGradient (juce::Colours::red, 0, 0, juce::Colours::blue, 1, 0, false);
    painter.setFadeWidth (40);
    painter.setMargins (20);
    painter.setSize (200, 50);

    const auto image = testing::renderPainted (200, 50, [&] (juce::Graphics& g) { painter.paint (g); });

    EXPECT_EQ (image.getPixelAt (5, 25), juce::Colours::red);   // the margin takes the outer (first) colour
    // The fade covers x = 20 to 60. Pixel 22 lies about 6 % into it and pixel 58 about 96 %, so
    // each is still close to its end colour.
    EXPECT_GT (image.getPixelAt (22, 25).getRed(), 200);        // the fade starts red ...
    EXPECT_GT (image.getPixelAt (58, 25).getBlue(), 200);       // ... and ends blue
    EXPECT_EQ (alphaAt (image, 100, 25), 0);                    // nothing beyond the strip
}
