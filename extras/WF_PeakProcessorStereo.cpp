/*
 * Splits incoming audio into hops of 1/60 s, independently for each channel. Pushing copies a
 * block into the channel's row of a shared storage buffer, with a FIFO per row keeping the
 * positions; processing moves one hop from there into latestWindow. prepare rebuilds the FIFOs and
 * buffers, so it must come first and must not overlap with pushing or processing.
 */
#include "extras/WF_PeakProcessorStereo.h"

#include "extras/WF_MeterView.h"
#include "extras/WF_StaggeredWindows.h"

WF_PeakProcessorStereo::WF_PeakProcessorStereo() = default;

WF_PeakProcessorStereo::~WF_PeakProcessorStereo()
{
    WF_MeterView::detachFromView (this, attachedView);
}

void WF_PeakProcessorStereo::prepare (double fs, int blockSize, int channels)
{
    sampleRate = juce::roundToInt (fs);
    numChannels = juce::jmax (0, channels);
    maxBlockSize = juce::jmax (0, blockSize);
    hop = wf_meter::hopFor (fs);

    // Room for several blocks or hops, whichever is larger: at 48000 Hz with blocks of 512 the hop
    // is 800, so each FIFO has 3200 slots and holds 3199 samples.
    const auto fifoSize = 4 * juce::jmax (maxBlockSize, hop);
    fifos.clear();

    for (int ch = 0; ch < numChannels; ++ch)
        fifos.add (new juce::AbstractFifo (fifoSize));

    fifoStorage.setSize (numChannels, fifoSize);
    fifoStorage.clear();
    latestWindow.setSize (numChannels, hop);
    latestWindow.clear();

    // Told last, when the buffers already have their new sizes.
    if (attachedView != nullptr)
        attachedView->processorPrepared (fs, blockSize, channels);
}

void WF_PeakProcessorStereo::pushBlock (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < numChannels; ++ch)
        pushChannel (buffer, ch);
}

void WF_PeakProcessorStereo::pushChannel (const juce::AudioBuffer<float>& buffer, int channel)
{
    if (! juce::isPositiveAndBelow (channel, fifos.size()) || buffer.getNumChannels() <= 0)
        return;

    auto& f = *fifos.getUnchecked (channel);
    const auto n = buffer.getNumSamples();

    // A block is queued whole or not at all, so a full FIFO never leaves part of one behind.
    if (n <= 0 || n > f.getFreeSpace())
        return;

    // Channels beyond the source's last one repeat it: with a stereo source, channel 3 reads
    // channel 1.
    const auto sourceChannel = buffer.getNumChannels() == 1 ? 0 : juce::jmin (channel, buffer.getNumChannels() - 1);
    const auto* source = buffer.getReadPointer (sourceChannel);

    int start1, size1, start2, size2;
    f.prepareToWrite (n, start1, size1, start2, size2);
    juce::FloatVectorOperations::copy (fifoStorage.getWritePointer (channel, start1), source, size1);

    if (size2 > 0)
        juce::FloatVectorOperations::copy (fifoStorage.getWritePointer (channel, start2), source + size1, size2);

    f.finishedWrite (size1 + size2);
}

bool WF_PeakProcessorStereo::processPendingChannel (int channel)
{
    if (! juce::isPositiveAndBelow (channel, fifos.size()))
        return false;

    auto& f = *fifos.getUnchecked (channel);

    if (f.getNumReady() < hop)
        return false;

    int start1, size1, start2, size2;
    f.prepareToRead (hop, start1, size1, start2, size2);
    wf_meter::readRegions (fifoStorage, channel, latestWindow.getWritePointer (channel), start1, size1, start2, size2);

    f.finishedRead (size1 + size2);
    return true;
}

bool WF_PeakProcessorStereo::processPending()
{
    // Without channels the loop below would report success with nothing taken, and a caller
    // looping until false would not end.
    if (fifoStorage.getNumChannels() == 0)
        return false;

    // Channels before the one that fails have already given up their hop, so false does not mean
    // that nothing was consumed.
    for (int ch = 0; ch < fifoStorage.getNumChannels(); ++ch)
        if (! processPendingChannel (ch))
            return false;

    return true;
}

int WF_PeakProcessorStereo::getNumReady (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, fifos.size()) ? fifos.getUnchecked (channel)->getNumReady() : 0;
}
