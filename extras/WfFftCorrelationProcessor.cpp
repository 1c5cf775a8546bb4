/*
 * Moves audio from pushBlock through a FIFO into staggered windows on a worker thread, and copies
 * the window that has just filled into a frame when one was requested. The FIFO, windows, table
 * and transform have no lock, so they may be replaced only while all three parties are parked, or
 * in prepare with the worker stopped. Setters store a value, raise a flag and call requestPause;
 * timerCallback waits for the three acknowledgements, rebuilds and then releases everyone. Until
 * the FIFO has been built, pushBlock drops its input.
 */
#include "extras/WfFftCorrelationProcessor.h"

#include <cmath>

namespace
{
// n - 1 clears the lowest set bit, so only a single-bit number gives zero: 8 & 7 is 0, but 12 & 11
// is 8.
bool isPowerOfTwo (int n) noexcept
{
    return n > 0 && (n & (n - 1)) == 0;
}
} // namespace

WfFftCorrelationProcessor::WfFftCorrelationProcessor()
    : juce::Thread ("WF correlation thread")
{
    currentWorkBuffer = &workBuffers[0];
}

WfFftCorrelationProcessor::~WfFftCorrelationProcessor()
{
    // Nobody may wait for a handshake any more.
    audioAck = true;
    consumerAck = true;
    workerAck = true;
    signalThreadShouldExit();
    // The worker may be sleeping on either event; signalling both lets it see the exit flag,
    // because stopThread (-1) waits without a limit.
    resumeEvent.signal();
    dataEvent.signal();
    stopThread (-1);
    stopTimer();
}

void WfFftCorrelationProcessor::prepare (int channels, int maxBlockSize)
{
    jassert (! isThreadRunning());
    numChannels = juce::jmax (1, channels);
    blockSize = juce::jmax (1, maxBlockSize);

    applyFftSize();
    // applyFftSize raised these two flags for the timer; both steps run directly below, so no
    // second rebuild is due.
    overlapChanged = false;
    windowTypeChanged = false;
    applyOverlap();
    applyWindowType();
}

int WfFftCorrelationProcessor::getFftOrder() const noexcept
{
    return juce::roundToInt (std::log2 ((double) fftSize));
}

//==============================================================================
bool WfFftCorrelationProcessor::setFftSize (int size)
{
    if (! isPowerOfTwo (size) || size < 16 || size > 65536)
        return false;

    // getFftSize reports the new size at once, while the buffers keep the old one until the timer
    // applies it.
    fftSize = size;
    fftSizeChanged = true;

    // A smaller size than the window count would leave hops of zero samples.
    if (overlap > size)
    {
        overlap = size;
        overlapChanged = true;
    }

    requestPause();
    return true;
}

bool WfFftCorrelationProcessor::setOverlap (int numWindows)
{
    // Only a power of two up to the size divides it, so the windows take turns exactly.
    if (! isPowerOfTwo (numWindows) || numWindows > fftSize)
        return false;

    overlap = numWindows;
    overlapChanged = true;
    requestPause();
    return true;
}

bool WfFftCorrelationProcessor::setWindowType (int type)
{
    if (type < 0 || type >= (int) juce::dsp::WindowingFunction<float>::numWindowingMethods)
        return false;

    windowType = type;
    windowTypeChanged = true;
    requestPause();
    return true;
}

void WfFftCorrelationProcessor::setThreadOn (bool shouldRun)
{
    threadOn = shouldRun;
    threadStateChanged = true;
    requestPause();
}

void WfFftCorrelationProcessor::requestPause()
{
    pauseRequested = true;

    // A running timer is left alone, so a burst of setter calls cannot keep postponing the tick,
    // and one tick applies them all.
    if (! isTimerRunning())
        startTimer (20);
}

//==============================================================================
// Each party clears its acknowledgement before looking at the request, so a set
// acknowledgement always means the party is parked, even around a release.
void WfFftCorrelationProcessor::pushBlock (const juce::AudioBuffer<float>& block) noexcept
{
    audioAck = false;

    if (pauseRequested.load())
    {
        audioAck = true;
        return;
    }

    if (fifo == nullptr || block.getNumChannels() <= 0)
        return;

    int start1, size1, start2, size2;
    // The FIFO grants at most its free room; if the worker lags, the tail of the block is dropped.
    fifo->prepareToWrite (block.getNumSamples(), start1, size1, start2, size2);

    if (size1 + size2 <= 0)
        return;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* region1 = inputBuffer.getWritePointer (ch, start1);
        auto* region2 = inputBuffer.getWritePointer (ch, start2);

        if (ch < block.getNumChannels())
        {
            const auto* source = block.getReadPointer (ch);
            juce::FloatVectorOperations::copy (region1, source, size1);
            juce::FloatVectorOperations::copy (region2, source + size1, size2);
        }
        else
        {
            // Channels the block lacks are written as silence, or the worker would read old
            // samples left in the ring.
            juce::FloatVectorOperations::clear (region1, size1);
            juce::FloatVectorOperations::clear (region2, size2);
        }
    }

    // Published only after the copy, so the worker cannot read a region that is still being
    // filled.
    fifo->finishedWrite (size1 + size2);
    dataEvent.signal();
}

bool WfFftCorrelationProcessor::acknowledgeConsumerPause() noexcept
{
    // Settings wait until the consumer calls this during a pause, as the timer needs all three
    // acknowledgements.
    consumerAck = false;

    if (! pauseRequested.load())
        return false;

    consumerAck = true;
    return true;
}

bool WfFftCorrelationProcessor::acknowledgeWorkerPause() noexcept
{
    workerAck = false;

    if (! pauseRequested.load())
        return false;

    workerAck = true;
    return true;
}

//==============================================================================
void WfFftCorrelationProcessor::timerCallback()
{
    // A worker that is not running is parked by definition; without this, a change made
    // while it is stopped would wait for it forever.
    if (! isThreadRunning())
        workerAck = true;

    if (! (audioAck.load() && consumerAck.load() && workerAck.load()))
        return;

    stopTimer();

    // The size goes first: applyFftSize raises the overlap and window flags, which the next two
    // checks pick up in this same tick.
    if (fftSizeChanged.exchange (false))
        applyFftSize();

    if (overlapChanged.exchange (false))
        applyOverlap();

    if (windowTypeChanged.exchange (false))
        applyWindowType();

    if (threadStateChanged.exchange (false))
        applyThreadState();

    // Dropped only after every rebuild; earlier, the audio thread could write into a FIFO that is
    // being replaced.
    pauseRequested = false;
    audioAck = false;
    consumerAck = false;
    workerAck = false;
    resumeEvent.signal();
}

void WfFftCorrelationProcessor::applyFftSize()
{
    fft = std::make_unique<juce::dsp::FFT> (getFftOrder());
    const auto n = fft->getSize();

    frame.setSize (numChannels, n);
    frame.clear();

    for (auto& w : workBuffers)
    {
        w.setSize (numChannels, 2 * n);
        w.clear();
    }

    overlapChanged = true;
    windowTypeChanged = true;
}

void WfFftCorrelationProcessor::applyOverlap()
{
    const auto n = fft != nullptr ? fft->getSize() : fftSize;
    const auto count = (size_t) juce::jlimit (0, n, overlap);

    windows.resize (count);
    writePositions.resize (count);

    for (auto& w : windows)
    {
        w.setSize (numChannels, n);

        if (! w.hasBeenCleared())
            w.clear();
    }

    if (windows.empty())
        return;

    hop = n / (int) windows.size();
    // The ring must hold a whole hop or processNextHop would never find one ready. AbstractFifo
    // keeps one slot free: a hop of 512 with blocks of 256 gives 1024 slots and room for 1023
    // samples.
    const auto size = 2 * juce::jmax (hop, blockSize);
    fifo = std::make_unique<juce::AbstractFifo> (size);
    inputBuffer.setSize (numChannels, size);
    inputBuffer.clear();
    resetFifo();
}

void WfFftCorrelationProcessor::applyWindowType()
{
    const auto n = fft != nullptr ? fft->getSize() : fftSize;
    window.resize ((size_t) n);
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), (size_t) n,
                                                              (juce::dsp::WindowingFunction<float>::WindowingMethod) windowType,
                                                              false);
}

void WfFftCorrelationProcessor::applyThreadState()
{
    if (threadOn)
    {
        if (! isThreadRunning())
            startThread();

        return;
    }

    workerAck = true;
    // The request is still pending here, so the worker may be parked; the signals end its wait
    // before the message thread blocks in stopThread.
    signalThreadShouldExit();
    resumeEvent.signal();
    dataEvent.signal();
    stopThread (-1);
}

void WfFftCorrelationProcessor::resetFifo()
{
    if (fifo != nullptr)
        fifo->reset();

    inputBuffer.clear();

    for (size_t k = 0; k < windows.size(); ++k)
    {
        if (! windows[k].hasBeenCleared())
            windows[k].clear();

        // Staggers the windows by one hop. With 2048 samples and 4 windows they start at 0, 512,
        // 1024 and 1536, so window 3 fills first, then 2, 1 and 0; the first frames therefore
        // begin with silence.
        writePositions[k] = (int) k * hop;
    }

    frame.clear();
}

//==============================================================================
void WfFftCorrelationProcessor::run()
{
    while (! threadShouldExit())
    {
        if (acknowledgeWorkerPause())
        {
            resumeEvent.wait (100);
            continue;
        }

        // A backlog is drained without sleeping; the 10 ms limit makes an idle worker look for a
        // pause or exit even when no audio arrives.
        if (! processNextHop())
            dataEvent.wait (10);
    }

    // A stopped worker holds up no settings change.
    workerAck = true;
}

bool WfFftCorrelationProcessor::processNextHop() noexcept
{
    if (fifo == nullptr || windows.empty() || hop <= 0 || fifo->getNumReady() < hop)
        return false;

    int start1, size1, start2, size2;
    fifo->prepareToRead (hop, start1, size1, start2, size2);
    appendHopToWindows (start1, size1, start2, size2);

    if (frameWanted.load())
        copyCompletedWindow();

    // The slots are freed only after the copy, otherwise pushBlock could overwrite the hop being
    // read.
    fifo->finishedRead (size1 + size2);
    return true;
}

void WfFftCorrelationProcessor::appendHopToWindows (int start1, int size1, int start2, int size2) noexcept
{
    const auto n = frame.getNumSamples();

    for (size_t k = 0; k < windows.size(); ++k)
    {
        auto& w = windows[k];
        auto& position = writePositions[k];

        for (int ch = 0; ch < numChannels; ++ch)
        {
            // The write cannot run past the window: positions are multiples of the hop and the hop
            // divides the window length, so wrapping is needed only after a full hop.
            juce::FloatVectorOperations::copy (w.getWritePointer (ch, position), inputBuffer.getReadPointer (ch, start1), size1);

            if (size2 > 0)
                juce::FloatVectorOperations::copy (w.getWritePointer (ch, position + size1), inputBuffer.getReadPointer (ch, start2), size2);
        }

        position = (position + hop) % n;
    }
}

void WfFftCorrelationProcessor::copyCompletedWindow() noexcept
{
    size_t completed = 0;

    while (completed < windows.size() && writePositions[completed] != 0)
        ++completed;

    // No window complete: the request stays open for the next hop.
    if (completed == windows.size())
        return;

    frame.clear();

    // A position of 0 means the last hop ended at the window's end, so the samples are already in
    // time order, oldest first.
    for (int ch = 0; ch < numChannels; ++ch)
        frame.copyFrom (ch, 0, windows[completed], ch, 0, frame.getNumSamples());

    currentWorkBuffer = frameToggle ? &workBuffers[0] : &workBuffers[1];
    frameToggle = ! frameToggle;
    // Cleared last, because isFrameReady reads this flag to tell the consumer that the frame and
    // work buffer are set.
    frameWanted = false;
}
