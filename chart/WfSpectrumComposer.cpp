#include "chart/WfSpectrumComposer.h"

#include "chart/WfImageTiles.h"
#include "core/LargePages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace
{
// Far enough outside any window to stand for "below everything", near enough for exact floats.
constexpr float farAway = 1.0e6f;

/** The area of a piece of boundary below the line y = t, over the piece's width. */
inline float areaAbove (float xa, float xb, float ya, float yb, float t) noexcept
{
    const auto lo = juce::jmin (ya, yb), hi = juce::jmax (ya, yb), w = xb - xa;

    if (t <= lo)
        return 0.0f;

    if (t >= hi)
        return w * (t - 0.5f * (lo + hi));

    return w * (t - lo) * (t - lo) / (2.0f * (hi - lo));
}

/** floor and ceil of a value well inside the range of int. */
inline int floorToInt (float v) noexcept
{
    const auto i = (int) v;
    return i - (v < (float) i ? 1 : 0);
}

inline int ceilToInt (float v) noexcept
{
    const auto i = (int) v;
    return i + (v > (float) i ? 1 : 0);
}

inline std::uint64_t mix (std::uint64_t h, float v) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return (h ^ bits) * 0x100000001b3ull;
}

inline juce::PixelARGB* pixelsOf (const juce::Image::BitmapData& data, int y) noexcept
{
    return reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y));
}

/** The vertices of a path made of one closed polygon of straight lines; false for anything else. */
bool polygonOf (const juce::Path& path, float scale, std::vector<juce::Point<float>>& out)
{
    out.clear();
    bool closed = false;

    for (juce::Path::Iterator i (path); i.next();)
    {
        if (closed)
            return false;

        switch (i.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                if (! out.empty())
                    return false;
                out.push_back ({ i.x1 * scale, i.y1 * scale });
                break;

            case juce::Path::Iterator::lineTo:
                if (out.empty())
                    return false;
                out.push_back ({ i.x1 * scale, i.y1 * scale });
                break;

            case juce::Path::Iterator::closePath:
                closed = true;
                break;

            case juce::Path::Iterator::quadraticTo:
            case juce::Path::Iterator::cubicTo:
                return false;
        }
    }

    for (const auto& p : out)
        if (! std::isfinite (p.x) || ! std::isfinite (p.y) || std::abs (p.x) > farAway || std::abs (p.y) > farAway)
            return false;

    return out.size() >= 3;
}

/** Where a mitred outline of half-width `half` around the corner a-v-b has its point, when it has
    one: the outer edges' meeting point, kept only as near as the renderer keeps it (beyond three
    widths it bevels the corner). */
std::optional<juce::Point<float>> miterTip (juce::Point<float> a, juce::Point<float> v, juce::Point<float> b, float half) noexcept
{
    const auto d1 = v - a, d2 = b - v;
    const auto l1 = d1.getDistanceFromOrigin(), l2 = d2.getDistanceFromOrigin();

    if (! (l1 > 0.0f) || ! (l2 > 0.0f))
        return std::nullopt;

    const juce::Point<float> u1 (d1.x / l1, d1.y / l1), u2 (d2.x / l2, d2.y / l2);
    const auto cross = u1.x * u2.y - u1.y * u2.x;

    if (std::abs (cross) < 1.0e-6f)
        return std::nullopt;

    // The outer side is the one the path turns away from.
    const auto side = cross > 0.0f ? -1.0f : 1.0f;
    const juce::Point<float> n1 (-u1.y * half * side, u1.x * half * side), n2 (-u2.y * half * side, u2.x * half * side);
    const auto p1 = v + n1, p2 = v + n2;

    // p1 + u1 t = p2 + u2 s
    const auto t = ((p2.x - p1.x) * u2.y - (p2.y - p1.y) * u2.x) / cross;
    const auto tip = p1 + u1 * t;

    if (! std::isfinite (tip.x) || ! std::isfinite (tip.y) || tip.getDistanceFrom (v) > 7.0f * half + 0.5f)
        return std::nullopt;

    return tip;
}

/** The outline as the analyser draws it: mitred corners, cut ends. */
juce::PathStrokeType outlineOf (float thickness)
{
    return { thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
}

/** y of a chain (x never decreasing) at x, for the first piece that reaches x. */
float chainYAt (const std::vector<juce::Point<float>>& c, float x) noexcept
{
    for (size_t i = 1; i < c.size(); ++i)
        if (c[i].x >= x && c[i].x > c[i - 1].x)
            return c[i - 1].y + (c[i].y - c[i - 1].y) * (x - c[i - 1].x) / (c[i].x - c[i - 1].x);

    return c.back().y;
}
} // namespace

//==============================================================================
void WfSpectrumComposer::setPainters (Painter newUnder, Painter newOver)
{
    under = std::move (newUnder);
    over = std::move (newOver);
    invalidate();
}

void WfSpectrumComposer::setStyle (int source, const SourceStyle& style)
{
    if (juce::isPositiveAndBelow (source, numSources))
        styles[(size_t) source] = style;

    invalidate();
}

void WfSpectrumComposer::setSize (int w, int h)
{
    width = juce::jmax (0, w);
    height = juce::jmax (0, h);
    invalidate();
}

//==============================================================================
bool WfSpectrumComposer::prepareLayers (float newScale)
{
    const auto w = juce::roundToInt ((float) width * newScale), h = juce::roundToInt ((float) height * newScale);

    if (layersValid && newScale == scale && w == pixelWidth && h == pixelHeight)
        return false;

    scale = newScale;
    pixelWidth = w;
    pixelHeight = h;
    layersValid = true;
    coverValid = false;

    if (w <= 0 || h <= 0)
    {
        base = overlay = strokes = frame = {};
        return true;
    }

    const auto sized = [w, h] (juce::Image& image, juce::Image::PixelFormat format)
    {
        // A new image's pages are mapped in one go before it is first written, not one fault
        // per page: the layers are made when the analyser is turned on.
        if (image.getWidth() != w || image.getHeight() != h || image.getFormat() != format)
        {
            image = juce::Image (format, w, h, false);
            prepareLargeImage (image);
        }

        image.clear (image.getBounds());
    };

    for (auto* image : { &base, &overlay, &strokes })
        sized (*image, juce::Image::ARGB);

    // The frame is opaque (what lies under covers the area): three bytes a pixel, which the
    // window copies instead of blending.
    sized (frame, juce::Image::RGB);

    const auto transform = juce::AffineTransform::scale (scale);

    {
        juce::Graphics g (base);
        g.addTransform (transform);

        if (under)
            under (g);
    }

    {
        juce::Graphics g (overlay);
        g.addTransform (transform);

        if (over)
            over (g);
    }

    // Which pixels of what lies over the spectra hold something (most are transparent).
    overlayWords = (w + 63) / 64;
    overlayUsed.assign ((size_t) overlayWords * (size_t) h, 0);

    {
        const juce::Image::BitmapData data (overlay, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < h; ++y)
        {
            const auto* row = pixelsOf (data, y);
            auto* used = overlayUsed.data() + (size_t) y * (size_t) overlayWords;

            for (int x = 0; x < w; ++x)
                if (row[x].getNativeARGB() != 0)
                    used[x >> 6] |= std::uint64_t { 1 } << (x & 63);
        }
    }

    for (auto* v : { &columnLo, &columnHi, &dirtyFrom, &dirtyTo })
        v->assign ((size_t) w, 0);

    columnLevelRows.assign ((size_t) numSources * (size_t) h, 0);

    columnChanged.assign ((size_t) w, 0);

    for (auto* set : { &covers, &previous })
    {
        for (auto& c : *set)
        {
            for (auto* v : { &c.lo, &c.fullFrom, &c.fullTo, &c.end })
                v->assign ((size_t) w, 0);

            for (auto* b : { &c.top, &c.bottom })
            {
                b->start.assign ((size_t) w + 1, 0);
                b->extentLo.assign ((size_t) w, h);
                b->extentHi.assign ((size_t) w, h);
                b->hash.assign ((size_t) w, 0);
            }

            c.shown = false;
        }
    }

    return true;
}

//==============================================================================
bool WfSpectrumComposer::buildCover (int source, const juce::Path* path, Cover& cover)
{
    const auto w = pixelWidth, h = pixelHeight;
    const auto& style = styles[(size_t) source];
    cover.shown = path != nullptr;

    const auto setOutside = [&cover, h] (int x)
    {
        cover.lo[(size_t) x] = h;
        cover.end[(size_t) x] = h;
        cover.fullFrom[(size_t) x] = cover.fullTo[(size_t) x] = 0;
    };

    if (path == nullptr || path->isEmpty())
    {
        cover.shown = false;
        cover.top.pieces.clear();
        cover.bottom.pieces.clear();

        // As if the curve had gone below the area: what it covered changes down to the bottom.
        for (auto* b : { &cover.top, &cover.bottom })
        {
            std::fill (b->start.begin(), b->start.end(), 0);
            std::fill (b->extentLo.begin(), b->extentLo.end(), h);
            std::fill (b->extentHi.begin(), b->extentHi.end(), h);
            std::fill (b->hash.begin(), b->hash.end(), 0);
        }

        for (int x = 0; x < w; ++x)
            setOutside (x);

        return true;
    }

    // A curve closed below: a polygon whose vertices run left to right along one boundary and back
    // along the other.
    if (! polygonOf (*path, scale, chain))
        return false;

    polygons[(size_t) source].assign (chain.begin(), chain.end());

    size_t right = 0;

    for (size_t i = 1; i < chain.size(); ++i)
        if (chain[i].x > chain[right].x)
            right = i;

    size_t left = 0;

    for (size_t i = 1; i < chain.size(); ++i)
        if (chain[i].x < chain[left].x)
            left = i;

    // The path starts at its left end: the chain forward from it reaches the right end first.
    if (chain[left].x != chain[0].x || right == 0)
        return false;

    topChain.assign (chain.begin(), chain.begin() + (std::ptrdiff_t) right + 1);
    bottomChain.assign (chain.begin() + (std::ptrdiff_t) right, chain.end());
    bottomChain.push_back (chain[0]);
    std::reverse (bottomChain.begin(), bottomChain.end());

    for (const auto* c : { &topChain, &bottomChain })
        for (size_t i = 1; i < c->size(); ++i)
            if ((*c)[i].x < (*c)[i - 1].x)
                return false;

    const auto middle = 0.5f * (chain[left].x + chain[right].x);

    if (chainYAt (topChain, middle) > chainYAt (bottomChain, middle))
        std::swap (topChain, bottomChain);

    // How far from its line a boundary changes pixels, across and along: an edge alone only the
    // pixels it crosses (each column's share is worked out from its own pieces); an outline half
    // its width, out to the mitred point of a corner turning up to a right angle (half a width
    // from the corner each way; a corner turning further is marked out to its point below), and
    // half a pixel more for the renderer's sampling of it.
    const auto outline = style.outlineThickness > 0.0f ? style.outlineThickness * scale : 0.0f;
    const auto half = 0.5f * outline;
    const auto across = outline > 0.0f ? half * juce::MathConstants<float>::sqrt2 + 0.5f : 0.0f;

    for (auto* b : { &cover.top, &cover.bottom })
    {
        std::fill (b->extentLo.begin(), b->extentLo.end(), std::numeric_limits<int>::max());
        std::fill (b->extentHi.begin(), b->extentHi.end(), std::numeric_limits<int>::min());
        std::fill (b->hash.begin(), b->hash.end(), 0xcbf29ce484222325ull);
    }

    // Rows beyond the area count as its edge: a curve that leaves it changes every row it
    // covered on the way.
    const auto rowsOf = [h] (float ya, float yb, float pad, int& lo, int& hi)
    {
        lo = floorToInt (juce::jlimit (-1.0f, (float) h, juce::jmin (ya, yb) - pad));
        hi = ceilToInt (juce::jlimit (-1.0f, (float) h, juce::jmax (ya, yb) + pad));
    };

    const auto mark = [&rowsOf] (Boundary& b, int x, float ya, float yb, float pad, std::uint64_t what)
    {
        int lo, hi;
        rowsOf (ya, yb, pad, lo, hi);
        b.extentLo[(size_t) x] = juce::jmin (b.extentLo[(size_t) x], lo);
        b.extentHi[(size_t) x] = juce::jmax (b.extentHi[(size_t) x], hi);
        b.hash[(size_t) x] = (b.hash[(size_t) x] ^ what) * 0x100000001b3ull;
    };

    // A mitred corner reaches out to where the outline's edges meet; one turning up to a right
    // angle no further than its segments' marks reach.
    const auto markCorner = [&] (Boundary& b, juce::Point<float> before, juce::Point<float> corner, juce::Point<float> after)
    {
        if (! (outline > 0.0f) || (corner - before).getDotProduct (after - corner) >= 0.0f)
            return;

        if (const auto tip = miterTip (before, corner, after, half); tip.has_value())
        {
            const auto x0 = juce::jmax (0, floorToInt (juce::jmin (corner.x, tip->x) - across));
            const auto x1 = juce::jmin (w - 1, floorToInt (juce::jmax (corner.x, tip->x) + across));
            const auto what = mix (mix (mix (mix (0x9e3779b97f4a7c15ull, corner.x), corner.y), tip->x), tip->y);

            for (int x = x0; x <= x1; ++x)
                mark (b, x, corner.y, tip->y, across, what);
        }
    };

    const auto piecesOf = [&] (const std::vector<juce::Point<float>>& c, Boundary& b)
    {
        b.pieces.clear();
        auto next = 0;

        for (size_t i = 1; i < c.size(); ++i)
        {
            const auto a = c[i - 1], e = c[i];
            const auto upright = ! (e.x > a.x);
            const auto slope = upright ? 0.0f : (e.y - a.y) / (e.x - a.x);
            // What the columns near the segment are made of: its two ends.
            const auto what = mix (mix (mix (mix (0xcbf29ce484222325ull, a.x), a.y), e.x), e.y);

            // Every segment, upright ones too, marks the rows its edge and outline reach in the
            // columns nearby.
            {
                const auto x0 = juce::jmax (0, floorToInt (juce::jmax (-1.0f, a.x - across)));
                const auto x1 = juce::jmin (w - 1, floorToInt (juce::jmin ((float) w, e.x + across)));

                for (int x = x0; x <= x1; ++x)
                {
                    auto ya = a.y, yb = e.y;

                    if (! upright)
                    {
                        const auto from = juce::jlimit (a.x, e.x, (float) x - across), to = juce::jlimit (a.x, e.x, (float) x + 1.0f + across);
                        ya = a.y + slope * (from - a.x);
                        yb = a.y + slope * (to - a.x);
                    }

                    mark (b, x, ya, yb, across, what);
                }
            }

            if (i + 1 < c.size())
                markCorner (b, a, e, c[i + 1]);

            if (upright)
                continue;

            const auto c0 = juce::jmax (0, floorToInt (juce::jmax (-1.0f, a.x))), c1 = juce::jmin (w - 1, ceilToInt (juce::jmin ((float) w, e.x)) - 1);

            for (int x = c0; x <= c1; ++x)
            {
                const auto xa = juce::jmax (a.x, (float) x), xb = juce::jmin (e.x, (float) x + 1.0f);

                if (! (xb > xa))
                    continue;

                while (next <= x)
                    b.start[(size_t) next++] = (int) b.pieces.size();

                b.pieces.push_back ({ xa, xb, a.y + slope * (xa - a.x), a.y + slope * (xb - a.x) });
            }
        }

        while (next <= w)
            b.start[(size_t) next++] = (int) b.pieces.size();
    };

    piecesOf (topChain, cover.top);
    piecesOf (bottomChain, cover.bottom);

    // The corners where the two boundaries meet, at the polygon's left and right ends.
    const auto n = chain.size();
    markCorner (cover.top, chain[n - 1], chain[0], chain[1]);
    markCorner (cover.top, chain[right - 1], chain[right], chain[(right + 1) % n]);

    // Columns a boundary never reaches: as if it were below the area there.
    for (auto* b : { &cover.top, &cover.bottom })
    {
        for (int x = 0; x < w; ++x)
        {
            if (b->extentLo[(size_t) x] > b->extentHi[(size_t) x])
            {
                b->extentLo[(size_t) x] = b->extentHi[(size_t) x] = h;
                b->hash[(size_t) x] = 0;
            }
        }
    }

    for (int x = 0; x < w; ++x)
    {
        const auto t0 = cover.top.start[(size_t) x], t1 = cover.top.start[(size_t) x + 1];
        const auto b0 = cover.bottom.start[(size_t) x], b1 = cover.bottom.start[(size_t) x + 1];

        if (t0 == t1 || b0 == b1)
        {
            setOutside (x);
            continue;
        }

        auto topMin = farAway, topMax = -farAway, bottomMin = farAway, bottomMax = -farAway, covered = 0.0f;

        for (int i = t0; i < t1; ++i)
        {
            const auto& p = cover.top.pieces[(size_t) i];
            topMin = juce::jmin (topMin, p.ya, p.yb);
            topMax = juce::jmax (topMax, p.ya, p.yb);
            covered += p.xb - p.xa;
        }

        for (int i = b0; i < b1; ++i)
        {
            const auto& p = cover.bottom.pieces[(size_t) i];
            bottomMin = juce::jmin (bottomMin, p.ya, p.yb);
            bottomMax = juce::jmax (bottomMax, p.ya, p.yb);
        }

        const auto clampRow = [h] (float y) { return (int) juce::jlimit (-1.0f, (float) h + 1.0f, y); };
        cover.lo[(size_t) x] = clampRow (std::floor (topMin));
        cover.end[(size_t) x] = clampRow (std::ceil (bottomMax));

        if (covered >= 1.0f - 1.0e-4f)
        {
            cover.fullFrom[(size_t) x] = clampRow (std::ceil (topMax));
            cover.fullTo[(size_t) x] = juce::jmax (cover.fullFrom[(size_t) x], clampRow (std::floor (bottomMin)));
        }
        else
        {
            cover.fullFrom[(size_t) x] = cover.fullTo[(size_t) x] = 0;
        }
    }

    return true;
}

//==============================================================================
void WfSpectrumComposer::clearStrokeColumns (int x0, int x1)
{
    const juce::Image::BitmapData data (strokes, juce::Image::BitmapData::readWrite);
    const auto stride = (size_t) data.lineStride / sizeof (juce::PixelARGB);

    for (int x = x0; x < x1; ++x)
    {
        auto* p = pixelsOf (data, dirtyFrom[(size_t) x]) + x;

        for (int y = dirtyFrom[(size_t) x]; y < dirtyTo[(size_t) x]; ++y, p += stride)
            p->setARGB (0, 0, 0, 0);
    }
}

void WfSpectrumComposer::strokeStrips (const juce::RectangleList<int>& strips)
{
    // The renderer's cost follows the length of the path it strokes and the crossings in each of
    // its rows, not the clip: each strip is stroked on its own, with the part of the outline that
    // can reach it. A part's cut ends and missing corners lie further from the strip than a mitred
    // corner reaches (three widths beyond the outline's edge), so the strip gets the pixels the
    // whole outline gives it. Strips never overlap: no pixel is stroked twice.
    juce::Graphics g (strokes);
    const juce::Rectangle<int> all (pixelWidth, pixelHeight);

    for (size_t s = 0; s < (size_t) numSources; ++s)
    {
        const auto& polygon = polygons[s];

        if (currentPaths[s] == nullptr || ! (styles[s].outlineThickness > 0.0f) || polygon.size() < 3)
            continue;

        const auto thickness = styles[s].outlineThickness * scale;
        const auto reach = 4.0f * thickness + 2.0f;
        const auto stroke = outlineOf (thickness);
        const auto n = polygon.size();
        g.setColour (styles[s].outline);

        for (const auto& strip : strips)
        {
            const auto clip = strip.withTop (strip.getY() - 4).withBottom (strip.getBottom() + 4).getIntersection (all);
            const auto left = (float) clip.getX() - reach, right = (float) clip.getRight() + reach;
            const auto top = (float) clip.getY() - reach, bottom = (float) clip.getBottom() + reach;
            const auto near = [&] (size_t i)
            {
                const auto& a = polygon[i];
                const auto& b = polygon[i + 1 < n ? i + 1 : 0];
                return juce::jmax (a.x, b.x) >= left && juce::jmin (a.x, b.x) <= right
                    && juce::jmax (a.y, b.y) >= top && juce::jmin (a.y, b.y) <= bottom;
            };

            // The runs of edges near the strip, walked from an edge that is not (when there is one).
            size_t first = 0;

            while (first < n && near (first))
                ++first;

            stripPath.clear();

            if (first == n)
            {
                stripPath.startNewSubPath (polygon[0]);

                for (size_t i = 1; i < n; ++i)
                    stripPath.lineTo (polygon[i]);

                stripPath.closeSubPath();
            }
            else
            {
                auto inRun = false;

                for (size_t k = 1; k <= n; ++k)
                {
                    const auto i = first + k < n ? first + k : first + k - n;

                    if (! near (i))
                    {
                        inRun = false;
                        continue;
                    }

                    if (! inRun)
                        stripPath.startNewSubPath (polygon[i]);

                    stripPath.lineTo (polygon[i + 1 < n ? i + 1 : 0]);
                    inRun = true;
                }
            }

            if (stripPath.isEmpty())
                continue;

            g.saveState();
            g.reduceClipRegion (clip);
            g.strokePath (stripPath, stroke);
            g.restoreState();
        }
    }
}

void WfSpectrumComposer::columnLevels (const Cover& cover, int x, int from, int to, std::uint8_t* levels) const noexcept
{
    const auto xi = (size_t) x;
    const auto lo = cover.lo[xi], fullFrom = cover.fullFrom[xi], fullTo = cover.fullTo[xi], end = cover.end[xi];

    // The share of a row under the curve: what lies under the top boundary down to the row's
    // bottom edge less what lies under it down to its top edge, less the same for the bottom
    // boundary; in the renderer's 256 steps, a full pixel (or more) drawn solid.
    const auto sharesOf = [&] (int r0, int r1)
    {
        const auto* top = cover.top.pieces.data();
        const auto* bottom = cover.bottom.pieces.data();
        const auto t0 = cover.top.start[xi], t1 = cover.top.start[xi + 1];
        const auto b0 = cover.bottom.start[xi], b1 = cover.bottom.start[xi + 1];

        const auto under = [&] (float t)
        {
            auto a = 0.0f;

            for (int i = t0; i < t1; ++i)
                a += areaAbove (top[i].xa, top[i].xb, top[i].ya, top[i].yb, t);

            for (int i = b0; i < b1; ++i)
                a -= areaAbove (bottom[i].xa, bottom[i].xb, bottom[i].ya, bottom[i].yb, t);

            return a;
        };

        auto before = under ((float) r0);

        for (int y = r0; y < r1; ++y)
        {
            const auto after = under ((float) y + 1.0f);
            levels[y - from] = (std::uint8_t) juce::jlimit (0, 255, (int) (std::abs (after - before) * 256.0f));
            before = after;
        }
    };

    // Inside the full run solid, elsewhere nothing, save the rows an edge crosses (below).
    for (int y = from; y < to; ++y)
        levels[y - from] = (y >= fullFrom && y < fullTo) ? 255 : 0;

    // The rows an edge crosses: above the full run and below it (all of them when the column
    // has no full run).
    const auto edgeRows = [&] (int r0, int r1)
    {
        r0 = juce::jmax (r0, from);
        r1 = juce::jmin (r1, to);

        if (r1 > r0)
            sharesOf (r0, r1);
    };

    if (fullTo > fullFrom)
    {
        edgeRows (lo, fullFrom);
        edgeRows (fullTo, end);
    }
    else
    {
        edgeRows (lo, end);
    }
}

void WfSpectrumComposer::composeColumns (int x0, int x1)
{
    const juce::Image::BitmapData baseData (base, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData overData (overlay, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData strokeData (strokes, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData frameData (frame, juce::Image::BitmapData::writeOnly);
    const auto fills = std::array<juce::PixelARGB, numSources> { styles[0].fill.getPixelARGB(), styles[1].fill.getPixelARGB() };
    const auto words = (size_t) overlayWords;

    // Each pixel is blended as the renderer blends the picture: what lies under, the fills at the
    // pixel's share under each curve, the outline, what lies over. A column at a time: its changed
    // rows are one run, and its neighbours' rows are still in the cache.
    for (int x = x0; x < x1; ++x)
    {
        const auto from = dirtyFrom[(size_t) x], to = dirtyTo[(size_t) x];

        if (to <= from)
            continue;

        std::uint8_t* levels[numSources];

        for (size_t s = 0; s < (size_t) numSources; ++s)
        {
            levels[s] = columnLevelRows.data() + s * (size_t) pixelHeight;

            if (covers[s].shown)
                columnLevels (covers[s], x, from, to, levels[s]);
            else
                std::fill (levels[s], levels[s] + (to - from), std::uint8_t { 0 });
        }

        // The rows the outline can have reached in this column: near the boundaries of an
        // outlined source, as this frame's marks have them. The outline layer is read only there,
        // and what lies over the spectra only where it has a pixel.
        auto reachTopLo = 0, reachTopHi = -1, reachBottomLo = 0, reachBottomHi = -1;

        for (size_t s = 0; s < (size_t) numSources; ++s)
        {
            const auto& c = covers[s];

            if (! c.shown || ! (styles[s].outlineThickness > 0.0f))
                continue;

            const auto xi = (size_t) x;
            reachTopLo = reachTopHi < reachTopLo ? c.top.extentLo[xi] : juce::jmin (reachTopLo, c.top.extentLo[xi]);
            reachTopHi = juce::jmax (reachTopHi, c.top.extentHi[xi]);
            reachBottomLo = reachBottomHi < reachBottomLo ? c.bottom.extentLo[xi] : juce::jmin (reachBottomLo, c.bottom.extentLo[xi]);
            reachBottomHi = juce::jmax (reachBottomHi, c.bottom.extentHi[xi]);
        }

        const auto* under = pixelsOf (baseData, from) + x;
        const auto* above = pixelsOf (overData, from) + x;
        const auto* outline = pixelsOf (strokeData, from) + x;
        // The frame's rows are padded to whole words: three bytes a pixel, its stride in bytes.
        auto* out = frameData.getPixelPointer (x, from);
        const auto* aboveUsed = overlayUsed.data() + (size_t) from * words + (size_t) (x >> 6);
        const auto bit = x & 63;
        const auto underStride = (size_t) baseData.lineStride / sizeof (juce::PixelARGB);
        const auto aboveStride = (size_t) overData.lineStride / sizeof (juce::PixelARGB);
        const auto outlineStride = (size_t) strokeData.lineStride / sizeof (juce::PixelARGB);
        const auto outStride = (size_t) frameData.lineStride;

        for (int y = from; y < to; ++y)
        {
            const auto a = levels[0][y - from], b = levels[1][y - from];
            auto p = *under;

            if (a == 255)
                p.blend (fills[0]);
            else if (a > 0)
                p.blend (fills[0], (juce::uint32) a);

            if (b == 255)
                p.blend (fills[1]);
            else if (b > 0)
                p.blend (fills[1], (juce::uint32) b);

            if ((y >= reachTopLo && y <= reachTopHi) || (y >= reachBottomLo && y <= reachBottomHi))
                if (const auto stroke = *outline; stroke.getNativeARGB() != 0)
                    p.blend (stroke);

            if (((*aboveUsed >> bit) & 1u) != 0)
                p.blend (*above);

            reinterpret_cast<juce::PixelRGB*> (out)->set (p);
            under += underStride;
            above += aboveStride;
            outline += outlineStride;
            out += outStride;
            aboveUsed += words;
        }
    }
}

void WfSpectrumComposer::composeAll()
{
    std::fill (dirtyFrom.begin(), dirtyFrom.end(), 0);
    std::fill (dirtyTo.begin(), dirtyTo.end(), pixelHeight);
    const juce::Rectangle<int> all (pixelWidth, pixelHeight);
    strokes.clear (all);
    strokeStrips (all);
    composeColumns (0, pixelWidth);
}

void WfSpectrumComposer::drawWholeFrameWithJuce()
{
    juce::Graphics g (frame);
    g.addTransform (juce::AffineTransform::scale (scale));

    if (under)
        under (g);

    for (size_t s = 0; s < (size_t) numSources; ++s)
    {
        if (currentPaths[s] == nullptr)
            continue;

        g.setColour (styles[s].fill);
        g.fillPath (*currentPaths[s]);

        if (styles[s].outlineThickness > 0.0f)
        {
            g.setColour (styles[s].outline);
            g.strokePath (*currentPaths[s], outlineOf (styles[s].outlineThickness));
        }
    }

    if (over)
        over (g);
}

juce::RectangleList<int> WfSpectrumComposer::toLogical (const juce::RectangleList<int>& physical) const
{
    juce::RectangleList<int> logical;

    for (const auto& r : physical)
    {
        const auto x0 = (int) std::floor ((float) r.getX() / scale), y0 = (int) std::floor ((float) r.getY() / scale);
        const auto x1 = (int) std::ceil ((float) r.getRight() / scale), y1 = (int) std::ceil ((float) r.getBottom() / scale);
        logical.addWithoutMerging (juce::Rectangle<int>::leftTopRightBottom (x0, y0, x1, y1).getIntersection ({ width, height }));
    }

    return logical;
}

juce::RectangleList<int> WfSpectrumComposer::stripsOf (juce::Rectangle<int> bounds, int perStrip)
{
    // Strips as tall as what changed in them: the columns are taken in blocks of a few, and the
    // blocks joined into the strips that cost least, each its area plus `perStrip` pixels for
    // being one more; none wider than `repaintStripWidth`.
    constexpr int block = 8, maxBlocks = repaintStripWidth / block;
    const auto x0 = bounds.getX();
    const auto blocks = (bounds.getWidth() + block - 1) / block;

    blockLo.assign ((size_t) blocks, pixelHeight);
    blockHi.assign ((size_t) blocks, 0);

    for (int x = x0; x < bounds.getRight(); ++x)
    {
        if (dirtyTo[(size_t) x] > dirtyFrom[(size_t) x])
        {
            const auto b = (size_t) ((x - x0) / block);
            blockLo[b] = juce::jmin (blockLo[b], dirtyFrom[(size_t) x]);
            blockHi[b] = juce::jmax (blockHi[b], dirtyTo[(size_t) x]);
        }
    }

    // best[j]: the least cost of the first j blocks; from[j]: where the last strip of it starts.
    best.assign ((size_t) blocks + 1, 0);
    from.assign ((size_t) blocks + 1, 0);

    for (int j = 1; j <= blocks; ++j)
    {
        auto lo = pixelHeight, hi = 0;
        auto least = std::numeric_limits<std::int64_t>::max();
        auto start = j - 1;

        for (int i = j - 1; i >= juce::jmax (0, j - maxBlocks); --i)
        {
            lo = juce::jmin (lo, blockLo[(size_t) i]);
            hi = juce::jmax (hi, blockHi[(size_t) i]);
            const auto width = juce::jmin (bounds.getRight(), x0 + j * block) - (x0 + i * block);
            const auto cost = best[(size_t) i] + (hi > lo ? (std::int64_t) width * (hi - lo) + perStrip : 0);

            if (cost < least)
            {
                least = cost;
                start = i;
            }
        }

        best[(size_t) j] = least;
        from[(size_t) j] = start;
    }

    juce::RectangleList<int> strips;

    for (int j = blocks; j > 0; j = from[(size_t) j])
    {
        const auto i = from[(size_t) j];
        auto lo = pixelHeight, hi = 0;

        for (int b = i; b < j; ++b)
        {
            lo = juce::jmin (lo, blockLo[(size_t) b]);
            hi = juce::jmax (hi, blockHi[(size_t) b]);
        }

        if (hi > lo)
            strips.addWithoutMerging (juce::Rectangle<int>::leftTopRightBottom (x0 + i * block, lo, juce::jmin (bounds.getRight(), x0 + j * block), hi));
    }

    return strips;
}

//==============================================================================
juce::RectangleList<int> WfSpectrumComposer::update (const juce::Path* const (&paths)[numSources], float newScale)
{
    for (size_t s = 0; s < (size_t) numSources; ++s)
        currentPaths[s] = paths[s];

    if (! (newScale > 0.0f) || ! std::isfinite (newScale))
        newScale = 1.0f;

    prepareLayers (newScale);

    if (pixelWidth <= 0 || pixelHeight <= 0)
        return {};

    const juce::Rectangle<int> all (pixelWidth, pixelHeight);

    for (int s = 0; s < numSources; ++s)
    {
        if (! buildCover (s, paths[s], covers[(size_t) s]))
        {
            drawWholeFrameWithJuce();
            coverValid = false;
            return { { width, height } };
        }
    }

    juce::RectangleList<int> changed;

    if (! coverValid)
    {
        composeAll();
        changed.add (all);
    }
    else
    {
        // A column changed when what the boundaries near it are made of did; the rows the old and
        // new edges and outlines touch in it are composed again.
        auto anyChanged = false;

        for (int x = 0; x < pixelWidth; ++x)
        {
            auto differs = false;
            auto lo = std::numeric_limits<int>::max(), hi = std::numeric_limits<int>::min();

            // The rows between a boundary's old and new place, for each boundary that moved.
            for (size_t s = 0; s < (size_t) numSources; ++s)
            {
                for (const auto which : { &Cover::top, &Cover::bottom })
                {
                    const auto& now = covers[s].*which;
                    const auto& before = previous[s].*which;

                    if (covers[s].shown == previous[s].shown && now.hash[(size_t) x] == before.hash[(size_t) x])
                        continue;

                    differs = true;
                    lo = juce::jmin (lo, now.extentLo[(size_t) x], before.extentLo[(size_t) x]);
                    hi = juce::jmax (hi, now.extentHi[(size_t) x], before.extentHi[(size_t) x]);
                }
            }

            columnChanged[(size_t) x] = differs ? 1 : 0;
            columnLo[(size_t) x] = lo;
            columnHi[(size_t) x] = hi;
            anyChanged = anyChanged || differs;
        }

        if (anyChanged)
        {
            auto bounds = juce::Rectangle<int>();

            for (int x = 0; x < pixelWidth; ++x)
            {
                // A column's hash and rows already take in every segment whose edge or outline
                // reaches it.
                const auto touched = columnChanged[(size_t) x] != 0;
                const auto lo = juce::jmax (0, columnLo[(size_t) x]);
                const auto hi = juce::jmin (pixelHeight, columnHi[(size_t) x] + 1);
                dirtyFrom[(size_t) x] = touched ? lo : 0;
                dirtyTo[(size_t) x] = touched && hi > lo ? hi : 0;

                if (dirtyTo[(size_t) x] > dirtyFrom[(size_t) x])
                    bounds = bounds.isEmpty() ? juce::Rectangle<int>::leftTopRightBottom (x, lo, x + 1, hi)
                                              : bounds.getUnion (juce::Rectangle<int>::leftTopRightBottom (x, lo, x + 1, hi));
            }

            if (! bounds.isEmpty())
            {
                // The window is told in strips that hug the changes; the outline is stroked in the
                // widest strips, since each stroke costs JUCE far more than its rows.
                changed = stripsOf (bounds, repaintStripCost);

                // The outline layer is cleared where the old and new outlines are, and stroked
                // again strip by strip. Only the cleared pixels are read back.
                clearStrokeColumns (bounds.getX(), bounds.getRight());
                strokeStrips (stripsOf (bounds, std::numeric_limits<int>::max() / 4)); // the fewest strips
                composeColumns (bounds.getX(), bounds.getRight());
            }
        }
    }

    // What was just composed is the previous frame of the next one, which is built in the other set.
    coverValid = true;
    std::swap (covers, previous);
    return toLogical (changed);
}

void WfSpectrumComposer::paint (juce::Graphics& g, const juce::Path* const (&paths)[numSources])
{
    const auto physical = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (! layersValid || ! coverValid || std::abs (physical - scale) > 1.0e-3f)
        update (paths, physical);

    if (! frame.isValid())
        return;

    drawImageInTiles (g, frame, scale == 1.0f ? juce::AffineTransform() : juce::AffineTransform::scale (1.0f / scale));
}
