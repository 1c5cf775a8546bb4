#include "dsp/AnalyserRig.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using testing::AnalyserRig;
using Frame = std::vector<juce::AudioBuffer<float>>;

/** A frame whose every bin holds the same y. */
Frame flatFrame (const AnalyserRig& rig, float y)
{
    auto frame = rig.makeFrame();

    for (auto& b : frame)
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), y, b.getNumSamples());

    return frame;
}

/** The x the chart gives a frequency, derived from the axis: ln(f / 10 Hz) over ln(3500)
    spread across 1000 pixels. */
int xOfFrequency (double hz, double minHz = 10.0, double maxHz = 35000.0, double width = 1000.0)
{
    return (int) std::lround (std::log (hz / minHz) * width / std::log (maxHz / minHz));
}

/** Columns evaluated from bin points lie between the first bin and the last one. */
std::vector<size_t> interiorColumns (const WfFftChartBuilder& builder, int fromX, int toX)
{
    std::vector<size_t> result;
    const auto& xs = builder.getColumnX();

    for (size_t i = 0; i < xs.size(); ++i)
        if (xs[i] >= fromX && xs[i] <= toX)
            result.push_back (i);

    return result;
}

/** A rig at 44100 Hz, stereo-free, 512-point FFT, the view's 10 Hz to 35 kHz axis. */
struct BuilderRig : AnalyserRig
{
    explicit BuilderRig (int fftOrder = 9, int sources = 1)
    {
        builder->setFrequencyRange (10.0f, 35000.0f);
        prepare (std::vector<int> ((size_t) sources, 1), fftOrder, 44100.0);
        builder->setSourceVisible (0, true);
    }

    void frame (float y, double advanceMs = 1000.0 / 60.0)
    {
        clockMs += advanceMs;
        builder->buildFrame (flatFrame (*this, y));
    }

    float columnY (size_t column) const { return builder->getColumns (0)[column].y; }
};
} // namespace

TEST (WfFftChartBuilder, BinsSitOnTheLogarithmicAxisWithLeadingPointsBeforeTheFirstBin)
{
    BuilderRig rig;
    const auto& b = *rig.builder;

    // 44100 / 512 = 86.13 Hz per bin; bin 0 is drawn at half a bin.
    EXPECT_EQ (b.xForBin (1), 264);
    EXPECT_EQ (b.xForBin (0), 179);

    for (const auto bin : { 1, 2, 7, 100, 255 })
        EXPECT_EQ (b.xForBin (bin), xOfFrequency (bin * 44100.0 / 512.0)) << bin;

    rig.frame (100.0f);

    // The first column lies at -1, left of bin 0: two leading points 20 and 10 pixels before it.
    ASSERT_EQ (b.getColumnX().front(), -1);
    ASSERT_EQ (b.getLeadingPoints(), 2);
    const auto& points = b.getPoints (0);
    EXPECT_EQ (points[0].x, -21);
    EXPECT_EQ (points[1].x, -11);
    EXPECT_EQ (points[2].x, 179);
    EXPECT_EQ (points[3].x, 264);

    // Points are distinct pixels from left to right, and the last one is the last bin's.
    for (int i = 1; i < b.getPointCount(); ++i)
        ASSERT_LT (points[(size_t) i - 1].x, points[(size_t) i].x) << i;

    EXPECT_LT (b.getPointCount(), 2 + 256); // near Nyquist several bins share a pixel
    EXPECT_EQ (points[(size_t) b.getPointCount() - 1].x, b.xForBin (255));
}

TEST (WfFftChartBuilder, ClipLineLiesBelowTheChartByOneDbPlusTwentyPerDbOfTilt)
{
    struct Case
    {
        float minDb, maxDb, tilt;
    };

    for (const auto c : { Case { -90.0f, 0.0f, 0.0f }, Case { -90.0f, 0.0f, 3.0f }, Case { -60.0f, -10.0f, -1.5f } })
    {
        BuilderRig rig;
        rig.builder->setLevelRange (c.minDb, c.maxDb);
        rig.builder->setTilt (c.tilt);

        const auto pixelsPerDb = 200.0 / (c.maxDb - c.minDb);
        const auto expected = 200.0 + (1.0 + 20.0 * std::abs (c.tilt)) * pixelsPerDb + 20.0;
        EXPECT_NEAR (rig.clipY(), expected, 1.0e-3) << c.minDb << ".." << c.maxDb << " tilt " << c.tilt;
    }
}

TEST (WfFftChartBuilder, FlatFrameGivesAFlatCurveUpToTheLastBin)
{
    // 256 points at 2664 pixels: every bin has its own pixel, so the spline's last segment has
    // no point after it in the grid.
    BuilderRig rig (8);
    rig.builder->setSize (2664, 200);
    rig.builder->setFreeze (true);
    rig.frame (80.0f);

    const auto& b = *rig.builder;
    ASSERT_EQ (b.getPointCount(), b.getLeadingPoints() + 128);
    const auto lastX = b.getPoints (0)[(size_t) b.getPointCount() - 1].x;
    const auto columns = interiorColumns (b, b.getColumnX().front(), lastX);
    ASSERT_FALSE (columns.empty());

    for (auto i : columns)
        ASSERT_FLOAT_EQ (rig.columnY (i), 80.0f) << "column x " << b.getColumnX()[i];

    const auto bounds = b.getPaths()[0].getBounds();
    EXPECT_TRUE (std::isfinite (bounds.getWidth()) && std::isfinite (bounds.getHeight()));
}

TEST (WfFftChartBuilder, CurveRisesHalfwayPerFrameAndFallsAtTheSpeedsRate)
{
    for (const auto speed : { 0.0f, 0.75f, 1.0f })
    {
        BuilderRig rig;
        rig.builder->setSpeed (speed);
        const auto column = interiorColumns (*rig.builder, 300, 700).front();
        const auto clip = rig.clipY();

        // Rising: half the remaining distance per frame, whatever the time step.
        rig.frame (40.0f);
        EXPECT_FLOAT_EQ (rig.columnY (column), clip + (40.0f - clip) * 0.5f);
        rig.frame (40.0f, 500.0);
        EXPECT_FLOAT_EQ (rig.columnY (column), clip + (40.0f - clip) * 0.75f);

        for (int i = 0; i < 40; ++i)
            rig.frame (40.0f);

        ASSERT_NEAR (rig.columnY (column), 40.0f, 1.0e-4f);

        // Falling: per 60 Hz frame 1 / ((1 - r) 140 + 13) of the distance, r = log10 (99 s + 1) / 2.
        const auto r = std::log10 (speed * 99.0 + 1.0) * 0.5;
        const auto perFrame = 1.0 / ((1.0 - r) * 140.0 + 13.0);
        const auto before = (double) rig.columnY (column);
        rig.frame (140.0f, 1000.0 / 60.0);
        EXPECT_NEAR (rig.columnY (column), before + (140.0 - before) * perFrame, 1.0e-3) << "speed " << speed;
    }
}

TEST (WfFftChartBuilder, AtDefaultSpeedACurveFallsAboutFourPointSixPercentPerFrame)
{
    BuilderRig rig;
    rig.builder->setSpeed (0.75f);
    const auto column = interiorColumns (*rig.builder, 500, 600).front();

    for (int i = 0; i < 40; ++i)
        rig.frame (0.0f);

    rig.frame (100.0f);
    EXPECT_NEAR (rig.columnY (column), 4.6f, 0.05f);
}

TEST (WfFftChartBuilder, FallNeverOvershootsOrReversesWhateverTheTimeStep)
{
    struct Case
    {
        double advanceMs;
        float expected;
    };

    // A gap of a minute lands on the new value; a clock going backwards holds the curve.
    for (const auto c : { Case { 60000.0, 150.0f }, Case { -500.0, 50.0f }, Case { 0.0, 50.0f } })
    {
        BuilderRig rig;
        const auto column = interiorColumns (*rig.builder, 300, 700).front();

        for (int i = 0; i < 40; ++i)
            rig.frame (50.0f);

        rig.frame (150.0f, c.advanceMs);
        EXPECT_NEAR (rig.columnY (column), c.expected, 1.0e-3f) << c.advanceMs << " ms";
    }
}

TEST (WfFftChartBuilder, FrozenCurvesHoldTheHighestLevelAndFallAgainWhenReleased)
{
    BuilderRig rig;
    const auto column = interiorColumns (*rig.builder, 300, 700).front();
    rig.builder->setFreeze (true);

    rig.frame (60.0f);
    EXPECT_FLOAT_EQ (rig.columnY (column), 60.0f);

    for (const auto y : { 120.0f, 200.0f, 61.0f })
    {
        rig.frame (y, 10000.0);
        EXPECT_FLOAT_EQ (rig.columnY (column), 60.0f) << y;
    }

    rig.frame (30.0f);
    EXPECT_FLOAT_EQ (rig.columnY (column), 30.0f);

    rig.builder->setFreeze (false);
    rig.frame (130.0f);
    EXPECT_GT (rig.columnY (column), 30.0f);
    EXPECT_LT (rig.columnY (column), 130.0f);
}

TEST (WfFftChartBuilder, TiltTurnsTheCurveAboutOneKilohertz)
{
    BuilderRig rig;
    rig.builder->setTilt (3.0f);
    const auto& t = rig.builder->getTiltTransform();
    const auto threeDb = 3.0f * 200.0f / 90.0f;

    struct Case
    {
        double hz;
        float shift;
    };

    // Positive tilt raises (smaller y) above 1 kHz and lowers below, by 3 dB per octave;
    // the pivot is rounded to a whole pixel.
    for (const auto c : { Case { 1000.0, 0.0f }, Case { 2000.0, -threeDb }, Case { 500.0, threeDb }, Case { 4000.0, -2.0f * threeDb } })
    {
        auto x = (float) (std::log (c.hz / 10.0) * 1000.0 / std::log (3500.0));
        auto y = 100.0f;
        t.transformPoint (x, y);
        EXPECT_NEAR (y - 100.0f, c.shift, 0.05f) << c.hz << " Hz";
    }
}

TEST (WfFftChartBuilder, DegenerateSettingsKeepTheGeometryFinite)
{
    BuilderRig rig;

    // A zoom of 0 dB gives minDb = maxDb = 0 in the view.
    rig.builder->setLevelRange (0.0f, 0.0f);
    EXPECT_FLOAT_EQ (rig.builder->getMaxDb() - rig.builder->getMinDb(), 1.0f);
    EXPECT_TRUE (std::isfinite (rig.clipY()));

    rig.builder->setSpeed (7.0f);
    EXPECT_EQ (rig.builder->getSpeed(), 1.0f);
    rig.builder->setSpeed (-2.0f);
    EXPECT_EQ (rig.builder->getSpeed(), 0.0f);
    EXPECT_TRUE (std::isfinite (rig.builder->getFallCoefficient()));

    rig.frame (50.0f);
    const auto bounds = rig.builder->getPaths()[0].getBounds();
    EXPECT_TRUE (std::isfinite (bounds.getY()) && std::isfinite (bounds.getBottom()));
}

TEST (WfFftChartBuilder, NonFiniteFrameValuesDoNotStickInAColumn)
{
    BuilderRig rig;
    const auto column = interiorColumns (*rig.builder, 300, 700).front();

    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        rig.frame (bad);
        ASSERT_TRUE (std::isfinite (rig.columnY (column)));

        for (int i = 0; i < 40; ++i)
            rig.frame (70.0f);

        EXPECT_NEAR (rig.columnY (column), 70.0f, 1.0e-3f);
    }
}

TEST (WfFftChartBuilder, PathIsAClosedAreaUnderTheCurveReachingFarBelowTheClipLine)
{
    BuilderRig rig;
    rig.builder->setFreeze (true);
    rig.frame (90.0f);

    const auto& path = rig.builder->getPaths()[0];
    const auto bounds = path.getBounds();
    EXPECT_FLOAT_EQ (bounds.getY(), 90.0f);
    EXPECT_FLOAT_EQ (bounds.getBottom(), rig.clipY() * 2.1f);
    EXPECT_TRUE (path.contains (500.0f, 150.0f));
    EXPECT_FALSE (path.contains (500.0f, 80.0f));
}

TEST (WfFftChartBuilder, HiddenSourceKeepsItsPathUntilCleared)
{
    BuilderRig rig (9, 2);
    rig.builder->setSourceVisible (1, true);
    rig.frame (90.0f);
    const auto before = rig.builder->getPaths()[1].getBounds();
    ASSERT_FALSE (before.isEmpty());

    rig.builder->setSourceVisible (1, false);
    EXPECT_FALSE (rig.processor.isSourceEnabled (1));
    rig.frame (20.0f);
    EXPECT_EQ (rig.builder->getPaths()[1].getBounds(), before);
    EXPECT_NE (rig.builder->getPaths()[0].getBounds(), before);

    rig.builder->clear();
    EXPECT_TRUE (rig.builder->getPaths()[1].isEmpty());
    EXPECT_FALSE (rig.builder->isSourceVisible (5));
}

TEST (WfFftChartBuilder, DummyChartProviderReadsZeroEverywhere)
{
    WfDummyFilterSpectralPlotGUI plot;
    const float xs[] = { 0.0f, 1.0f, 2.0f };
    plot.prepare (10.0f, 30000.0f, xs, 3);
    EXPECT_EQ (plot.getPointCount(), 0);

    for (const auto i : { 0, 2, 3, 1000 })
        EXPECT_EQ (plot.valueAt (i), 0.0f);
}
