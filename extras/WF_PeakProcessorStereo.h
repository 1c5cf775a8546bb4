#pragma once

#include "dsp/WF_DspProcessor.h"

/** Publishes 1/60 s hops per channel, each channel through its own FIFO, so a channel that
    lags holds up none of the others. A mono source feeds every channel. */
class WF_PeakProcessorStereo : public WF_DspProcessor
{
public:
    WF_PeakProcessorStereo();
    ~WF_PeakProcessorStereo() override;

    void prepare (double sampleRate, int blockSize, int numChannels) override;
    /** Audio thread: every channel. */
    void pushBlock (const juce::AudioBuffer<float>& buffer) override;
    /** Audio thread: one channel; a block that does not fit whole is dropped. */
    void pushChannel (const juce::AudioBuffer<float>& buffer, int channel) override;
    /** Takes one hop of a channel into the output; false when it has less queued. */
    bool processPendingChannel (int channel) override;
    bool processChannel (int channel) { return processPendingChannel (channel); }
    /** Takes a hop of every channel in turn; false at the first channel without one. */
    bool processPending() override;

    int getChannelFifoSize() const noexcept { return fifos.isEmpty() ? 0 : fifos[0]->getTotalSize(); }
    using WF_DspProcessor::getNumReady;
    int getNumReady (int channel) const noexcept;

private:
    juce::OwnedArray<juce::AbstractFifo> fifos;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WF_PeakProcessorStereo)
};
