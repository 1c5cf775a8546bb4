#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/** A geometric glide of one value over a fixed number of samples: equal ratios per sample
    sound even for frequencies and gains, where a linear glide would rush the low end. */
class MultiplicativeRamp
{
public:
    /** The smallest value a ramp heads for; a geometric ramp cannot reach zero. */
    static constexpr double floorValue = 1.0e-6;

    MultiplicativeRamp() = default;

    /** Sizes the block buffer, sets the length and settles on the target (no glide). */
    void prepare (int blockSize, uint32_t numSteps);

    /** Audio thread. Glides to x over the ramp length; a value within 1e-6 of the present
        one jumps there at once, and the target already headed for changes nothing. */
    void setTargetValue (double x) noexcept;
    /** Audio thread. As setTargetValue, or a jump when jumpNow is true. */
    void setTarget (double x, bool jumpNow) noexcept;

    /** Audio thread. One sample further; returns the new value. */
    double advance() noexcept
    {
        if (countdown == 0)
            return current;

        if (countdown == 1)
        {
            // The last sample lands exactly on the target, whatever the rounding on the way.
            current = target;
            countdown = 0;
            return current;
        }

        current *= step;
        --countdown;
        return current;
    }

    /** Audio thread. The next n values into destination, as n calls of advance() give them. */
    void advance (double* destination, int n) noexcept;

    /** Audio thread. Writes the next n values (at most the prepared block size) into the
        block buffer. */
    void renderBlock (int n) noexcept;

    /** Sets the present value and the target; the ramp stops. */
    void reset (double value) noexcept;

    bool isRamping() const noexcept { return countdown > 0; }
    /** True when both ramps will give the same values from here on. */
    bool isInStepWith (const MultiplicativeRamp& other) const noexcept
    {
        return current == other.current && target == other.target && step == other.step && countdown == other.countdown;
    }

    /** Audio thread. Takes the other ramp's glide as it stands: for a ramp that was in step
        with it, the same as advancing as far as the other did. */
    void followInStep (const MultiplicativeRamp& other) noexcept
    {
        current = other.current;
        target = other.target;
        step = other.step;
        countdown = other.countdown;
    }
    /** Samples left in the present glide; 0 when idle. */
    int getRemainingSteps() const noexcept { return countdown; }
    double getCurrentValue() const noexcept { return current; }
    double getTargetValue() const noexcept { return target; }
    uint32_t getNumSteps() const noexcept { return steps; }
    const float* getBlockValues() const noexcept { return blockBuffer.getReadPointer (0); }

private:
    juce::AudioBuffer<float> blockBuffer;
    uint32_t steps = 100;
    int32_t countdown = 0;
    double current = 1.0;
    double target = 0.0;
    double step = 1.0;
};
