#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace testing
{
/** White noise through a one-pole low-pass: more energy low down, as music has. The same seed
    gives the same blocks. */
class LowPassedNoise
{
public:
    explicit LowPassedNoise (juce::int64 seed) : random (seed) {}

    /** Fills every channel of the block with the next samples of its own stream. */
    void fill (juce::AudioBuffer<float>& block)
    {
        state.resize ((size_t) block.getNumChannels(), 0.0f);

        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                auto& s = state[(size_t) ch];
                s = 0.97f * s + 0.03f * (random.nextFloat() * 2.0f - 1.0f);
                block.setSample (ch, i, 4.0f * s);
            }
    }

private:
    juce::Random random;
    std::vector<float> state;
};
} // namespace testing
