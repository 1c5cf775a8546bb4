#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Base of the meter processors: audio comes in from the audio thread through a lock-free
    FIFO and is cut into analysis windows by a consumer on another thread. */
class WF_DspProcessor
{
public:
    /** A meter component that shows a processor's windows; told the format at prepare. */
    class AttachedView
    {
    public:
        virtual ~AttachedView() = default;
        virtual void processorPrepared (double sampleRate, int blockSize, int numChannels) = 0;
    };

    WF_DspProcessor();
    virtual ~WF_DspProcessor();

    /** Host thread, before processing. */
    virtual void prepare (double sampleRate, int blockSize, int numChannels) = 0;
    /** Audio thread. */
    virtual void pushChannel (const juce::AudioBuffer<float>& buffer, int channel);
    /** Audio thread: writes the block into the FIFO; what does not fit is dropped. */
    virtual void pushBlock (const juce::AudioBuffer<float>& buffer) = 0;
    /** Consumer thread. */
    virtual bool processPendingChannel (int channel);
    /** Consumer thread: takes one hop from the FIFO; false when less than a hop waits. */
    virtual bool processPending() = 0;

    void setAttachedView (AttachedView* view) noexcept { attachedView = view; }
    AttachedView* getAttachedView() const noexcept { return attachedView; }

    /** The most recently completed window, channels x window length. */
    const juce::AudioBuffer<float>& getLatestWindow() const noexcept { return latestWindow; }
    int getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }
    int getHop() const noexcept { return hop; }
    int getFifoSize() const noexcept { return fifo.getTotalSize(); }
    /** Samples written and not yet consumed. */
    int getNumReady() const noexcept { return fifo.getNumReady(); }

protected:
    AttachedView* attachedView = nullptr;
    juce::AudioBuffer<float> fifoStorage;
    juce::AudioBuffer<float> latestWindow;
    int sampleRate = 0;
    int numChannels = 0;
    int maxBlockSize = 0;
    int hop = 0;
    juce::AbstractFifo fifo { 1 };

    JUCE_DECLARE_NON_COPYABLE (WF_DspProcessor)
};
