#include "dsp/WfFftProcessor.h"
#include "dsp/SpectrumFrameFunctions.h"
#include "dsp/WfFftChartBuilder.h"

#include <cmath>

namespace
{
constexpr int minFftOrder = 3;
constexpr int maxFftOrder = 16;
constexpr int maxOverlapOrder = 8;
constexpr int numWindowTypes = (int) juce::dsp::WindowingFunction<float>::numWindowingMethods;
/** The chart side runs at about 60 Hz; frames count as stopped after about 12 blanks
    without one, or after two hops or host blocks when those are longer. */
constexpr double minStaleMs = 12.0 * 1000.0 / 60.0;

int roundedLog2 (int value) noexcept
{
    return value > 0 ? juce::roundToInt (std::log2 ((double) value)) : 0;
}

void setSizeAndClear (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    buffer.setSize (channels, samples, false, false, true);
    buffer.clear();
}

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

int fftOrderForResolutionIndex (int index)
{
    return index >= 1 && index <= 13 ? index + 3 : 3;
}

//==============================================================================
WfFftProcessor::RetiredProviders::~RetiredProviders()
{
    cancelPendingUpdate();
    deleteAll();
}

void WfFftProcessor::RetiredProviders::add (WfFilterSpectralPlot* provider)
{
    if (provider == nullptr)
        return;

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        providers.push_back (provider);
    }

    triggerAsyncUpdate();
}

void WfFftProcessor::RetiredProviders::deleteAll()
{
    std::vector<WfFilterSpectralPlot*> taken;

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        taken.swap (providers);
    }

    for (auto* p : taken)
        delete p;
}

//==============================================================================
WfFftProcessor::WfFftProcessor()
    : juce::Thread ("WF FFT thread")
{
    for (auto& e : sourceEnabled)
        e.store (false);
}

WfFftProcessor::~WfFftProcessor()
{
    audioPauseAck = true;
    chartPauseAck = true;
    workerPauseAck = true;
    stopWorker();
    stopTimer();

    if (auto* builder = chartBuilder.exchange (nullptr))
        builder->processorDeleted();

    for (auto& slot : providerSlots)
    {
        delete slot.active.exchange (nullptr);
        delete slot.pending.exchange (nullptr);
    }

    retiredProviders.deleteAll();
}

//==============================================================================
// Host side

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

    const auto rate = sampleRate.load();
    const auto size = fftSize.load();

    if (numProviderSlots.load() == newCount)
    {
        for (int i = 0; i < newCount; ++i)
        {
            auto& slot = providerSlots[(size_t) i];
            // A provider handed over before this prepare still has to be installed and
            // prepared, or it would wait in its slot for good.
            const auto hasPending = slot.pending.load() != nullptr;
            slot.update = true;
            slot.install = hasPending;
            slot.prepare = hasPending;

            if (auto* active = slot.active.load())
                active->prepare (rate, size, sourceChannels[(size_t) i]);
        }

        providersChanged = true;
        return;
    }

    providersChanged = false;

    for (int i = 0; i < maxSources; ++i)
    {
        auto& slot = providerSlots[(size_t) i];
        slot.update = false;
        slot.install = false;
        slot.prepare = false;
        retiredProviders.add (slot.pending.exchange (nullptr));
        retiredProviders.add (slot.active.exchange (nullptr));

        if (i < newCount)
        {
            auto placeholder = std::make_unique<WfDummyFilterSpectralPlot>();
            placeholder->attachTo (this, i);
            placeholder->prepare (rate, size, sourceChannels[(size_t) i]);
            slot.active = placeholder.release();
        }
    }

    numProviderSlots = newCount;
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

//==============================================================================
// Settings

void WfFftProcessor::setFftOrder (int order)
{
    fftSize = 1 << juce::jlimit (minFftOrder, maxFftOrder, order);
    fftSizeDirty = true;
    requestPause();
}

void WfFftProcessor::setOverlapOrder (int order)
{
    overlap = 1 << juce::jlimit (0, maxOverlapOrder, order);
    overlapDirty = true;
    requestPause();
}

void WfFftProcessor::setWindowType (int type)
{
    windowType = juce::jlimit (0, numWindowTypes - 1, type);
    windowTypeDirty = true;
    requestPause();
}

void WfFftProcessor::setAnalysisMode (int mode)
{
    analysisMode = mode;
    analysisModeDirty = true;
    requestPause();
}

void WfFftProcessor::setAnalyserOn (bool on)
{
    audioPauseAck = true;
    workerPauseAck = true;
    chartPauseAck = true;
    analyserOn = on;
    analyserOnDirty = true;
    requestPause();
}

void WfFftProcessor::requestPause()
{
    if (! ready.load())
        return;

    pauseRequested = true;

    // The host's prepare asks from its own thread; the timer is only ever started and
    // stopped under this lock.
    const juce::ScopedLock sl (applyLock);

    if (! isTimerRunning())
        startTimer (100);
}

int WfFftProcessor::getFftOrder() const noexcept
{
    return roundedLog2 (fftSize.load());
}

int WfFftProcessor::getOverlapOrder() const noexcept
{
    return roundedLog2 (overlap.load());
}

bool WfFftProcessor::takeFlag (std::atomic<bool>& flag) noexcept
{
    auto expected = true;
    return flag.compare_exchange_strong (expected, false);
}

void WfFftProcessor::timerCallback()
{
    deleteRetiredProviders();

    // A prepare on another thread holds the lock while it rebuilds the sources; try again
    // at the next tick rather than block the message thread.
    const juce::ScopedTryLock sl (applyLock);

    if (! sl.isLocked())
        return;

    if (! (audioPauseAck.load() && chartPauseAck.load() && workerPauseAck.load()))
        return;

    // The acknowledgements may have been set in advance (setAnalyserOn); a push or a pass
    // that began before that is still running.
    if (audioBusy.load() || workerBusy.load())
        return;

    stopTimer();

    if (takeFlag (fftSizeDirty))
        applyFftSize();

    if (takeFlag (overlapDirty))
        applyOverlap();

    if (takeFlag (windowTypeDirty))
        applyWindowType();

    if (takeFlag (analysisModeDirty))
        updateProcessingFunction();

    if (takeFlag (analyserOnDirty))
        applyAnalyserOnOff();

    pauseRequested = false;
    audioPauseAck = false;
    chartPauseAck = false;
    workerPauseAck = false;
    resumeEvent.signal();
}

void WfFftProcessor::applyFftSize()
{
    const auto order = juce::jlimit (minFftOrder, maxFftOrder, roundedLog2 (fftSize.load()));
    const auto n = 1 << order;

    fft = std::make_unique<juce::dsp::FFT> (order);
    fftScratch.allocate ((size_t) n, true);
    appliedFftSize = n;

    for (int i = 0; i < numSources; ++i)
    {
        const auto channels = sourceChannels[(size_t) i];
        setSizeAndClear (analysisInput[(size_t) i], channels, n);
        setSizeAndClear (outputA[(size_t) i], channels, 2 * n);
        setSizeAndClear (outputB[(size_t) i], channels, 2 * n);
        providerSlots[(size_t) i].prepare = true;
    }

    if (analysisMode.load() == 5 || appliedMode.load() == 5)
    {
        averagingLength = 4;
        sizeCorrelationBuffers();
    }

    clearOutputBuffersNow();

    overlapDirty = true;
    windowTypeDirty = true;
    providersChanged = true;
}

void WfFftProcessor::sizeCorrelationBuffers()
{
    const auto n = appliedFftSize;

    for (int i = 0; i < numSources; ++i)
    {
        const auto s = (size_t) i;

        for (auto* set : { &correlationFrames[0], &correlationFrames[1], &correlationSums })
        {
            setSizeAndClear (set->cross[s], 1, n / 2);
            setSizeAndClear (set->left[s], 1, n / 2);
            setSizeAndClear (set->right[s], 1, n / 2);
        }

        setSizeAndClear (correlationWork[s], 2, 2 * n);
        averagingCounters[s] = 0;
    }
}

void WfFftProcessor::applyOverlap()
{
    const auto n = appliedFftSize;

    if (n <= 0)
        return;
    const auto count = juce::jmax (1, overlap.load());

    windows.resize ((size_t) count);
    writePositions.resize ((size_t) count, 0);

    for (auto& window : windows)
    {
        window.resize ((size_t) numSources);

        for (int i = 0; i < numSources; ++i)
            setSizeAndClear (window[(size_t) i], sourceChannels[(size_t) i], n);
    }

    hopSize = juce::jmax (1, n / count);
    const auto capacity = 2 * juce::jmax (hopSize, maximumBlockSize);
    fifo = std::make_unique<juce::AbstractFifo> (capacity);

    for (int i = 0; i < numSources; ++i)
        setSizeAndClear (fifoBuffers[(size_t) i], sourceChannels[(size_t) i], capacity);

    resetFifoNow();
    clearOutputBuffersNow();

    if (auto* builder = chartBuilder.load())
    {
        builder->prepare (juce::roundToInt (sampleRate.load()), n, numSources);

        for (int i = 0; i < numSources; ++i)
            builder->setSourceVisible (i, sourceEnabled[(size_t) i].load());
    }
}

void WfFftProcessor::applyWindowType()
{
    const auto n = appliedFftSize;
    const auto method = (juce::dsp::WindowingFunction<float>::WindowingMethod) juce::jlimit (0, numWindowTypes - 1, windowType.load());

    windowTable.resize (n);
    // Normalised to sum N, so a full-scale sine centred on a bin reads 0 dB.
    juce::dsp::WindowingFunction<float>::fillWindowingTables (windowTable.getRawDataPointer(), (size_t) n, method, true, 0.0f);

    scaledWindowSingle.resize ((size_t) n);
    scaledWindowPair.resize ((size_t) n);

    if (n > 0)
    {
        juce::FloatVectorOperations::multiply (scaledWindowSingle.data(), windowTable.getRawDataPointer(), 2.0f / (float) n, n);
        juce::FloatVectorOperations::multiply (scaledWindowPair.data(), windowTable.getRawDataPointer(), 1.0f / (float) n, n);
    }
}

void WfFftProcessor::updateProcessingFunction()
{
    if (sources == nullptr)
    {
        frameFunction = SpectrumFrameFunctions::makeNothing();
        return;
    }

    const auto mode = analysisMode.load();

    if (mode < 0 || mode > 5)
        return;

    sourceLayout = classifySourceLayout (*sources);

    // The correlation buffers are only sized in mode 5; switching to it later needs them too.
    if (mode == 5)
        sizeCorrelationBuffers();

    frameFunction = SpectrumFrameFunctions::make (*this, mode, sourceLayout);
    appliedMode = mode;
}

void WfFftProcessor::applyAnalyserOnOff()
{
    if (analyserOn.load())
    {
        if (chartBuilder.load() != nullptr)
            startWorker();
    }
    else
    {
        workerPauseAck = true;
        stopWorker();
    }
}

void WfFftProcessor::startWorker()
{
    if (! isThreadRunning())
        startThread (juce::Thread::Priority::normal);
}

void WfFftProcessor::stopWorker()
{
    signalThreadShouldExit();
    // Wake it from either wait rather than letting the time-out run out.
    resumeEvent.signal();
    dataReadyEvent.signal();
    stopThread (-1);
}

int WfFftProcessor::classifySourceLayout (const FftSourceList& list) noexcept
{
    auto mono = false, stereo = false, other = false;

    for (const auto& s : list.sources)
    {
        if (s.channels == 1)
            mono = true;
        else if (s.channels == 2)
            stereo = true;
        else
            other = true;
    }

    if (other)
        return 3;

    if (mono && ! stereo)
        return 0;

    if (stereo && ! mono)
        return 1;

    if (mono && stereo)
        return 2;

    return 3;
}

//==============================================================================
// Pause steps

bool WfFftProcessor::acknowledgeChartPause() noexcept
{
    if (pauseRequested.load())
        chartPauseAck = true;

    return chartPauseAck.load();
}

bool WfFftProcessor::acknowledgeWorkerPause() noexcept
{
    if (pauseRequested.load())
        workerPauseAck = true;

    return workerPauseAck.load();
}

bool WfFftProcessor::acknowledgeAudioPause() noexcept
{
    if (pauseRequested.load())
        audioPauseAck = true;

    return audioPauseAck.load();
}

//==============================================================================
// Worker

void WfFftProcessor::run()
{
    workerActive = true;

    while (! threadShouldExit())
    {
        workerBusy = true;

        if (acknowledgeWorkerPause())
        {
            workerBusy = false;
            resumeEvent.wait (100);
            continue;
        }

        if (fifo == nullptr || ! frameFunction)
        {
            workerBusy = false;
            dataReadyEvent.wait (10);
            continue;
        }

        performRequestedReset();

        if (fifo->getNumReady() < hopSize)
        {
            workerBusy = false;
            dataReadyEvent.wait (10);
            continue;
        }

        if (takeFlag (providersChanged))
            updateProviders();

        int start1, size1, start2, size2;
        fifo->prepareToRead (juce::jmin (hopSize, fifo->getNumReady()), start1, size1, start2, size2);
        appendHop (start1, size1, start2, size2);

        if (frameTaken.load())
        {
            takeCompletedWindow();

            if (appliedMode.load() == 5)
            {
                // The mode 5 function publishes its own set and hands it over itself.
                frameFunction (outputA, analysisInput);
            }
            else
            {
                // The chart side may still be drawing the published frame (a mode 5 spell
                // leaves the alternation out of step), so the other one is written.
                writeFirstOutput = publishedOutput != &outputA;
                auto* out = writeFirstOutput ? &outputA : &outputB;
                frameFunction (*out, analysisInput);
                latestOutput = out;
                writeFirstOutput = ! writeFirstOutput;
                frameTaken = false;
            }
        }

        fifo->finishedRead (size1 + size2);
        workerBusy = false;
    }

    workerActive = false;
    workerPauseAck = true;
}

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

void WfFftProcessor::updateProviders()
{
    const auto rate = sampleRate.load();

    for (int i = 0; i < numProviderSlots.load(); ++i)
    {
        auto& slot = providerSlots[(size_t) i];

        if (takeFlag (slot.install))
            if (auto* provider = slot.pending.exchange (nullptr))
                retiredProviders.add (slot.active.exchange (provider));

        auto* active = slot.active.load();

        if (takeFlag (slot.prepare) && active != nullptr)
            active->prepare (rate, appliedFftSize, i < numSources ? sourceChannels[(size_t) i] : 0);

        if (takeFlag (slot.update) && active != nullptr)
            active->updateCurvesNow();
    }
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

//==============================================================================
// Chart side

void WfFftProcessor::setChartBuilder (WfFftChartBuilder* builder)
{
    const juce::ScopedLock sl (applyLock);

    if (chartBuilder.load() == builder)
        return;

    chartBuilder = builder;

    if (builder == nullptr)
    {
        // Also when a pending off has not been applied yet: the worker reads the builder's
        // geometry, and the builder may be about to go.
        workerPauseAck = true;
        stopWorker();
        workerPauseAck = true;
        chartPauseAck = true;
        return;
    }

    builder->prepare (juce::roundToInt (sampleRate.load()), appliedFftSize > 0 ? appliedFftSize : fftSize.load(), numSources);

    for (int i = 0; i < numSources; ++i)
        builder->setSourceVisible (i, sourceEnabled[(size_t) i].load());

    clearOutputBuffers();

    if (analyserOn.load())
        startWorker();
}

double WfFftProcessor::staleTimeoutMs() const noexcept
{
    const auto rate = sampleRate.load();

    if (rate <= 0.0)
        return minStaleMs;

    return juce::jmax (minStaleMs, 2000.0 * juce::jmax (hopSize, maximumBlockSize) / rate);
}

void WfFftProcessor::feedChart()
{
    auto* builder = chartBuilder.load();

    if (builder == nullptr)
        return;

    deleteRetiredProviders();

    const juce::ScopedTryLock sl (applyLock);

    if (! sl.isLocked())
        return;

    const auto now = builder->getTimeMs();

    if (acknowledgeChartPause())
    {
        // Frames stop while the settings are applied; that is not a stalled stream.
        staleSinceMs = now;
        return;
    }

    if (! frameTaken.load())
    {
        if (appliedMode.load() == 5)
            correlationPublished = correlationLatest;
        else
            publishedOutput = latestOutput;

        staleCounting = true;
        staleSinceMs = now;
        frameTaken = true;
    }
    else if (staleCounting && now - staleSinceMs > staleTimeoutMs())
    {
        staleCounting = false;
        resetFifo();
        clearOutputBuffers();
    }

    builder->buildFrame (*publishedOutput);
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

void WfFftProcessor::clearOutputBuffers()
{
    const juce::ScopedLock sl (applyLock);
    clearChartOwnedFrames();
}

void WfFftProcessor::clearChartOwnedFrames()
{
    auto* builder = chartBuilder.load();

    if (builder == nullptr)
        return;

    const auto clipY = builder->getClipY();

    auto fill = [] (std::vector<juce::AudioBuffer<float>>& frame, float value)
    {
        for (auto& b : frame)
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, b.getNumSamples());
    };

    auto zero = [] (CorrelationSet& set)
    {
        for (auto* v : { &set.cross, &set.left, &set.right })
            for (auto& b : *v)
                b.clear();
    };

    // The published frame is the chart side's; the other one is the worker's while
    // frameTaken is set, and nobody's while a new frame waits.
    const auto waiting = ! frameTaken.load();

    if (appliedMode.load() == 5)
    {
        zero (*correlationPublished);

        if (waiting)
            zero (*correlationLatest);

        // Mode 5 writes no output frames.
        for (auto* frame : { &outputA, &outputB })
            for (auto& b : *frame)
                b.clear();

        // The sums and the work area belong to the worker.
        correlationClearRequested = true;
        return;
    }

    fill (*publishedOutput, clipY);

    if (waiting)
        fill (*latestOutput, clipY);
}

void WfFftProcessor::clearOutputBuffersNow()
{
    auto* builder = chartBuilder.load();

    if (builder == nullptr)
        return;

    const auto clipY = builder->getClipY();

    if (appliedMode.load() == 5)
    {
        for (auto* frame : { &outputA, &outputB })
            for (auto& b : *frame)
                b.clear();

        for (auto* set : { &correlationFrames[0], &correlationFrames[1], &correlationSums })
            for (auto* v : { &set->cross, &set->left, &set->right })
                for (auto& b : *v)
                    b.clear();

        for (auto& b : correlationWork)
            b.clear();

        std::fill (averagingCounters.begin(), averagingCounters.end(), 0);
        correlationClearRequested = false;
        return;
    }

    for (auto* frame : { &outputA, &outputB })
        for (auto& b : *frame)
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                juce::FloatVectorOperations::fill (b.getWritePointer (ch), clipY, b.getNumSamples());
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
// Providers

void WfFftProcessor::setFilterSpectralPlot (std::unique_ptr<WfFilterSpectralPlot> provider, int sourceIndex)
{
    deleteRetiredProviders();

    const juce::ScopedLock sl (applyLock);

    if (sourceIndex < 0 || sourceIndex >= numProviderSlots.load())
        return;

    if (provider != nullptr)
        provider->attachTo (this, sourceIndex);
    else
        provider = std::make_unique<WfDummyFilterSpectralPlot>();

    auto& slot = providerSlots[(size_t) sourceIndex];
    // Never seen by the worker: it only touches what it took out of this slot itself.
    delete slot.pending.exchange (provider.release());

    if (sources != nullptr)
    {
        slot.install = true;
        slot.update = true;
        slot.prepare = true;
        providersChanged = true;
    }
}

WfFilterSpectralPlot* WfFftProcessor::getFilterSpectralPlot() const
{
    const juce::ScopedLock sl (applyLock);

    if (numProviderSlots.load() <= 0)
        return nullptr;

    if (auto* pending = providerSlots[0].pending.load())
        return pending;

    return providerSlots[0].active.load();
}

std::vector<WfFilterSpectralPlot*> WfFftProcessor::getFilterSpectralPlots() const
{
    const juce::ScopedLock sl (applyLock);
    std::vector<WfFilterSpectralPlot*> result;

    for (int i = 0; i < numProviderSlots.load(); ++i)
        result.push_back (providerSlots[(size_t) i].active.load());

    return result;
}

void WfFftProcessor::raiseProviderUpdate (int sourceIndex) noexcept
{
    if (sourceIndex < 0 || sourceIndex >= maxSources)
        return;

    providerSlots[(size_t) sourceIndex].update = true;
    providersChanged = true;
}

void WfFftProcessor::deleteRetiredProviders()
{
    retiredProviders.deleteAll();
}
