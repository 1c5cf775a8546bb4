#pragma once

#include "dsp/WF_DspProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace testing
{
/** Pushes blocks whose samples count 1, 2, 3 ... (channel 1 negated), exact in single
    precision, so every sample's place in the stream can be read back (0 = before the start). */
struct CountingBlocks
{
    juce::AudioBuffer<float> next (int n, int channels = 2)
    {
        juce::AudioBuffer<float> block (channels, n);

        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < channels; ++ch)
                block.setSample (ch, i, (ch % 2 == 0 ? 1.0f : -1.0f) * (float) (count + i));

        count += n;
        return block;
    }

    void push (WF_DspProcessor& p, int n) { p.pushBlock (next (n)); }

    long long count = 1;
};

/** True when `buffer` holds, from `offset` on and for `length` samples, the stream ending at
    `end` (the last count) in order; reports the first mismatch. */
inline ::testing::AssertionResult holdsStreamEndingAt (const juce::AudioBuffer<float>& buffer, long long end,
                                                         int length, int offset = 0)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        for (int i = 0; i < length; ++i)
        {
            const auto expected = (ch % 2 == 0 ? 1.0f : -1.0f) * (float) std::max (0LL, end - length + 1 + i);

            if (buffer.getSample (ch, offset + i) != expected)
                return ::testing::AssertionFailure() << "channel " << ch << " sample " << i << ": "
                                                     << buffer.getSample (ch, offset + i) << " != " << expected
                                                     << " (stream ending at " << end << ")";
        }
    }

    return ::testing::AssertionSuccess();
}
} // namespace testing
