#include "dsp/WfFftProcessor.h"

// The sources and their rings: what the host's prepare and the audio thread hand over, the FIFO
// the blocks wait in, and the staggered windows the worker cuts them into.

namespace
{
/** Copies what the source buffer has of [start, start + count) and zeros the rest. */
void copyRegion (juce::AudioBuffer<float>& destination, int channel, int destinationStart,
                 const juce::AudioBuffer<float>& source, int sourceStart, int count) noexcept
{
    if (count <= 0)
        return;

    auto* dest = destination.getWritePointer (channel, destinationStart);
    const auto available = juce::jlimit (0, count, source.getNumSamples() - sourceStart);

    if (available > 0)
        juce::FloatVectorOperations::copy (dest, source.getReadPointer (channel, sourceStart), available);

    if (available < count)
        juce::FloatVectorOperations::clear (dest + available, count - available);
}
} // namespace

void WfFftProcessor::prepareToPlay (double newSampleRate, const FftSourceList& sourceList)
{
    const juce::ScopedLock sl (applyLock);

    // Hosts do not process while they prepare; should one do so anyway, its blocks are
    // dropped from here on instead of meeting the storage half rebuilt.
    audioPauseAck = true;

    while (audioBusy.load())
        juce::Thread::yield();

    // The per-source storage is rebuilt below; a running worker would be using it. The next
    // apply (asked for at the end) starts it again.
    if (isThreadRunning())
    {
        workerPauseAck = true;
        stopWorker();
    }

    setSources (newSampleRate, sourceList);

    fftSize = 1 << juce::jlimit (minFftOrder, maxFftOrder, roundedLog2 (fftSize.load()));
    fftSizeDirty = true;
    requestPause();

    overlap = 1 << juce::jlimit (0, maxOverlapOrder, roundedLog2 (overlap.load()));
    overlapDirty = true;
    requestPause();

    windowTypeDirty = true;
    requestPause();

    analysisModeDirty = true;
    requestPause();

    if (numSources > 0)
        ready = true;

    setAnalyserOn (analyserOn.load());
}

void WfFftProcessor::setSources (double newSampleRate, const FftSourceList& sourceList)
{
    sampleRate = newSampleRate;

    auto list = std::make_unique<FftSourceList> (sourceList);

    if ((int) list->sources.size() > maxSources)
        list->sources.resize ((size_t) maxSources);

    for (auto& s : list->sources)
        s.channels = juce::jmax (0, s.channels);

    const auto newCount = (int) list->sources.size();
    const auto n = (size_t) newCount;

    fifoBuffers.resize (n);
    analysisInput.resize (n);
    outputA.resize (n);
    outputB.resize (n);

    for (auto& set : correlationFrames)
    {
        set.cross.resize (n);
        set.left.resize (n);
        set.right.resize (n);
    }

    correlationSums.cross.resize (n);
    correlationSums.left.resize (n);
    correlationSums.right.resize (n);
    correlationWork.resize (n);
    averagingCounters.resize (n, 0);

    for (int i = 0; i < maxSources; ++i)
    {
        const auto inList = i < newCount;
        sourceEnabled[(size_t) i] = inList && list->sources[(size_t) i].enabled;
        sourceChannels[(size_t) i] = inList ? list->sources[(size_t) i].channels : 0;
    }

    sources = std::move (list);
    maximumBlockSize = juce::jmax (0, sources->maximumBlockSize);
    numSources = newCount;
    preparedSourceCount = newCount;

    prepareProviderSlots (newCount);
}

void WfFftProcessor::pushAudioBuffers (const std::vector<juce::AudioBuffer<float>>& buffers, int numSamples) noexcept
{
    pushAudio (buffers, numSamples);
}

void WfFftProcessor::pushAudio (const std::vector<juce::AudioBuffer<float>>& buffers, int numSamples) noexcept
{
    audioBusy = true;

    if (acknowledgeAudioPause() || fifo == nullptr || numSamples <= 0)
    {
        audioBusy = false;
        return;
    }

    int start1, size1, start2, size2;
    fifo->prepareToWrite (numSamples, start1, size1, start2, size2);

    const auto on = analyserOn.load();
    const auto count = juce::jmin (numSources, (int) buffers.size(), (int) fifoBuffers.size());

    for (int i = 0; i < count; ++i)
    {
        if (! sourceEnabled[(size_t) i].load())
            continue;

        auto& destination = fifoBuffers[(size_t) i];
        const auto& source = buffers[(size_t) i];

        if (on)
        {
            const auto channels = juce::jmin (source.getNumChannels(), destination.getNumChannels());

            for (int ch = 0; ch < channels; ++ch)
            {
                copyRegion (destination, ch, start1, source, 0, size1);
                copyRegion (destination, ch, start2, source, size1, size2);
            }
        }
        else
        {
            for (int ch = 0; ch < destination.getNumChannels(); ++ch)
            {
                if (size1 > 0)
                    destination.clear (ch, start1, size1);

                if (size2 > 0)
                    destination.clear (ch, start2, size2);
            }
        }
    }

    fifo->finishedWrite (size1 + size2);

    // After the write, so that the woken worker finds the samples; and only when a worker
    // runs and has a whole hop to read (it also looks every 10 ms), so the event's lock is
    // taken at most once per hop and never while no worker runs.
    if (workerActive.load() && fifo->getNumReady() >= hopSize)
        dataReadyEvent.signal();

    audioBusy = false;
}

void WfFftProcessor::setSourceEnabled (int sourceIndex, bool enabled) noexcept
{
    if (sourceIndex >= 0 && sourceIndex < maxSources)
        sourceEnabled[(size_t) sourceIndex] = enabled;
}

bool WfFftProcessor::isSourceEnabled (int sourceIndex) const noexcept
{
    return sourceIndex >= 0 && sourceIndex < maxSources && sourceEnabled[(size_t) sourceIndex].load();
}

int WfFftProcessor::getSourceChannels (int sourceIndex) const noexcept
{
    return sourceIndex >= 0 && sourceIndex < maxSources ? sourceChannels[(size_t) sourceIndex] : 0;
}

//==============================================================================
// The rings: the worker's, or anyone's inside a pause

void WfFftProcessor::clearWindows()
{
    for (auto& window : windows)
        for (auto& b : window)
            b.clear();

    for (auto& b : analysisInput)
        b.clear();

    // The windows restart staggered by one hop each.
    for (size_t m = 0; m < writePositions.size(); ++m)
        writePositions[m] = (int) m * hopSize % juce::jmax (1, appliedFftSize);
}

void WfFftProcessor::performRequestedReset()
{
    if (takeFlag (correlationClearRequested) && appliedMode.load() == 5)
    {
        for (auto* v : { &correlationSums.cross, &correlationSums.left, &correlationSums.right, &correlationWork })
            for (auto& b : *v)
                b.clear();

        std::fill (averagingCounters.begin(), averagingCounters.end(), 0);
    }

    if (! takeFlag (resetRequested))
        return;

    // Only the consumer side of the FIFO moves, so the audio thread can keep writing.
    fifo->finishedRead (fifo->getNumReady());

    clearWindows();
}

void WfFftProcessor::appendHop (int start1, int size1, int start2, int size2)
{
    const auto n = appliedFftSize;

    for (size_t m = 0; m < windows.size(); ++m)
    {
        const auto position = writePositions[m];

        for (int j = 0; j < numSources; ++j)
        {
            const auto& source = fifoBuffers[(size_t) j];
            auto& window = windows[m][(size_t) j];

            for (int ch = 0; ch < source.getNumChannels(); ++ch)
            {
                auto* dest = window.getWritePointer (ch);

                if (size1 > 0)
                    juce::FloatVectorOperations::copy (dest + position, source.getReadPointer (ch, start1), size1);

                if (size2 > 0)
                    juce::FloatVectorOperations::copy (dest + position + size1, source.getReadPointer (ch, start2), size2);
            }
        }

        writePositions[m] = (position + hopSize) % n;
    }
}

void WfFftProcessor::takeCompletedWindow()
{
    for (size_t m = 0; m < windows.size(); ++m)
    {
        if (writePositions[m] != 0)
            continue;

        for (int j = 0; j < numSources; ++j)
        {
            const auto& window = windows[m][(size_t) j];
            auto& input = analysisInput[(size_t) j];

            for (int ch = 0; ch < juce::jmin (window.getNumChannels(), input.getNumChannels()); ++ch)
                input.copyFrom (ch, 0, window, ch, 0, juce::jmin (window.getNumSamples(), input.getNumSamples()));
        }

        return;
    }
}

void WfFftProcessor::resetFifo()
{
    resetRequested = true;
}

void WfFftProcessor::resetFifoNow()
{
    resetRequested = false;

    if (fifo == nullptr)
        return;

    fifo->reset();

    for (auto& b : fifoBuffers)
        b.clear();

    clearWindows();
}
