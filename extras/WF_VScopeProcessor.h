#pragma once

#include "extras/WF_StaggeredWindows.h"
#include "dsp/WF_DspProcessor.h"

/** Publishes the latest 50 ms of audio about 60 times a second, for a scope. */
class WF_VScopeProcessor : public WF_DspProcessor
{
public:
    WF_VScopeProcessor();
    ~WF_VScopeProcessor() override;

    void prepare (double sampleRate, int blockSize, int numChannels) override;
    /** Audio thread. */
    void pushBlock (const juce::AudioBuffer<float>& buffer) override;
    bool processPending() override;

    int getWindowLength() const noexcept { return windows.getWindowLength(); }
    int getNumWindows() const noexcept { return windows.getNumWindows(); }

private:
    WF_StaggeredWindows windows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WF_VScopeProcessor)
};
