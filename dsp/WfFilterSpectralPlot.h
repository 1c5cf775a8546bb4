#pragma once

#include <vector>

class WfFftProcessor;

/** Supplies a curve in dB per channel of one analyser source, added bin by bin to that
    source's spectrum. Owned by the FFT processor once handed to it; its worker thread
    prepares it and calls updateCurves, and the processor deletes a replaced provider on
    the message thread. */
class WfFilterSpectralPlot
{
public:
    using Curves = std::vector<std::vector<float>>;

    WfFilterSpectralPlot() = default;
    explicit WfFilterSpectralPlot (int isPlaceholderValue);
    virtual ~WfFilterSpectralPlot();

    /** FFT worker. Recomputes the curves of every channel. */
    virtual void updateCurves (Curves& curvesPerChannel, Curves& extraPerChannel);
    /** FFT worker (or the host's prepare thread). Lays the curves out on the FFT's bin grid;
        returns the number of valid points. */
    virtual int computeCurve (double sampleRate, int fftSize, Curves& curvesPerChannel, Curves& extraPerChannel);
    /** FFT worker (or the host's prepare thread). */
    virtual void prepare (double sampleRate, int fftSize, int numChannels);

    /** Any thread. Asks the owner's worker to call updateCurves before its next frame;
        does nothing while the provider is not installed. */
    void markDirty() noexcept;

    /** Adds the curve of a channel to the destination, for pointCount points at most
        (and at most maxPoints). */
    void addCurveTo (float* destination, int channel, int maxPoints) const noexcept;

    /** Calls updateCurves with the provider's own arrays. */
    void updateCurvesNow();

    bool isPlaceholderPlot() const noexcept { return isPlaceholder != 0; }
    int getPointCount() const noexcept { return pointCount; }
    int getSourceIndex() const noexcept { return sourceIndex; }
    WfFftProcessor* getOwner() const noexcept { return owner; }
    const Curves& getCurves() const noexcept { return curves; }

    /** Called by the processor when the provider is handed to it. */
    void attachTo (WfFftProcessor* newOwner, int newSourceIndex) noexcept;

protected:
    int isPlaceholder = 0;
    WfFftProcessor* owner = nullptr;
    Curves curves;
    Curves extra;
    int pointCount = 0;
    int sourceIndex = -1;
};

/** The placeholder of a source without a provider: no points, so it adds nothing. */
class WfDummyFilterSpectralPlot : public WfFilterSpectralPlot
{
public:
    WfDummyFilterSpectralPlot() : WfFilterSpectralPlot (1) {}

    void prepare (double sampleRate, int fftSize, int numChannels) override;
};
