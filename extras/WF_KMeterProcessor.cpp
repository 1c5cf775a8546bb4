/*
 * Keeps a plain and a K-weighted copy of the audio in two rings that share one set of FIFO
 * indices. pushBlock() fills and filters them, and processPending() moves one hop at a time into
 * overlapping windows, publishing a window once it is complete. A mark per sample records whether
 * it was filtered, because the switch can change while audio is still queued. prepare() sizes
 * everything and must come before both.
 */
#include "extras/WF_KMeterProcessor.h"

#include "extras/WF_MeterView.h"

#include <algorithm>

// The plain layer has no buffers of its own: both references name buffers inherited from the base
// class.
WF_KMeterProcessor::WF_KMeterProcessor()
    : plainFifo (fifoStorage), plainOutput (latestWindow)
{
}

WF_KMeterProcessor::~WF_KMeterProcessor()
{
    WF_MeterView::detachFromView (this, attachedView);
}

void WF_KMeterProcessor::prepare (double fs, int blockSize, int channels)
{
    sampleRate = juce::roundToInt (fs);
    numChannels = juce::jmax (0, channels);
    maxBlockSize = juce::jmax (0, blockSize);
    // At 48000 Hz the hop is 800 samples and the window 28800, or 36 hops. The lower limit of 1
    // keeps a hop from being empty.
    hop = juce::jmax (1, juce::roundToInt (fs / 60.0));
    windows.prepare (2, numChannels, juce::roundToInt (fs * 600.0 / 1000.0), hop);
    windowLength = windows.getWindowLength();

    const auto fifoSize = 4 * juce::jmax (maxBlockSize, hop);
    fifo.setTotalSize (fifoSize);
    fifo.reset();

    for (auto* b : { &plainFifo, &weightedFifo })
    {
        b->setSize (numChannels, fifoSize);
        b->clear();
    }

    weightedMarks.assign ((size_t) fifoSize, 0);
    weightedHop.setSize (numChannels, hop);
    weightedHop.clear();

    for (auto* b : { &plainOutput, &weightedOutput })
    {
        b->setSize (numChannels, windowLength);
        b->clear();
    }

    // New filter objects, so no filter history is carried over from an earlier prepare().
    filters.assign ((size_t) numChannels, KWeightingFilter());

    for (auto& f : filters)
        f.setSampleRate (fs);

    if (attachedView != nullptr)
        attachedView->processorPrepared (fs, blockSize, channels);
}

void WF_KMeterProcessor::pushBlock (const juce::AudioBuffer<float>& buffer)
{
    const auto r = wf_meter::writeBlock (fifo, plainFifo, numChannels, buffer);

    if (r.total() <= 0)
        return;

    // Read once: the marks and the filtering must agree on what this block was queued as.
    const auto weighting = kWeighting.load();
    std::fill_n (weightedMarks.begin() + r.start1, r.size1, (char) weighting);
    std::fill_n (weightedMarks.begin() + r.start2, r.size2, (char) weighting);

    if (weighting)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            // Filters a copy in place, leaving the plain ring untouched. The region before the
            // wrap goes first because the filter's state runs on from sample to sample.
            auto* region1 = weightedFifo.getWritePointer (ch, r.start1);
            auto* region2 = weightedFifo.getWritePointer (ch, r.start2);
            juce::FloatVectorOperations::copy (region1, plainFifo.getReadPointer (ch, r.start1), r.size1);
            juce::FloatVectorOperations::copy (region2, plainFifo.getReadPointer (ch, r.start2), r.size2);

            auto& filter = filters[(size_t) ch];
            filter.processCascade (region1, r.size1);
            filter.processCascade (region2, r.size2);
        }
    }

    // Publishes the block only now that samples, marks and weighted copy are all written.
    fifo.finishedWrite (r.total());
}

bool WF_KMeterProcessor::processPending()
{
    if (fifo.getNumReady() < hop || windows.getNumWindows() == 0)
        return false;

    // May differ from what pushBlock() read for these samples; the marks settle that. With 2000
    // unfiltered samples queued and a hop of 800, two hops are silent and the third is silent for
    // its first 400 samples.
    const auto weighting = kWeighting.load();
    int start1, size1, start2, size2;
    fifo.prepareToRead (hop, start1, size1, start2, size2);
    windows.append (plain, plainFifo, start1, size1, start2, size2);

    if (weighting)
    {
        gatherWeightedHop (start1, size1, start2, size2);
        windows.append (weighted, weightedHop, 0, size1 + size2, 0, 0);
    }

    // Called once for both layers, after both were appended, so they stay in step. A negative
    // result means no window was completed.
    const auto completed = windows.advance();

    if (completed >= 0)
    {
        windows.copyWindow (plain, completed, plainOutput);

        if (weighting)
            windows.copyWindow (weighted, completed, weightedOutput);
    }

    // Frees the places after the last read of both rings and the marks. The result is true for any
    // hop consumed, even if no window was completed.
    fifo.finishedRead (size1 + size2);
    return true;
}

void WF_KMeterProcessor::gatherWeightedHop (int start1, int size1, int start2, int size2) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* source = weightedFifo.getReadPointer (ch);
        auto* dest = weightedHop.getWritePointer (ch);
        // Runs on across both regions, so the hop comes out contiguous.
        auto k = 0;

        for (const auto& [start, size] : { std::pair { start1, size1 }, std::pair { start2, size2 } })
            for (int i = start; i < start + size; ++i)
                dest[k++] = weightedMarks[(size_t) i] != 0 ? source[i] : 0.0f;
    }
}
