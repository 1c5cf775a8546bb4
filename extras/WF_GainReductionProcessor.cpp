/*
 * Queues incoming audio in a ring and hands it on one hop at a time as the latest window.
 * pushBlock() writes and processPending() reads, and they share the storage through the FIFO's
 * indices. prepare() resizes all of it, so it must not overlap with either.
 */
#include "extras/WF_GainReductionProcessor.h"

#include "extras/WF_MeterView.h"
#include "extras/WF_StaggeredWindows.h"

WF_GainReductionProcessor::WF_GainReductionProcessor() = default;

WF_GainReductionProcessor::~WF_GainReductionProcessor()
{
    WF_MeterView::detachFromView (this, attachedView);
}

void WF_GainReductionProcessor::prepare (double fs, int blockSize, int channels)
{
    sampleRate = juce::roundToInt (fs);
    numChannels = juce::jmax (0, channels);
    maxBlockSize = juce::jmax (0, blockSize);
    hop = wf_meter::hopFor (fs);

    // Room for four of the larger unit: a hop of 800 and blocks of 512 give 3200 places.
    const auto fifoSize = 4 * juce::jmax (maxBlockSize, hop);
    fifo.setTotalSize (fifoSize);
    fifo.reset();
    fifoStorage.setSize (numChannels, fifoSize);
    fifoStorage.clear();
    latestWindow.setSize (numChannels, hop);
    latestWindow.clear();

    if (attachedView != nullptr)
        attachedView->processorPrepared (fs, blockSize, channels);
}

void WF_GainReductionProcessor::pushBlock (const juce::AudioBuffer<float>& buffer)
{
    const auto regions = wf_meter::writeBlock (fifo, fifoStorage, numChannels, buffer);

    if (regions.total() > 0)
        fifo.finishedWrite (regions.total());
}

bool WF_GainReductionProcessor::processPending()
{
    // Takes one hop per call; a shorter remainder stays queued.
    if (fifo.getNumReady() < hop)
        return false;

    int start1, size1, start2, size2;
    fifo.prepareToRead (hop, start1, size1, start2, size2);

    for (int ch = 0; ch < numChannels; ++ch)
        wf_meter::readRegions (fifoStorage, ch, latestWindow.getWritePointer (ch), start1, size1, start2, size2);

    // Released only after copying, or the writer could overwrite samples still being read.
    fifo.finishedRead (size1 + size2);
    return true;
}
