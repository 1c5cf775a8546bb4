/*
 * Compares the curve's log-spaced frequency grid, its second-order low-pass and high-pass
 * magnitudes and its decibel conversion with figures worked out independently in double. The
 * fixture owns both arrays and hands the curve their addresses, so a test plants inputs in, and
 * reads results from, the storage the curve works on. The multiply calls build on whatever the
 * values hold, so a starting value goes in first and the decibel conversion comes last.
 */
#include "dsp/DigitalResponseCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double displayRate = 88200.0;

enum class Type
{
    lowPass,
    highPass
};

/** The second-order analog prototype, mapped by the bilinear transform with the corner
    prewarped: a digital frequency f sits at tan(pi f / fs) / tan(pi fc / fs) on the prototype's
    normalised axis. */
double bilinearMagnitude (Type type, double cornerHz, double q, double hz)
{
    const double x = std::tan (juce::MathConstants<double>::pi * hz / displayRate)
                     / std::tan (juce::MathConstants<double>::pi * cornerHz / displayRate);
    // At the corner x is 1 and the first term vanishes, which leaves 1 / q and so a magnitude of
    // q: 0.707 gives -3.01 dB.
    const double denominator = std::sqrt ((1.0 - x * x) * (1.0 - x * x) + (x / q) * (x / q));
    return (type == Type::lowPass ? 1.0 : x * x) / denominator;
}

double toDb (double magnitude) { return 20.0 * std::log10 (magnitude); }

struct DigitalResponseCurveTest : ::testing::Test
{
    static constexpr int numPoints = 500;
    std::vector<float> values = std::vector<float> (numPoints + 1);
    std::vector<float> frequencies = std::vector<float> (numPoints + 1);
    DigitalResponseCurve curve;

    DigitalResponseCurveTest() { curve.initLogGrid (10, 35000, numPoints, values.data(), frequencies.data()); }
};
} // namespace

//==============================================================================
TEST_F (DigitalResponseCurveTest, logGridInHertzAtTheDisplayRate)
{
    EXPECT_EQ (curve.sampleRate, 88200.0);
    EXPECT_EQ (curve.minFrequency, 10);
    EXPECT_EQ (curve.maxFrequency, 35000);
    EXPECT_EQ (curve.count, numPoints);

    // The range 35000 / 10 is split into numPoints steps, not numPoints - 1, so the last point,
    // 499, lies one step below the maximum, near 34433 Hz.
    const double ratio = std::pow (3500.0, 1.0 / numPoints);

    for (int i = 0; i < numPoints; ++i)
        EXPECT_NEAR (frequencies[(size_t) i] / (10.0 * std::pow (ratio, i)), 1.0, 2e-5) << "point " << i;
}

TEST_F (DigitalResponseCurveTest, sectionsMatchTheBilinearPrototype)
{
    struct Case
    {
        Type type;
        float cornerHz, q;
        int extraPasses;
    };

    const Case cases[] {
        { Type::lowPass, 1000.0f, 0.707f, 0 },
        { Type::lowPass, 1000.0f, 0.707f, 1 },
        { Type::highPass, 1000.0f, 0.707f, 0 },
        { Type::highPass, 1000.0f, 0.707f, 1 },
        { Type::lowPass, 20.0f, 0.707f, 1 },
        { Type::highPass, 20000.0f, 0.707f, 1 },
        { Type::highPass, 10.0f, 0.707f, 0 },
        { Type::lowPass, 30000.0f, 0.707f, 0 },
        { Type::lowPass, 5000.0f, 4.0f, 0 },
        { Type::highPass, 300.0f, 0.5f, 1 },
    };

    for (const auto& c : cases)
    {
        // A starting value other than one shows that the magnitude multiplies in.
        std::fill (values.begin(), values.end(), 0.25f);

        if (c.type == Type::lowPass)
            curve.multiplyLowPass ({ c.cornerHz, c.q }, c.extraPasses);
        else
            curve.multiplyHighPass ({ c.cornerHz, c.q }, c.extraPasses);

        for (int i = 0; i < numPoints; ++i)
        {
            const double hz = frequencies[(size_t) i];
            // Decibels turn the product into a sum: at the corner with Q 0.707 and one extra pass,
            // -12.04 + 2 * -3.01 gives about -18.06 dB.
            const double expected = toDb (0.25) + (c.extraPasses + 1) * toDb (bilinearMagnitude (c.type, c.cornerHz, c.q, hz));
            ASSERT_NEAR (toDb (values[(size_t) i]), expected, 0.001)
                << (c.type == Type::lowPass ? "low-pass " : "high-pass ") << c.cornerHz << " Hz, Q " << c.q
                << ", extra passes " << c.extraPasses << ", at " << hz << " Hz";
        }

        EXPECT_EQ (values[numPoints], 0.25f) << "the point past the end is not the curve's";
    }
}

TEST_F (DigitalResponseCurveTest, lowPassAtItsCorner)
{
    // 1000 Hz falls between points 282 and 283 of the grid, so the first two frequencies are
    // overwritten to put a point exactly on the corner.
    frequencies[0] = 10.0f;
    frequencies[1] = 1000.0f;

    for (int extraPasses : { 0, 1 })
    {
        // The previous pass left decibels in the values, so they go back to one before
        // multiplying.
        curve.fillWithUnity();
        curve.multiplyLowPass ({ 1000.0f, 0.707f }, extraPasses);
        curve.convertToDecibels();

        EXPECT_NEAR (values[0], 0.0f, 0.001f);
        EXPECT_NEAR (values[1], -3.0f * (extraPasses + 1), 0.05f);
    }
}

TEST_F (DigitalResponseCurveTest, decibelConversionFloorsZeroAndNaN)
{
    values[0] = 0.0f;
    // A negative magnitude is floored too, not converted by its size, which would give +6.02 dB.
    values[1] = -2.0f;
    values[2] = std::numeric_limits<float>::quiet_NaN();
    values[3] = 0.5f;
    values[numPoints] = 0.0f;
    curve.count = 4;
    curve.convertToDecibels();

    EXPECT_EQ (values[0], -10000.0f);
    EXPECT_EQ (values[1], -10000.0f);
    EXPECT_EQ (values[2], -10000.0f);
    EXPECT_NEAR (values[3], -6.0206f, 1e-4f);
    EXPECT_EQ (values[numPoints], 0.0f);
}
