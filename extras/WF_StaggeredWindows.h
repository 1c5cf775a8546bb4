#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** Windows of W samples whose write positions start one hop apart, so that one of them
    completes at every hop: the meter processors' way to publish the latest W samples at the
    hop rate. Several layers (e.g. plain and K-weighted) can share one set of positions.
    W is a whole number of hops, or the positions would run past the windows' ends. */
class WF_StaggeredWindows
{
public:
    /** The window length actually used: `windowLength` rounded to the nearest whole number
        of hops (one hop at least). */
    static int wholeHops (int windowLength, int hop) noexcept;

    void prepare (int numLayers, int numChannels, int windowLength, int hop);
    void clear();

    /** Appends one hop (the FIFO's two read regions of `source`) to every window of a layer
        at its position. */
    void append (int layer, const juce::AudioBuffer<float>& source, int start1, int size1, int start2, int size2) noexcept;
    /** Moves every position on by a hop; returns the window that completed (-1 when none). */
    int advance() noexcept;
    /** Copies window `index` of a layer into `output` (channels x W), oldest sample first. */
    void copyWindow (int layer, int index, juce::AudioBuffer<float>& output) const noexcept;

    int getWindowLength() const noexcept { return windowLength; }
    int getNumWindows() const noexcept { return (int) positions.size(); }
    int getHop() const noexcept { return hop; }

private:
    std::vector<std::vector<juce::AudioBuffer<float>>> layers;
    std::vector<int> positions;
    int numChannels = 0, windowLength = 0, hop = 0;
};

namespace wf_meter
{
struct Regions
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    int total() const noexcept { return size1 + size2; }
};

/** The meters' hop: 1/60 s at sampleRate, one sample at least. */
int hopFor (double sampleRate) noexcept;

/** Copies one channel of the FIFO's two read regions of `storage` to dest, in order. */
void readRegions (const juce::AudioBuffer<float>& storage, int channel, float* dest, int start1, int size1, int start2,
                  int size2) noexcept;

/** Audio thread: copies what fits of `block` into the FIFO's write regions of `storage`
    (channels the block lacks become silence) and returns them; the caller finishes the
    write. */
Regions writeBlock (juce::AbstractFifo& fifo, juce::AudioBuffer<float>& storage, int numChannels,
                    const juce::AudioBuffer<float>& block) noexcept;
} // namespace wf_meter
