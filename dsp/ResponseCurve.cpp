/*
 * Lays out a frequency grid in arrays owned by the caller and turns the magnitudes gathered on it
 * into decibels. A grid call must come first, since it binds the arrays and the count that the
 * other methods use; it writes omega but leaves the values unset until they are filled.
 */
#include "dsp/ResponseCurve.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

void convertMagnitudesToDecibels (float* values, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float v = values[i];
        const float db = 20.0f * std::log10 (v);
        // Zero is tested by itself because its logarithm is minus infinity, not NaN; negatives do
        // give NaN.
        values[i] = (v == 0.0f || std::isnan (db)) ? responseCurveFloorDecibels : db;
    }
}

//==============================================================================
void ResponseCurve::initLogGrid (int minHz, int maxHz, int numPoints, float* valueArray, float* omegaArray) noexcept
{
    jassert (minHz > 0 && maxHz > 0);

    minFrequency = minHz;
    maxFrequency = maxHz;
    count = numPoints;
    values = valueArray;
    omega = omegaArray;

    if (count <= 0)
        return;

    const float logMin = std::log10 ((float) minHz);
    // Dividing by count leaves out the end point: 20 to 20000 Hz in 3 points gives 20, 200 and
    // 2000 Hz.
    const float step = (std::log10 ((float) maxHz) - logMin) / (float) count;

    for (int i = 0; i < count; ++i)
        omega[i] = juce::MathConstants<float>::twoPi * std::pow (10.0f, logMin + (float) i * step);
}

void ResponseCurve::initLinearGrid (double sampleRate, int numPoints, float* valueArray, float* omegaArray) noexcept
{
    minFrequency = 0;
    maxFrequency = (int) sampleRate;
    count = numPoints;
    values = valueArray;
    omega = omegaArray;

    if (count <= 0)
        return;

    // The guard above also prevents a division by zero here.
    const double binWidth = sampleRate / count;

    for (int i = 0; i < count; ++i)
        omega[i] = (float) (juce::MathConstants<double>::twoPi * i * binWidth);
}

void ResponseCurve::fillWithUnity() noexcept
{
    if (count > 0)
        juce::FloatVectorOperations::fill (values, 1.0f, count);
}

void ResponseCurve::addConstant (float x) noexcept
{
    if (count > 0)
        juce::FloatVectorOperations::add (values, x, count);
}

// Run this once per curve; a second pass would take logarithms of decibels.
void ResponseCurve::convertToDecibels() noexcept
{
    convertMagnitudesToDecibels (values, count);
}
