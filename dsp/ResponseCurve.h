#pragma once

/** The dB value that every chart treats as off the bottom. */
constexpr float responseCurveFloorDecibels = -10000.0f;

/** Turns linear magnitudes into 20 log10 v in place; 0, negatives and NaN become the floor. */
void convertMagnitudesToDecibels (float* values, int count) noexcept;

/** A curve of one value per point of an angular-frequency grid: the pixel columns of a chart or
    the bins of an FFT. It is built by filling with unity, multiplying in one or more linear
    magnitudes and converting to dB once. Both arrays belong to the caller. */
struct ResponseCurve
{
    int minFrequency = 0;
    int maxFrequency = 0;
    int count = 0;
    float* values = nullptr;
    /** Angular frequency of each point, in rad/s. */
    float* omega = nullptr;

    /** Binds the arrays to count points spaced evenly in log frequency from minHz; the last
        point is one step short of maxHz. */
    void initLogGrid (int minHz, int maxHz, int numPoints, float* valueArray, float* omegaArray) noexcept;
    /** Binds the arrays to the bin frequencies of an FFT of numPoints points. */
    void initLinearGrid (double sampleRate, int numPoints, float* valueArray, float* omegaArray) noexcept;

    void fillWithUnity() noexcept;
    void addConstant (float x) noexcept;
    void convertToDecibels() noexcept;
};
