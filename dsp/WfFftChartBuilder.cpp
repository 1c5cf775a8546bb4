/*
 * Turns frames of y pixels, where a smaller y is a louder level, into one closed path per source.
 * pullFrame asks the processor for a frame, which comes back through buildFrame to the function
 * setDrawMode installed. For the curve, bins shrink to points, a spline through the points gives a
 * value per column, and the ballistics blend that with the column's stored y. A new size or
 * frequency range updates the scales at once but only marks the point grid dirty; the next curve
 * frame rebuilds it. The builder attaches itself to the processor once it has a size.
 */
#include "dsp/WfFftChartBuilder.h"

#include "dsp/CentripetalSpline.h"
#include "dsp/WfFftProcessor.h"

#include <cmath>

namespace
{
/** How far below the clip line the closed area under a curve reaches (as a factor of it). */
constexpr float floorFactor = 2.1f;
// Share of the distance a rise covers per frame, whatever the frame time: from 200 towards 100 a
// column goes to 150, then 125.
constexpr float riseFactor = 0.5f;
/** One frame at 60 Hz: the fall coefficient is a fraction per millisecond. */
constexpr float msPerFrameAt60Hz = 16.666666f;

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

/** Halves away from zero. */
int roundToWhole (double value) noexcept
{
    return (int) std::lround (value);
}
} // namespace

WfFftChartBuilder::WfFftChartBuilder (WfFftProcessor& p)
    : processor (&p), timeSource ([] { return juce::Time::getMillisecondCounterHiRes(); })
{
    // The ballistics and the frame builder have to be installed before the first frame, since
    // calling an empty std::function throws. The processor is not told of this builder yet; that
    // waits for a size.
    updateFallCoefficient();
    updateBallistics();
    setDrawMode (0);
}

WfFftChartBuilder::~WfFftChartBuilder()
{
    if (processor == nullptr)
        return;

    // The processor's providers may refer to the view that owns this builder.
    for (int i = 0; i < processor->getNumProviderSlots(); ++i)
        processor->setFilterSpectralPlot (nullptr, i);

    // Another builder may have been attached since, and its entry must stay.
    if (processor->getChartBuilder() == this)
        processor->setChartBuilder (nullptr);
}

void WfFftChartBuilder::setTimeSource (std::function<double()> source)
{
    if (source != nullptr)
        timeSource = std::move (source);
}

//==============================================================================
void WfFftChartBuilder::prepare (int sampleRate, int fftSize, int newNumSources)
{
    const auto n = (size_t) juce::jmax (0, newNumSources);

    points.resize (n);
    columns.resize (n);
    paths.resize (n);
    correlationValue.resize (n);
    quietFrames.resize (n);
    // Sources that are new start hidden; the others keep their setting.
    sourceVisible.resize (n, false);

    // New entries are made here because resize would fill the vector with null pointers; the
    // resize below can then only shorten it.
    while (guiPlots.size() < n)
        guiPlots.push_back (std::make_unique<WfDummyFilterSpectralPlotGUI>());

    guiPlots.resize (n);

    for (size_t i = 0; i < n; ++i)
        guiPlots[i]->setIndex ((int) i);

    numSources = (int) n;
    binWidth = fftSize > 0 ? (float) sampleRate / (float) fftSize : 0.0f;
    // One grid entry per bin below Nyquist plus two leading points: an FFT of 4096 has 2048 such
    // bins and needs 2050 entries.
    binPointCapacity = fftSize / 2 + 2;
    rebuildGeometry();
}

void WfFftChartBuilder::setSize (int newWidth, int newHeight)
{
    width = (float) newWidth;
    height = (float) newHeight;
    rebuildGeometry();
}

void WfFftChartBuilder::setFrequencyRange (float minFrequency, float maxFrequency)
{
    // Written as a negation so that NaN is turned away along with zero and negative values.
    if (! (minFrequency > 0.0f) || ! std::isfinite (maxFrequency))
        return;

    minFreq = minFrequency;
    maxFreq = juce::jmax (maxFrequency, minFrequency);

    if (hasSize())
    {
        // The scale comes first, as the tilt is computed from it. The columns keep their x; the
        // points get theirs when the dirty grid is rebuilt.
        updateFrequencyScale();
        updateTiltTransform();
        geometryDirty = true;
    }
}

void WfFftChartBuilder::setLevelRange (float newMinDb, float newMaxDb)
{
    if (! std::isfinite (newMinDb) || ! std::isfinite (newMaxDb))
        return;

    // A zoom of 0 dB or more would give an empty range and divide by zero.
    minDb = newMinDb;
    maxDb = juce::jmax (newMaxDb, newMinDb + 1.0f);

    if (hasSize())
    {
        updateClipLine();
        updateTiltTransform();
        updateFallRate();
    }
}

void WfFftChartBuilder::setSpeed (float newSpeed)
{
    speed = std::isfinite (newSpeed) ? juce::jlimit (0.0f, 1.0f, newSpeed) : 1.0f;
    updateFallCoefficient();
}

void WfFftChartBuilder::setTilt (float dbPerOctave)
{
    tilt = finiteOr (dbPerOctave, 0.0f);

    if (hasSize())
    {
        // The clip line depends on the tilt as well: a steeper curve needs a lower one.
        updateClipLine();
        updateTiltTransform();
    }
}

void WfFftChartBuilder::setFreeze (bool shouldFreeze)
{
    freeze = shouldFreeze;
    updateBallistics();
}

void WfFftChartBuilder::setSourceVisible (int sourceIndex, bool visible)
{
    if (sourceIndex < 0 || sourceIndex >= (int) sourceVisible.size())
        return;

    // Hiding a source does not empty its path; buildSpectrumPaths skips it, so the last path stays
    // in place.
    sourceVisible[(size_t) sourceIndex] = visible;

    if (processor != nullptr)
        processor->setSourceEnabled (sourceIndex, visible);
}

bool WfFftChartBuilder::isSourceVisible (int sourceIndex) const
{
    return sourceIndex >= 0 && sourceIndex < (int) sourceVisible.size() && sourceVisible[(size_t) sourceIndex];
}

void WfFftChartBuilder::clear()
{
    if (processor != nullptr)
    {
        processor->resetFifo();
        processor->clearOutputBuffers();
    }

    const auto clip = clipY.load();

    // Only the levels are reset. The x positions belong to the grid and stay valid.
    for (auto& sourcePoints : points)
        for (auto& p : sourcePoints)
            p.y = clip;

    for (auto& sourceColumns : columns)
        for (auto& c : sourceColumns)
            c.y = clip;

    for (auto& path : paths)
        path.clear();

    for (auto& values : correlationValue)
        std::fill (values.begin(), values.end(), 0.0f);

    for (auto& counts : quietFrames)
        std::fill (counts.begin(), counts.end(), 0);

    if (juce::isPositiveAndBelow (holdSource, numSources))
    {
        std::fill (holdValues.begin(), holdValues.end(), clip);
        holdPath.clear();
    }

    // The next frame's elapsed time counts from here, not from the last frame before the clear.
    lastFrameMs = getTimeMs();
}

//==============================================================================
WfFilterSpectralPlot* WfFftChartBuilder::getFilterSpectralPlot() const
{
    return processor != nullptr ? processor->getFilterSpectralPlot() : nullptr;
}

void WfFftChartBuilder::setFilterSpectralPlot (std::unique_ptr<WfFilterSpectralPlot> provider)
{
    if (processor != nullptr)
        processor->setFilterSpectralPlot (std::move (provider), 0);
}

void WfFftChartBuilder::resetAnalysisMode()
{
    if (processor != nullptr)
        processor->setAnalysisMode (0);
}

void WfFftChartBuilder::setFftOrder (int order)
{
    if (processor != nullptr)
        processor->setFftOrder (order);
}

void WfFftChartBuilder::setAnalyserOn (bool on)
{
    if (processor != nullptr)
        processor->setAnalyserOn (on);
}

//==============================================================================
void WfFftChartBuilder::pullFrame()
{
    // Only the builder the processor holds may ask for a frame; one without a size yet, or one
    // that has been replaced, does nothing.
    if (processor != nullptr && processor->getChartBuilder() == this)
        processor->feedChart();
}

void WfFftChartBuilder::buildFrame (const Frame& frame)
{
    if (frameBuilder)
        frameBuilder (frame);
}

void WfFftChartBuilder::setDrawMode (int mode)
{
    drawMode = juce::isPositiveAndBelow (mode, 5) ? mode : 0;

    switch (drawMode)
    {
        case 1: frameBuilder = [this] (const Frame& frame) { buildBarPaths (frame); }; break;
        case 2: frameBuilder = [this] (const Frame& frame) { buildDotPaths (frame); }; break;
        case 3: frameBuilder = [this] (const Frame& frame) { buildColumnValues (frame); }; break;
        case 4:
            // Ignores the frame it is given and takes the processor's three published spectra
            // instead.
            frameBuilder = [this] (const Frame&)
            {
                if (processor != nullptr)
                    buildCorrelationPaths (processor->getPublishedCorrelation (0), processor->getPublishedCorrelation (1),
                                           processor->getPublishedCorrelation (2));
            };
            break;
        default: frameBuilder = [this] (const Frame& frame) { buildSpectrumPaths (frame); }; break;
    }
}

//==============================================================================
// Formulas

int WfFftChartBuilder::xForBin (int bin) const noexcept
{
    // Bin 0 counts as half a bin, since the logarithm of 0 has no finite value. With 48 kHz, an
    // FFT of 4096 and 800 pixels for 10 Hz to 30 kHz, bins 0, 1 and 2 land on x = -53, 16 and 85.
    const auto frequency = juce::jmax ((double) bin, 0.5) * (double) binWidth;

    if (! (frequency > 0.0) || ! (pixelsPerLn > 0.0f))
        return roundToWhole (left);

    return roundToWhole (std::log (frequency / (double) minFreq) * (double) pixelsPerLn + (double) left);
}

WfFftChartGeometry WfFftChartBuilder::getGeometry() const noexcept
{
    return { minDb.load(), maxDb.load(), top.load(), height.load(), clipY.load() };
}

void WfFftChartBuilder::updateClipLine()
{
    // (1 + 20 |tilt|) dB below the bottom of the chart, plus 20 pixels: a tilted curve never
    // lifts its clipped end into view.
    const auto h = height.load();
    // With a height of 450 and a range of -90 to 0 dB, one dB is 5 pixels: without tilt the line
    // lies at 450 + 5 + 20 = 475, with 3 dB per octave at 450 + 305 + 20 = 775. The range is never
    // 0, as setLevelRange keeps it at 1 dB or more.
    const auto lo = minDb.load();
    const auto range = maxDb.load() - lo;
    clipY = h + (0.0f - h) * (lo - 1.0f - std::abs (tilt) * 20.0f - lo) / range + top.load() + 20.0f;
}

void WfFftChartBuilder::updateFrequencyScale()
{
    // Pixels per unit of natural logarithm: 800 pixels for 10 Hz to 30 kHz give 800 / ln 3000 =
    // 99.9, about 69 pixels per octave.
    pixelsPerLn = width / std::log (maxFreq / minFreq);
}

void WfFftChartBuilder::updateFallRate()
{
    // Used by fall mode 1 only: 48 dB per second on 450 pixels for 90 dB is 240 pixels per second.
    fallPixelsPerSecond = fallDbPerSecond * height.load() / (maxDb.load() - minDb.load());
}

void WfFftChartBuilder::updateFallCoefficient()
{
    // Maps the speed logarithmically: 0 gives r = 0 and a fall of 1/153 of the distance per 60 Hz
    // frame, 1 gives r = 1 and 1/13. The last division turns the share per frame into one per
    // millisecond.
    const auto r = std::log10 (speed * 99.0f + 1.0f) * 0.5f;
    fallCoefficient = 1.0f / ((1.0f - r) * 140.0f + 13.0f) / msPerFrameAt60Hz;
}

void WfFftChartBuilder::updateTiltTransform()
{
    if (! (pixelsPerLn > 0.0f))
    {
        tiltTransform = {};
        return;
    }

    const auto pixelsPerDb = height.load() / (maxDb.load() - minDb.load());
    // A vertical shear that leaves x alone. At 5 pixels per dB and 69 per octave, a tilt of 3
    // gives a slope of about -0.217, so one octave above the pivot the curve rises by 15 pixels,
    // which is 3 dB. The minus sign is there because y grows downwards.
    const auto slope = -pixelsPerDb / (std::log (2.0f) * pixelsPerLn) * tilt;
    const auto pivot = (float) roundToWhole (std::log (1000.0 / (double) minFreq) * (double) pixelsPerLn);
    tiltTransform = juce::AffineTransform (1.0f, 0.0f, 0.0f, slope, 1.0f, -slope * pivot);
}

void WfFftChartBuilder::updateBallistics()
{
    // The hold curve gets the fall rule before the freeze check, so freezing never stops it.
    holdBallistics = makeFallRule();

    if (freeze.load())
    {
        ballistics = [this] (float newY, float oldY)
        {
            // The smaller y is the higher level, so a frozen column can only move up.
            return juce::jmin (newY, finiteOr (oldY, clipY.load()));
        };
        return;
    }

    ballistics = makeFallRule();
}

// The fall mode is fixed when the rule is made, so a change of mode needs new rules. Clip line,
// elapsed time and fall rates are read through this at each call and need none.
WfFftChartBuilder::Ballistics WfFftChartBuilder::makeFallRule()
{
    if (fallMode == 1)
    {
        return [this] (float newY, float oldY)
        {
            const auto clip = clipY.load();
            oldY = finiteOr (oldY, clip);

            // Once the steady fall has passed the new level, this branch brings the column back by
            // half the distance in the next frame.
            if (newY < oldY)
                return oldY + (newY - oldY) * riseFactor;

            // A steady fall in pixels per second that goes on past the new level, down to the
            // clip line at most.
            return juce::jmin ((float) (oldY + elapsedMs * (double) fallPixelsPerSecond / 1000.0), clip);
        };
    }

    return [this] (float newY, float oldY)
    {
        oldY = finiteOr (oldY, clipY.load());

        if (newY < oldY)
            return oldY + (newY - oldY) * riseFactor;

        // Limited, so a long gap between frames (or a clock jump) lands on the new value
        // instead of overshooting it.
        const auto factor = (float) juce::jlimit (0.0, 1.0, elapsedMs * (double) fallCoefficient);
        // At full speed and 60 Hz the factor is about 0.077, so a column at 100 with a new value
        // of 230 moves to 110. A clock that runs backwards gives 0 and leaves the column where it
        // is.
        return oldY + (newY - oldY) * factor;
    };
}

void WfFftChartBuilder::setFallMode (int mode)
{
    fallMode = mode == 1 ? 1 : 0;
    updateBallistics();
}

void WfFftChartBuilder::setHoldSource (int sourceIndex)
{
    // The index is stored unchecked and tested where it is used. With a size set, the rebuild also
    // drops the other sources' columns to the clip line and empties their paths.
    holdSource = sourceIndex;
    rebuildGeometry();
}

void WfFftChartBuilder::setBarWidth (float newBarWidth)
{
    // The request is kept apart from the width in use, because a later rebuild may change the
    // column step and has to decide again.
    requestedBarWidth = finiteOr (newBarWidth, 0.0f);
    barWidth = requestedBarWidth > 0.0f && requestedBarWidth < (float) columnStep ? requestedBarWidth : (float) columnStep;
}

//==============================================================================
// Geometry

void WfFftChartBuilder::rebuildGeometry()
{
    if (! hasSize())
        return;

    updateFrequencyScale();
    updateClipLine();
    updateFallCoefficient();
    updateFallRate();

    // Without a usable request there is one column per pixel. A step below one pixel is raised to
    // 1, since columns sit on whole pixels.
    auto c = requestedColumns;

    if (c <= 0 || (float) c > width)
        c = (int) width;

    auto step = width / (float) juce::jmax (1, c);
    step = step < 1.0f ? 1.0f : juce::jmin (width, step);
    columnStep = juce::jmax (1, roundToWhole (step));
    barWidth = requestedBarWidth > 0.0f && requestedBarWidth < (float) columnStep ? requestedBarWidth : (float) columnStep;

    // The three extra columns carry the curve past both edges: 800 pixels at a step of 1 give 803
    // columns, from x = -1 to 801.
    const auto count = roundToWhole (width / (float) columnStep) + 3;
    const auto start = (int) (left - (float) juce::jmax (roundToWhole (columnStep * 0.5), 1));
    columnCount = count;

    columnX.resize ((size_t) count);
    columnXf.resize ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        columnX[(size_t) i] = start + i * columnStep;
        columnXf[(size_t) i] = (float) columnX[(size_t) i];
    }

    const auto clip = clipY.load();

    // A new geometry restarts the smoothing: stored levels belong to the old columns, so each
    // column begins at the clip line.
    for (size_t s = 0; s < (size_t) numSources; ++s)
    {
        columns[s].resize ((size_t) count);

        for (int i = 0; i < count; ++i)
            columns[s][(size_t) i] = { columnXf[(size_t) i], clip };

        guiPlots[s]->prepare (minFreq, maxFreq, columnXf.data(), count);

        // A start, a line per column and the closing lines and marker.
        paths[s].clear();
        // Each line takes three floats, a marker and two coordinates, so 803 columns reserve 2433
        // and a frame need not grow the path.
        paths[s].preallocateSpace (3 * (count + 8));
    }

    if (juce::isPositiveAndBelow (holdSource, numSources))
    {
        holdValues.assign ((size_t) count, clip);
        holdPath.clear();
        holdPath.preallocateSpace (3 * (count + 8));
    }
    else
    {
        holdValues = {};
        holdPath = {};
    }

    // The point grid is left to the next curve frame, so several changes in a row cost one
    // rebuild.
    geometryDirty = true;
    updateTiltTransform();

    // Attaching comes last, because the processor calls prepare when it attaches a builder, and
    // that leads back into this function.
    if (processor != nullptr)
        processor->setChartBuilder (this);
}

void WfFftChartBuilder::rebuildPointGrid()
{
    const auto capacity = (int) binPointCapacity.load();
    const auto clip = clipY.load();

    binsPerPoint.assign ((size_t) juce::jmax (0, capacity), 0);

    for (auto& sourcePoints : points)
        sourcePoints.assign ((size_t) juce::jmax (0, capacity), Point { 0, clip });

    for (auto& values : correlationValue)
        values.assign ((size_t) juce::jmax (0, capacity), 0.0f);

    for (auto& counts : quietFrames)
        counts.assign ((size_t) juce::jmax (0, capacity), 0);

    pointCount = 0;
    leadingPoints = 0;

    // Leaves the point count at 0, and buildSpectrumPaths then runs no spline segment.
    if (capacity < 3 || columnX.empty() || points.empty())
        return;

    auto& grid = points.front();
    const auto c = columnX.front();
    const auto xHalf = xForBin (0);

    // The spline needs two points before the segment that holds the first column. If bins 0 and 1
    // both lie left of that column they serve; otherwise points are added. With bins at -53 and 16
    // and the first column at -1, one point at -63 is enough.
    if (xForBin (1) >= c)
    {
        if (xHalf < c)
        {
            grid[0].x = xHalf - 10;
            leadingPoints = 1;
        }
        else
        {
            grid[0].x = c - 20;
            grid[1].x = c - 10;
            leadingPoints = 2;
        }
    }

    auto count = leadingPoints;
    grid[(size_t) count].x = xHalf;
    binsPerPoint[(size_t) count] = 1;
    ++count;

    // Stops before the Nyquist bin. Even with two leading points and a pixel for every bin, the
    // last index is then capacity - 1.
    for (int k = 1; k < capacity - 2; ++k)
    {
        const auto x = xForBin (k);

        // x never decreases with the bin, so comparing with the last point finds every shared
        // pixel. Around bin 1000 of the 800 pixel example, about ten neighbours fall on one.
        if (x == grid[(size_t) count - 1].x)
        {
            ++binsPerPoint[(size_t) count - 1];
        }
        else
        {
            grid[(size_t) count].x = x;
            binsPerPoint[(size_t) count] = 1;
            ++count;
        }
    }

    pointCount = count;

    // The sources share one frequency axis, so the first one's x positions are copied.
    for (size_t s = 1; s < points.size(); ++s)
        for (int i = 0; i < count; ++i)
            points[s][(size_t) i].x = grid[(size_t) i].x;
}

//==============================================================================
// Per frame

float WfFftChartBuilder::interpolate (Point p0, Point p1, Point p2, Point p3, float x) noexcept
{
    // The squared distance to the power 0.25 is the square root of the distance, the centripetal
    // spacing: dx = 3 and dy = 4 give 25^0.25 = 2.24. The lower limit keeps the spacing of
    // coinciding points above 0.
    return catmullRomValue ((float) p0.x, p0.y, (float) p1.x, p1.y, (float) p2.x, p2.y, (float) p3.x, p3.y, x,
                            [] (float dx, float dy) { return std::pow (juce::jmax (1.0e-7f, dx * dx + dy * dy), 0.25f); });
}

void WfFftChartBuilder::buildSpectrumPaths (const Frame& frame)
{
    // The flag is cleared before the rebuild, so a change that arrives meanwhile is picked up by
    // the next frame.
    if (geometryDirty.exchange (false))
        rebuildPointGrid();

    const auto now = getTimeMs();
    // Taken once per frame, so that every source falls by the same time step.
    elapsedMs = now - lastFrameMs;
    lastFrameMs = now;

    const auto clip = clipY.load();
    const auto bottom = clip * floorFactor;
    const auto count = (int) columnCount.load();

    for (int s = 0; s < numSources; ++s)
    {
        const auto si = (size_t) s;

        // Comes before the visibility test, so hidden sources have their plots refreshed too.
        if (guiPlots[si]->takeDirty())
            guiPlots[si]->refresh();

        if (! sourceVisible[si] || si >= frame.size() || frame[si].getNumChannels() == 0)
            continue;

        auto& pts = points[si];

        if (columns[si].size() < (size_t) count || columnX.size() < (size_t) count || count == 0
            || pts.size() < (size_t) pointCount)
            continue;

        const auto* bins = frame[si].getReadPointer (0);
        const auto available = frame[si].getNumSamples();
        auto bin = 0;

        for (int p = leadingPoints; p < pointCount; ++p)
        {
            // The smallest y is the loudest bin, so a narrow peak survives where many bins share a
            // pixel. If the frame has fewer bins than the grid expects, the points beyond its end
            // go to the clip line.
            const auto covered = juce::jmin (binsPerPoint[(size_t) p], available - bin);
            pts[(size_t) p].y = covered > 0 ? juce::FloatVectorOperations::findMinimum (bins + bin, covered) : clip;
            bin += binsPerPoint[(size_t) p];
        }

        // Leading points continue the line through the first two bins to the left edge.
        for (int p = leadingPoints; p > 0; --p)
        {
            // With a single real point there is no slope to continue, so its level is repeated.
            // Otherwise points at x = -53 and 16 with y = 300 and 231 put a leading point at -63
            // on y = 310.
            if (p + 1 >= pointCount)
            {
                pts[(size_t) p - 1].y = pts[(size_t) p].y;
                continue;
            }

            const auto& a = pts[(size_t) p];
            const auto& b = pts[(size_t) p + 1];
            const auto dx = (float) (b.x - a.x);
            pts[(size_t) p - 1].y = dx != 0.0f ? a.y - (b.y - a.y) * (float) (a.x - pts[(size_t) p - 1].x) / dx : a.y;
        }

        auto& path = paths[si];
        auto& cols = columns[si];
        path.clear();
        path.startNewSubPath (columnXf[0], bottom);
        auto lastX = columnXf[0];
        auto lastY = bottom;
        auto k = 0;

        const auto drawsHold = holdEnabled && s == holdSource && holdValues.size() >= (size_t) count;
        auto holdLastY = bottom;

        if (drawsHold)
        {
            holdPath.clear();
            holdPath.startNewSubPath (columnXf[0], bottom);
        }

        // Each turn covers the segment from p1 to p2. k runs on across segments, so a column is
        // visited once, and a segment may hold many columns or none. Columns right of the last
        // point are not reached, and the curve ends before them.
        for (int j = 2; j < pointCount && k < count; ++j)
        {
            // When every bin has a pixel of its own the grid fills every entry, and the last
            // segment has no point after it: it takes its own end as the outer control point.
            const auto& p3 = pts[(size_t) juce::jmin (j + 1, pointCount - 1)];
            const auto& p0 = pts[(size_t) j - 2];
            const auto& p1 = pts[(size_t) j - 1];
            const auto& p2 = pts[(size_t) j];

            while (k < count && columnX[(size_t) k] <= p2.x)
            {
                const auto v = interpolate (p0, p1, p2, p3, columnXf[(size_t) k]);
                // The stored y is the smoothed one without the tilt; storing tilted values would
                // add the tilt again in every frame.
                auto y = ballistics (v, cols[(size_t) k].y);

                if (! std::isfinite (y))
                    y = clip;

                cols[(size_t) k].y = y;
                lastX = columnXf[(size_t) k];
                lastY = y;
                path.lineTo (lastX, lastY);

                if (drawsHold)
                {
                    // Starts from the raw value v, not the smoothed y, so a frozen curve does not
                    // hold this one up.
                    auto held = holdBallistics (v, holdValues[(size_t) k]);
                    holdValues[(size_t) k] = held = std::isfinite (held) ? held : clip;
                    holdLastY = held;
                    holdPath.lineTo (lastX, held);
                }

                ++k;
            }
        }

        // The tilt goes on before the closing lines are added, so it bends the curve but leaves
        // the lower edge level.
        path.applyTransform (tiltTransform);

        // transformPoint overwrites its arguments, so the hold curve needs the x from before. The
        // end point is tilted separately because lastX and lastY were kept as plain numbers.
        const auto curveEndX = lastX;
        tiltTransform.transformPoint (lastX, lastY);

        // Runs one column further at the last level, then far below the clip line and back to the
        // left, which keeps the outline's lower edge out of view.
        path.lineTo (lastX + (float) columnStep, lastY);
        path.lineTo (lastX, bottom);
        path.lineTo (columnXf[0], bottom);
        path.closeSubPath();

        if (drawsHold)
        {
            // The hold path ends at the same column as the curve but has its own level, so its end
            // point is tilted on its own before closing.
            auto holdX = curveEndX;
            holdPath.applyTransform (tiltTransform);
            tiltTransform.transformPoint (holdX, holdLastY);
            holdPath.lineTo (holdX + (float) columnStep, holdLastY);
            holdPath.lineTo (holdX, bottom);
            holdPath.lineTo (columnXf[0], bottom);
            holdPath.closeSubPath();
        }
    }
}
