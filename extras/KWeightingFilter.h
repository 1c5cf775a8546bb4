#pragma once

#include <array>
#include <cstddef>

/** The two-stage K-weighting filter of loudness metering for one channel: the RLB high-pass
    and the high-shelf pre-filter, exact at 48 kHz and re-derived from the same analogue
    design at other rates. Plain DSP: no allocation, no locks. */
class KWeightingFilter
{
public:
    /** Five coefficients (a0 normalised to 1) and the direct-form I state. */
    struct Stage
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };

    enum StageIndex
    {
        highPass = 0,
        preFilter = 1
    };

    KWeightingFilter();

    /** Computes both stages for the rate (rounded to a whole number first); the states are
        kept. */
    void setSampleRate (double sampleRate) noexcept;

    /** Filters the samples in place through one stage. */
    void processBlock (StageIndex stage, float* samples, int numSamples) noexcept;
    /** The pre-filter, then the high-pass, then denormal-safe states. */
    void processCascade (float* samples, int numSamples) noexcept;

    void setCoefficients (StageIndex stage, float b0, float b1, float b2, float a1, float a2) noexcept;

    void reset() noexcept;
    void reset (StageIndex stage) noexcept;
    /** Sets every state of magnitude up to 1e-8 to zero. */
    void snapToZero() noexcept;

    const Stage& getStage (StageIndex stage) const noexcept { return stages[(std::size_t) stage]; }

private:
    std::array<Stage, 2> stages;
};
