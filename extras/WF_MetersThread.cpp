#include "extras/WF_MetersThread.h"

#include "extras/WF_StaggeredWindows.h"

WF_MetersThread::WF_MetersThread (const juce::String& name, int numChannels, int blockLength, int fifoSize)
    : juce::Thread (name),
      fifo (juce::jmax (juce::jmax (1, blockLength) + 1, fifoSize)),
      inputBuffer (juce::jmax (1, numChannels), fifo.getTotalSize()),
      blockBuffer (juce::jmax (1, numChannels), juce::jmax (1, blockLength))
{
    inputBuffer.clear();
    blockBuffer.clear();
}

WF_MetersThread::~WF_MetersThread()
{
    // Only a safety net: by now the subclass is gone, so it must have stopped the worker.
    jassert (! isThreadRunning());
    stopMeterThread();
}

void WF_MetersThread::stopMeterThread()
{
    signalThreadShouldExit();
    event.signal();
    // Woken, the worker leaves after the block in hand, but a busy machine may not run it for a
    // while; a kill would abort the host, so it is waited for without a limit.
    stopThread (-1);
}

void WF_MetersThread::pushBlock (const juce::AudioBuffer<float>& block) noexcept
{
    const auto regions = wf_meter::writeBlock (fifo, inputBuffer, inputBuffer.getNumChannels(), block);

    if (regions.total() <= 0)
        return;

    fifo.finishedWrite (regions.total());
    event.signal();
}

void WF_MetersThread::run()
{
    const auto b = blockBuffer.getNumSamples();

    while (! threadShouldExit())
    {
        if (fifo.getNumReady() < b)
        {
            event.wait (10);
            continue;
        }

        int start1, size1, start2, size2;
        fifo.prepareToRead (b, start1, size1, start2, size2);

        for (int ch = 0; ch < blockBuffer.getNumChannels(); ++ch)
        {
            auto* dest = blockBuffer.getWritePointer (ch);
            juce::FloatVectorOperations::copy (dest, inputBuffer.getReadPointer (ch, start1), size1);

            if (size2 > 0)
                juce::FloatVectorOperations::copy (dest + size1, inputBuffer.getReadPointer (ch, start2), size2);
        }

        fifo.finishedRead (size1 + size2);
        processMeterBlock (blockBuffer);
    }
}
