/*
 * Carries audio from the thread that delivers it to a background worker that computes spectra.
 * pushAudio writes into a ring and wakes the worker, which takes one hop at a time and passes it
 * to the current engine; pullFrame fetches that engine's newest result. One engine per resolution
 * is built at the start, all reading the same ring buffers. Changes of resolution and overlap are
 * only stored by the caller and applied by the worker between hops.
 */
#include "extras/WF_FFT_Processor.h"

WF_FFT_Processor::WF_FFT_Processor (double fs, const std::vector<int>& sourceChannels, int ringSize)
    : juce::Thread ("WF FFT 2 thread"), sampleRate (fs), fifo (juce::jmax (2, ringSize))
{
    // At most two sources are used, each with one or two channels.
    for (size_t s = 0; s < juce::jmin ((size_t) 2, sourceChannels.size()); ++s)
    {
        fifoBuffers.emplace_back (juce::jlimit (1, 2, sourceChannels[s]), fifo.getTotalSize());
        fifoBuffers.back().clear();
    }

    // The ring buffers must be complete by now: the engines take their channel counts from them
    // and keep a reference to the vector.
    for (int i = 0; i < numResolutions; ++i)
        engines[(size_t) i] = std::make_shared<WF_FFT_FrameEngine> (fftSizeForResolutionIndex (i), fifoBuffers);

    currentEngine = engines[(size_t) resolutionIndex.load()].get();
    capacity = getMaxFrameLength() * 2;
}

// The timer goes first, as its callback could otherwise start the worker again.
WF_FFT_Processor::~WF_FFT_Processor()
{
    stopTimer();
    stopWorker();
}

// Only notes the wish; the thread is started or stopped when the timer fires a second later.
// Further calls within that second do not restart the timer, so quick toggling ends in at most one
// change, decided by the last state.
bool WF_FFT_Processor::setAnalyserOn (bool shouldBeOn)
{
    const auto old = analyserOn.exchange (shouldBeOn);

    if (! isTimerRunning())
        startTimer (1000);

    return old;
}

void WF_FFT_Processor::timerCallback()
{
    stopTimer();

    if (analyserOn.load() && ! isThreadRunning())
    {
        startThread();
    }
    else if (! analyserOn.load() && isThreadRunning())
    {
        stopWorker();
    }
}

void WF_FFT_Processor::stopWorker()
{
    // The exit request must precede the signal, or a woken worker could find no reason to leave
    // and go back to sleep.
    signalThreadShouldExit();
    wakeEvent.signal();
    // Woken, the worker leaves within a hop, but a busy machine may not run it for a while; a
    // kill would abort the host, so it is waited for without a limit.
    stopThread (-1);
}

int WF_FFT_Processor::resolvedIndex (int index) noexcept
{
    // Outside the table means the default size, 2048.
    return (unsigned int) index < (unsigned int) numResolutions ? index : 8;
}

int WF_FFT_Processor::setResolutionIndex (int index) noexcept
{
    return resolutionIndex.exchange (index);
}

// The accepted values divide the power-of-two sizes evenly, which the engines' staggering relies
// on. Where the size is smaller than the overlap, the engine lowers it itself: size 8 runs with 8
// when 16 is asked for.
bool WF_FFT_Processor::setOverlap (int newOverlap) noexcept
{
    if (newOverlap != 1 && newOverlap != 2 && newOverlap != 4 && newOverlap != 8 && newOverlap != 16)
        return false;

    overlap = newOverlap;
    wakeEvent.signal();
    return true;
}

int WF_FFT_Processor::getFftSize() const noexcept
{
    // Must agree with resolvedIndex: the fallback index 8 there is the size 2048 here.
    const auto index = resolutionIndex.load();
    return (unsigned int) index < (unsigned int) numResolutions ? fftSizeForResolutionIndex (index) : 2048;
}

WF_FFT_FrameEngine* WF_FFT_Processor::getEngine (int index) const noexcept
{
    return (unsigned int) index < (unsigned int) numResolutions ? engines[(size_t) index].get() : nullptr;
}

// A running worker owns the engines' windows, so it is asked to clear them between hops; without
// one they are cleared directly.
void WF_FFT_Processor::resetEngines() noexcept
{
    if (isThreadRunning())
    {
        resetRequested = true;
        wakeEvent.signal();
        return;
    }

    resetAllEngines();
}

void WF_FFT_Processor::resetAllEngines() noexcept
{
    for (int i = numResolutions; --i >= 0;)
        if (engines[(size_t) i] != nullptr)
            engines[(size_t) i]->reset();
}

bool WF_FFT_Processor::pullFrame (std::vector<juce::AudioBuffer<float>>& dest, const int& channelMode) noexcept
{
    if (! isThreadRunning())
        return false;

    auto* engine = currentEngine.load();
    return engine != nullptr && engine->pullFrame (dest, channelMode);
}

// Writes as much as the ring has room for and drops the rest. A missing or empty source is written
// as silence so that all sources stay aligned in time, and a mono buffer fills both channels of a
// stereo ring. Each source must hold at least numSamples samples.
void WF_FFT_Processor::pushAudio (const juce::AudioBuffer<float>* const* sources, int numSources, int numSamples) noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToWrite (numSamples, start1, size1, start2, size2);

    if (size1 + size2 <= 0)
        return;

    for (size_t s = 0; s < fifoBuffers.size(); ++s)
    {
        auto& ring = fifoBuffers[s];
        const auto* source = (int) s < numSources ? sources[s] : nullptr;

        for (int ch = 0; ch < ring.getNumChannels(); ++ch)
        {
            auto* region1 = ring.getWritePointer (ch, start1);
            auto* region2 = ring.getWritePointer (ch, start2);

            if (source != nullptr && source->getNumChannels() > 0)
            {
                const auto* data = source->getReadPointer (juce::jmin (ch, source->getNumChannels() - 1));
                juce::FloatVectorOperations::copy (region1, data, size1);
                juce::FloatVectorOperations::copy (region2, data + size1, size2);
            }
            else
            {
                juce::FloatVectorOperations::clear (region1, size1);
                juce::FloatVectorOperations::clear (region2, size2);
            }
        }
    }

    // Comes after the copying, since it makes the samples visible to the worker.
    fifo.finishedWrite (size1 + size2);
    wakeEvent.signal();
}

void WF_FFT_Processor::run()
{
    WF_FFT_FrameEngine* engine = nullptr;
    auto engineOverlap = 0;

    while (! threadShouldExit())
    {
        ++loopPasses;

        // Size and overlap change here, between hops, where nothing else uses the engine.
        auto* wanted = engines[(size_t) resolvedIndex (resolutionIndex.load())].get();
        const auto wantedOverlap = overlap.load();

        // Compares with the overlap asked for, not with the engine's own, which may be lower;
        // otherwise size 8 with overlap 16 would be restaggered and cleared on every pass. A newly
        // chosen engine is set up, and so emptied, before the chart side can reach it.
        if (wanted != engine || wantedOverlap != engineOverlap)
        {
            engine = wanted;
            engineOverlap = wantedOverlap;

            if (engine != nullptr)
                engine->setOverlap (engineOverlap);

            currentEngine = engine;
        }

        if (resetRequested.exchange (false))
            resetAllEngines();

        // Nothing to do (no engine, or less than a hop queued): sleep until woken.
        if (engine == nullptr || fifo.getNumReady() < engine->getHop())
        {
            // The limit of 10 ms also lets a new resolution take effect, as setResolutionIndex
            // sends no signal.
            wakeEvent.wait (10);
            continue;
        }

        engine->selectWindow (windowIndex.load());
        int start1, size1, start2, size2;
        fifo.prepareToRead (engine->getHop(), start1, size1, start2, size2);
        engine->processHop (start1, size1, start2, size2);
        // Releases the space only after the hop has been copied and processed, so pushAudio cannot
        // overwrite samples still being read.
        fifo.finishedRead (size1 + size2);
    }
}
