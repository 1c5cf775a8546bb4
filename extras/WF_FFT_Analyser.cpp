/*
 * Turns FFT magnitudes from the processor into spectrum outlines or bars for two sources. A call
 * to update() picks up the sample rate, pulls a new frame if there is one and rebuilds the
 * geometry; paint() then only draws the stored paths. Levels live in a 1000 by 500 reference space
 * where y grows downwards, so a smaller y is louder, and one affine transform carries zoom, tilt
 * and component size. A change of rate or resolution rescales the bins and clears the smoothing
 * state, which is kept per bin.
 */
#include "extras/WF_FFT_Analyser.h"

#include <cmath>

namespace
{
constexpr float lowestHz = 20.0f, highestHz = 20000.0f;

// Shared by every builder of the process: after eleven frames in a row without new data the
// spectra are cleared once, whoever was drawing them.
std::atomic<bool> holdFlag { false };
std::atomic<int> holdCounter { 0 };
} // namespace

WF_FFT_Analyser::WF_FFT_Analyser (WF_FFT_Processor& p, std::function<double()> clockToUse)
    : processor (p),
      clock (clockToUse != nullptr ? std::move (clockToUse) : [] { return juce::Time::getMillisecondCounterHiRes(); })
{
    // Every result buffer holds the largest frame, whichever size is open.
    const auto maxBins = WF_FFT_Processor::getMaxFrameLength();
    results.resize (numSources);

    for (auto& r : results)
        r.setSize (1, maxBins);

    const auto stateSize = (size_t) juce::jmax (maxBins, processor.getCapacity() / 2);

    for (int s = 0; s < numSources; ++s)
    {
        holdArrays[(size_t) s].assign (stateSize, 0.0f);
        levelState[(size_t) s].assign (stateSize, refHeight);
        points[(size_t) s].assign ((size_t) maxBins + 8, { 0.0f, bottom });
        visible[(size_t) s] = true;
        sourceVisible[(size_t) s] = &visible[(size_t) s];
    }

    // 20 Hz to 20 kHz is about 9.97 octaves, so an octave is about 100.3 units wide and 1 kHz, the
    // pivot of the tilt, lies near x = 566.
    pixelsPerOctave = refWidth / std::log2 (highestHz / lowestHz);
    pivotX = pixelsPerOctave * std::log2 (1000.0f / lowestHz);
    installDefaultCallables();

    resolutionIndex = processor.getResolutionIndex();
    setSampleRate (processor.getSampleRate());
    updateBinScale();
    setSpeed (speed);
    setLevelRange (minDb, maxDb);
    clearBuffers();
    lastFrameMs = clock();
}

WF_FFT_Analyser::~WF_FFT_Analyser()
{
    // The engine's worker stops within a second of the builder going.
    processor.setAnalyserOn (false);
}

// The callables read the members when they run, so a new bin width applies without installing them
// again.
void WF_FFT_Analyser::installDefaultCallables()
{
    // Bin 0 has no logarithm and goes to startX, left of the chart. At 48 kHz and 2048 points a
    // bin is 23.4375 Hz wide, so bin 43 lies near x = 567.
    binToX = [this] (int bin)
    {
        const auto f = (float) bin * binWidth;
        return f > 0.0f ? pixelsPerOctave * std::log2 (f / lowestHz) : startX;
    };

    // Rounds up to the first bin at or right of x: x = 1000 is 20 kHz, or 853.3 of those bins,
    // giving 854.
    xToBin = [this] (float x)
    {
        const auto f = lowestHz * std::exp2 (x / pixelsPerOctave);
        return binWidth > 0.0f ? (int) std::ceil (f / binWidth) : 0;
    };

    // Rises at once, falls at `fallCoefficient` dB per second; frozen, holds the loudest.
    ballistics = [this] (float& y, int& source, int& bin, float&)
    {
        y = ballisticY (y, source, bin, 0.0f);
    };
}

// Only the bin is checked, so source must be valid; a bin outside the state passes through
// unsmoothed.
float WF_FFT_Analyser::ballisticY (float y, int source, int bin, float)
{
    auto& state = levelState[(size_t) source];
    auto& hold = holdArrays[(size_t) source];

    if (! juce::isPositiveAndBelow (bin, (int) state.size()))
        return y;

    auto& level = state[(size_t) bin];

    // Keeps the smallest y seen; once released, the level falls from that peak.
    if (freeze.load())
    {
        level = juce::jmin (level, y);
        return level;
    }

    // Turns dB per second into reference units per frame: 33.8 dB/s at 60 frames a second is 33.8
    // * 500 / 120 / 60, about 2.3. The analysis range is used, so zooming does not change the rate
    // in dB.
    const auto fall = fallCoefficient * refHeight / analysisRange * frameSeconds;
    // jmin stops the fall at the new level, however long the frame took.
    level = y < level ? y : juce::jmin (y, level + fall);
    hold[(size_t) bin] = level;
    return level;
}

int WF_FFT_Analyser::currentFftSize() const noexcept
{
    // The cast makes a negative index huge, so one test catches both ends.
    return (unsigned int) resolutionIndex < 14u ? fftSizeForResolutionIndex (resolutionIndex) : 2048;
}

//==============================================================================
float WF_FFT_Analyser::levelToY (const float& magnitude, const int& bin)
{
    // A raw magnitude of half the FFT size becomes 1, which is 0 dB.
    const auto scaled = magnitudeScale * magnitude;
    auto level = scaled > 0.0f ? juce::jmax (-250.0f, 20.0f * std::log10 (scaled)) : -250.0f;

    if (curveProvider != nullptr)
    {
        if (curveMode == 1)
            level += (float) curveProvider->levelAtBin (bin);
        else if (curveMode == 2)
            level -= (float) curveProvider->levelAtBin (bin);
    }

    // Maps 0 dB to y = 0 and -120 dB to y = 500, so -60 dB gives 250. floorDb may lie below -120,
    // which gives a y beyond 500.
    return (juce::jmax (floorDb, level) - analysisMinDb) * (0.0f - refHeight) / (analysisMaxDb - analysisMinDb) + refHeight;
}

// Rescales the fixed 120 dB span to the shown one and shears for the tilt about pivotX, so 1 kHz
// stays put. With -90 to 0 dB shown and no tilt, -60 dB moves from y = 250 to 250 * 120 / 90,
// about 333, before the height is applied.
void WF_FFT_Analyser::updateTransform()
{
    const auto sx = width / refWidth;
    const auto sy = height / refHeight;
    const auto c = analysisRange / range;
    const auto e = -(yScale / pixelsPerOctave * tilt);
    transform = juce::AffineTransform (sx, 0.0f, 0.0f, sy * e, sy * c, sy * (yOffset - e * pivotX));
}

// Returns the previous state; false can also mean a bad index.
bool WF_FFT_Analyser::setSourceVisible (const int& index, const bool& on)
{
    if (! juce::isPositiveAndBelow (index, numSources) || sourceVisible[(size_t) index] == nullptr)
        return false;

    return sourceVisible[(size_t) index]->exchange (on);
}

void WF_FFT_Analyser::setLevelRange (const float& min, const float& max)
{
    minDb = min;
    maxDb = max;
    range = maxDb - minDb;

    // Equal limits would otherwise divide by zero below.
    if (range == 0.0f)
        range = 1.0f;

    yScale = refHeight / range;
    yOffset = yScale * maxDb;
    // A tilt lifts one end of the spectrum and the floor with it. 40 / 6 is about 6.7 octaves,
    // more than the 5.6 from the pivot down to 20 Hz, so the lifted floor stays under the chart: a
    // tilt of 3 lowers it by 20 dB.
    floorDb = minDb - std::abs (tilt) * 40.0f / 6.0f;
    updateTransform();
}

// Keeps the top and moves the bottom: 60 with the top at 0 shows -60 to 0 dB.
void WF_FFT_Analyser::setZoom (const float& v)
{
    setLevelRange (maxDb - std::abs (v), maxDb);
}

void WF_FFT_Analyser::setTilt (const float& dbPerOctave)
{
    tilt = dbPerOctave;
    floorDb = minDb - std::abs (tilt) * 40.0f / 6.0f;
    updateTransform();
}

bool WF_FFT_Analyser::setFreeze (const bool& on)
{
    return freeze.exchange (on);
}

void WF_FFT_Analyser::setSpeed (const float& s)
{
    speed = s;
    // A larger speed value falls more slowly: 153 dB/s at 0, about 33.8 at 0.5 and 13 at 1.
    fallCoefficient = (unsigned int) resolutionIndex < 14u ? (1.0f - std::log10 (99.0f * s + 1.0f) / 2.0f) * 140.0f + 13.0f
                                                          : 100.0f;
}

// The index is stored first because the bin scale, the FFT size and setSpeed() all read it.
void WF_FFT_Analyser::setResolutionIndex (const int& index)
{
    resolutionIndex = index;
    processor.setResolutionIndex (index);
    updateBinScale();

    if (curveProvider != nullptr)
    {
        curveProvider->setSampleRate (sampleRate);
        curveProvider->setFftSize (currentFftSize());
    }

    clearBuffers();
    setSpeed (speed);
}

bool WF_FFT_Analyser::setAnalyserOn (const bool& on)
{
    return processor.setAnalyserOn (on);
}

void WF_FFT_Analyser::setSampleRate (const float& rate)
{
    // update() calls this every frame, so an unchanged rate must leave before clearBuffers() wipes
    // the smoothing.
    if (juce::roundToInt (rate) == juce::roundToInt (sampleRate))
        return;

    sampleRate = rate;
    updateBinScale();

    if (curveProvider != nullptr)
    {
        curveProvider->setSampleRate (sampleRate);
        curveProvider->setFftSize (currentFftSize());
    }

    clearBuffers();
}

void WF_FFT_Analyser::updateBinScale()
{
    const auto n = (float) currentFftSize();
    binWidth = sampleRate / n;
    magnitudeScale = 2.0f / n;
}

void WF_FFT_Analyser::clearBuffers()
{
    for (int s = 0; s < numSources; ++s)
    {
        if (! results[(size_t) s].hasBeenCleared())
            results[(size_t) s].clear();

        std::fill (holdArrays[(size_t) s].begin(), holdArrays[(size_t) s].end(), 0.0f);
        std::fill (levelState[(size_t) s].begin(), levelState[(size_t) s].end(), refHeight);
    }
}

void WF_FFT_Analyser::reset()
{
    clearBuffers();
    processor.resetEngines();

    for (int s = 0; s < numSources; ++s)
    {
        for (size_t i = 1; i < points[(size_t) s].size(); ++i)
            points[(size_t) s][i].y = bottom;

        for (size_t i = 1; i < bars[(size_t) s].size(); ++i)
            bars[(size_t) s][i].y = bottom;
    }
}

void WF_FFT_Analyser::setSize (const int& w, const int& h)
{
    width = (float) w;
    height = (float) h;
    bottom = (float) h + 2.0f;

    if (drawMode == 1)
    {
        for (auto& b : bars)
        {
            const auto n = (int) b.size();

            if (n == 0)
                continue;

            // Bars are placed in component pixels: 64 across 1000 are 15.625 wide, the first
            // centred at 7.8125.
            const auto barWidth = width / (float) n;

            for (int k = 0; k < n; ++k)
                b[(size_t) k].x = (float) k * barWidth + barWidth / 2.0f;

            minDx = barWidth;
        }
    }

    updateTransform();
    afterResize();
}

//==============================================================================
void WF_FFT_Analyser::setDrawMode (int mode, int numBars)
{
    drawMode = mode;

    for (auto& b : bars)
        b.assign ((size_t) juce::jmax (0, mode == 1 ? numBars : 0), { 0.0f, bottom });

    // Places the new bars through setSize(), which also calls afterResize().
    setSize ((int) width, (int) height);
}

void WF_FFT_Analyser::setCurveMode (int source, int mode) noexcept
{
    if (juce::isPositiveAndBelow (source, numSources))
        curveModes[(size_t) source] = mode;
}

void WF_FFT_Analyser::setCurveProvider (std::unique_ptr<CurveProvider> provider)
{
    curveProvider = std::move (provider);

    // Told at once, since later calls come only when the rate or resolution is set anew. A null
    // provider removes the curve.
    if (curveProvider != nullptr)
    {
        curveProvider->setSampleRate (sampleRate);
        curveProvider->setFftSize (currentFftSize());
    }
}

void WF_FFT_Analyser::setColours (int source, juce::Colour stroke, juce::Colour fill, float thickness)
{
    if (! juce::isPositiveAndBelow (source, numSources))
        return;

    strokeColours[(size_t) source] = stroke;
    fillColours[(size_t) source] = fill;
    strokeThickness[(size_t) source] = thickness;
}

//==============================================================================
void WF_FFT_Analyser::update()
{
    const auto now = clock();
    // A clock that steps back counts as no time passed.
    frameSeconds = (float) juce::jmax (0.0, (now - lastFrameMs) / 1000.0);
    lastFrameMs = now;

    setSampleRate (processor.getSampleRate());
    const auto n = currentFftSize();
    // Goes ten bins past the right edge but not beyond half the FFT size: 854 + 10 = 864 at 48 kHz
    // and 2048 points.
    endBin = juce::jmin (xToBin (refWidth) + 10, n / 2);

    // Without a new frame the old results stay, so smoothing goes on at display rate.
    if (processor.isThreadRunning() && processor.pullFrame (results, channelMode))
    {
        holdFlag = true;
        holdCounter = 0;
    }
    else if (holdFlag.load() && ++holdCounter > 10)
    {
        holdFlag = false;

        for (auto& r : results)
            if (! r.hasBeenCleared())
                r.clear();
    }

    for (int s = 0; s < numSources; ++s)
    {
        if (drawMode == 0)
            buildOutline (s);
        else if (drawMode == 1)
            buildBars (s);
    }

    afterUpdate();
}

void WF_FFT_Analyser::paint (juce::Graphics& g)
{
    // Source 1 is drawn over source 0. Hidden sources are skipped only here; update() still builds
    // them.
    for (int s = 0; s < numSources; ++s)
    {
        if (sourceVisible[(size_t) s] == nullptr || ! sourceVisible[(size_t) s]->load())
            continue;

        const auto& path = paths[(size_t) s];

        if (path.isEmpty())
            continue;

        if (fillColours[(size_t) s].getAlpha() > 0)
        {
            g.setColour (fillColours[(size_t) s]);
            g.fillPath (path);
        }

        if (strokeColours[(size_t) s].getAlpha() > 0)
        {
            g.setColour (strokeColours[(size_t) s]);
            g.strokePath (path, juce::PathStrokeType (strokeThickness[(size_t) s], juce::PathStrokeType::mitered,
                                                      juce::PathStrokeType::butt));
        }
    }
}
