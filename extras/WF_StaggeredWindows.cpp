/*
 * Keeps overlapping windows of recent audio by writing each hop into every window of a layer, at
 * positions one hop apart. After prepare, the order for each hop is append for each layer, one
 * advance for the shared positions, then copyWindow for the index it returned. The copy has to
 * precede the next append, which starts overwriting that window from its beginning. The wf_meter
 * functions handle the wrapped FIFO regions that feed this.
 */
#include "extras/WF_StaggeredWindows.h"

int WF_StaggeredWindows::wholeHops (int length, int hopSize) noexcept
{
    // The nearest whole number of hops: rounding down could cost almost a hop, a third of a
    // three-hop window.
    const auto h = juce::jmax (1, hopSize);
    // Integer rounding with halves going up: for a hop of 800, a length of 1999 gives 2 hops
    // (1600) and 2000 gives 3 (2400).
    return juce::jmax (1, (2 * length + h) / (2 * h)) * h;
}

void WF_StaggeredWindows::prepare (int numLayers, int channels, int length, int hopSize)
{
    numChannels = juce::jmax (0, channels);
    hop = juce::jmax (1, hopSize);
    windowLength = wholeHops (length, hop);
    // As many windows as hops in a window, so the start positions cover every hop slot once.
    const auto count = (size_t) (windowLength / hop);

    layers.resize ((size_t) juce::jmax (1, numLayers));

    for (auto& layer : layers)
    {
        layer.resize (count);

        for (auto& w : layer)
            w.setSize (numChannels, windowLength);
    }

    positions.resize (count);
    clear();
}

void WF_StaggeredWindows::clear()
{
    for (auto& layer : layers)
        for (auto& w : layer)
            w.clear();

    // With three windows and a hop of 800 these are 0, 800 and 1600. The last window completes
    // after the first hop, with two hops of silence ahead of the audio.
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = (int) i * hop;
}

void WF_StaggeredWindows::append (int layer, const juce::AudioBuffer<float>& source, int start1, int size1, int start2, int size2) noexcept
{
    auto& windows = layers[(size_t) layer];
    const auto channels = juce::jmin (numChannels, source.getNumChannels());

    for (size_t i = 0; i < windows.size(); ++i)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            // The two sizes must add up to no more than a hop; positions are multiples of the hop
            // below the window length, so the copy then ends inside the window.
            wf_meter::readRegions (source, ch, windows[i].getWritePointer (ch, positions[i]), start1, size1, start2, size2);
        }
    }
}

int WF_StaggeredWindows::advance() noexcept
{
    auto completed = -1;

    for (size_t i = 0; i < positions.size(); ++i)
    {
        positions[i] = (positions[i] + hop) % windowLength;

        // Positions stay distinct, so at most one wraps to 0 in a call.
        if (positions[i] == 0 && completed < 0)
            completed = (int) i;
    }

    return completed;
}

void WF_StaggeredWindows::copyWindow (int layer, int index, juce::AudioBuffer<float>& output) const noexcept
{
    const auto& window = layers[(size_t) layer][(size_t) index];
    const auto channels = juce::jmin (output.getNumChannels(), numChannels);
    // A completed window has just wrapped, so index 0 is its oldest sample. A shorter output
    // therefore gets the oldest part, not the newest.
    const auto n = juce::jmin (output.getNumSamples(), windowLength);

    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::copy (output.getWritePointer (ch), window.getReadPointer (ch), n);
}

namespace wf_meter
{
int hopFor (double sampleRate) noexcept
{
    return juce::jmax (1, juce::roundToInt (sampleRate * (double) 16.66666603088379f / 1000.0));
}

void readRegions (const juce::AudioBuffer<float>& storage, int channel, float* dest, int start1, int size1, int start2,
                  int size2) noexcept
{
    juce::FloatVectorOperations::copy (dest, storage.getReadPointer (channel, start1), size1);

    if (size2 > 0)
        juce::FloatVectorOperations::copy (dest + size1, storage.getReadPointer (channel, start2), size2);
}

Regions writeBlock (juce::AbstractFifo& fifo, juce::AudioBuffer<float>& storage, int numChannels,
                    const juce::AudioBuffer<float>& block) noexcept
{
    // The regions may total less than the block when space runs short. Nothing becomes readable
    // until the caller passes the total to finishedWrite.
    Regions r;
    fifo.prepareToWrite (block.getNumSamples(), r.start1, r.size1, r.start2, r.size2);

    if (r.total() <= 0)
        return r;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* region1 = storage.getWritePointer (ch, r.start1);
        auto* region2 = storage.getWritePointer (ch, r.start2);

        if (ch < block.getNumChannels())
        {
            const auto* source = block.getReadPointer (ch);
            juce::FloatVectorOperations::copy (region1, source, r.size1);
            juce::FloatVectorOperations::copy (region2, source + r.size1, r.size2);
        }
        else
        {
            // All channels share one FIFO position, so a missing channel must be overwritten too,
            // or old samples would be read again in its place.
            juce::FloatVectorOperations::clear (region1, r.size1);
            juce::FloatVectorOperations::clear (region2, r.size2);
        }
    }

    return r;
}
} // namespace wf_meter
