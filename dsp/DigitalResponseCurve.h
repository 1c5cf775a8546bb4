#pragma once

#include <juce_dsp/juce_dsp.h>

/** The magnitude of the audio path's digital high-pass and low-pass sections, drawn on a log
    frequency grid. The sections are always evaluated at the display rate, whatever the host's
    rate, so the same settings always draw the same curve. Both arrays belong to the caller. */
struct DigitalResponseCurve
{
    static constexpr double displaySampleRate = 88200.0;

    /** The corner frequency in Hz and the Q of one second-order section. */
    struct FilterSettings
    {
        float frequency = 10.0f;
        float q = 0.707f;
    };

    int minFrequency = 0;
    int maxFrequency = 0;
    int count = 0;
    float* values = nullptr;
    /** Frequency of each point, in Hz. */
    float* frequencies = nullptr;
    double sampleRate = displaySampleRate;

    /** Binds the arrays to count points spaced evenly in log frequency from minHz; the last
        point is one step short of maxHz. */
    void initLogGrid (int minHz, int maxHz, int numPoints, float* valueArray, float* frequencyArray) noexcept;

    void fillWithUnity() noexcept;
    /** 20 log10 v in place; 0, negatives and NaN become -10000. */
    void convertToDecibels() noexcept;

    /** Multiplies in the low-pass magnitude extraPasses + 1 times (0 for 12 dB/oct, 1 for 24). */
    void multiplyLowPass (FilterSettings filter, int extraPasses);
    /** Multiplies in the high-pass magnitude extraPasses + 1 times (0 for 12 dB/oct, 1 for 24). */
    void multiplyHighPass (FilterSettings filter, int extraPasses);
    /** Multiplies in |H(e^(j 2 pi f / sampleRate))| of the section extraPasses + 1 times. */
    void multiplyMagnitude (const juce::dsp::IIR::Coefficients<double>& coefficients, int extraPasses) noexcept;
};
