#pragma once

#include "dsp/WF_DspProcessor.h"

#include <vector>

/** Cuts the audio into 300 ms windows that overlap by all but 1/60 s, for a level meter:
    one window completes every hop. */
class WF_RmsProcessor : public WF_DspProcessor
{
public:
    WF_RmsProcessor();
    ~WF_RmsProcessor() override;

    void prepare (double sampleRate, int blockSize, int numChannels) override;
    /** Audio thread. */
    void pushBlock (const juce::AudioBuffer<float>& buffer) override;
    bool processPending() override;

    int getWindowLength() const noexcept { return windowLength; }
    int getNumWindows() const noexcept { return (int) windows.size(); }

private:
    void appendHop (int window, int start1, int size1, int start2, int size2);
    void publish (int window);

    std::vector<juce::AudioBuffer<float>> windows;
    std::vector<int> writePositions;
    int windowLength = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WF_RmsProcessor)
};
