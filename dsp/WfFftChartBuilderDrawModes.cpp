// The analyser chart builder's draw modes besides the product's curve: bars, dots, column
// values only and the correlation line.
#include "dsp/WfFftChartBuilder.h"

#include "dsp/CentripetalSpline.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace
{
constexpr float riseExponent = 0.5f;     // the centripetal spline
constexpr float smoothExponent = 0.2f;   // the looser spline of dots, columns and correlation
constexpr float dotSize = 4.0f;

// Draw mode 4: a value follows a falling or flipping correlation within about 90 ms, a
// growing one within about 300 ms (time constants in frames of 20 ms).
constexpr double fastFrames = 90.0;
constexpr double slowFrames = 300.0;
constexpr double frameMs = 20.0;
constexpr int quietFramesBeforeDecay = 21;
// A summed left plus right power below this counts as silence, and a correlation smaller than this
// counts as zero.
constexpr float silence = 1.0e-5f;

/** A dot centred on (x, y): the path's own ellipse (four quarter arcs with control points at
    0.55 of the radius), each point tilted as it is added. Tilting here spares a second pass
    over thousands of dots, which cost as much as building them. */
void addTiltedDot (juce::Path& path, const juce::AffineTransform& tilt, float x, float y)
{
    const juce::Rectangle<float> area (x - dotSize * 0.5f, y - dotSize * 0.5f, dotSize, dotSize);
    const auto hw = area.getWidth() * 0.5f;
    const auto hw55 = hw * 0.55f;
    const auto hh = area.getHeight() * 0.5f;
    const auto hh55 = hh * 0.55f;
    const auto cx = area.getX() + hw;
    const auto cy = area.getY() + hh;

    // The start and the four arcs' control and end points, clockwise from the top.
    float xy[] = { cx,        cy - hh,
                   cx + hw55, cy - hh,   cx + hw,   cy - hh55, cx + hw,   cy,
                   cx + hw,   cy + hh55, cx + hw55, cy + hh,   cx,        cy + hh,
                   cx - hw55, cy + hh,   cx - hw,   cy + hh55, cx - hw,   cy,
                   cx - hw,   cy - hh55, cx - hw55, cy - hh,   cx,        cy - hh };

    // Moving the control points and then drawing gives the same curve as drawing first and tilting
    // afterwards, because an affine map carries Bezier control points over exactly.
    for (size_t i = 0; i < std::size (xy); i += 2)
        tilt.transformPoint (xy[i], xy[i + 1]);

    path.startNewSubPath (xy[0], xy[1]);

    // The array holds 26 numbers: two for the start, then six for each of the four arcs, hence the
    // step of six from index 2.
    for (size_t i = 2; i < std::size (xy); i += 6)
        path.cubicTo (xy[i], xy[i + 1], xy[i + 2], xy[i + 3], xy[i + 4], xy[i + 5]);

    path.closeSubPath();
}
} // namespace

// Scales the double's high half, which grows roughly with the logarithm of the value, so no log or
// exp is needed. For example, 4.0 with p = 0.5 gives about 1.97 instead of 2. The value must be
// positive, since the sign bit is scaled along with the rest.
double WfFftChartBuilder::approximatePower (double value, double p) noexcept
{
    static_assert (sizeof (double) == 2 * sizeof (int32_t), "the approximation works on the double's two halves");

    int32_t halves[2];
    std::memcpy (halves, &value, sizeof (value));

    // Little-endian: the high half, with the sign, the exponent and the top of the mantissa,
    // is the second.
    halves[1] = (int32_t) (p * (double) (halves[1] - 1072632447) + 1072632447.0);
    // Dropping the low half costs about one part in a million, far less than the error of the
    // approximation itself.
    halves[0] = 0;

    double result;
    std::memcpy (&result, halves, sizeof (result));
    return result;
}

float WfFftChartBuilder::interpolateWithExponent (Point p0, Point p1, Point p2, Point p3, float x, float alpha) noexcept
{
    // The distances arrive squared, so half the exponent gives the same result without a square
    // root: for dx = 3, dy = 4 and alpha = 0.5, 25 to the power 0.25 equals 5 to the power 0.5.
    const auto power = (double) alpha * 0.5;

    // The floor of 1.0e-7 keeps two coincident points from handing a zero distance to the power
    // approximation.
    return catmullRomValue ((float) p0.x, p0.y, (float) p1.x, p1.y, (float) p2.x, p2.y, (float) p3.x, p3.y, x,
                            [power] (float dx, float dy)
                            { return (float) approximatePower ((double) juce::jmax (1.0e-7f, dx * dx + dy * dy), power); });
}

//==============================================================================
void WfFftChartBuilder::beginFrame()
{
    // The flag is cleared before the rebuild, so a geometry change raised during it is picked up
    // by the next frame instead of being lost.
    if (geometryDirty.exchange (false))
        rebuildPointGrid();

    // The clock advances once per build call, not per source, and also when every source is then
    // skipped.
    const auto now = getTimeMs();
    elapsedMs = now - lastFrameMs;
    lastFrameMs = now;

    for (auto& plot : guiPlots)
        if (plot->takeDirty())
            plot->refresh();
}

// Tells whether a source has data and buffers large enough for the loops that follow, which index
// without further checks.
bool WfFftChartBuilder::canDraw (int s, const Frame& frame) const
{
    const auto si = (size_t) s;
    const auto count = (size_t) columnCount.load();

    // The order matters: the index is tested before it is used, and a negative s becomes a huge
    // unsigned number that fails the first test. At least one point must follow the leading ones,
    // because the leading points are derived from it.
    return si < sourceVisible.size() && sourceVisible[si] && si < frame.size() && frame[si].getNumChannels() > 0
        && count > 0 && columns[si].size() >= count && columnX.size() >= count
        && points[si].size() >= (size_t) pointCount && pointCount > leadingPoints;
}

// Reduces the frame's bins to one y per point. With smoothing on, the y left by the previous frame
// is an input, so the points carry state from frame to frame.
void WfFftChartBuilder::takePointsFromFrame (int s, const Frame& frame, bool smoothed)
{
    auto& pts = points[(size_t) s];
    const auto clip = clipY.load();
    const auto* bins = frame[(size_t) s].getReadPointer (0);
    const auto available = frame[(size_t) s].getNumSamples();
    auto bin = 0;

    for (int p = leadingPoints; p < pointCount; ++p)
    {
        // Past the end of the frame this turns zero or negative and the point falls back to the
        // clip line. With 1025 bins, a point of 8 bins starting at 1020 reads 5, and the next,
        // starting at 1028, reads none.
        const auto covered = juce::jmin (binsPerPoint[(size_t) p], available - bin);
        // Values are y pixels growing downwards, so the minimum is the strongest bin and a narrow
        // peak survives the reduction.
        const auto level = covered > 0 ? juce::FloatVectorOperations::findMinimum (bins + bin, covered) : clip;
        bin += binsPerPoint[(size_t) p];

        if (! smoothed)
        {
            pts[(size_t) p].y = level;
            continue;
        }

        const auto y = ballistics (level, pts[(size_t) p].y);
        // A non-finite result would otherwise be fed back as the previous value in the next frame.
        pts[(size_t) p].y = std::isfinite (y) ? y : clip;
    }

    // Leading points continue the line through the first two bins to the left edge.
    for (int p = leadingPoints; p > 0; --p)
    {
        // With a single real point there is no slope to continue, so the line runs flat.
        if (p + 1 >= pointCount)
        {
            pts[(size_t) p - 1].y = pts[(size_t) p].y;
            continue;
        }

        const auto& a = pts[(size_t) p];
        const auto& b = pts[(size_t) p + 1];
        const auto dx = (float) (b.x - a.x);
        // With points at x = 10, y = 100 and x = 20, y = 90, a leading point at x = 0 gets 110.
        // Working from right to left lets each new point serve the next one.
        pts[(size_t) p - 1].y = dx != 0.0f ? a.y - (b.y - a.y) * (float) (a.x - pts[(size_t) p - 1].x) / dx : a.y;
    }
}

// Evaluates the spline through the points at each column and hands column index and y to fn. Both
// lists are walked once, so point and column positions must ascend. Fewer than three points yield
// no calls.
template <typename Fn>
void WfFftChartBuilder::forEachColumnValue (int s, float alpha, Fn&& fn)
{
    const auto& pts = points[(size_t) s];
    const auto count = (int) columnCount.load();
    const auto clip = clipY.load();
    auto k = 0;

    for (int j = 2; j < pointCount && k < count; ++j)
    {
        // As in the curve mode: the last segment takes its own end as the outer control point.
        const auto& p0 = pts[(size_t) j - 2];
        const auto& p1 = pts[(size_t) j - 1];
        const auto& p2 = pts[(size_t) j];
        const auto& p3 = pts[(size_t) juce::jmin (j + 1, pointCount - 1)];

        // k carries on from the previous segment, so a column is evaluated once. Columns left of
        // the second point use the first segment, and columns right of the last point get no call.
        for (; k < count && columnX[(size_t) k] <= p2.x; ++k)
        {
            const auto x = columnXf[(size_t) k];
            // The exact float comparison works because callers pass the named constants
            // themselves.
            auto v = alpha == riseExponent ? interpolate (p0, p1, p2, p3, x)
                                           : interpolateWithExponent (p0, p1, p2, p3, x, alpha);
            fn (k, std::isfinite (v) ? v : clip);
        }
    }
}

//==============================================================================
void WfFftChartBuilder::buildBarPaths (const Frame& frame)
{
    beginFrame();
    const auto clip = clipY.load();

    for (int s = 0; s < numSources; ++s)
    {
        // A skipped source keeps its previous path and column values.
        if (! canDraw (s, frame))
            continue;

        takePointsFromFrame (s, frame, true);
        auto& path = paths[(size_t) s];
        auto& cols = columns[(size_t) s];
        path.clear();

        forEachColumnValue (s, riseExponent, [&] (int k, float v)
        {
            cols[(size_t) k].y = v;
            // The bar hangs from the value down to the clip line: v = 120 with clip = 300 gives a
            // height of 180, while a value below the line gives zero rather than a negative
            // height.
            path.addRectangle (columnXf[(size_t) k] - barWidth * 0.5f, v, barWidth, juce::jmax (0.0f, clip - v));
        });
    }
}

void WfFftChartBuilder::buildDotPaths (const Frame& frame)
{
    beginFrame();

    for (int s = 0; s < numSources; ++s)
    {
        if (! canDraw (s, frame))
            continue;

        takePointsFromFrame (s, frame, true);
        auto& path = paths[(size_t) s];
        auto& cols = columns[(size_t) s];
        path.clear();

        forEachColumnValue (s, smoothExponent, [&] (int k, float v)
        {
            // The column keeps the untilted y; the tilt goes into the dot's path alone.
            cols[(size_t) k].y = v;
            addTiltedDot (path, tiltTransform, columnXf[(size_t) k], v);
        });
    }
}

// Runs the same smoothing and spline as the dots but leaves the paths untouched.
void WfFftChartBuilder::buildColumnValues (const Frame& frame)
{
    beginFrame();

    for (int s = 0; s < numSources; ++s)
    {
        if (! canDraw (s, frame))
            continue;

        takePointsFromFrame (s, frame, true);
        auto& cols = columns[(size_t) s];
        forEachColumnValue (s, smoothExponent, [&] (int k, float v) { cols[(size_t) k].y = v; });
    }
}

void WfFftChartBuilder::buildCorrelationPaths (const Frame& cross, const Frame& leftPower, const Frame& rightPower)
{
    beginFrame();

    // These are the shares of the remaining distance covered per frame: about 0.199 for fast and
    // 0.064 for slow. They assume a fixed 20 ms frame and do not use the measured elapsed time.
    const auto fast = (float) (1.0 - std::exp (-frameMs / fastFrames));
    const auto slow = (float) (1.0 - std::exp (-frameMs / slowFrames));
    const auto h = height.load();
    const auto t = top.load();

    for (int s = 0; s < numSources; ++s)
    {
        const auto si = (size_t) s;

        if (si >= cross.size() || si >= leftPower.size() || si >= rightPower.size()
            || cross[si].getNumChannels() == 0 || ! canDraw (s, cross))
            continue;

        auto& values = correlationValue[si];
        auto& quiet = quietFrames[si];
        auto& pts = points[si];

        // The per-point state must already cover the current point grid, otherwise the loops below
        // would index past its end.
        if (values.size() < (size_t) pointCount || quiet.size() < (size_t) pointCount)
            continue;

        const auto* c = cross[si].getReadPointer (0);
        const auto* l = leftPower[si].getReadPointer (0);
        const auto* r = rightPower[si].getReadPointer (0);
        // The shortest of the three spectra limits the sums, so none is read past its end.
        const auto available = juce::jmin (cross[si].getNumSamples(), leftPower[si].getNumSamples(), rightPower[si].getNumSamples());
        auto bin = 0;

        for (int p = leadingPoints; p < pointCount; ++p)
        {
            float sumCross = 0.0f, sumLeft = 0.0f, sumRight = 0.0f;

            for (int b = bin; b < juce::jmin (bin + binsPerPoint[(size_t) p], available); ++b)
            {
                sumCross += c[b];
                sumLeft += l[b];
                sumRight += r[b];
            }

            bin += binsPerPoint[(size_t) p];
            auto& value = values[(size_t) p];

            if (sumLeft + sumRight >= silence)
            {
                const auto norm = std::sqrt (sumLeft * sumRight);
                // Cross sum over the geometric mean of the powers: 0.3 with 0.5 on both sides
                // gives 0.6. One silent channel makes the divisor zero and counts as uncorrelated;
                // the limit absorbs rounding just beyond 1.
                const auto rho = norm > 0.0f ? juce::jlimit (-1.0f, 1.0f, sumCross / norm) : 0.0f;

                // Quick towards a weaker or opposite correlation, slow towards a stronger one.
                const bool quick = std::abs (rho) < std::abs (value) || std::abs (rho) < silence || rho * value < 0.0f;
                // From 0.8 towards 0.2 the value drops to about 0.68 in one frame; from 0.2
                // towards 0.8 it only reaches about 0.24.
                value += (rho - value) * (quick ? fast : slow);
                quiet[(size_t) p] = 0;
            }
            else
            {
                // Short gaps hold the last value. From the 21st quiet frame in a row it decays
                // towards zero, and the counter stops there so it cannot overflow.
                quiet[(size_t) p] = juce::jmin (quiet[(size_t) p] + 1, quietFramesBeforeDecay);

                if (quiet[(size_t) p] >= quietFramesBeforeDecay)
                    value += (0.0f - value) * fast;
            }

            // Correlation 1 lies at the top, 0 in the middle and -1 at the bottom: with h = 200
            // and t = 10, a value of 0.5 gives y = 60.
            pts[(size_t) p].y = (1.0f - value) * h * 0.5f + t;
        }

        // Leading points continue the line of the first two, as in the other modes.
        for (int p = leadingPoints; p > 0; --p)
        {
            const auto& a = pts[(size_t) p];
            // With only one real point both ends are the same point, dx is zero and the line runs
            // flat.
            const auto& b = pts[(size_t) juce::jmin (p + 1, pointCount - 1)];
            const auto dx = (float) (b.x - a.x);
            pts[(size_t) p - 1].y = dx != 0.0f ? a.y - (b.y - a.y) * (float) (a.x - pts[(size_t) p - 1].x) / dx : a.y;
        }

        auto& path = paths[si];
        auto& cols = columns[si];
        path.clear();
        bool started = false;

        forEachColumnValue (s, smoothExponent, [&] (int k, float v)
        {
            cols[(size_t) k].y = v;

            // The first column delivered has to open the sub-path; later ones extend it.
            if (started)
                path.lineTo (columnXf[(size_t) k], v);
            else
                path.startNewSubPath (columnXf[(size_t) k], v);

            started = true;
        });
    }
}
