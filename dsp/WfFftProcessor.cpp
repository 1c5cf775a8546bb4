/*
 * Stores analyser settings from any caller and applies them together while audio, worker and chart
 * side stand still. A setter limits or stores its value, raises a dirty flag and calls
 * requestPause, which starts a timer. Each party acknowledges through its own step, and the timer
 * callback waits for all three before it rebuilds buffers, window table and frame function in a
 * fixed order. It then withdraws the request and wakes the worker. applyLock keeps the timer's
 * work apart from a prepare on another thread.
 */
#include "dsp/WfFftProcessor.h"
#include "dsp/SpectrumFrameFunctions.h"
#include "dsp/WfFftChartBuilder.h"

#include <cmath>

// The engine's life and settings: construction, the settings with their pause handshake and
// the timer that applies them. The sources and their rings, the curve providers and the
// worker's frames each have a file of their own beside this one.

namespace
{
constexpr int numWindowTypes = (int) juce::dsp::WindowingFunction<float>::numWindowingMethods;

void setSizeAndClear (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    // The last argument keeps the existing allocation when it is large enough; old contents are
    // not preserved in any defined way, hence the clear that follows.
    buffer.setSize (channels, samples, false, false, true);
    buffer.clear();
}
} // namespace

int fftOrderForResolutionIndex (int index)
{
    return index >= 1 && index <= 13 ? index + 3 : 3;
}

int WfFftProcessor::roundedLog2 (int value) noexcept
{
    // Recovers the order from a stored power of two, so 2048 gives 11. Zero and negative values
    // have no logarithm and give 0.
    return value > 0 ? juce::roundToInt (std::log2 ((double) value)) : 0;
}

//==============================================================================
WfFftProcessor::WfFftProcessor()
    : juce::Thread ("WF FFT thread")
{
    // The array has no initialiser in the class, so every flag gets its value here.
    for (auto& e : sourceEnabled)
        e.store (false);
}

WfFftProcessor::~WfFftProcessor()
{
    audioPauseAck = true;
    chartPauseAck = true;
    workerPauseAck = true;
    // The worker has to be gone before the chart builder is told and the providers it uses are
    // deleted.
    stopWorker();
    stopTimer();

    if (auto* builder = chartBuilder.exchange (nullptr))
        builder->processorDeleted();

    // The slots own both the installed and the pending provider, and with the worker stopped
    // nobody else will take them over.
    for (auto& slot : providerSlots)
    {
        delete slot.active.exchange (nullptr);
        delete slot.pending.exchange (nullptr);
    }

    retiredProviders.deleteAll();
}

//==============================================================================
// Settings

void WfFftProcessor::setFftOrder (int order)
{
    // The value is stored before its flag, so whoever takes the flag finds the new value. An order
    // of 20 is limited to 16, giving 65536.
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
    // Before the first prepare there is nothing to pause; the value and its dirty flag stay behind
    // for a later apply.
    if (! ready.load())
        return;

    pauseRequested = true;

    // The host's prepare asks from its own thread; the timer is only ever started and
    // stopped under this lock.
    const juce::ScopedLock sl (applyLock);

    // A running timer is left alone, because restarting it on every change would keep postponing
    // the apply while a control is being dragged.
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
    // Test and clear happen in one atomic step, so a flag raised again afterwards is not wiped
    // out.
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

    // One missing acknowledgement postpones everything to the next tick; the timer keeps running
    // until then.
    if (! (audioPauseAck.load() && chartPauseAck.load() && workerPauseAck.load()))
        return;

    // The acknowledgements may have been set in advance (setAnalyserOn); a push or a pass
    // that began before that is still running.
    if (audioBusy.load() || workerBusy.load())
        return;

    stopTimer();

    // The size goes first because applying it raises the overlap and window flags, which are then
    // taken in this same pass.
    if (takeFlag (fftSizeDirty))
        applyFftSize();

    if (takeFlag (overlapDirty))
        applyOverlap();

    if (takeFlag (windowTypeDirty))
        applyWindowType();

    if (takeFlag (analysisModeDirty))
        updateProcessingFunction();

    // Switching on comes last, so a worker started here finds buffers and frame function already
    // in place.
    if (takeFlag (analyserOnDirty))
        applyAnalyserOnOff();

    // The request is withdrawn before the acknowledgements are cleared. The other way round, a
    // party could acknowledge the old request again and stay paused.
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
    // The size the buffers really have, as opposed to the pending fftSize; the other apply steps
    // work from this one.
    appliedFftSize = n;

    for (int i = 0; i < numSources; ++i)
    {
        const auto channels = sourceChannels[(size_t) i];
        setSizeAndClear (analysisInput[(size_t) i], channels, n);
        setSizeAndClear (outputA[(size_t) i], channels, 2 * n);
        setSizeAndClear (outputB[(size_t) i], channels, 2 * n);
        providerSlots[(size_t) i].prepare = true;
    }

    // The applied mode counts too: an unsupported pending mode leaves the mode 5 function
    // installed, and it still needs buffers of the new size.
    if (analysisMode.load() == 5 || appliedMode.load() == 5)
    {
        averagingLength = 4;
        sizeCorrelationBuffers();
    }

    clearOutputBuffersNow();

    // Hop, windows, FIFO and window table all derive from the size and must be rebuilt with it.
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
        // Counters restart together with the cleared sums, so an average does not mix old and new
        // spectra.
        averagingCounters[s] = 0;
    }
}

void WfFftProcessor::applyOverlap()
{
    const auto n = appliedFftSize;

    // Without an applied size there is nothing to divide into hops.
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

    // A size of 2048 with overlap 2 gives a hop of 1024. Size 8 with overlap 256 would give 0,
    // which is raised to 1.
    hopSize = juce::jmax (1, n / count);
    // Room for twice the larger of hop and host block: a hop of 1024 with blocks of 512 gives
    // 2048.
    const auto capacity = 2 * juce::jmax (hopSize, maximumBlockSize);
    fifo = std::make_unique<juce::AbstractFifo> (capacity);

    for (int i = 0; i < numSources; ++i)
        setSizeAndClear (fifoBuffers[(size_t) i], sourceChannels[(size_t) i], capacity);

    resetFifoNow();
    clearOutputBuffersNow();

    // The builder learns the applied size inside the same pause, so it and the frames agree on the
    // number of bins.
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
        // With the window summing to N, a sine of amplitude 1 centred on a bin has magnitude N /
        // 2, and the factor 2 / N brings it to 1. The guard above keeps N = 0 out of the division.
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

    // An unknown mode keeps the previous function and applied mode.
    if (mode < 0 || mode > 5)
        return;

    // The layout must be current before the function is made, since it is one of the inputs to
    // that choice.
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
        // Without a chart builder nobody takes the frames, so no worker is started.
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
    // The exit request comes before the signals; a worker woken first could find no reason to
    // leave and wait again.
    signalThreadShouldExit();
    // Wake it from either wait rather than letting the time-out run out.
    resumeEvent.signal();
    dataReadyEvent.signal();
    // Waits without a time limit, so the thread is not killed in the middle of a pass.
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

    // A single source that is neither mono nor stereo decides the result, whatever the others are.
    if (other)
        return 3;

    if (mono && ! stereo)
        return 0;

    if (stereo && ! mono)
        return 1;

    if (mono && stereo)
        return 2;

    // Reached by an empty list.
    return 3;
}

//==============================================================================
// Pause steps

bool WfFftProcessor::acknowledgeChartPause() noexcept
{
    // The acknowledgement is sticky: once set, by this step or in advance, it is returned as true
    // until the timer clears it, even without a current request.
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
    // Uses atomic loads and stores only, so the audio thread takes no lock here.
    if (pauseRequested.load())
        audioPauseAck = true;

    return audioPauseAck.load();
}
