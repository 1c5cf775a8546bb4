#include "chart/WfSpectrumComposer.h"

#include <gtest/gtest.h>

#include <cmath>

// The composer's promise: the frame it keeps is the picture JUCE's renderer draws when it paints
// the layers, the fills, the outline and what lies over them in turn, while each new frame costs
// only the pixels that changed. The reference below draws that picture with JUCE directly.

namespace
{
constexpr int width = 250, height = 120; // 3 x 250 bytes is not a whole number of words: rows of RGB pixels are padded

const juce::Colour background (0xff0f0a0f), grid (0xff2a242b), fillIn (juce::Colour (0xff3c323c).withAlpha (0.75f)),
    fillOut (juce::Colour (0xff5a505a).withAlpha (0.5f)), outline (juce::Colour (0xff969696).withAlpha (0.85f)),
    mask (0xff181419), label (0xffb4aab4);

void paintUnder (juce::Graphics& g)
{
    g.fillAll (background);
    g.setColour (grid);

    for (int y = 20; y < height; y += 25)
        g.fillRect (juce::Rectangle<float> (0.0f, (float) y + 0.3f, (float) width, 0.45f));

    for (int x = 37; x < width; x += 51)
        g.fillRect (juce::Rectangle<float> ((float) x + 0.6f, 0.0f, 0.45f, (float) height));
}

void paintOver (juce::Graphics& g)
{
    // A solid margin and a fade on the left, a fade along the bottom, and a label over both.
    g.setColour (mask);
    g.fillRect (0, 0, 10, height);
    g.setGradientFill ({ mask, 10.0f, 0.0f, mask.withAlpha ((juce::uint8) 0), 40.0f, 0.0f, false });
    g.fillRect (10, 0, 30, height);
    g.setGradientFill ({ mask.withAlpha ((juce::uint8) 0), 0.0f, (float) height - 30.0f, mask, 0.0f, (float) height, false });
    g.fillRect (0, height - 30, width, 30);
    g.setColour (label);
    g.fillEllipse (3.0f, 50.0f, 9.5f, 7.25f);
}

/** A spectrum as the chart builder closes it: from far below at the left, along one point per
    column, a step right, and back below the area. */
juce::Path spectrum (const std::vector<float>& ys, float x0 = 0.5f, float step = 1.0f)
{
    const auto bottom = 2.1f * (float) height;
    juce::Path p;
    p.startNewSubPath (x0, bottom);

    for (size_t i = 0; i < ys.size(); ++i)
        p.lineTo (x0 + step * (float) i, ys[i]);

    const auto lastX = x0 + step * (float) (ys.size() - 1);
    p.lineTo (lastX + step, ys.back());
    p.lineTo (lastX, bottom);
    p.lineTo (x0, bottom);
    p.closeSubPath();
    return p;
}

/** A noisy spectrum falling to the right, some of it below the area. */
std::vector<float> noisyLevels (juce::Random& random, int columns, float lift)
{
    std::vector<float> ys ((size_t) columns);

    for (int i = 0; i < columns; ++i)
        ys[(size_t) i] = 20.0f + lift + 0.6f * (float) i * (float) height / (float) columns + 30.0f * random.nextFloat();

    return ys;
}

juce::Image reference (const juce::Path* in, const juce::Path* out, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    paintUnder (g);

    if (in != nullptr)
    {
        g.setColour (fillIn);
        g.fillPath (*in);
    }

    if (out != nullptr)
    {
        g.setColour (fillOut);
        g.fillPath (*out);
        g.setColour (outline);
        g.strokePath (*out, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    paintOver (g);
    return image;
}

struct Difference
{
    int largest = 0;  // the largest difference of one channel
    int differing = 0; // pixels differing by more than one step in any channel
    int pixels = 0;
};

Difference compare (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto pa = da.getPixelColour (x, y), pb = db.getPixelColour (x, y);
            const auto diff = juce::jmax (std::abs (pa.getRed() - pb.getRed()), std::abs (pa.getGreen() - pb.getGreen()),
                                          std::abs (pa.getBlue() - pb.getBlue()), std::abs (pa.getAlpha() - pb.getAlpha()));
            d.largest = juce::jmax (d.largest, diff);
            d.differing += diff > 1 ? 1 : 0;
            ++d.pixels;
        }
    }

    return d;
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    return compare (a, b).largest == 0;
}

struct Composer
{
    Composer()
    {
        composer.setPainters (paintUnder, paintOver);
        composer.setStyle (0, { fillIn, {}, 0.0f });
        composer.setStyle (1, { fillOut, outline, 1.0f });
        composer.setSize (width, height);
    }

    juce::RectangleList<int> update (const juce::Path* in, const juce::Path* out, float scale = 1.0f)
    {
        const juce::Path* paths[] = { in, out };
        return composer.update (paths, scale);
    }

    WfSpectrumComposer composer;
};
} // namespace

TEST (SpectrumComposer, drawsWhatTheRendererDrawsAtEveryScale)
{
    // Where an edge crosses a pixel, the composer works out the pixel's exact share under the curve
    // while the renderer samples it on its own grid: the two may differ by a few levels in a few
    // such pixels, nowhere else.
    for (const auto scale : { 1.0f, 2.0f, 1.5f })
    {
        juce::Random random (7);
        const auto in = spectrum (noisyLevels (random, width, 0.0f));
        const auto out = spectrum (noisyLevels (random, width, 12.0f));

        for (const auto shown : { 0, 1, 2, 3 })
        {
            const auto* a = (shown & 1) != 0 ? &in : nullptr;
            const auto* b = (shown & 2) != 0 ? &out : nullptr;
            Composer c;
            c.update (a, b, scale);
            const auto d = compare (c.composer.getFrame(), reference (a, b, scale));

            EXPECT_LE (d.largest, 6) << "scale " << scale << ", sources " << shown;
            EXPECT_LT (d.differing, d.pixels / 1000) << "scale " << scale << ", sources " << shown;
        }
    }
}

TEST (SpectrumComposer, aFrameComposedFromChangesIsTheFrameComposedAnew)
{
    // Frame after frame, only what changed is composed again; the result must be what a composer
    // that sees the last spectra first would make. Changes of every size: a whole new spectrum, a
    // few columns, a source hidden and shown, the curve leaving the area. (The renderer's outline
    // can touch a pixel beyond its exact geometry by one level: such a pixel may keep its old value
    // until the curve moves there again.)
    for (const auto scale : { 1.0f, 2.0f })
    {
        juce::Random random (11);
        Composer running;
        auto levelsIn = noisyLevels (random, width, 0.0f);
        auto levelsOut = noisyLevels (random, width, 10.0f);

        for (int frame = 0; frame < 48; ++frame)
        {
            switch (frame % 6)
            {
                case 0: levelsIn = noisyLevels (random, width, 0.0f); break;
                case 1: for (int i = 100; i < 104; ++i) levelsOut[(size_t) i] -= 40.0f; break;
                case 2: levelsOut = noisyLevels (random, width, (float) frame); break;
                case 3: for (auto& y : levelsIn) y += 200.0f; break;
                case 4: levelsIn = noisyLevels (random, width, -30.0f); break;
                default:
                    // Sharp peaks and dips here and there: their mitred corners reach furthest.
                    for (int i = 0; i < 6; ++i)
                        levelsOut[(size_t) random.nextInt (width)] += 80.0f * (random.nextFloat() - 0.5f);
                    levelsIn[(size_t) random.nextInt (width)] = 3.0f;
                    break;
            }

            const auto in = spectrum (levelsIn), out = spectrum (levelsOut);
            const auto hideOut = frame % 7 == 3;
            const auto last = running.composer.getFrame().createCopy();
            const auto changed = running.update (&in, hideOut ? nullptr : &out, scale);

            // The window is told of every pixel that changed.
            if (last.isValid())
            {
                const auto& now = running.composer.getFrame();
                auto untold = 0;

                for (int y = 0; y < now.getHeight(); ++y)
                    for (int x = 0; x < now.getWidth(); ++x)
                        if (now.getPixelAt (x, y) != last.getPixelAt (x, y)
                            && ! changed.containsPoint (juce::Point<int> ((int) ((float) x / scale), (int) ((float) y / scale))))
                            ++untold;

                ASSERT_EQ (untold, 0) << "scale " << scale << ", frame " << frame;
            }

            Composer fresh;
            fresh.update (&in, hideOut ? nullptr : &out, scale);
            ASSERT_LE (compare (running.composer.getFrame(), fresh.composer.getFrame()).largest, 1) << "scale " << scale << ", frame " << frame;
        }
    }
}

TEST (SpectrumComposer, unchangedSpectraChangeNothingAndSmallChangesStayNearby)
{
    juce::Random random (3);
    auto levels = noisyLevels (random, width, 0.0f);
    const auto in = spectrum (levels);
    const auto out = spectrum (noisyLevels (random, width, 15.0f));
    Composer c;

    // The first frame is all new; the same spectra again change nothing.
    EXPECT_EQ (c.update (&in, &out).getBounds(), juce::Rectangle<int> (width, height));
    EXPECT_TRUE (c.update (&in, &out).isEmpty());

    // One column of the input moves: what is repainted lies around it, within the outline's and
    // the edge's reach, and in the rows its old and new edges cross.
    const auto before = levels[150];
    levels[150] = before - 25.0f;
    const auto moved = spectrum (levels);
    const auto changed = c.update (&moved, &out).getBounds();

    ASSERT_FALSE (changed.isEmpty());
    EXPECT_LE (changed.getWidth(), WfSpectrumComposer::repaintStripWidth * 2);
    EXPECT_TRUE (changed.contains (juce::Rectangle<int> (150, (int) levels[150], 1, 25)));
    EXPECT_LT (changed.getHeight(), height);

    // Two small changes far apart are told as two places, not as the band between them.
    levels[150] = before;
    levels[20] -= 30.0f;
    levels[210] += 30.0f;
    const auto apart = spectrum (levels);
    const auto places = c.update (&apart, &out);
    auto area = 0;

    for (const auto& r : places)
        area += r.getWidth() * r.getHeight();

    EXPECT_GE (places.getNumRectangles(), 2);
    EXPECT_LT (area, places.getBounds().getWidth() * places.getBounds().getHeight() / 4);
}

TEST (SpectrumComposer, anyOtherShapeIsDrawnByTheRendererItself)
{
    // Bars of a bar display go up and down at the same x: not a curve closed below.
    juce::Path bars;
    bars.addRectangle (20.0f, 30.0f, 10.0f, 200.0f);
    bars.addRectangle (60.0f, 50.0f, 10.0f, 200.0f);
    juce::Path ellipse;
    ellipse.addEllipse (30.0f, 20.0f, 90.0f, 60.0f);

    for (const auto* path : { &bars, &ellipse })
    {
        Composer c;
        EXPECT_EQ (c.update (path, path).getBounds(), juce::Rectangle<int> (width, height));
        EXPECT_TRUE (sameImage (c.composer.getFrame(), reference (path, path, 1.0f)));
    }
}

TEST (SpectrumComposer, paintsItsFrameAtTheContextsScale)
{
    juce::Random random (5);
    const auto in = spectrum (noisyLevels (random, width, 0.0f));
    const auto out = spectrum (noisyLevels (random, width, 9.0f));
    const juce::Path* paths[] = { &in, &out };
    Composer c;
    c.update (&in, &out, 1.0f);

    // A context at twice the scale (a window moved to a display scaled by 2) gets a frame
    // composed at its own scale, not one scaled up.
    juce::Image painted (juce::Image::ARGB, 2 * width, 2 * height, true);
    {
        juce::Graphics g (painted);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        c.composer.paint (g, paths);
    }

    EXPECT_EQ (c.composer.getScale(), 2.0f);
    EXPECT_TRUE (sameImage (painted, c.composer.getFrame()));
    Composer atTwo;
    atTwo.update (&in, &out, 2.0f);
    EXPECT_TRUE (sameImage (painted, atTwo.composer.getFrame()));
}
