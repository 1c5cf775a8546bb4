#pragma once

#include "extras/WF_FFT_FrameEngine.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The second analyser's engine: a worker takes audio from a ring buffer per source, hop by
    hop, into the frame engine of the current FFT size. All fourteen sizes are built up
    front, so the size, window and overlap change at the worker's next hop without
    allocating. The worker runs only while the analyser is on; a one-shot 1000 ms timer
    starts or stops it. */
class WF_FFT_Processor : public juce::Thread,
                         public juce::Timer
{
public:
    static constexpr int numResolutions = 14;

    /** One source per entry of `sourceChannels` (at most two sources, one or two channels
        each); the ring holds `ringSize` samples per channel. */
    WF_FFT_Processor (double sampleRate, const std::vector<int>& sourceChannels, int ringSize = 65536 * 2);
    ~WF_FFT_Processor() override;

    /** Returns the previous state; the worker follows within a second. */
    bool setAnalyserOn (bool shouldBeOn);
    bool isAnalyserOn() const noexcept { return analyserOn.load(); }
    void timerCallback() override;

    /** Any thread: the size for the next hop; returns the previous index. */
    int setResolutionIndex (int index) noexcept;
    /** Any thread: a window of juce::dsp::WindowingFunction's order, 0 .. 7. */
    void setWindowIndex (int index) noexcept { windowIndex = juce::jlimit (0, 7, index); }
    /** Any thread: 1, 2, 4, 8 or 16 windows per FFT length; anything else is refused. */
    bool setOverlap (int overlap) noexcept;

    int getResolutionIndex() const noexcept { return resolutionIndex.load(); }
    int getFftSize() const noexcept;
    float getSampleRate() const noexcept { return (float) sampleRate; }
    int getOverlap() const noexcept { return overlap.load(); }
    void setCapacity (int newCapacity) noexcept { capacity = newCapacity; }
    int getCapacity() const noexcept { return capacity; }
    /** The largest N/2 of all sizes: what a frame destination must hold. */
    static int getMaxFrameLength() noexcept { return fftSizeForResolutionIndex (13) / 2; }

    /** Clears every engine's windows and frames: at once while the worker is stopped,
        else by the worker before its next hop. */
    void resetEngines() noexcept;

    /** Chart side: the newest frame, if one came since the last pull and the worker runs. */
    bool pullFrame (std::vector<juce::AudioBuffer<float>>& dest, const int& channelMode) noexcept;

    /** Audio side (one writer): queues `numSamples` of every source (what does not fit is
        dropped) and wakes the worker. */
    void pushAudio (const juce::AudioBuffer<float>* const* sources, int numSources, int numSamples) noexcept;

    /** Passes of the worker's loop since it started: a measure of how busy it keeps. */
    int getLoopPasses() const noexcept { return loopPasses.load(); }
    int getNumReady() const noexcept { return fifo.getNumReady(); }
    WF_FFT_FrameEngine* getEngine (int resolutionIndex) const noexcept;

    void run() override;

private:
    static int resolvedIndex (int index) noexcept;
    void stopWorker();

    std::atomic<bool> analyserOn { false };
    std::array<std::shared_ptr<WF_FFT_FrameEngine>, numResolutions> engines;
    std::atomic<WF_FFT_FrameEngine*> currentEngine { nullptr };
    std::atomic<int> overlap { 1 };
    int capacity = 0;
    std::atomic<int> resolutionIndex { 8 };
    std::atomic<int> windowIndex { 2 };
    double sampleRate = 48000.0;
    juce::WaitableEvent wakeEvent;
    juce::AbstractFifo fifo;
    std::vector<juce::AudioBuffer<float>> fifoBuffers;
    std::atomic<int> loopPasses { 0 };
    std::atomic<bool> resetRequested { false };

    void resetAllEngines() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WF_FFT_Processor)
};
