#include "dsp/DigitalResponseCurve.h"

#include "dsp/ResponseCurve.h"

#include <cmath>

void DigitalResponseCurve::initLogGrid (int minHz, int maxHz, int numPoints, float* valueArray, float* frequencyArray) noexcept
{
    jassert (minHz > 0 && maxHz > 0);

    minFrequency = minHz;
    maxFrequency = maxHz;
    count = numPoints;
    values = valueArray;
    frequencies = frequencyArray;
    sampleRate = displaySampleRate;

    if (count <= 0)
        return;

    const float step = (std::log10 ((float) maxHz) - std::log10 ((float) minHz)) / (float) count;

    for (int i = 0; i < count; ++i)
        frequencies[i] = (float) minHz * std::pow (10.0f, (float) i * step);
}

void DigitalResponseCurve::fillWithUnity() noexcept
{
    if (count > 0)
        juce::FloatVectorOperations::fill (values, 1.0f, count);
}

void DigitalResponseCurve::convertToDecibels() noexcept
{
    convertMagnitudesToDecibels (values, count);
}

void DigitalResponseCurve::multiplyLowPass (FilterSettings filter, int extraPasses)
{
    const auto coefficients = juce::dsp::IIR::Coefficients<double>::makeLowPass (sampleRate, filter.frequency, filter.q);
    multiplyMagnitude (*coefficients, extraPasses);
}

void DigitalResponseCurve::multiplyHighPass (FilterSettings filter, int extraPasses)
{
    const auto coefficients = juce::dsp::IIR::Coefficients<double>::makeHighPass (sampleRate, filter.frequency, filter.q);
    multiplyMagnitude (*coefficients, extraPasses);
}

void DigitalResponseCurve::multiplyMagnitude (const juce::dsp::IIR::Coefficients<double>& coefficients, int extraPasses) noexcept
{
    const int passes = extraPasses + 1;
    const auto order = coefficients.getFilterOrder();
    const double* c = coefficients.getRawCoefficients();

    if (order > 2)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto magnitude = (float) coefficients.getMagnitudeForFrequency (frequencies[i], sampleRate);

            for (int p = 0; p < passes; ++p)
                values[i] *= magnitude;
        }

        return;
    }

    // For z = e^(-j theta) and s = sin²(theta / 2), |b0 + b1 z + b2 z²|² is the quadratic
    // (b0 + b1 + b2)² - 4 s (b0 b1 + b1 b2 + 4 b0 b2) + 16 b0 b2 s². One sine per point replaces
    // the complex exponential and the complex division, and near DC, where a high-pass's
    // numerator vanishes as theta^4, the form keeps its precision where summing the complex
    // powers would cancel.
    const double b0 = c[0];
    const double b1 = order >= 1 ? c[1] : 0.0;
    const double b2 = order >= 2 ? c[2] : 0.0;
    const double a1 = order >= 1 ? c[order + 1] : 0.0;
    const double a2 = order >= 2 ? c[order + 2] : 0.0;

    const double n0 = (b0 + b1 + b2) * (b0 + b1 + b2);
    const double n1 = -4.0 * (b0 * b1 + b1 * b2 + 4.0 * b0 * b2);
    const double n2 = 16.0 * b0 * b2;
    const double d0 = (1.0 + a1 + a2) * (1.0 + a1 + a2);
    const double d1 = -4.0 * (a1 + a1 * a2 + 4.0 * a2);
    const double d2 = 16.0 * a2;

    const double halfAngleScale = juce::MathConstants<double>::pi / sampleRate;

    for (int i = 0; i < count; ++i)
    {
        const double sine = std::sin (halfAngleScale * frequencies[i]);
        const double s = sine * sine;
        const double numerator = (n2 * s + n1) * s + n0;
        const double denominator = (d2 * s + d1) * s + d0;
        const auto magnitude = (float) std::sqrt (numerator / denominator);

        for (int p = 0; p < passes; ++p)
            values[i] *= magnitude;
    }
}
