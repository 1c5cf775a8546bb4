#include "dsp/MultiplicativeRamp.h"

#include <algorithm>
#include <cmath>

void MultiplicativeRamp::prepare (int blockSize, uint32_t numSteps)
{
    blockBuffer.setSize (1, juce::jmax (0, blockSize));
    blockBuffer.clear();
    steps = juce::jmax<uint32_t> (1, numSteps);
    current = target;
    countdown = 0;
}

void MultiplicativeRamp::setTargetValue (double x) noexcept
{
    setTarget (x, false);
}

void MultiplicativeRamp::setTarget (double x, bool jumpNow) noexcept
{
    if (jumpNow || std::abs (x - current) < floorValue)
    {
        reset (x);
        return;
    }

    // Compared after flooring: a zero target is stored as the floor, and asking for zero
    // again must not restart a glide that already heads there.
    const auto floored = juce::jmax (x, floorValue);

    if (floored == target)
        return;

    target = floored;
    current = juce::jmax (current, floorValue);
    step = std::pow (target / current, 1.0 / (double) steps);
    countdown = (int32_t) steps;
}

void MultiplicativeRamp::reset (double value) noexcept
{
    current = value;
    target = value;
    countdown = 0;
}

void MultiplicativeRamp::advance (double* destination, int n) noexcept
{
    int i = 0;

    // The glide's product runs on in a local, sample by sample as advance() makes it.
    if (countdown > 0)
    {
        auto value = current;
        const auto glide = juce::jmin (n, countdown - 1);

        for (; i < glide; ++i)
        {
            value *= step;
            destination[i] = value;
        }

        current = value;
        countdown -= glide;

        if (i < n && countdown == 1)
        {
            current = target;
            countdown = 0;
            destination[i++] = current;
        }
    }

    std::fill (destination + i, destination + juce::jmax (i, n), current);
}

void MultiplicativeRamp::renderBlock (int n) noexcept
{
    jassert (n <= blockBuffer.getNumSamples());
    n = juce::jlimit (0, blockBuffer.getNumSamples(), n);

    auto* out = blockBuffer.getWritePointer (0);
    int i = 0;

    for (; i < n && countdown > 0; ++i)
        out[i] = (float) advance();

    if (i < n)
        juce::FloatVectorOperations::fill (out + i, (float) current, n - i);
}
