#pragma once

#include <cmath>

/** The Catmull-Rom value between (x1, y1) and (x2, y2) at x, with the outer points
    (x0, y0) and (x3, y3); distance (dx, dy) gives the knot spacing, which sets the
    spline's kind (the square root of the length is the centripetal one). */
template <typename Distance>
float catmullRomValue (float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
                       float x, Distance&& distance) noexcept
{
    if (x <= x1)
        return y1;

    if (x >= x2)
        return y2;

    const auto d0 = distance (x1 - x0, y1 - y0);
    const auto d1 = distance (x2 - x1, y2 - y1);
    const auto d2 = distance (x3 - x2, y3 - y2);

    const auto t = (x - x1) / (x2 - x1);
    const auto m1 = ((y1 - y0) / d0 * d1 + (y2 - y1) / d1 * d0) / (d1 + d0);
    const auto m2 = ((y3 - y2) / d2 * d1 + (y2 - y1) / d1 * d2) / (d2 + d1);

    const auto t2 = t * t;
    const auto t3 = t2 * t;
    const auto y = (2.0f * t3 - 3.0f * t2 + 1.0f) * y1 + (3.0f * t2 - 2.0f * t3) * y2
                 + (t3 - 2.0f * t2 + t) * d1 * m1 + (t3 - t2) * d1 * m2;

    return std::isnan (y) ? y1 : y;
}
