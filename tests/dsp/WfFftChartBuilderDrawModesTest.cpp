#include "dsp/AnalyserRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using testing::AnalyserRig;
using Frame = std::vector<juce::AudioBuffer<float>>;

/** A frame whose bins wander up and down the chart: a slow wave with a drift, so that every
    spline segment bends and the leading points slope. */
Frame wavyFrame (const AnalyserRig& rig)
{
    auto frame = rig.makeFrame();

    for (auto& b : frame)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (0, i, 60.0f + 50.0f * (float) std::sin (0.37 * i) + 0.2f * (float) i);

    return frame;
}

/** x^p by the exponent-bit shortcut the looser splines use: the high 32 bits h of the double
    become (h - 1072632447) p + 1072632447, the low 32 bits 0. */
double exponentBitPower (double x, double p)
{
    juce::uint64 bits;
    std::memcpy (&bits, &x, sizeof (x));
    const auto high = (juce::int32) (bits >> 32);
    const auto newHigh = (juce::int32) (p * (double) (high - 1072632447) + 1072632447.0);
    bits = (juce::uint64) (juce::uint32) newHigh << 32;
    double result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}

struct P
{
    double x, y;
};

/** Catmull-Rom between p1 and p2 with knot distances |d|^alpha (centripetal: 0.5). */
double spline (P p0, P p1, P p2, P p3, double x, double alpha, bool bitShortcut)
{
    if (x <= p1.x)
        return p1.y;

    if (x >= p2.x)
        return p2.y;

    const auto knot = [&] (P a, P b)
    {
        const auto squared = std::max (1.0e-7, (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
        return bitShortcut ? exponentBitPower (squared, alpha / 2.0) : std::pow (squared, alpha / 2.0);
    };

    const auto d0 = knot (p0, p1), d1 = knot (p1, p2), d2 = knot (p2, p3);
    const auto t = (x - p1.x) / (p2.x - p1.x);
    const auto m1 = ((p1.y - p0.y) / d0 * d1 + (p2.y - p1.y) / d1 * d0) / (d1 + d0);
    const auto m2 = ((p3.y - p2.y) / d2 * d1 + (p2.y - p1.y) / d1 * d2) / (d2 + d1);
    const auto t2 = t * t, t3 = t2 * t;

    return (2 * t3 - 3 * t2 + 1) * p1.y + (3 * t2 - 2 * t3) * p2.y + (t3 - 2 * t2 + t) * d1 * m1 + (t3 - t2) * d1 * m2;
}

/** The curve's control points worked out from the frame: bins sharing a pixel give one point
    at their highest level (smallest y), bin 0 its own; the leading points continue the line
    of the first two bin points. Their x positions are the builder's grid. */
std::vector<P> expectedPoints (const WfFftChartBuilder& b, const juce::AudioBuffer<float>& bins, int numBins)
{
    const auto& grid = b.getPoints (0);
    const auto lead = b.getLeadingPoints();
    std::vector<P> pts;

    for (int i = 0; i < b.getPointCount(); ++i)
        pts.push_back ({ (double) grid[(size_t) i].x, 0.0 });

    pts[(size_t) lead].y = bins.getSample (0, 0);
    auto p = lead;

    for (int k = 1; k < numBins; ++k)
    {
        if (b.xForBin (k) != b.xForBin (k - 1) || k == 1)
        {
            if (++p >= b.getPointCount())
                break;

            pts[(size_t) p].y = bins.getSample (0, k);
        }
        else
        {
            pts[(size_t) p].y = std::min (pts[(size_t) p].y, (double) bins.getSample (0, k));
        }
    }

    for (int n = lead; n > 0; --n)
        pts[(size_t) n - 1].y = pts[(size_t) n].y - (pts[(size_t) n + 1].y - pts[(size_t) n].y) * (pts[(size_t) n].x - pts[(size_t) n - 1].x)
                                                        / (pts[(size_t) n + 1].x - pts[(size_t) n].x);

    return pts;
}

/** The value the spline gives a column: the segment that ends at or after its x. */
double expectedColumn (const std::vector<P>& pts, double x, double alpha, bool bitShortcut)
{
    for (size_t j = 2; j + 1 < pts.size(); ++j)
        if (x <= pts[j].x)
            return spline (pts[j - 2], pts[j - 1], pts[j], pts[j + 1], x, alpha, bitShortcut);

    return std::nan ("");
}

struct ModeRig : AnalyserRig
{
    explicit ModeRig (int mode)
    {
        builder->setFrequencyRange (10.0f, 35000.0f);
        prepare ({ 1 }, 9, 44100.0);
        builder->setSourceVisible (0, true);
        builder->setDrawMode (mode);
    }

    void frame (const Frame& f, double advanceMs = 1000.0 / 60.0)
    {
        clockMs += advanceMs;
        builder->buildFrame (f);
    }

    void frame (float y, double advanceMs = 1000.0 / 60.0)
    {
        auto f = makeFrame();
        juce::FloatVectorOperations::fill (f[0].getWritePointer (0), y, f[0].getNumSamples());
        frame (f, advanceMs);
    }

    size_t columnAt (int x) const
    {
        const auto& xs = builder->getColumnX();
        return (size_t) (std::lower_bound (xs.begin(), xs.end(), x) - xs.begin());
    }

    float columnY (size_t k) const { return builder->getColumns (0)[k].y; }
};
} // namespace

TEST (WfFftChartBuilderDrawModes, EveryModeEvaluatesItsSplineOnABendingFrame)
{
    struct Case
    {
        int mode;
        double alpha;
        bool bitShortcut;
    };

    // Curve and bars: the centripetal spline; dots and columns: exponent 0.2 with the shortcut.
    for (const auto c : { Case { 0, 0.5, false }, Case { 1, 0.5, false }, Case { 2, 0.2, true }, Case { 3, 0.2, true } })
    {
        SCOPED_TRACE ("draw mode " + std::to_string (c.mode));
        ModeRig rig (c.mode);
        ASSERT_EQ (rig.builder->getDrawMode(), c.mode);

        // Frozen, the curve takes the higher of the clip line and the frame: on a first frame,
        // the frame's values themselves, so the spline is seen without the smoothing.
        rig.builder->setFreeze (true);
        const auto f = wavyFrame (rig);
        rig.frame (f);

        const auto& b = *rig.builder;
        ASSERT_EQ (b.getLeadingPoints(), 2);
        const auto pts = expectedPoints (b, f[0], rig.fftSize() / 2);
        int checked = 0;

        for (size_t k = 0; k < b.getColumnX().size(); ++k)
        {
            const auto x = (double) b.getColumnX()[k];

            if (x > pts[pts.size() - 2].x)
                break;

            ASSERT_NEAR (rig.columnY (k), expectedColumn (pts, x, c.alpha, c.bitShortcut), 2.0e-3) << "column x " << x;
            ++checked;
        }

        EXPECT_GT (checked, 900);
    }
}

TEST (WfFftChartBuilderDrawModes, BarsDotsAndColumnsDrawWhatTheirModesPromise)
{
    // Bars: one rectangle per column from the curve down to the clip line, barWidth wide.
    {
        ModeRig rig (1);
        rig.builder->setSize (500, 200);
        rig.builder->setBarWidth (3.0f);
        EXPECT_FLOAT_EQ (rig.builder->getBarWidth(), 1.0f) << "at most a column";
        rig.builder->setBarWidth (0.5f);
        EXPECT_FLOAT_EQ (rig.builder->getBarWidth(), 0.5f);
        rig.builder->setFreeze (true);
        rig.frame (80.0f);

        const auto& path = rig.builder->getPaths()[0];
        const auto k = rig.columnAt (250);
        const auto x = (float) rig.builder->getColumnX()[k];
        EXPECT_FLOAT_EQ (rig.columnY (k), 80.0f);
        EXPECT_TRUE (path.contains (x, 81.0f));
        EXPECT_TRUE (path.contains (x, rig.clipY() - 1.0f));
        EXPECT_FALSE (path.contains (x, 79.0f));
        EXPECT_FALSE (path.contains (x + 0.5f, 120.0f)) << "a gap between bars half a column wide";
        EXPECT_FLOAT_EQ (path.getBounds().getBottom(), rig.clipY());
    }

    // Dots: a 4 px disc on each column value, tilted like the curve.
    {
        ModeRig rig (2);
        rig.builder->setTilt (3.0f);
        rig.builder->setFreeze (true);
        rig.frame (100.0f);

        const auto& path = rig.builder->getPaths()[0];
        const auto k = rig.columnAt (800);
        auto x = (float) rig.builder->getColumnX()[k];
        auto y = rig.columnY (k);
        rig.builder->getTiltTransform().transformPoint (x, y);
        EXPECT_TRUE (path.contains (x, y));
        EXPECT_FALSE (path.contains (x, y + 3.0f));
        EXPECT_LT (y, 100.0f) << "above 1 kHz a positive tilt raises the dots";
    }

    // Columns only: the values move, the path is never touched.
    {
        ModeRig rig (3);
        rig.frame (100.0f);
        EXPECT_TRUE (rig.builder->getPaths()[0].isEmpty());
        EXPECT_LT (rig.columnY (rig.columnAt (500)), rig.clipY());
    }
}

TEST (WfFftChartBuilderDrawModes, EveryDotIsAFourPixelEllipseOnItsColumnTilted)
{
    for (const auto tilt : { 0.0f, 3.0f, -4.5f })
    {
        SCOPED_TRACE ("tilt " + std::to_string (tilt));
        ModeRig rig (2);
        rig.builder->setTilt (tilt);
        const auto f = wavyFrame (rig);

        // A few frames, so that the dots sit on smoothed values rather than the frame's.
        for (int i = 0; i < 3; ++i)
            rig.frame (f);

        // The expected path: juce's own 4 x 4 ellipse centred on every evaluated column value,
        // the whole path then tilted.
        const auto& b = *rig.builder;
        const auto lastPointX = b.getPoints (0)[(size_t) b.getPointCount() - 1].x;
        juce::Path expected;
        int dots = 0;

        for (size_t k = 0; k < b.getColumnX().size() && b.getColumnX()[k] <= lastPointX; ++k, ++dots)
            expected.addEllipse ((float) b.getColumnX()[k] - 2.0f, rig.columnY (k) - 2.0f, 4.0f, 4.0f);

        expected.applyTransform (b.getTiltTransform());
        ASSERT_GT (dots, 900);

        const auto& path = b.getPaths()[0];
        juce::Path::Iterator got (path), want (expected);
        int elements = 0;

        while (want.next())
        {
            ASSERT_TRUE (got.next()) << "element " << elements;
            ASSERT_EQ (got.elementType, want.elementType) << "element " << elements;

            for (const auto [g, w] : { std::pair { got.x1, want.x1 }, { got.y1, want.y1 }, { got.x2, want.x2 },
                                       { got.y2, want.y2 }, { got.x3, want.x3 }, { got.y3, want.y3 } })
                ASSERT_NEAR (g, w, 1.0e-4f) << "element " << elements;

            ++elements;
        }

        EXPECT_FALSE (got.next()) << "no more than one ellipse per column";
        EXPECT_EQ (elements, dots * 6) << "a start, four arcs and a close per dot";

        const auto bounds = path.getBounds(), wantBounds = expected.getBounds();
        EXPECT_NEAR (bounds.getX(), wantBounds.getX(), 1.0e-4f);
        EXPECT_NEAR (bounds.getY(), wantBounds.getY(), 1.0e-4f);
        EXPECT_NEAR (bounds.getRight(), wantBounds.getRight(), 1.0e-4f);
        EXPECT_NEAR (bounds.getBottom(), wantBounds.getBottom(), 1.0e-4f);
    }
}

TEST (WfFftChartBuilderDrawModes, TheSmoothedModesRiseHalfwayAndFallAtTheSpeedsRate)
{
    for (const auto mode : { 1, 2, 3 })
    {
        SCOPED_TRACE ("draw mode " + std::to_string (mode));
        ModeRig rig (mode);
        rig.builder->setSpeed (0.75f);
        const auto k = rig.columnAt (500);
        const auto clip = (double) rig.clipY();

        rig.frame (40.0f);
        EXPECT_NEAR (rig.columnY (k), clip + (40.0 - clip) * 0.5, 1.0e-3);

        for (int i = 0; i < 60; ++i)
            rig.frame (40.0f);

        // Falling per 60 Hz frame by 1 / ((1 - r) 140 + 13) of the distance, r = log10 (75.25) / 2.
        const auto r = std::log10 (0.75 * 99.0 + 1.0) * 0.5;
        const auto before = (double) rig.columnY (k);
        rig.frame (140.0f);
        EXPECT_NEAR (rig.columnY (k), before + (140.0 - before) / ((1.0 - r) * 140.0 + 13.0), 1.0e-3);
    }
}

TEST (WfFftChartBuilderDrawModes, TheHoldCurveFollowsTheFallRuleEvenWhileFrozen)
{
    ModeRig rig (0);
    rig.builder->setSpeed (1.0f);
    rig.builder->setHoldSource (0);
    rig.builder->setHoldEnabled (true);
    rig.builder->setFreeze (true);
    ASSERT_EQ (rig.builder->getHoldValues().size(), (size_t) rig.builder->getColumnCount());

    const auto k = rig.columnAt (500);
    const auto clip = (double) rig.clipY();

    // Rising: the frozen curve jumps to the level, the hold curve goes halfway.
    rig.frame (40.0f);
    EXPECT_FLOAT_EQ (rig.columnY (k), 40.0f);
    EXPECT_NEAR (rig.builder->getHoldValues()[k], clip + (40.0 - clip) * 0.5, 1.0e-3);

    for (int i = 0; i < 60; ++i)
        rig.frame (40.0f);

    // Falling: the frozen curve stays, the hold curve falls 1/13 of the way per 60 Hz frame.
    const auto before = (double) rig.builder->getHoldValues()[k];
    rig.frame (140.0f);
    EXPECT_FLOAT_EQ (rig.columnY (k), 40.0f);
    EXPECT_NEAR (rig.builder->getHoldValues()[k], before + (140.0 - before) / 13.0, 1.0e-3);

    // Drawn as a closed area under the hold values, like the curve.
    const auto bounds = rig.builder->getHoldPath().getBounds();
    EXPECT_NEAR (bounds.getBottom(), rig.clipY() * 2.1f, 1.0e-3);
    EXPECT_TRUE (rig.builder->getHoldPath().contains ((float) rig.builder->getColumnX()[k], rig.builder->getHoldValues()[k] + 1.0f));

    // No hold source: no hold values.
    rig.builder->setHoldSource (-1);
    EXPECT_TRUE (rig.builder->getHoldValues().empty());
}

TEST (WfFftChartBuilderDrawModes, FallModeOneFallsAtFortyEightDbPerSecondPastTheNewLevel)
{
    ModeRig rig (0);
    rig.builder->setFallMode (1);
    ASSERT_EQ (rig.builder->getFallMode(), 1);

    // 48 dB/s over a 200 px chart of 90 dB.
    const auto pixelsPerSecond = 48.0 * 200.0 / 90.0;
    EXPECT_NEAR (rig.builder->getFallPixelsPerSecond(), pixelsPerSecond, 1.0e-3);

    const auto k = rig.columnAt (500);

    for (int i = 0; i < 60; ++i)
        rig.frame (40.0f);

    ASSERT_NEAR (rig.columnY (k), 40.0f, 1.0e-3f);

    struct Step
    {
        float newY;
        double advanceMs;
    };

    // Falls by time alone, even far past the new level; never below the clip line. Rising is
    // still halfway per frame.
    auto expected = (double) rig.columnY (k);

    for (const auto step : { Step { 140.0f, 100.0 }, Step { 50.0f, 250.0 }, Step { 30.0f, 16.0 }, Step { 60.0f, 60000.0 } })
    {
        rig.frame (step.newY, step.advanceMs);
        expected = step.newY < expected ? expected + (step.newY - expected) * 0.5
                                        : std::min (expected + step.advanceMs * pixelsPerSecond / 1000.0, (double) rig.clipY());
        EXPECT_NEAR (rig.columnY (k), expected, 1.0e-3) << step.newY << " after " << step.advanceMs << " ms";
    }

    // A new level range changes the rate in pixels.
    rig.builder->setLevelRange (-60.0f, 0.0f);
    EXPECT_NEAR (rig.builder->getFallPixelsPerSecond(), 48.0 * 200.0 / 60.0, 1.0e-3);
}

TEST (WfFftChartBuilderDrawModes, CorrelationFollowsQuicklyDownSlowlyUpAndDecaysAfterSilence)
{
    ModeRig rig (4);
    const auto n = rig.fftSize() / 2;
    Frame cross, left, right;

    for (auto* f : { &cross, &left, &right })
        f->emplace_back (1, n);

    const auto setSpectra = [&] (float c, float power)
    {
        juce::FloatVectorOperations::fill (cross[0].getWritePointer (0), c, n);
        juce::FloatVectorOperations::fill (left[0].getWritePointer (0), power, n);
        juce::FloatVectorOperations::fill (right[0].getWritePointer (0), power, n);
    };

    const auto fast = 1.0 - std::exp (-20.0 / 90.0);
    const auto slow = 1.0 - std::exp (-20.0 / 300.0);
    const auto point = (size_t) rig.builder->getLeadingPoints() + 10;
    const auto k = rig.columnAt (500);
    const auto yOf = [] (double value) { return (1.0 - value) * 200.0 * 0.5; };
    double value = 0.0;

    const auto check = [&] (const char* what)
    {
        EXPECT_NEAR (rig.builder->getCorrelationValues (0)[point], value, 1.0e-5) << what;
        EXPECT_NEAR (rig.columnY (k), yOf (value), 1.0e-3) << what;
    };

    // r = 0.5: up from 0, slowly.
    setSpectra (0.5f, 1.0f);
    rig.builder->buildCorrelationPaths (cross, left, right);
    value += (0.5 - value) * slow;
    check ("towards +0.5");

    // r = -0.5: of the other sign, quickly.
    setSpectra (-0.5f, 1.0f);
    rig.builder->buildCorrelationPaths (cross, left, right);
    value += (-0.5 - value) * fast;
    check ("towards -0.5");

    // Silence: held for 20 frames, then decays towards 0 by the quick step each frame.
    setSpectra (0.0f, 0.0f);

    for (int i = 0; i < 20; ++i)
        rig.builder->buildCorrelationPaths (cross, left, right);

    check ("held through silence");

    for (int i = 0; i < 2; ++i)
    {
        rig.builder->buildCorrelationPaths (cross, left, right);
        value -= value * fast;
    }

    check ("decaying after silence");

    // Drawn as an open line through the columns.
    const auto& path = rig.builder->getPaths()[0];
    EXPECT_FALSE (path.isEmpty());
    EXPECT_NEAR (path.getBounds().getCentreY(), yOf (value), 1.0e-2);
}

TEST (WfFftChartBuilderDrawModes, TheExponentBitPowerIsCloseToTheTruePower)
{
    // The shortcut stays within a few percent of the true power over the distances a chart has.
    for (const auto x : { 1.0, 2.0, 10.0, 400.0, 37.5, 1.0e-7 })
    {
        EXPECT_NEAR (WfFftChartBuilder::approximatePower (x, 0.1) / std::pow (x, 0.1), 1.0, 0.05) << x;
        EXPECT_EQ (WfFftChartBuilder::approximatePower (x, 0.1), exponentBitPower (x, 0.1)) << x;
    }
}
