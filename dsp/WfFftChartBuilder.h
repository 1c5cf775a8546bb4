#pragma once

#include "dsp/WfFilterSpectralPlot.h"
#include "dsp/WfFilterSpectralPlotGUI.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class WfFftProcessor;

/** The chart geometry the analyser's frame functions map levels with. */
struct WfFftChartGeometry
{
    float minDb = -90.0f;
    float maxDb = 0.0f;
    float top = 0.0f;
    float height = 0.0f;
    float clipY = 0.0f;
};

/** The chart side of the spectrum analyser. Once per vertical blank it takes the newest
    frame of the FFT processor (one y pixel per FFT bin and source), reduces the bins to one
    value per pixel column on a logarithmic frequency axis, smooths every column over time
    (fast rise, slower fall, or hold while frozen), tilts the curve about 1 kHz and leaves
    one closed path per source for the analyser view to fill.

    It also holds the geometry the processor's frame functions read (level range, chart top
    and height, the clip line) and forwards the analyser's settings to the processor.
    Message thread only, except for the geometry values, which the FFT worker reads. */
class WfFftChartBuilder
{
public:
    using Frame = std::vector<juce::AudioBuffer<float>>;
    /** (new y from the frame, stored y) -> the column's next y. */
    using Ballistics = std::function<float (float newY, float oldY)>;
    using FrameBuilder = std::function<void (const Frame&)>;

    struct Point
    {
        int x = 0;
        float y = 0.0f;
    };

    struct Column
    {
        float x = 0.0f;
        float y = 0.0f;
    };

    explicit WfFftChartBuilder (WfFftProcessor& processor);
    /** Puts placeholders in every provider slot of the processor and detaches from it. */
    virtual ~WfFftChartBuilder();

    /** Called by a processor that is destroyed while this builder is attached: the builder
        stays usable but feeds from nothing. */
    void processorDeleted() noexcept { processor = nullptr; }

    /** Called by the processor when it attaches the builder and when its buffers change. */
    void prepare (int sampleRate, int fftSize, int numSources);
    /** Rebuilds the geometry; the first positive size attaches the builder to the processor. */
    void setSize (int width, int height);

    //==============================================================================
    void setFrequencyRange (float minFrequency, float maxFrequency);
    /** The range is kept at least 1 dB wide. */
    void setLevelRange (float newMinDb, float newMaxDb);
    /** "ANALYSER SPEED", limited to 0..1: the fall rate. */
    void setSpeed (float newSpeed);
    /** dB per octave about 1 kHz; positive raises the highs. */
    void setTilt (float dbPerOctave);
    /** Frozen curves hold the highest level seen. */
    void setFreeze (bool shouldFreeze);
    /** Also enables or disables the processor's source. */
    void setSourceVisible (int sourceIndex, bool visible);
    bool isSourceVisible (int sourceIndex) const;
    /** Empties the processor's FIFO, drops every curve to the clip line and empties the paths. */
    void clear();

    const std::vector<juce::Path>& getPaths() const noexcept { return paths; }

    //==============================================================================
    // Forwarded to the processor

    WfFilterSpectralPlot* getFilterSpectralPlot() const;
    void setFilterSpectralPlot (std::unique_ptr<WfFilterSpectralPlot> provider);
    void resetAnalysisMode();
    void setFftOrder (int order);
    void setAnalyserOn (bool on);

    //==============================================================================
    /** Once per vertical blank: the processor's chart-feeding step, which ends in buildFrame. */
    void pullFrame();
    /** Runs the installed per-frame path builder. */
    void buildFrame (const Frame& frame);
    /** 0 curve (the product's), 1 bars, 2 dots, 3 columns only, 4 correlation; others: 0. */
    void setDrawMode (int mode);
    int getDrawMode() const noexcept { return drawMode; }
    /** Draw mode 0: one smoothed, tilted, closed curve path per visible source, and with the
        hold curve on, the hold source's hold path. */
    void buildSpectrumPaths (const Frame& frame);
    /** Draw mode 1: per column a bar from the smoothed curve down to the clip line. */
    void buildBarPaths (const Frame& frame);
    /** Draw mode 2: per column a 4 px dot on the smoothed curve, tilted. */
    void buildDotPaths (const Frame& frame);
    /** Draw mode 3: the smoothed curve into the columns only; the paths are left alone. */
    void buildColumnValues (const Frame& frame);
    /** Draw mode 4: the correlation of the two channels per point, from +1 at the top of the
        chart to -1 at its bottom, as an open line. Takes the three spectra of the processor's
        analysis mode 5 (per source: cross sums, left powers, right powers). */
    void buildCorrelationPaths (const Frame& cross, const Frame& leftPower, const Frame& rightPower);

    /** 0: the fall covers a fraction of the distance per millisecond (the product's); 1: a
        fixed rate in dB per second, which does not stop at the new level. */
    void setFallMode (int mode);
    int getFallMode() const noexcept { return fallMode; }
    float getFallPixelsPerSecond() const noexcept { return fallPixelsPerSecond; }

    /** The hold curve of draw mode 0: follows one source with the fall rule, never frozen. */
    void setHoldEnabled (bool enabled) noexcept { holdEnabled = enabled; }
    /** -1 for none; an index outside the sources is none too. Rebuilds the geometry. */
    void setHoldSource (int sourceIndex);
    int getHoldSource() const noexcept { return holdSource; }
    const juce::Path& getHoldPath() const noexcept { return holdPath; }
    const std::vector<float>& getHoldValues() const noexcept { return holdValues; }

    /** Width of draw mode 1's bars; 0 or at least a column: a whole column. */
    void setBarWidth (float newBarWidth);
    float getBarWidth() const noexcept { return barWidth; }

    /** Draw mode 4's smoothed correlation per point, -1 to 1. */
    const std::vector<float>& getCorrelationValues (int sourceIndex) const { return correlationValue[(size_t) sourceIndex]; }

    //==============================================================================
    // Geometry

    /** x of an FFT bin; bin 0 sits at half a bin width. */
    int xForBin (int bin) const noexcept;
    /** Any thread. */
    WfFftChartGeometry getGeometry() const noexcept;
    /** Any thread. */
    float getClipY() const noexcept { return clipY.load(); }

    float getMinDb() const noexcept { return minDb.load(); }
    float getMaxDb() const noexcept { return maxDb.load(); }
    float getSpeed() const noexcept { return speed; }
    float getFallCoefficient() const noexcept { return fallCoefficient; }
    float getTilt() const noexcept { return tilt; }
    bool isFrozen() const noexcept { return freeze.load(); }
    float getPixelsPerLn() const noexcept { return pixelsPerLn; }
    int getColumnStep() const noexcept { return columnStep; }
    int getColumnCount() const noexcept { return (int) columnCount.load(); }
    const std::vector<int>& getColumnX() const noexcept { return columnX; }
    const std::vector<Column>& getColumns (int sourceIndex) const { return columns[(size_t) sourceIndex]; }
    const std::vector<Point>& getPoints (int sourceIndex) const { return points[(size_t) sourceIndex]; }
    int getPointCount() const noexcept { return pointCount; }
    int getLeadingPoints() const noexcept { return leadingPoints; }
    const juce::AffineTransform& getTiltTransform() const noexcept { return tiltTransform; }
    int getNumSources() const noexcept { return numSources; }

    /** The centripetal Catmull-Rom value between p1 and p2 at x, with p0 and p3 as the outer
        control points. */
    static float interpolate (Point p0, Point p1, Point p2, Point p3, float x) noexcept;

    /** The same spline with a free exponent alpha (0.5 is centripetal): the distances are the
        squared ones to the power alpha / 2, taken with the fast exponent-bit approximation. */
    static float interpolateWithExponent (Point p0, Point p1, Point p2, Point p3, float x, float alpha) noexcept;

    /** (the squared distance) to the power p by the exponent-bit approximation: the high 32 bits
        h of the double become (h - 1072632447) p + 1072632447, the low ones 0. */
    static double approximatePower (double value, double p) noexcept;

    /** Milliseconds of the clock the ballistics and the processor's stale check use. */
    double getTimeMs() const { return timeSource(); }
    /** Replaces the clock (tests drive time by hand). */
    void setTimeSource (std::function<double()> source);

private:
    void updateClipLine();
    void updateFrequencyScale();
    void updateFallRate();
    void updateFallCoefficient();
    void updateTiltTransform();
    void updateBallistics();
    void rebuildGeometry();
    void rebuildPointGrid();
    bool hasSize() const noexcept { return width > 0.0f && height.load() > 0.0f; }

    /** The start of every frame: the grid rebuilt if due, the time since the last frame. */
    void beginFrame();
    /** Whether source s can be drawn from this frame (visible, data, geometry in place). */
    bool canDraw (int s, const Frame& frame) const;
    /** The points of source s from the frame: each the highest level of its bins, smoothed by
        the ballistics when asked, and the leading points extrapolated. */
    void takePointsFromFrame (int s, const Frame& frame, bool smoothed);
    /** Runs fn (column index, value) over the columns along source s's points, with the spline
        of exponent alpha (0.5: the exact centripetal one). */
    template <typename Fn>
    void forEachColumnValue (int s, float alpha, Fn&& fn);
    Ballistics makeFallRule();

    WfFftProcessor* processor;
    int numSources = 0;
    int requestedColumns = 0;
    int columnStep = 1;
    float left = 0.0f;
    std::atomic<float> top { 0.0f };
    float width = 0.0f;
    std::atomic<float> height { 0.0f };
    std::atomic<float> clipY { 0.0f };
    std::vector<int> columnX;
    std::vector<float> columnXf;
    int drawMode = 0;
    std::vector<int> binsPerPoint;
    std::vector<std::vector<Point>> points;
    std::vector<std::unique_ptr<WfFilterSpectralPlotGUI>> guiPlots;
    int pointCount = 0;
    int leadingPoints = 0;
    float binWidth = 0.0f;
    float minFreq = 10.0f;
    float maxFreq = 30000.0f;
    float pixelsPerLn = 0.0f;
    std::atomic<float> minDb { -90.0f };
    std::atomic<float> maxDb { 0.0f };
    float speed = 1.0f;
    float fallCoefficient = 0.04f;
    std::atomic<bool> freeze { false };
    float tilt = 0.0f;
    std::atomic<bool> geometryDirty { false };
    std::atomic<int64_t> binPointCapacity { 0 };
    std::atomic<int64_t> columnCount { 0 };
    std::vector<juce::Path> paths;
    std::vector<std::vector<Column>> columns;
    juce::AffineTransform tiltTransform;
    std::vector<bool> sourceVisible;
    Ballistics ballistics;
    Ballistics holdBallistics;
    FrameBuilder frameBuilder;
    bool holdEnabled = false;
    int holdSource = -1;
    std::vector<float> holdValues;
    juce::Path holdPath;
    float requestedBarWidth = 0.0f;
    float barWidth = 1.0f;
    int fallMode = 0;
    float fallDbPerSecond = 48.0f;
    float fallPixelsPerSecond = 0.0f;
    std::vector<std::vector<float>> correlationValue;
    std::vector<std::vector<int>> quietFrames;
    /** Double, so that hours of uptime keep sub-millisecond steps. */
    double lastFrameMs = 0.0;
    double elapsedMs = 0.0;
    std::function<double()> timeSource;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WfFftChartBuilder)
};
