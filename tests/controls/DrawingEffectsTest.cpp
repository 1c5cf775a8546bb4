/*
 * Draws shadows, glows, conical gradients and fitted text into small off-screen images or paths,
 * then checks chosen pixels or bounds against values worked out by hand. Most tests pass a painter
 * lambda to testing::renderPainted and probe the image it returns. Where an effect must equal
 * another way of drawing, both are rendered and compared over the whole image. Several tests also
 * read the clip or fill the context after the effect, because what an effect leaves behind in the
 * caller's graphics state is part of what is tested.
 */
#include "controls/DrawingEffects.h"

#include "support/Rendering.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using testing::alphaAt;

// Looks at alpha alone and stops at the first pixel that holds anything. An image without pixels
// counts as transparent.
bool isTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (alphaAt (image, x, y) != 0)
                return false;

    return true;
}

// Returns the largest alpha gap at one pixel, or 0 for images without pixels. The loops follow a's
// size, so both images should be equally large. Colour is not compared: two shapes of different
// hue but equal coverage give 0.
int maxAlphaDifference (const juce::Image& a, const juce::Image& b)
{
    int worst = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            worst = std::max (worst, std::abs (alphaAt (a, x, y) - alphaAt (b, x, y)));

    return worst;
}

// With whole-number coordinates the edges fall between pixels, so without blur a pixel is either
// fully covered or untouched. That is why the tests can ask for exactly 0 or 255 right beside an
// edge.
juce::Path rectanglePath (float x, float y, float w, float h)
{
    juce::Path p;
    p.addRectangle (x, y, w, h);
    return p;
}

// Checks each channel on its own with EXPECT, so one bad probe reports all its wrong channels, and
// the label tells which probe it was.
void expectColourNear (juce::Colour actual, juce::Colour expected, int tolerance, const std::string& where)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << where;
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << where;
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << where;
    EXPECT_NEAR (actual.getAlpha(), expected.getAlpha(), tolerance) << where;
}

// Opaque, so a fully covered pixel reads alpha 255 and partial coverage shows directly as a lower
// alpha.
const juce::Colour red { 0xffff0000 };
} // namespace

//==============================================================================
TEST (DropShadow, WithoutBlurOrSpreadItIsThePathMovedByTheOffset)
{
    juce::Path ellipse;
    // The fractional position gives antialiased edges, which would show a shadow shifted by part
    // of a pixel.
    ellipse.addEllipse (20.5f, 15.0f, 37.0f, 23.0f);

    for (const auto offset : { juce::Point<int> (0, 0), juce::Point<int> (7, -4), juce::Point<int> (-3, 9) })
    {
        const auto shadow = testing::renderPainted (100, 80, [&] (juce::Graphics& g)
                                    { drawDropShadowForPath (ShadowParameters (red, offset, 0, 0), g, ellipse, true); });
        const auto direct = testing::renderPainted (100, 80, [&] (juce::Graphics& g)
                                    {
                                        g.setColour (red);
                                        g.fillPath (ellipse, juce::AffineTransform::translation ((float) offset.x, (float) offset.y));
                                    });

        // One level of alpha is allowed for rounding at the antialiased edge.
        EXPECT_LE (maxAlphaDifference (shadow, direct), 1) << offset.toString();
        // The ellipse's centre is (39, 26.5), from 20.5 + 37 / 2 and 15 + 23 / 2, so this pixel
        // lies deep inside it for each offset and must have the exact colour. The alpha comparison
        // above would not notice a wrong one.
        EXPECT_EQ (shadow.getPixelAt (39 + offset.x, 26 + offset.y), red);
    }
}

TEST (DropShadow, BlurSoftensTheEdgeSymmetrically)
{
    const auto path = rectanglePath (40, 40, 40, 40);
    const auto image = testing::renderPainted (120, 120, [&] (juce::Graphics& g)
                               { drawDropShadowForPath (ShadowParameters (red, { 0, 0 }, 8, 0), g, path, true); });

    EXPECT_EQ (alphaAt (image, 60, 60), 255);               // deep inside
    // Pixel 10 is about 30 px left of the edge at 40, far more than the blur radius of 8.
    EXPECT_EQ (alphaAt (image, 10, 60), 0);                 // beyond the radius
    EXPECT_GT (alphaAt (image, 38, 60), 0);                 // spilled over the edge
    EXPECT_LT (alphaAt (image, 41, 60), 255);               // softened inside the edge
    // The square covers 40 to 80. Pixel 38 has its centre at 38.5 and pixel 81 at 81.5, both 1.5
    // px outside, so they mirror each other; 38 and 82 would not.
    EXPECT_NEAR (alphaAt (image, 38, 60), alphaAt (image, 81, 60), 1);
    EXPECT_NEAR (alphaAt (image, 60, 38), alphaAt (image, 60, 81), 1);
}

TEST (DropShadow, SpreadGrowsTheShape)
{
    const auto path = rectanglePath (40, 40, 40, 40);
    const auto image = testing::renderPainted (120, 120, [&] (juce::Graphics& g)
                               { drawDropShadowForPath (ShadowParameters (red, { 0, 0 }, 0, 5), g, path, true); });

    // A spread of 5 widens the square from 40..80 to 35..85. Pixels 36 and 84 lie just inside the
    // new edges and 34 just outside, which pins the growth to the pixel.
    EXPECT_EQ (alphaAt (image, 36, 60), 255); // within 5 px outside the edge
    EXPECT_EQ (alphaAt (image, 84, 60), 255);
    EXPECT_EQ (alphaAt (image, 34, 60), 0);   // beyond the spread
}

TEST (DropShadow, NotUnderTheShapeLeavesTheShapeClear)
{
    const auto path = rectanglePath (40, 40, 40, 40);
    const auto image = testing::renderPainted (120, 120, [&] (juce::Graphics& g)
                               {
                                   drawDropShadowForPath (ShadowParameters (red, { 6, 6 }, 0, 0), g, path, false);
                                   // Read inside the painter, after the call: the clip bounds must
                                   // again be the whole image, whatever clipping the effect used
                                   // to spare the shape.
                                   EXPECT_EQ (g.getClipBounds(), juce::Rectangle<int> (0, 0, 120, 120));
                               });

    // The shape covers 40..80 and the moved shadow 46..86. (60, 60) lies in both and must stay
    // clear, while (83, 83) lies in the shadow alone.
    EXPECT_EQ (alphaAt (image, 60, 60), 0);   // inside the shape
    EXPECT_EQ (alphaAt (image, 83, 83), 255); // the moved part outside it
    EXPECT_EQ (alphaAt (image, 30, 30), 0);
}

TEST (DropShadow, NothingIsDrawnOutsideTheClipOrForTinyAreas)
{
    const auto farAway = testing::renderPainted (100, 100, [] (juce::Graphics& g)
                                 {
                                     // The clip ends at 20, while the shape starts at 70 and its
                                     // blur of 4 reaches only a few pixels further out, so the two
                                     // never meet.
                                     g.reduceClipRegion (0, 0, 20, 20);
                                     drawDropShadowForPath (ShadowParameters (red, { 0, 0 }, 4, 0), g, rectanglePath (70, 70, 20, 20), true);
                                 });
    EXPECT_TRUE (isTransparent (farAway));

    // A 1 px path without blur or spread still has an area of 3 px (the margin of 1 on each
    // side), so it is drawn.
    const auto thin = testing::renderPainted (50, 50, [] (juce::Graphics& g)
                              { drawDropShadowForPath (ShadowParameters (red, { 0, 0 }, 0, 0), g, rectanglePath (10, 10, 1, 20), true); });
    EXPECT_EQ (alphaAt (thin, 10, 15), 255);
    EXPECT_EQ (alphaAt (thin, 11, 15), 0);
}

//==============================================================================
TEST (InnerShadow, OffsetShadowFallsAlongTheEdgesFacingAway)
{
    const auto path = rectanglePath (20, 20, 60, 60);
    const auto image = testing::renderPainted (100, 100, [&] (juce::Graphics& g)
                               {
                                   // The shape covers 20..80 and its moved copy 25..85. The shadow
                                   // is what lies in the first but not in the second: pixels 22
                                   // and 24 are in that strip, 26 is past it.
                                   drawInnerShadowForPath (ShadowParameters (red, { 5, 5 }, 0, 0), g, path);
                                   EXPECT_EQ (g.getClipBounds(), juce::Rectangle<int> (0, 0, 100, 100));
                               });

    // The shape moved by (5, 5) uncovers a 5 px strip along its top and left edges.
    EXPECT_EQ (alphaAt (image, 22, 50), 255);
    EXPECT_EQ (alphaAt (image, 50, 24), 255);
    EXPECT_EQ (alphaAt (image, 26, 50), 0);
    EXPECT_EQ (alphaAt (image, 50, 50), 0);
    // The right edge stays clear because the moved copy reaches 85 and still covers it.
    EXPECT_EQ (alphaAt (image, 78, 50), 0);
    EXPECT_EQ (alphaAt (image, 10, 50), 0); // never outside the shape
}

TEST (InnerShadow, BlurredShadowFadesInward)
{
    const auto path = rectanglePath (20, 20, 60, 60);
    const auto image = testing::renderPainted (100, 100, [&] (juce::Graphics& g)
                               { drawInnerShadowForPath (ShadowParameters (red, { 0, 0 }, 6, 0), g, path); });

    // Without an offset the shadow comes from the blur alone, so it is strongest at the edge at 20
    // and weaker at 23. The centre is 30 px from any edge, well past the radius of 6.
    EXPECT_GT (alphaAt (image, 20, 50), alphaAt (image, 23, 50));
    EXPECT_GT (alphaAt (image, 23, 50), 0);
    EXPECT_EQ (alphaAt (image, 50, 50), 0);
    // Pixel centres 21.5 and 78.5 are each 1.5 px inside their edge.
    EXPECT_NEAR (alphaAt (image, 21, 50), alphaAt (image, 78, 50), 1);
}

TEST (InnerShadow, SpreadOfOneLooksLikeSpreadZero)
{
    juce::Path path;
    path.addRoundedRectangle (15.0f, 18.0f, 60.0f, 50.0f, 9.0f);

    const auto draw = [&] (int spread)
    {
        return testing::renderPainted (100, 100, [&] (juce::Graphics& g)
                       { drawInnerShadowForPath (ShadowParameters (red, { 2, 3 }, 4, spread), g, path); });
    };

    EXPECT_EQ (maxAlphaDifference (draw (0), draw (1)), 0);
    // A spread of 3 must make a difference; otherwise the equality above would also hold if spread
    // were ignored altogether.
    EXPECT_GT (maxAlphaDifference (draw (0), draw (3)), 0);
}

TEST (InnerShadow, DrawnInPixelBandsItHasThePixelsOfOnePass)
{
    // Over an opaque, uneven background, so that a row drawn twice or missed at a band's edge
    // shows; shapes taller than a band, with corners whose slopes cross band edges mid-row.
    struct Case
    {
        // Width and height size the image, and the clip is in its coordinates. The box is placed
        // relative to the origin, which is set after the clip.
        int width, height;
        juce::Rectangle<float> box;
        float corner;
        ShadowParameters shadow;
        juce::Rectangle<int> clip;
        juce::Point<int> origin;
    };

    const Case cases[] = {
        // The level meter's box at twice its size in the design space, and a wider one.
        { 140, 708, { 0.0f, 0.0f, 140.0f, 708.0f }, 40.0f, ShadowParameters (juce::Colours::black, {}, 40, 0), { 0, 0, 140, 708 }, {} },
        { 400, 150, { 0.0f, 0.0f, 400.0f, 150.0f }, 20.0f, ShadowParameters (juce::Colours::black, {}, 20, 0), { 0, 0, 400, 150 }, {} },
        // Moved, spread and translucent, in a clip that starts and ends mid-band, drawn with
        // the origin moved by whole pixels.
        { 160, 170, { 10.5f, 7.25f, 120.0f, 140.5f }, 17.0f, ShadowParameters (red.withAlpha (0.6f), { 3, -4 }, 9, 3), { 5, 13, 140, 111 }, { 4, -3 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));

        const auto draw = [&c] (bool inPixels)
        {
            return testing::renderPainted (c.width, c.height, [&] (juce::Graphics& g)
                                           {
                                               // The generator is made anew with the same seed in
                                               // each painting, so both renders get the same
                                               // stripes and any differing pixel comes from the
                                               // shadow.
                                               juce::Random random (7);

                                               for (int y = 0; y < c.height; y += 3)
                                               {
                                                   g.setColour (juce::Colour (0xff000000 | (juce::uint32) random.nextInt (0xffffff)));
                                                   g.fillRect (0, y, c.width, 3);
                                               }

                                               // The clip must come before the origin, or it would
                                               // move along with it. In the last case the clip
                                               // spans rows 13 to 124, while the box, moved up by
                                               // 3, spans 4.25 to 144.75, so the clip cuts off its
                                               // top and bottom.
                                               g.reduceClipRegion (c.clip);
                                               g.setOrigin (c.origin);
                                               juce::Path box;
                                               box.addRoundedRectangle (c.box, c.corner);

                                               if (inPixels)
                                                   drawInnerShadowForPathInPixels (c.shadow, g, box);
                                               else
                                                   drawInnerShadowForPath (c.shadow, g, box);
                                           });
        };

        const auto onePass = draw (false);
        const auto banded = draw (true);
        // No tolerance: a translucent row drawn twice would be darker or redder than in one pass,
        // and a missed one would show the bare stripe.
        EXPECT_EQ (testing::countDifferingPixels (onePass, banded), 0);
    }
}

//==============================================================================
TEST (GlowImage, SizeIsTwiceTheRadiusAndIsKept)
{
    juce::Image image;
    renderGlowImage (image, 10.2f, red);
    ASSERT_TRUE (image.isValid());
    // Twice 10.2 is 20.4, which gives a whole size of 20.
    EXPECT_EQ (image.getWidth(), 20);
    EXPECT_EQ (image.getHeight(), 20);

    // The address of the pixel data tells whether the second call kept the image. The radius is
    // the same, so it must, even though the colour differs: a caller that wants a new colour at
    // the same size has to pass an empty image.
    const auto* firstData = image.getPixelData();
    renderGlowImage (image, 10.2f, juce::Colours::blue);
    EXPECT_EQ (image.getPixelData(), firstData);
    EXPECT_EQ (image.getPixelAt (10, 10).getRed(), 255); // still the first colour's core

    // A radius that leads to another size does replace the image.
    renderGlowImage (image, 16.0f, red);
    EXPECT_EQ (image.getWidth(), 32);
}

TEST (GlowImage, CoreIsBrightenedAndTheEdgeFades)
{
    const juce::Colour glow (0xff20a040);
    juce::Image image;
    renderGlowImage (image, 30.0f, glow);

    // The core colour: red kept, green + 171, blue + 129 (clamped), opaque.
    const juce::Colour core ((juce::uint8) 0x20, (juce::uint8) 255, (juce::uint8) (0x40 + 129), (juce::uint8) 255);
    // For this glow, green is 160 + 171 = 331, clamped to 255, blue is 64 + 129 = 193 and red
    // stays 32.
    expectColourNear (image.getPixelAt (30, 30), core, 8, "centre");
    EXPECT_EQ (alphaAt (image, 0, 0), 0);  // the corner lies outside the disc
    // This pixel's centre is about 29.5 from the middle, 0.98 h, where the falling alpha is down
    // to about 8.
    EXPECT_LT (alphaAt (image, 30, 0), 20); // the rim: alpha falls to 0 at distance h

    // Outside the core (radius h / 2) the glow's alpha falls linearly from 0.45 h to h:
    // pixel (30, 10) is 19.5 from the centre, 0.65 h.
    const auto expectedAlpha = 255.0 * (1.0 - (19.5 / 30.0 - 0.45) / 0.55);
    // The sum gives 1 - 0.2 / 0.55 = 0.636, an alpha of about 162.
    EXPECT_NEAR (alphaAt (image, 30, 10), expectedAlpha, 6.0);
    // Alpha is set to full first so that only the hue is compared. The tolerance covers the
    // rounding of colours stored multiplied by a partial alpha.
    expectColourNear (image.getPixelAt (30, 8).withAlpha ((juce::uint8) 255), glow, 6, "glow hue");
}

//==============================================================================
namespace
{
/** Red at the start, green in the middle, blue at the end, across 200 px so that the
    lookup table is long enough to be smooth. */
juce::ColourGradient rgbGradient()
{
    juce::ColourGradient gradient (juce::Colour (0xffff0000), 0.0f, 0.0f, juce::Colour (0xff0000ff), 200.0f, 0.0f, false);
    gradient.addColour (0.5, juce::Colour (0xff00ff00));
    return gradient;
}
} // namespace

TEST (ConicalGradient, ColourFollowsTheAngleClockwiseFromTheLeft)
{
    const auto image = testing::renderPainted (120, 120, [&] (juce::Graphics& g)
                               { drawConicalGradient (g, rgbGradient(), 100.0f, 120.0f, 0.0f, 0.0f, 0.0f); });

    // Centre at (60, 60); angle pi (left) is the end of the table, just above it the start.
    expectColourNear (image.getPixelAt (15, 59), juce::Colour (0xffff0000), 12, "left, just above the seam");
    // A quarter of the way along the gradient is halfway from red to green, hence 0x80 in both.
    // Three quarters is likewise halfway from green to blue. The probes sit about 45 px from the
    // centre, inside the disc.
    expectColourNear (image.getPixelAt (60, 15), juce::Colour (0xff808000), 12, "top: a quarter turn");
    expectColourNear (image.getPixelAt (105, 60), juce::Colour (0xff00ff00), 12, "right: half a turn");
    expectColourNear (image.getPixelAt (60, 105), juce::Colour (0xff008080), 12, "bottom: three quarters");
    expectColourNear (image.getPixelAt (15, 61), juce::Colour (0xff0000ff), 12, "left, just below the seam");

    EXPECT_EQ (alphaAt (image, 12, 12), 0); // outside the disc
}

TEST (ConicalGradient, FullDiscLeavesTheClipReducedToTheDisc)
{
    const auto paintedAfter = testing::renderPainted (120, 120, [&] (juce::Graphics& g)
                                      {
                                          drawConicalGradient (g, rgbGradient(), 100.0f, 120.0f, 0.0f, 0.0f, 0.0f);
                                          // The full disc is drawn through a clip that stays in
                                          // place, so this fill reaches only the disc. A caller
                                          // that wants to draw elsewhere afterwards must save and
                                          // restore the graphics state around the call.
                                          g.fillAll (juce::Colours::white);
                                      });

    EXPECT_EQ (paintedAfter.getPixelAt (60, 60), juce::Colours::white);
    EXPECT_EQ (alphaAt (paintedAfter, 12, 12), 0);  // outside the disc: the later fill is clipped away
    // About 59.5 px from the centre: the disc ends before the image's right edge.
    EXPECT_EQ (alphaAt (paintedAfter, 119, 60), 0);
}

TEST (ConicalGradient, RingLeavesTheCentreClearAndTheCallerUntouched)
{
    const auto image = testing::renderPainted (100, 100, [&] (juce::Graphics& g)
                               { drawConicalGradient (g, rgbGradient(), 100.0f, 100.0f, 0.0f, 0.0f, 10.0f); });
    // Rendered separately, since the white fill would hide the ring that the first image is probed
    // for.
    const auto paintedAfter = testing::renderPainted (100, 100, [&] (juce::Graphics& g)
                                      {
                                          drawConicalGradient (g, rgbGradient(), 100.0f, 100.0f, 0.0f, 0.0f, 10.0f);
                                          g.fillAll (juce::Colours::white);
                                      });

    EXPECT_EQ (alphaAt (image, 50, 50), 0);           // centre
    EXPECT_EQ (alphaAt (image, 50 + 30, 50), 0);      // inside the ring
    EXPECT_EQ (alphaAt (image, 50 + 45, 50), 255);    // in the band 40..50 from the centre
    expectColourNear (image.getPixelAt (95, 50), juce::Colour (0xff00ff00), 12, "ring, right");
    // A corner outside the ring turns white, unlike after a full disc, so the two forms differ in
    // what they leave to the caller.
    EXPECT_EQ (paintedAfter.getPixelAt (1, 1), juce::Colours::white); // the caller's clip is untouched
}

TEST (ConicalGradient, RingAsWideAsTheRadiusDrawsTheFullDisc)
{
    // The radius is 50: 0 asks for no ring, 50 equals the radius and 70 exceeds it. The centre
    // must be painted in all three.
    for (const auto ring : { 0.0f, 50.0f, 70.0f })
    {
        const auto image = testing::renderPainted (100, 100, [&] (juce::Graphics& g)
                                   { drawConicalGradient (g, rgbGradient(), 100.0f, 100.0f, 0.0f, 0.0f, ring); });
        EXPECT_EQ (alphaAt (image, 50, 50), 255) << ring;
    }
}

TEST (ConicalGradient, ShiftRotatesThePixelsWithWrapping)
{
    const auto plain = testing::renderPainted (60, 60, [] (juce::Graphics& g) { drawConicalGradient (g, rgbGradient(), 60.0f, 60.0f, 0.0f, 0.0f, 0.0f); });
    // The probes and the pixels they came from all lie within the disc of radius 30, so its edge
    // plays no part in the comparison.
    const auto shifted = testing::renderPainted (60, 60, [] (juce::Graphics& g) { drawConicalGradient (g, rgbGradient(), 60.0f, 60.0f, 5.0f, 0.0f, 0.0f); });

    // The pattern moves 5 px right: what was at x is now at x + 5.
    expectColourNear (shifted.getPixelAt (35, 20), plain.getPixelAt (30, 20), 2, "moved");
    expectColourNear (shifted.getPixelAt (50, 25), plain.getPixelAt (45, 25), 2, "moved");
}

//==============================================================================
TEST (FittedTextPath, AppendsTheTextInsideTheBox)
{
    const juce::Font font (20.0f);
    juce::Path path;
    path.addRectangle (200.0f, 200.0f, 10.0f, 10.0f);

    // The last argument is false, so the text is added to what the path already holds. The
    // rectangle lies right of the text box, which ends at 110, so the left bound shows the text
    // and the right bound the rectangle.
    addFittedTextToPath (path, font, "Hi", 10.0f, 5.0f, 100.0f, 30.0f, juce::Justification::centred, 1.0f, false);
    auto bounds = path.getBounds();
    EXPECT_LT (bounds.getX(), 110.0f);                // the glyphs are there
    EXPECT_FLOAT_EQ (bounds.getRight(), 210.0f);      // and so is the earlier rectangle

    // With true the path is emptied first. Had the rectangle stayed, the right bound would still
    // be 210 and the box could not contain it.
    addFittedTextToPath (path, font, "Hi", 10.0f, 5.0f, 100.0f, 30.0f, juce::Justification::centred, 1.0f, true);
    bounds = path.getBounds();
    EXPECT_TRUE (juce::Rectangle<float> (10.0f, 5.0f, 100.0f, 30.0f).contains (bounds)) << bounds.toString();
    EXPECT_GT (bounds.getWidth(), 5.0f);
}

TEST (FittedTextPath, AreaFormNeverClears)
{
    juce::Path path;
    path.addRectangle (0.0f, 0.0f, 2.0f, 2.0f);
    addFittedTextToPathInArea (path, juce::Font (16.0f), "W", { 50.0f, 50.0f, 40.0f, 20.0f }, juce::Justification::centred, 1.0f);

    // The left bound of 0 comes from the first rectangle, as the text area starts at 50. That
    // rectangle ends at 2, so a bottom beyond 55 can only come from the glyph.
    EXPECT_FLOAT_EQ (path.getBounds().getX(), 0.0f);
    EXPECT_GT (path.getBounds().getBottom(), 55.0f);
}

TEST (FittedTextPath, TooLongTextIsSqueezedOntoOneLine)
{
    juce::Path path;
    addFittedTextToPath (path, juce::Font (20.0f), "A long line of text", 0.0f, 0.0f, 60.0f, 24.0f,
                         juce::Justification::centredLeft, 0.1f, true);

    // At a height of 20 this text is far wider than 60, so fitting means squeezing it. The bottom
    // bound rules out a second line of that height, and the half pixel is slack for glyph
    // outlines.
    EXPECT_LE (path.getBounds().getRight(), 60.5f);
    EXPECT_LE (path.getBounds().getBottom(), 24.5f);
}
