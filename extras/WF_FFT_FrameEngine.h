#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The FFT size of a resolution index: 2^(index + 3) for 1 .. 13, else 8. */
int fftSizeForResolutionIndex (int index) noexcept;

/** One FFT size of the second analyser, built whole up front (transform, eight window
    tables, sixteen staggered windows and the work buffers per source), so that switching
    size or window is a pointer change. The worker computes frames into `work` and publishes
    the magnitudes under a short lock; the chart side copies them out under the same lock. */
class WF_FFT_FrameEngine
{
public:
    static constexpr int numWindowTables = 8;
    static constexpr int maxOverlap = 16;

    /** `ring` are the processor's ring buffers (one per source, one or two channels each). */
    WF_FFT_FrameEngine (int fftSize, const std::vector<juce::AudioBuffer<float>>& ring);

    /** Worker: selects one of the eight tables (juce::dsp::WindowingFunction's order,
        not normalised); returns the index used. */
    int selectWindow (int index) noexcept;
    /** Worker: restaggers the windows for a new overlap (1, 2, 4, 8 or 16) and clears them. */
    void setOverlap (int overlap) noexcept;
    /** Worker: appends one hop (the ring's two read blocks) and computes a frame. */
    void processHop (int start1, int size1, int start2, int size2) noexcept;

    /** Chart side: copies the newest frame's magnitudes, N/2 per source, into channel 0 of
        each buffer of `dest`, combining a two-channel source by `channelMode` (0 maximum,
        1 left, 2 right, 3 mid, 4 side); false when no new frame came since the last pull. */
    bool pullFrame (std::vector<juce::AudioBuffer<float>>& dest, int channelMode) noexcept;

    /** Clears the windows, the work buffers and the published frame. */
    void reset() noexcept;

    int getFftSize() const noexcept { return size; }
    int getHop() const noexcept { return hop; }
    int getOverlap() const noexcept { return overlap; }
    int getSourceLayout() const noexcept { return sourceLayout; }
    const std::vector<float>& getWindowTable (int index) const noexcept { return windowTables[(size_t) index]; }

private:
    juce::dsp::FFT fft;
    std::array<std::vector<float>, numWindowTables> windowTables;
    const float* currentWindow = nullptr;
    int sourceLayout = 0;
    const std::vector<juce::AudioBuffer<float>>& fifoBuffers;
    int overlap = 1;
    std::array<std::vector<juce::AudioBuffer<float>>, maxOverlap> windows;
    std::vector<juce::AudioBuffer<float>> work;
    std::vector<juce::dsp::Complex<float>> scratch;
    std::vector<juce::AudioBuffer<float>> published;
    std::atomic<bool> frameReady { false };
    juce::SpinLock publishLock;
    int size = 0;
    int hop = 0;
    std::array<int, maxOverlap> writePos {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WF_FFT_FrameEngine)
};
