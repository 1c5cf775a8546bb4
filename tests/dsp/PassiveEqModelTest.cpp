/*
 * Compares a model of a passive filter network with an independent calculation of the same
 * circuit. The reference helpers turn sixteen component values into complex impedances in double
 * precision and form a voltage divider, with a purely resistive version for zero frequency. The
 * fixture keeps a component table beside the model, so a value changed through it reaches both
 * before their responses are compared in decibels. Tests change components on a living model,
 * which also exercises how a change travels from a leaf up to the two top nodes.
 */
#include "dsp/PassiveEqModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
/** Component values by leaf number (index 0 unused), in ohms, farads and henries. */
using Components = std::array<double, 17>;

// Leaves 1 and 2 add up to 20002 ohms, leaves 7 and 8 to 2108. Each pair acts as the two sides of
// one potentiometer, so a test that turns a knob moves both leaves and keeps the total.
Components defaultComponents()
{
    return { 0.0, 20001, 1, 1.44e-8, 0.175, 1, 100, 2107, 1, 150, 1.27e-7, 1, 4.7e-8, 2000, 1e-6, 1, 20000 };
}

/** 12.5 |Zshunt / (Zseries + Zshunt)| of the network, from the impedances of its components at
    s = jw. Undefined at w = 0, where the capacitors are open circuits. */
double networkMagnitude (const Components& v, double w)
{
    using Complex = std::complex<double>;
    const Complex s (0.0, w);
    const auto cap = [&] (int n)
    { return 1.0 / (s * v[(size_t) n]); };
    const auto res = [&] (int n)
    { return Complex (v[(size_t) n]); };
    const auto par = [] (Complex a, Complex b)
    { return a * b / (a + b); };

    // The resonant branch: capacitor 3, inductor 4 and resistors 5 and 6 in series, bridged by
    // leaf 2. A small leaf 2 shorts the branch out, a large one lets the resonance through.
    const Complex s4 = res (1) + par (cap (3) + s * v[4] + res (5) + res (6), res (2));
    const Complex s6 = res (7) + par (res (8), res (9) + cap (10));
    const Complex s7 = par (res (11), cap (12)) + res (13);
    // s7, s6 and leaf 16 form a triangle that series and parallel rules cannot reduce. It is
    // replaced by the equivalent star, whose legs are products of two sides over the sum of all
    // three: s7 * s6 joins the series path, leaf 16 * s6 the shunt path.
    const Complex deltaSum = s7 + res (16) + s6;
    const Complex zSeries = s4 + s7 * s6 / deltaSum;
    const Complex zShunt = par (cap (14), res (15)) + res (16) * s6 / deltaSum;

    return 12.5 * std::abs (zShunt / (zSeries + zShunt));
}

/** The same at DC: capacitors open, the inductor a short. */
double networkMagnitudeAtDc (const Components& v)
{
    // An open capacitor removes whatever is in series with it, so leaf 9 drops out here and leaves
    // 4 to 6 drop out of zSeries. A resistor in parallel with a capacitor remains alone: leaves 2,
    // 11 and 15.
    const double s6 = v[7] + v[8];
    const double s7 = v[11] + v[13];
    const double deltaSum = s7 + v[16] + s6;
    const double zSeries = v[1] + v[2] + s7 * s6 / deltaSum;
    const double zShunt = v[15] + v[16] * s6 / deltaSum;
    // With the default values zSeries is about 20177 ohms and zShunt about 1750, so the result is
    // 12.5 * 1750 / 21927 = 0.9975, or -0.02 dB.
    return 12.5 * zShunt / (zSeries + zShunt);
}

double toDb (double magnitude) { return 20.0 * std::log10 (magnitude); }

struct PassiveEqModelTest : ::testing::Test
{
    static constexpr int numPoints = 400;

    PassiveEqModel model;
    std::vector<float> values = std::vector<float> (numPoints);
    std::vector<float> omega = std::vector<float> (numPoints);
    ResponseCurve curve;
    Components components = defaultComponents();

    // The curve works on the storage of both vectors, so they must not be resized or reallocated
    // afterwards. They are declared before use here, hence already at full size when the body
    // runs.
    PassiveEqModelTest() { curve.initLogGrid (10, 35000, numPoints, values.data(), omega.data()); }

    void set (int leaf, double value)
    {
        // Rounded to float first, so that the reference calculates with exactly the value the
        // model receives and the rounding does not count as an error.
        components[(size_t) leaf] = (double) (float) value;
        model.getLeaf (leaf).setComponentValue ((float) value);
    }

    /** Evaluates the model over the curve, on top of a starting value that must be kept. */
    void evaluate()
    {
        // Starting at 0.5 and doubling afterwards gives the plain magnitude back without rounding
        // error. A model that overwrote the values instead of multiplying would come out 6 dB too
        // high.
        std::fill (values.begin(), values.end(), 0.5f);
        model.multiplyMagnitudeInto (curve);

        for (auto& v : values)
            v *= 2.0f;
    }
};

/** Everything of a node that a recomputation may change. */
std::vector<float> coefficientsOf (const ImpedanceNode& node)
{
    // Numerator first, then denominator, copied by value so that the snapshot survives later
    // recomputation of the node.
    std::vector<float> all (node.numerator.get(), node.numerator.get() + node.numeratorCount);
    all.insert (all.end(), node.denominator.get(), node.denominator.get() + node.denominatorCount);
    return all;
}
} // namespace

//==============================================================================
TEST_F (PassiveEqModelTest, defaultComponentsGiveAnAlmostFlatResponse)
{
    evaluate();

    for (int i = 0; i < numPoints; ++i)
        EXPECT_NEAR (toDb (values[(size_t) i]), 0.0, 0.05) << omega[(size_t) i] / 6.2832f << " Hz";
}

TEST_F (PassiveEqModelTest, topNodesHaveTheLengthsOfTheirLeaves)
{
    // A polynomial of degree d has d + 1 coefficients, and each reactive component raises the
    // degree by one. The series side contains leaves 3, 4, 10 and 12, hence 5; the shunt side
    // contains 10, 12 and 14, hence 4.
    EXPECT_EQ (model.seriesTop.numeratorCount, 5);
    EXPECT_EQ (model.seriesTop.denominatorCount, 5);
    EXPECT_EQ (model.shuntTop.numeratorCount, 4);
    EXPECT_EQ (model.shuntTop.denominatorCount, 4);

    // In leaf order, 1 stands for a resistor, 2 for a capacitor and 3 for an inductor, matching
    // the units in defaultComponents.
    const std::array<int, 16> kinds { 1, 1, 2, 3, 1, 1, 1, 1, 1, 2, 1, 2, 1, 2, 1, 1 };

    for (int leaf = 1; leaf <= 16; ++leaf)
        EXPECT_EQ (model.getLeaf (leaf).kind, kinds[(size_t) leaf - 1]) << "leaf " << leaf;
}

TEST_F (PassiveEqModelTest, matchesTheNetworkForRandomComponents)
{
    // Each variable leaf over the range its control sweeps, the fixed ones over a few times their
    // value either side, so a leaf wired to the wrong place cannot hide. The states follow each
    // other on one model, so every change has to travel up the network.
    struct Range
    {
        double low, high;
    };
    const std::array<Range, 17> ranges { { { 0, 0 },
                                           { 111, 20001 },
                                           { 1, 19891 },
                                           { 1.0e-9, 1.5e-8 },
                                           { 0.0317, 0.1825 },
                                           { 1, 13027 },
                                           { 30, 300 },
                                           { 1, 2107 },
                                           { 1, 2107 },
                                           { 50, 450 },
                                           { 2.5e-8, 1.3e-7 },
                                           { 1, 199681 },
                                           { 6.5e-9, 4.7e-8 },
                                           { 600, 6000 },
                                           { 1.2e-7, 1.0e-6 },
                                           { 1, 19969 },
                                           { 6000, 60000 } } };

    // The fixed seed repeats the same sequence of states, so a failing state number can be
    // reproduced with the same standard library.
    std::mt19937 random (20240611);
    double worst = 0.0;

    for (int state = 0; state < 300; ++state)
    {
        for (int leaf = 1; leaf <= 16; ++leaf)
        {
            const auto& range = ranges[(size_t) leaf];
            // Drawn evenly on a logarithmic scale, since some ranges span several decades. For 1
            // to 199681 ohms half the draws fall below about 447; an even linear draw would hardly
            // visit the low end.
            std::uniform_real_distribution<double> logValue (std::log (range.low), std::log (range.high));
            set (leaf, std::exp (logValue (random)));
        }

        evaluate();

        for (int i = 0; i < numPoints; ++i)
        {
            // The reference takes the frequency the grid actually stored, so rounding of the grid
            // cannot show up as a model error.
            const double expected = toDb (networkMagnitude (components, (double) omega[(size_t) i]));
            const double error = std::abs (toDb (values[(size_t) i]) - expected);
            worst = std::max (worst, error);
            // A NaN fails this comparison too, although std::max above would have passed over it.
            ASSERT_LT (error, 0.001) << "state " << state << ", " << omega[(size_t) i] / 6.2832f << " Hz";
        }
    }

    RecordProperty ("worstErrorDb", std::to_string (worst));
}

TEST_F (PassiveEqModelTest, potentiometerTurnedFullyPeaksAtTheResonance)
{
    std::vector<ImpedanceNode*> nodes;

    for (int leaf = 1; leaf <= 16; ++leaf)
        nodes.push_back (&model.getLeaf (leaf));

    // Leaves come first, so a reported index from 0 to 15 means leaf index + 1; the inner nodes
    // follow from 16 in this order.
    for (auto* node : { &model.S1, &model.S2, &model.S3, &model.P1, &model.S4, &model.S5, &model.P2, &model.S6,
                        &model.P3, &model.S7, &model.P4, &model.T1, &model.T2, &model.T3, &model.seriesTop,
                        &model.shuntTop })
        nodes.push_back (node);

    // Taken before the first evaluation, so a node that changes merely by being evaluated is also
    // noticed.
    std::vector<std::vector<float>> before;

    for (auto* node : nodes)
        before.push_back (coefficientsOf (*node));

    evaluate();
    const auto flat = values;

    set (2, 20001);
    set (1, 1);
    evaluate();

    // The path from the two changed leaves up to the top. The rest must keep identical
    // coefficients, so the check below catches both a stale node and a needless recomputation
    // outside the path.
    const std::vector<const ImpedanceNode*> changed { &model.R1, &model.R2, &model.P1, &model.S4, &model.seriesTop };

    for (size_t n = 0; n < nodes.size(); ++n)
    {
        const bool shouldChange = std::find (changed.begin(), changed.end(), nodes[n]) != changed.end();
        EXPECT_EQ (coefficientsOf (*nodes[n]) != before[n], shouldChange) << "node " << n;
    }

    EXPECT_NE (values, flat);

    const auto peak = std::max_element (values.begin(), values.end()) - values.begin();
    const double peakHz = omega[(size_t) peak] / (2.0 * juce::MathConstants<double>::pi);
    // About 3170 Hz. There the inductor and capacitor cancel and leave 101 ohms across leaf 2.
    // Grid points lie about 2.1 % apart, so the nearest one is within roughly 1 % and the 2 %
    // tolerance holds.
    const double resonanceHz = 1.0 / (2.0 * juce::MathConstants<double>::pi * std::sqrt (0.175 * 1.44e-8));

    EXPECT_NEAR (peakHz / resonanceHz, 1.0, 0.02);
    EXPECT_NEAR (toDb (values[(size_t) peak]),
                 toDb (networkMagnitude (components, (double) omega[(size_t) peak])), 0.001);
}

TEST_F (PassiveEqModelTest, binZeroOfALinearGridIsTheResistiveDivider)
{
    // 1 / (jwC) has no value at w = 0; the polynomial form must still give the DC gain there.
    constexpr int fftSize = 2048;
    std::vector<float> linearValues (fftSize), linearOmega (fftSize);
    ResponseCurve linear;
    linear.initLinearGrid (48000.0, fftSize, linearValues.data(), linearOmega.data());
    ASSERT_EQ (linearOmega[0], 0.0f);

    std::mt19937 random (7);
    std::uniform_real_distribution<double> knob (0.0, 1.0);

    for (int state = 0; state < 50; ++state)
    {
        // State 0 keeps the default components; later states turn the knobs.
        if (state > 0)
        {
            const double hiBoost = 1.0 + 19890.0 * knob (random);
            // hiBoost stays between 1 and 19891, so leaf 1 never falls below 111 ohms and the pair
            // still totals 20002.
            set (1, 20002.0 - hiBoost);
            set (2, hiBoost);
            const double hiCut = 1.0 + 2106.0 * knob (random);
            set (7, hiCut);
            set (8, 2108.0 - hiCut);
            set (11, 1.0 + 199680.0 * knob (random));
            set (15, 1.0 + 19968.0 * knob (random));
            set (3, 1.0e-9 + 1.4e-8 * knob (random));
            set (10, 2.6e-8 + 1.0e-7 * knob (random));
        }

        // Needed in every state: the model multiplies into what is there, and the previous pass
        // left decibels behind.
        linear.fillWithUnity();
        model.multiplyMagnitudeInto (linear);

        ASSERT_TRUE (std::isfinite (linearValues[0])) << "state " << state;
        EXPECT_NEAR (toDb (linearValues[0]), toDb (networkMagnitudeAtDc (components)), 0.001)
            << "state " << state;
        // The first bin above DC continues from it.
        EXPECT_NEAR (toDb (linearValues[1]), toDb (networkMagnitude (components, (double) linearOmega[1])), 0.001);

        // The conversion maps zero and NaN to -10000, so a value above -100 shows that bin zero
        // held a real gain.
        linear.convertToDecibels();
        EXPECT_GT (linearValues[0], -100.0f);
    }
}
