#include "dsp/WfFftProcessor.h"
#include "dsp/WfFftChartBuilder.h"

// Frame building: the worker's pass from the rings to a frame, and the chart side's taking of
// it once per vertical blank, with the clearing of the frames each side owns.

namespace
{
/** The chart side runs at about 60 Hz; frames count as stopped after about 12 blanks
    without one, or after two hops or host blocks when those are longer. */
constexpr double minStaleMs = 12.0 * 1000.0 / 60.0;
} // namespace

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
