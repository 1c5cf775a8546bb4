#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

/** Draws an analyser's spectra over what lies under and over them, at the cost of the pixels that
    changed. What does not move from frame to frame (under the spectra: background and grid; over
    them: edge masks and labels) is drawn once by JUCE's renderer into images at the display's pixel
    scale. Each new frame, the area under each curve is worked out column by column (the exact share
    of every pixel under the curve, as JUCE's renderer gives it), and only the pixels whose share
    changed, with the outline around them, are blended again from those images as the renderer
    blends them; the outline is stroked by JUCE within them. A path of any other shape than a curve
    closed below falls back to drawing the whole frame with JUCE. Message thread only. */
class WfSpectrumComposer
{
public:
    static constexpr int numSources = 2;
    using Painter = std::function<void (juce::Graphics&)>;

    /** How one source is drawn: its fill, and an outline when `outlineThickness` > 0. */
    struct SourceStyle
    {
        juce::Colour fill;
        juce::Colour outline;
        float outlineThickness = 0.0f;
    };

    /** What lies under the spectra and what lies over them, painted in the area's own coordinates.
        What lies under covers the whole area with opaque colour: the frame is opaque. */
    void setPainters (Painter under, Painter over);
    void setStyle (int source, const SourceStyle& style);
    /** The area's size in its own (logical) coordinates. */
    void setSize (int width, int height);
    /** The layers are drawn again before the next frame is composed (size, scale, labels, grid). */
    void invalidate() noexcept { layersValid = false; }

    /** Composes a frame for the given paths (nullptr: the source is not shown) at `scale` pixels per
        unit, and returns the area that changed, in logical coordinates; empty when nothing did. */
    juce::RectangleList<int> update (const juce::Path* const (&paths)[numSources], float scale);

    /** Draws the composed frame; a context at another pixel scale than the last update's, or layers
        drawn again since, have the frame composed anew from the given paths. */
    void paint (juce::Graphics& g, const juce::Path* const (&paths)[numSources]);

    float getScale() const noexcept { return scale; }
    const juce::Image& getFrame() const noexcept { return frame; }

    /** At most this many pixel columns go into one rectangle the window repaints. */
    static constexpr int repaintStripWidth = 128;
    /** What one more rectangle costs the window (its clearing, copying and blitting), counted in
        pixels of area: the rectangles it is told hug the changes only as far as that pays. */
    static constexpr int repaintStripCost = 2048;

private:
    struct Piece
    {
        float xa, xb, ya, yb;
    };

    /** The pieces of one boundary of a source's area, column by column; per column, the rows its
        edge and outline touch (`extentLo` to `extentHi`, a row beyond the area where it passes
        there), and what the boundary near it was made of (`hash`). */
    struct Boundary
    {
        std::vector<Piece> pieces;
        std::vector<int> start; // first piece of each column; start[w] = pieces.size()
        std::vector<int> extentLo, extentHi;
        std::vector<std::uint64_t> hash;
    };

    /** Per column: rows above `lo` and from `end` on are outside, rows in [fullFrom, fullTo) inside;
        the rest are shared with a boundary. */
    struct Cover
    {
        std::vector<int> lo, fullFrom, fullTo, end;
        Boundary top, bottom;
        bool shown = false;
    };

    bool prepareLayers (float newScale);
    bool buildCover (int source, const juce::Path* path, Cover& cover);
    /** Strips around the changed rows of the columns in `bounds`, at most `repaintStripWidth` wide,
        with the least area plus `perStrip` for each. */
    juce::RectangleList<int> stripsOf (juce::Rectangle<int> bounds, int perStrip);
    void composeAll();
    void composeColumns (int x0, int x1);
    void strokeStrips (const juce::RectangleList<int>& strips);
    void clearStrokeColumns (int x0, int x1);
    void drawWholeFrameWithJuce();
    /** The levels of rows [from, to) of a column under one source's curve, in the renderer's 256
        steps; where an edge crosses a pixel, its share under the top boundary less its share under
        the bottom one. */
    void columnLevels (const Cover& cover, int x, int from, int to, std::uint8_t* levels) const noexcept;
    juce::RectangleList<int> toLogical (const juce::RectangleList<int>& physical) const;

    Painter under, over;
    std::array<SourceStyle, numSources> styles;
    std::array<const juce::Path*, numSources> currentPaths {};
    int width = 0, height = 0;     // logical
    int pixelWidth = 0, pixelHeight = 0;
    float scale = 0.0f;
    bool layersValid = false, coverValid = false;

    juce::Image base;            // under the spectra
    juce::Image overlay;         // over them, on transparent pixels
    juce::Image strokes;         // the outline of the changed area, on transparent pixels
    juce::Image frame;

    std::array<Cover, numSources> covers, previous;
    std::vector<juce::Point<float>> chain, topChain, bottomChain;
    std::array<std::vector<juce::Point<float>>, numSources> polygons; // as composed, in pixels
    juce::Path stripPath;
    std::vector<std::uint8_t> columnChanged;
    std::vector<std::uint64_t> overlayUsed; // a bit per pixel of `overlay` that is not transparent
    int overlayWords = 0;                   // per row of `overlayUsed`
    std::vector<int> columnLo, columnHi, dirtyFrom, dirtyTo;
    std::vector<int> blockLo, blockHi, from; // the strips' work: rows per block of columns, where the last strip starts
    std::vector<std::int64_t> best;          // and the least cost of the first blocks
    std::vector<std::uint8_t> columnLevelRows; // one column's levels, a row of the area per source
};
