#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** A worker that takes fixed-size blocks from a FIFO and hands each to its subclass's
    measurement. A subclass must call `stopMeterThread` in its own destructor, before its
    members go, since the worker calls into it until it stops. */
class WF_MetersThread : public juce::Thread
{
public:
    WF_MetersThread (const juce::String& name, int numChannels, int blockLength, int fifoSize);
    ~WF_MetersThread() override;

    /** Any one writer thread: queues what fits of the block (the rest is dropped) and wakes
        the worker. */
    void pushBlock (const juce::AudioBuffer<float>& block) noexcept;

    /** Wakes the worker and waits for it to leave. */
    void stopMeterThread();

    int getBlockLength() const noexcept { return blockBuffer.getNumSamples(); }
    int getFreeSpace() const noexcept { return fifo.getFreeSpace(); }

    void run() override;

protected:
    /** Worker thread: one block of `getBlockLength` samples per channel. */
    virtual void processMeterBlock (const juce::AudioBuffer<float>& block) = 0;

private:
    juce::AbstractFifo fifo;
    juce::AudioBuffer<float> inputBuffer;
    juce::AudioBuffer<float> blockBuffer;
    juce::WaitableEvent event;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WF_MetersThread)
};
