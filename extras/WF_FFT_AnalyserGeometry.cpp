// The per-frame geometry of the second analyser's spectrum builder: outlines and bars.
#include "extras/WF_FFT_Analyser.h"

#include <cmath>

// Traces one source's spectrum as cubic segments and closes it down to the bottom edge for
// filling. A segment from p1 to p2 also needs the point after it, p3, for its end tangent, so the
// drawn curve stays one point behind the bins that are read. Bins closer together than minDx are
// merged into one point.
void WF_FFT_Analyser::buildOutline (int s)
{
    auto& buffer = results[(size_t) s];
    const auto* q = buffer.getReadPointer (0); // also marks it as holding data
    curveMode = curveModes[(size_t) s];
    auto& path = paths[(size_t) s];
    using P = juce::Point<float>;

    // Hands y to ballistics and returns what that leaves in it; the points that make up the
    // outline pass through here, merged bins only as their combined value.
    const auto through = [this, s] (float y, int bin, float x)
    {
        auto source = s;
        ballistics (y, source, bin, x);
        return y;
    };

    tension = 0.14f;
    auto T = tension;

    const auto y0 = through (levelToY (q[0], firstBin - 1), firstBin - 1, startX);
    P p0 { startX, y0 };
    path.clear();
    path.startNewSubPath (p0);

    const auto x2 = binToX (firstBin);
    P p2 { x2, through (levelToY (q[1], firstBin), firstBin, x2) };
    P p1 { 0.0f, y0 };
    // The lead-in from startX to x = 0 leaves p0 level. As p1.x is 0, the second control point is
    // p1 - (p2 - p0) * T, the same form as in the loop, so the next segment joins without a kink.
    path.cubicTo ({ p0.x + (0.0f - p0.x) * T, y0 }, { -(p2.x - p0.x) * T, y0 - (p2.y - y0) * T }, p1);

    auto runningMin = bottom;
    auto lastMerged = false;
    auto lastBin = firstBin;
    P p3 = p2;

    for (int b = firstBin + 1; b < endBin - 1; ++b)
    {
        const auto xn = binToX (b);
        auto yn = levelToY (q[b], b);
        const auto dx = xn - p2.x;
        lastBin = b;

        // dx is measured from the last kept point, not from the previous bin, so skipped bins add
        // up until the distance is enough. Meanwhile runningMin keeps the smallest y, the one
        // farthest above the bottom, so a narrow peak among merged bins still shows.
        if (dx < minDx)
        {
            runningMin = juce::jmin (runningMin, yn);
            lastMerged = true;
            continue;
        }

        lastMerged = false;
        yn = juce::jmin (yn, runningMin);
        runningMin = bottom;
        yn = through (yn, b, xn);
        p3 = { xn, yn };

        // Tightens the curve where points are dense: dx = 1 gives 0.01 and dx = 2.1 gives 0.15. At
        // wider spacing T keeps the value it had.
        if (dx < 2.1f)
        {
            tension = dx * 0.12727273f - 0.11727273f;
            T = tension;
        }

        path.cubicTo (p1 + (p2 - p0) * T, p2 - (p3 - p1) * T, p2);
        p0 = p1;
        p1 = p2;
        p2 = p3;
    }

    P last = p3;

    // The loop ended on merged bins, so nothing has been drawn for them yet: the path goes
    // straight to the last kept point and then to the last bin at its own level. The bin number
    // endBin - 1 is one that the loop does not pass to ballistics.
    if (lastMerged)
    {
        path.lineTo (p2);
        const auto x = binToX (lastBin);
        last = { x, through (levelToY (q[lastBin], lastBin), endBin - 1, x) };
    }
    else if (endBin - 1 <= firstBin + 1)
    {
        last = p2; // no bin between: close with the first point
    }

    path.lineTo (last.x + 1.0f, last.y);
    // Must come before the closing lines: these use bottom and startX as they are, together with
    // the end point read back after the transform.
    path.applyTransform (transform);
    const auto end = path.getCurrentPosition();
    path.lineTo (end.x, bottom);
    path.lineTo (startX, bottom);
    path.closeSubPath();
}

namespace
{
/** y of the centripetal Catmull-Rom segment p1..p2 at x (Barry-Goldman pyramid). */
float catmullRomY (juce::Point<float> p0, juce::Point<float> p1, juce::Point<float> p2, juce::Point<float> p3, float x)
{
    // Also avoids dividing zero by zero below when p1 and p2 share this x.
    if (x == p1.x)
        return p1.y;

    // The exponent evens out the spacing of the knots: distance 1 gives 1, distance 4 only about
    // 2.11.
    const auto knot = [] (juce::Point<float> a, juce::Point<float> b) { return std::pow (a.getDistanceFrom (b), 0.54f); };
    const auto t0 = 0.0f;
    const auto t1 = knot (p0, p1);
    const auto t2 = t1 + knot (p1, p2);
    const auto t3 = t2 + knot (p2, p3);
    const auto s = (x - p1.x) / (p2.x - p1.x);

    // Coincident points have no knot interval: fall back to a straight line.
    if (t1 - t0 < 1e-6f || t2 - t1 < 1e-6f || t3 - t2 < 1e-6f)
        return p1.y + s * (p2.y - p1.y);

    // x is taken to run evenly between the two knots, so only y needs the pyramid: with t1 = 1 and
    // t2 = 3, an x halfway along gives t = 2. At t1 the result is p1.y and at t2 it is p2.y.
    const auto t = (1.0f - s) * t1 + s * t2;
    const auto a1 = ((t1 - t) * p0.y + (t - t0) * p1.y) / (t1 - t0);
    const auto a2 = ((t2 - t) * p1.y + (t - t1) * p2.y) / (t2 - t1);
    const auto a3 = ((t3 - t) * p2.y + (t - t2) * p3.y) / (t3 - t2);
    const auto b1 = ((t2 - t) * a1 + (t - t0) * a2) / (t2 - t0);
    const auto b2 = ((t3 - t) * a2 + (t - t1) * a3) / (t3 - t1);
    return ((t2 - t) * b1 + (t - t1) * b2) / (t2 - t1);
}
} // namespace

// Sets the height of each bar by sampling a smooth curve at its x. The curve's points are made
// from the bins on demand, already transformed, while the bars are walked from left to right.
void WF_FFT_Analyser::buildBars (int s)
{
    auto& buffer = results[(size_t) s];
    const auto* q = buffer.getReadPointer (0);
    curveMode = curveModes[(size_t) s];
    auto& pts = points[(size_t) s];
    auto& barList = bars[(size_t) s];
    auto& path = paths[(size_t) s];
    path.clear();

    if (barList.empty() || pts.size() < 8)
        return;

    const auto through = [this, s] (float y, int bin, float x)
    {
        auto source = s;
        ballistics (y, source, bin, x);
        return y;
    };

    const auto xA = binToX (1), xB = binToX (2);
    const auto yA = through (levelToY (q[0], 0), 0, xA);
    auto yB = through (levelToY (q[1], 1), 1, xB);
    // Bin 0 counts towards the second point too, and runningMin starts from the result.
    yB = juce::jmin (yA, yB);
    auto runningMin = yB;
    pts[2] = juce::Point<float> (xA, yA).transformedBy (transform);
    pts[3] = juce::Point<float> (xB, yB).transformedBy (transform);

    // Two lead-in points continue the first step to the left.
    {
        const auto [x2, y2] = std::pair { pts[2].x, pts[2].y };
        const auto [x3, y3] = std::pair { pts[3].x, pts[3].y };
        // Half the first step's slope is used, and only when the curve rises there; otherwise the
        // lead-in is flat. With points (10, 100) and (20, 80), m is 90 and t is -1, which gives
        // (0, 110) and (-10, 120).
        const auto m = (y3 - y2) / 2.0f + y2;
        const auto t = (y2 > m && x3 != x2) ? (m - y2) / (x3 - x2) : 0.0f;
        const auto u = x2 > 0.0f ? 0.0f : x2 - 10.0f;
        pts[0] = { u - 10.0f, t * (u - 10.0f) + y2 - t * x2 };
        pts[1] = { u, t * u + y2 - t * x2 };
    }

    size_t count = 4, i = 1;
    int b = 2;
    auto exhausted = false;
    float lastLevel = pts[3].y;
    // Keeps entries back so that the closing point still fits; once this count is reached, the
    // remaining bins only feed runningMin.
    const auto maxPoints = pts.size() - 2;

    // The next point from the bins: merged while closer than a bar to the last point.
    const auto nextPoint = [&]
    {
        while (b < endBin - 1)
        {
            // Level b is placed at the x of b + 1, in step with the opening points, where q[0]
            // sits at binToX (1) and q[1] at binToX (2).
            const auto x = binToX (b + 1);
            runningMin = juce::jmin (runningMin, levelToY (q[b], b));
            const auto bin = b++;
            const auto tx = juce::Point<float> (x, 0.0f).transformedBy (transform).x;

            if (tx - pts[count - 1].x < minDx || count >= maxPoints)
                continue;

            const auto y = through (runningMin, bin, x);
            pts[count++] = juce::Point<float> (x, y).transformedBy (transform);
            runningMin = refHeight;
            return true;
        }

        // The bins are used up: whatever was merged last becomes the closing point, and its level
        // also serves the bars further right.
        const auto x = binToX (juce::jmax (2, endBin - 1));
        const auto y = through (runningMin, juce::jmax (2, endBin - 1), x);
        const auto last = juce::Point<float> (x, y).transformedBy (transform);
        lastLevel = last.y;

        if (count < pts.size())
            pts[count++] = last;

        exhausted = true;
        return false;
    };

    for (auto& bar : barList)
    {
        // i only moves forward, so the bars have to be in ascending order of x.
        while (! exhausted && bar.x >= pts[i + 1].x)
        {
            if (i + 2 >= count && ! nextPoint())
                break;

            ++i;
        }

        if (exhausted)
        {
            bar.y = lastLevel;
            continue;
        }

        const auto p3 = i + 2 < pts.size() ? pts[i + 2] : pts[i + 1];
        bar.y = catmullRomY (pts[i - 1], pts[i], pts[i + 1], p3, bar.x);
    }

    // The bars as one path, filled down to below the component.
    const auto half = minDx / 2.0f;

    // With minDx = 5 a bar starts 2 left of its x and is 4 wide, which leaves a gap of 1 between
    // bars set 5 apart. A bar whose y lies below bottom gets height 0.
    for (const auto& bar : barList)
        path.addRectangle (bar.x - half + 0.5f, bar.y, juce::jmax (0.0f, minDx - 1.0f), juce::jmax (0.0f, bottom - bar.y));
}
