#pragma once

#include "extras/WF_FFT_Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** The chart side of the second analyser: each display frame it pulls the newest magnitudes,
    turns them into levels (adding or taking out an EQ curve per source), smooths them per
    point and builds a filled outline (draw mode 0) or bar levels (draw mode 1) per source.
    Levels are computed in a fixed reference space; zoom, tilt and size are one transform.
    Message thread. */
class WF_FFT_Analyser
{
public:
    /** The EQ curve added to or taken out of a source's levels. */
    struct CurveProvider
    {
        virtual ~CurveProvider() = default;
        virtual void setSampleRate (double) {}
        virtual void setFftSize (int) {}
        /** The curve at a bin, in dB. */
        virtual double levelAtBin (int) { return 0.0; }
    };

    using BinToX = std::function<float (int bin)>;
    using XToBin = std::function<int (float x)>;
    /** (level y, source, bin, x): may move y, e.g. to let it fall slowly. */
    using Ballistics = std::function<void (float& y, int& source, int& bin, float& x)>;

    static constexpr int numSources = 2;

    /** The clock gives milliseconds, for the default ballistics. */
    explicit WF_FFT_Analyser (WF_FFT_Processor& processor, std::function<double()> clock = {});
    virtual ~WF_FFT_Analyser();

    virtual void paint (juce::Graphics& g);
    virtual void afterUpdate() {}
    virtual void afterResize() {}

    /** One display frame. */
    void update();
    float levelToY (const float& magnitude, const int& bin);
    void updateTransform();

    bool setSourceVisible (const int& index, const bool& on);
    void setLevelRange (const float& min, const float& max);
    void setZoom (const float& v);
    void setTilt (const float& dbPerOctave);
    bool setFreeze (const bool& on);
    void setSpeed (const float& s);
    void setResolutionIndex (const int& index);
    bool setAnalyserOn (const bool& on);
    void setSampleRate (const float& rate);
    void updateBinScale();
    void clearBuffers();
    void reset();
    void setSize (const int& w, const int& h);

    //==============================================================================
    void setDrawMode (int mode, int numBars = 64);
    void setChannelMode (int mode) noexcept { channelMode = mode; }
    /** 0 none, 1 add the curve, 2 take it out. */
    void setCurveMode (int source, int mode) noexcept;
    void setCurveProvider (std::unique_ptr<CurveProvider> provider);
    void setBinToX (BinToX f) { binToX = std::move (f); }
    void setXToBin (XToBin f) { xToBin = std::move (f); }
    void setBallistics (Ballistics f) { ballistics = std::move (f); }
    void setColours (int source, juce::Colour stroke, juce::Colour fill, float thickness);

    const juce::Path& getPath (int source) const noexcept { return paths[(size_t) source]; }
    const std::vector<juce::Point<float>>& getBars (int source) const noexcept { return bars[(size_t) source]; }
    const juce::AudioBuffer<float>& getResults (int source) const noexcept { return results[(size_t) source]; }
    const juce::AffineTransform& getTransform() const noexcept { return transform; }
    float getFallCoefficient() const noexcept { return fallCoefficient; }
    float getFloorDb() const noexcept { return floorDb; }
    float getBinWidth() const noexcept { return binWidth; }
    int getEndBin() const noexcept { return endBin; }
    float getReferenceHeight() const noexcept { return refHeight; }
    float getAnalysisMinDb() const noexcept { return analysisMinDb; }
    float getAnalysisMaxDb() const noexcept { return analysisMaxDb; }
    float getPixelsPerOctave() const noexcept { return pixelsPerOctave; }
    float getPivotX() const noexcept { return pivotX; }
    float getReferenceWidth() const noexcept { return refWidth; }

private:
    void buildOutline (int source);
    void buildBars (int source);
    void installDefaultCallables();
    int currentFftSize() const noexcept;
    float ballisticY (float y, int source, int bin, float x);

    int drawMode = 0;
    std::vector<juce::AudioBuffer<float>> results;
    std::array<juce::Path, numSources> paths;
    std::array<std::vector<juce::Point<float>>, numSources> points;
    std::array<std::vector<juce::Point<float>>, numSources> bars;
    int firstBin = 1, endBin = 2;
    int curveMode = 0;
    BinToX binToX;
    XToBin xToBin;
    Ballistics ballistics;
    WF_FFT_Processor& processor;
    std::unique_ptr<CurveProvider> curveProvider;
    std::array<std::vector<float>, numSources> holdArrays;
    std::array<int, numSources> curveModes {};
    std::array<std::vector<float>, numSources> levelState;
    float tension = 0.14f;
    float refWidth = 1000.0f, width = 1000.0f;
    float sampleRate = 0.0f, binWidth = 0.0f;
    float startX = -10.0f;
    float pivotX = 0.0f, pixelsPerOctave = 0.0f;
    float minDx = 1.0f;
    float floorDb = -120.0f;
    float refHeight = 500.0f, height = 500.0f;
    float magnitudeScale = 1.0f;
    float minDb = -120.0f, maxDb = 0.0f, range = 120.0f;
    float analysisMinDb = -120.0f, analysisMaxDb = 0.0f, analysisRange = 120.0f;
    float yScale = 500.0f / 120.0f, yOffset = 0.0f;
    float tilt = 0.0f;
    float fallCoefficient = 100.0f;
    std::atomic<bool> freeze { false };
    int channelMode = 0;
    float bottom = 502.0f;
    juce::AffineTransform transform;
    int resolutionIndex = 8;
    float speed = 0.5f;
    std::array<float, numSources> strokeThickness { 1.5f, 1.5f };
    std::array<juce::Colour, numSources> strokeColours { juce::Colour (0xffb3b6bd), juce::Colour (0xff0092ff) };
    std::array<juce::Colour, numSources> fillColours { juce::Colour (0x40b3b6bd), juce::Colour (0x400092ff) };
    std::array<std::atomic<bool>, numSources> visible {};
    std::array<std::atomic<bool>*, numSources> sourceVisible {};

    std::function<double()> clock;
    double lastFrameMs = 0.0;
    float frameSeconds = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WF_FFT_Analyser)
};
