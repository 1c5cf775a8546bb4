/*
 * Cuts audio into overlapping windows by filling several rings at once, staggered by one hop each.
 * On the audio thread pushBlock only writes to the FIFO. The consumer calls processPending until
 * it returns false; each call copies one hop into every ring and unrolls a ring that reaches its
 * end into latestWindow. prepare sizes all buffers and must come first.
 */
#include "dsp/WF_RmsProcessor.h"

WF_RmsProcessor::WF_RmsProcessor() = default;

WF_RmsProcessor::~WF_RmsProcessor() = default;

void WF_RmsProcessor::prepare (double fs, int blockSize, int channels)
{
    sampleRate = juce::roundToInt (fs);
    numChannels = juce::jmax (0, channels);
    maxBlockSize = juce::jmax (0, blockSize);

    // At 48 kHz a window is 14400 samples and a hop 800, giving 18 windows. The lower limits of 1
    // keep the division below valid at a rate of 0.
    windowLength = juce::jmax (1, juce::roundToInt (fs * 300.0 / 1000.0));
    hop = juce::jlimit (1, windowLength, juce::roundToInt (fs / 60.0));

    // Window i starts i hops in, so the windows complete one hop apart.
    const auto count = (size_t) (windowLength / hop);
    windows.resize (count);
    writePositions.resize (count);

    for (size_t i = 0; i < count; ++i)
    {
        windows[i].setSize (numChannels, windowLength);
        windows[i].clear();
        writePositions[i] = (int) i * hop;
    }

    const auto fifoSize = 4 * juce::jmax (maxBlockSize, hop);
    fifo.setTotalSize (fifoSize);
    fifo.reset();
    fifoStorage.setSize (numChannels, fifoSize);
    fifoStorage.clear();
    latestWindow.setSize (numChannels, windowLength);
    latestWindow.clear();

    if (attachedView != nullptr)
        attachedView->processorPrepared (fs, blockSize, channels);
}

void WF_RmsProcessor::pushBlock (const juce::AudioBuffer<float>& buffer)
{
    int start1, size1, start2, size2;
    // The two sizes cover only the free space; the second piece exists when the write wraps and
    // continues the block at size1.
    fifo.prepareToWrite (buffer.getNumSamples(), start1, size1, start2, size2);

    if (size1 + size2 <= 0)
        return;

    const auto fromBuffer = juce::jmin (numChannels, buffer.getNumChannels());

    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (ch >= fromBuffer)
        {
            // A channel the block lacks is silence, not whatever the FIFO held before.
            fifoStorage.clear (ch, start1, size1);

            if (size2 > 0)
                fifoStorage.clear (ch, start2, size2);

            continue;
        }

        fifoStorage.copyFrom (ch, start1, buffer, ch, 0, size1);

        if (size2 > 0)
            fifoStorage.copyFrom (ch, start2, buffer, ch, size1, size2);
    }

    // Comes last, because it makes the copied samples visible to the consumer.
    fifo.finishedWrite (size1 + size2);
}

bool WF_RmsProcessor::processPending()
{
    // hop is 0 until prepare has run; an empty read would then count as success and a draining
    // loop would never end.
    if (hop < 1 || fifo.getNumReady() < hop)
        return false;

    int start1, size1, start2, size2;
    fifo.prepareToRead (hop, start1, size1, start2, size2);

    for (int w = 0; w < (int) windows.size(); ++w)
    {
        appendHop (w, start1, size1, start2, size2);

        auto& position = writePositions[(size_t) w];
        // The position moves on before publish, which takes it as the oldest sample.
        const auto end = position + hop;
        position = end % windowLength;

        if (end >= windowLength)
            publish (w);
    }

    // Hands the space back to the writer, so every window must have its copy by now.
    fifo.finishedRead (size1 + size2);
    return true;
}

void WF_RmsProcessor::appendHop (int w, int start1, int size1, int start2, int size2)
{
    auto& window = windows[(size_t) w];
    const auto position = writePositions[(size_t) w];

    // When the window is not a whole number of hops (32 kHz, 22.05 kHz) a hop runs past the
    // window's end: its rest wraps round to the start, as in a ring.
    const auto copyWrapped = [&] (int destination, int source, int count)
    {
        const auto first = juce::jmin (count, windowLength - destination);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            window.copyFrom (ch, destination, fifoStorage, ch, source, first);

            if (count > first)
                window.copyFrom (ch, 0, fifoStorage, ch, source + first, count - first);
        }
    };

    copyWrapped (position, start1, size1);

    if (size2 > 0)
        copyWrapped ((position + size1) % windowLength, start2, size2);
}

void WF_RmsProcessor::publish (int w)
{
    // Oldest sample first: the ring is unrolled from the write position on.
    const auto& window = windows[(size_t) w];
    const auto position = writePositions[(size_t) w];
    // With a window of 9600 and a hop of 533, a ring at 9594 takes 6 samples at its end and 527 at
    // its start; 9073 samples from 527 on then come first.
    const auto tail = windowLength - position;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        latestWindow.copyFrom (ch, 0, window, ch, position, tail);

        if (position > 0)
            latestWindow.copyFrom (ch, tail, window, ch, 0, position);
    }
}
