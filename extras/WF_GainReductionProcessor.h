#pragma once

#include "dsp/WF_DspProcessor.h"

/** Publishes every 1/60 s hop of its input as it comes, for a gain-reduction meter. */
class WF_GainReductionProcessor : public WF_DspProcessor
{
public:
    WF_GainReductionProcessor();
    ~WF_GainReductionProcessor() override;

    void prepare (double sampleRate, int blockSize, int numChannels) override;
    /** Audio thread. */
    void pushBlock (const juce::AudioBuffer<float>& buffer) override;
    bool processPending() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WF_GainReductionProcessor)
};
