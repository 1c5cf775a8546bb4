/*
 * Holds one float curve per channel and adds it onto a caller's buffer. The base class computes
 * nothing itself: prepare sizes the arrays, then calls the computeCurve hook, and updateCurvesNow
 * passes the same arrays to updateCurves. attachTo supplies the owner and index without which
 * markDirty does nothing.
 */
#include "dsp/WfFilterSpectralPlot.h"
#include "dsp/WfFftProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

WfFilterSpectralPlot::WfFilterSpectralPlot (int isPlaceholderValue)
    : isPlaceholder (isPlaceholderValue)
{
}

WfFilterSpectralPlot::~WfFilterSpectralPlot() = default;

void WfFilterSpectralPlot::updateCurves (Curves&, Curves&) {}

int WfFilterSpectralPlot::computeCurve (double, int, Curves&, Curves&)
{
    return 0;
}

void WfFilterSpectralPlot::prepare (double sampleRate, int fftSize, int numChannels)
{
    curves.resize ((size_t) juce::jmax (0, numChannels));
    extra.resize ((size_t) juce::jmax (0, numChannels));
    // Both outer arrays already have one entry per channel here, so an override can index them;
    // the single count it returns serves every channel.
    pointCount = computeCurve (sampleRate, fftSize, curves, extra);
    markDirty();
}

void WfFilterSpectralPlot::markDirty() noexcept
{
    if (owner != nullptr && sourceIndex >= 0)
        owner->raiseProviderUpdate (sourceIndex);
}

void WfFilterSpectralPlot::addCurveTo (float* destination, int channel, int maxPoints) const noexcept
{
    if (channel < 0 || (size_t) channel >= curves.size())
        return;

    const auto& curve = curves[(size_t) channel];
    // The smallest limit wins: pointCount 1025, maxPoints 1024 and 1025 stored values add 1024. An
    // empty curve gives 0 and leaves the destination untouched.
    const auto count = juce::jmin (pointCount, maxPoints, (int) curve.size());

    if (count > 0)
        juce::FloatVectorOperations::add (destination, curve.data(), count);
}

void WfFilterSpectralPlot::updateCurvesNow()
{
    updateCurves (curves, extra);
}

void WfFilterSpectralPlot::attachTo (WfFftProcessor* newOwner, int newSourceIndex) noexcept
{
    owner = newOwner;
    sourceIndex = newSourceIndex;
}

void WfDummyFilterSpectralPlot::prepare (double, int, int numChannels)
{
    pointCount = 0;
    curves.resize ((size_t) juce::jmax (0, numChannels));
    extra.resize ((size_t) juce::jmax (0, numChannels));

    // Swapping with a temporary releases the storage that clear() would keep as capacity.
    for (auto& c : curves)
        std::vector<float>().swap (c);

    for (auto& e : extra)
        std::vector<float>().swap (e);
}
