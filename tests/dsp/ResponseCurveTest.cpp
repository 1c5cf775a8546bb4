/*
 * Checks the frequency grids of a response curve and the simple operations on its values. The
 * caller owns both arrays and the curve works through pointers to them, so the tests place a
 * marker after the last point and expect it to survive. Grid set-up comes first, because it fixes
 * the count that the later operations run over.
 */
#include "dsp/ResponseCurve.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;
constexpr float sentinel = 123.0f;
} // namespace

//==============================================================================
TEST (ResponseCurveTest, logGridStopsOneStepShortOfTheMaximum)
{
    // For 20 to 20000 Hz in 3 steps the ratio is the cube root of 1000, or 10, which gives 20, 200
    // and 2000 Hz; 20000 itself is left out. A count of 1 leaves just the minimum.
    struct Case
    {
        int minHz, maxHz, count;
    };

    for (const auto& c : { Case { 10, 35000, 2664 }, Case { 20, 20000, 3 }, Case { 10, 50000, 1 } })
    {
        // Set-up has one value slot to work with here, whatever the count, so it must not fill the
        // values.
        std::vector<float> values (1), omega ((size_t) c.count + 1, sentinel);
        ResponseCurve curve;
        curve.initLogGrid (c.minHz, c.maxHz, c.count, values.data(), omega.data());

        EXPECT_EQ (curve.minFrequency, c.minHz);
        EXPECT_EQ (curve.maxFrequency, c.maxHz);
        EXPECT_EQ (curve.count, c.count);
        EXPECT_EQ (curve.values, values.data());
        EXPECT_EQ (curve.omega, omega.data());

        const double ratio = std::pow ((double) c.maxHz / c.minHz, 1.0 / c.count);

        for (int i = 0; i < c.count; ++i)
        {
            const double expected = twoPi * c.minHz * std::pow (ratio, i);
            EXPECT_NEAR (omega[(size_t) i] / expected, 1.0, 2e-5) << "point " << i << " of " << c.count;
        }

        EXPECT_NEAR (omega[(size_t) c.count - 1] / (twoPi * c.maxHz / ratio), 1.0, 2e-5);
        EXPECT_EQ (omega[(size_t) c.count], sentinel);
    }
}

TEST (ResponseCurveTest, linearGridHoldsTheBinFrequencies)
{
    constexpr int count = 2048;
    std::vector<float> values (1), omega (count + 1, sentinel);
    ResponseCurve curve;
    curve.initLinearGrid (44100.0, count, values.data(), omega.data());

    EXPECT_EQ (curve.minFrequency, 0);
    EXPECT_EQ (curve.maxFrequency, 44100);
    EXPECT_EQ (curve.count, count);

    EXPECT_EQ (omega[0], 0.0f);
    EXPECT_NEAR (omega[1] / (twoPi * 21.533), 1.0, 1e-4);
    EXPECT_NEAR (omega[1024] / (twoPi * 22050.0), 1.0, 1e-6);

    // Starts at 1 because bin 0 is expected to be zero, which cannot be a divisor.
    for (int i = 1; i < count; ++i)
        EXPECT_NEAR (omega[(size_t) i] / (twoPi * i * 44100.0 / count), 1.0, 1e-6) << "bin " << i;

    EXPECT_EQ (omega[count], sentinel);

    // Initialising the same curve again replaces its grid, and a fractional rate is cut to whole
    // hertz, not rounded.
    curve.initLinearGrid (96000.7, 16, values.data(), omega.data());
    EXPECT_EQ (curve.maxFrequency, 96000);
}

TEST (ResponseCurveTest, decibelConversion)
{
    struct Case
    {
        float in;
        float out;
        float tolerance;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A tolerance of 0 demands the exact result. Anything without a logarithm, whether zero,
    // negative or NaN, gets the floor of -10000.
    const std::vector<Case> cases {
        { 1.0f, 0.0f, 0.0f },
        { 0.5f, -6.0206f, 1e-4f },
        { 10.0f, 20.0f, 1e-5f },
        { 1.0e-30f, -600.0f, 1e-3f },
        { 0.0f, -10000.0f, 0.0f },
        { -0.0f, -10000.0f, 0.0f },
        { -1.0f, -10000.0f, 0.0f },
        { -inf, -10000.0f, 0.0f },
        { nan, -10000.0f, 0.0f },
    };

    std::vector<float> values, omega (cases.size());

    for (const auto& c : cases)
        values.push_back (c.in);

    // Appended before data() is taken below, since growing the vector may move its storage.
    values.push_back (sentinel);

    ResponseCurve curve;
    curve.initLinearGrid (48000.0, (int) cases.size(), values.data(), omega.data());
    curve.convertToDecibels();

    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_NEAR (values[i], cases[i].out, cases[i].tolerance) << "from " << cases[i].in;

    EXPECT_EQ (values.back(), sentinel);

    // Kept out of the table because infinity minus infinity is NaN, which EXPECT_NEAR rejects. The
    // other entries are converted a second time here and no longer matter.
    values[0] = inf;
    curve.convertToDecibels();
    EXPECT_EQ (values[0], inf);
}

TEST (ResponseCurveTest, fillAndOffsetStayWithinTheCurve)
{
    // Not a multiple of 4 or 8, so a loop working on several floats at once must also handle a
    // remainder.
    constexpr int count = 37;
    std::vector<float> values (count + 1, sentinel), omega (count);
    ResponseCurve curve;
    curve.initLinearGrid (48000.0, count, values.data(), omega.data());

    curve.fillWithUnity();
    curve.addConstant (-3.5f);

    // 1 - 3.5 is exact in float, so equality can be asked for.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ (values[(size_t) i], -2.5f);

    EXPECT_EQ (values[count], sentinel);
}
