#pragma once

#include <juce_dsp/juce_dsp.h>

/** One second-order state-variable stage in the topology-preserving transform form, for
    one channel: the same equations and state as juce::dsp::StateVariableTPTFilter, but
    the coefficients can also come from outside, so that stages sharing a cutoff share one
    tangent and a glide can compute its coefficients for many samples at once. */
class TptFilterStage
{
public:
    using Type = juce::dsp::StateVariableTPTFilterType;

    /** The per-cutoff values of the difference equations: g = tan (pi fc / fs),
        h = 1 / (1 + R2 g + g^2), and g + R2 (R2 = 1 / resonance). */
    struct Coefficients
    {
        double g = 0.0;
        double h = 1.0;
        double gPlusR2 = 0.0;
    };

    TptFilterStage();

    /** Host thread. Takes the rate, clears the state and retunes. */
    void prepare (double sampleRate) noexcept;

    void setType (Type newType) noexcept { type = newType; }
    Type getType() const noexcept { return type; }

    void setResonance (double newResonance) noexcept;
    double getResonance() const noexcept { return resonance; }

    /** Audio thread. Retunes with the exact tangent. */
    void setCutoffFrequency (double hz) noexcept;
    double getCutoffFrequency() const noexcept { return cutoff; }
    double getSampleRate() const noexcept { return sampleRate; }

    const Coefficients& getCoefficients() const noexcept { return coefficients; }

    /** The coefficients for a cutoff at a rate, with the exact tangent. */
    static Coefficients makeCoefficients (double hz, double sampleRate, double resonance) noexcept;

    /** Audio thread. The coefficients of n cutoffs (each above 0 and below half the rate)
        into the three arrays, with a tangent within 1e-13 of the exact one; the loop
        vectorises. */
    static void makeCoefficients (const double* hz, int n, double sampleRate, double resonance,
                                  double* g, double* h, double* gPlusR2) noexcept;

    /** One sample through a stage held elsewhere (a cascade keeps its states in locals over
        a block): advances s1 and s2 and returns the output of the given type. */
    static double processSample (double x, double& state1, double& state2, double g, double h, double gPlusR2, Type type) noexcept
    {
        const auto high = h * (x - state1 * gPlusR2 - state2);
        const auto band = high * g + state1;
        state1 = high * g + band;
        const auto low = band * g + state2;
        state2 = band * g + low;

        switch (type)
        {
            case Type::highpass: return high;
            case Type::bandpass: return band;
            case Type::lowpass:
            default: return low;
        }
    }

    /** One sample with the given coefficients. */
    double processSample (double x, double g, double h, double gPlusR2) noexcept
    {
        return processSample (x, s1, s2, g, h, gPlusR2, type);
    }

    /** One sample with the stage's own coefficients. */
    double processSample (double x) noexcept
    {
        return processSample (x, coefficients.g, coefficients.h, coefficients.gPlusR2);
    }

    /** Clears the state. */
    void reset() noexcept { s1 = s2 = 0.0; }

    /** State values of magnitude up to 1e-8 (and a not-a-number state) become 0. */
    void snapToZero() noexcept
    {
        juce::dsp::util::snapToZero (s1);
        juce::dsp::util::snapToZero (s2);
    }

    /** The two integrator states; public so that a cascade can hold them in locals. */
    double s1 = 0.0, s2 = 0.0;

private:
    void update() noexcept { coefficients = makeCoefficients (cutoff, sampleRate, resonance); }

    Coefficients coefficients;
    double sampleRate = 44100.0;
    double cutoff = 1000.0;
    double resonance = 0.70710678118654752440;
    Type type = Type::lowpass;
};
