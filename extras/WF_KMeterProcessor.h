#pragma once

#include "extras/KWeightingFilter.h"
#include "extras/WF_StaggeredWindows.h"
#include "dsp/WF_DspProcessor.h"

#include <atomic>
#include <vector>

/** Publishes the latest 600 ms of audio about 60 times a second, plain and, while switched
    on, K-weighted as well. */
class WF_KMeterProcessor : public WF_DspProcessor
{
public:
    WF_KMeterProcessor();
    ~WF_KMeterProcessor() override;

    void prepare (double sampleRate, int blockSize, int numChannels) override;
    /** Audio thread. */
    void pushBlock (const juce::AudioBuffer<float>& buffer) override;
    bool processPending() override;

    /** Any thread: K-weights from the next block on, starting from the filters' states.
        While it is on, the weighted windows take every hop; samples that were queued while it
        was off never went through the filters and count as silence there. */
    void setKWeighting (bool shouldWeight) noexcept { kWeighting = shouldWeight; }
    bool isKWeighting() const noexcept { return kWeighting.load(); }

    /** The K-weighted counterpart of the latest window. */
    const juce::AudioBuffer<float>& getLatestWeightedWindow() const noexcept { return weightedOutput; }
    int getWindowLength() const noexcept { return windowLength; }
    int getNumWindows() const noexcept { return windows.getNumWindows(); }

private:
    enum Layer
    {
        plain = 0,
        weighted = 1
    };

    /** Consumer: copies one hop of the weighted queue into `weightedHop`, silencing the
        samples that were queued unweighted. */
    void gatherWeightedHop (int start1, int size1, int start2, int size2) noexcept;

    juce::AudioBuffer<float>& plainFifo;
    juce::AudioBuffer<float>& plainOutput;
    std::atomic<bool> kWeighting { false };
    juce::AudioBuffer<float> weightedFifo;
    /** Per FIFO place: whether the sample there was queued K-weighted (same FIFO indices). */
    std::vector<char> weightedMarks;
    /** One hop of the weighted queue, with the samples queued unweighted silenced. */
    juce::AudioBuffer<float> weightedHop;
    WF_StaggeredWindows windows;
    juce::AudioBuffer<float> weightedOutput;
    int windowLength = 0;
    std::vector<KWeightingFilter> filters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WF_KMeterProcessor)
};
