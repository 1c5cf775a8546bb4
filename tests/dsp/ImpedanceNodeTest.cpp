/*
 * Checks impedance networks held as ratios of polynomials in s: leaves for single components, and
 * nodes that combine others in series, in parallel or from delta to wye. Each test builds its
 * network bottom-up, then compares the stored ratio on the imaginary axis with the same circuit
 * computed in complex double. Nodes refer to each other by address in both directions, so those of
 * a network live together as locals of one test. Later changes enter at a leaf and travel upwards.
 */
#include "dsp/ImpedanceNode.h"

#include <gtest/gtest.h>

#include <complex>
#include <functional>

namespace
{
using Complex = std::complex<double>;

/** N(s) / D(s) of a node, evaluated in double from its coefficient arrays. */
Complex impedanceAt (const ImpedanceNode& node, Complex s)
{
    // Coefficient k belongs to s^k, lowest power first: { 1, 0, l * c } stands for 1 + s^2 l c.
    auto evaluate = [s] (const float* c, int n)
    {
        Complex sum = 0.0, power = 1.0;

        for (int k = 0; k < n; ++k, power *= s)
            sum += (double) c[k] * power;

        return sum;
    };

    return evaluate (node.numerator.get(), node.numeratorCount)
           / evaluate (node.denominator.get(), node.denominatorCount);
}

void expectImpedance (const ImpedanceNode& node, std::function<Complex (Complex)> expected)
{
    for (double hz : { 20.0, 440.0, 3000.0, 18000.0 })
    {
        const Complex s (0.0, 2.0 * juce::MathConstants<double>::pi * hz);
        const Complex want = expected (s);
        EXPECT_NEAR (std::abs (impedanceAt (node, s) - want) / std::abs (want), 0.0, 1e-6) << hz << " Hz";
    }
}

// The sum must not be zero, as it is for a capacitor and an inductor at resonance. With 1.0e-8 and
// 0.05, as used below, that happens near 7.1 kHz, away from the tested frequencies.
Complex parallel (Complex a, Complex b) { return a * b / (a + b); }

constexpr double r = 470.0, c = 2.2e-7, l = 0.05;
} // namespace

//==============================================================================
TEST (ImpedanceNodeTest, leavesHoldTheirComponent)
{
    ImpedanceNode res, cap, ind;
    res.makeResistor ((float) r);
    cap.makeCapacitor ((float) c);
    ind.makeInductor ((float) l);

    expectImpedance (res, [] (Complex)
                     { return Complex (r); });
    expectImpedance (cap, [] (Complex s)
                     { return 1.0 / (s * c); });
    expectImpedance (ind, [] (Complex s)
                     { return s * l; });

    EXPECT_EQ (res.kind, ImpedanceNode::resistor);
    EXPECT_EQ (cap.kind, ImpedanceNode::capacitor);
    EXPECT_EQ (ind.kind, ImpedanceNode::inductor);
}

TEST (ImpedanceNodeTest, combinationsMatchTheirImpedancesAndLengths)
{
    ImpedanceNode res, cap, ind, rc, lc, rOverLc;
    res.makeResistor ((float) r);
    cap.makeCapacitor ((float) c);
    ind.makeInductor ((float) l);

    rc.makeSeries (res, cap);
    lc.makeSeries (cap, ind);
    rOverLc.makeParallel (res, lc);

    expectImpedance (rc, [] (Complex s)
                     { return r + 1.0 / (s * c); });
    expectImpedance (lc, [] (Complex s)
                     { return 1.0 / (s * c) + s * l; });
    expectImpedance (rOverLc, [] (Complex s)
                     { return parallel (r, 1.0 / (s * c) + s * l); });

    // Series: max(Na + Db, Nb + Da) - 1 and Da + Db - 1; parallel: Na + Nb - 1 and the series
    // numerator's length.
    EXPECT_EQ (rc.numeratorCount, 2);
    EXPECT_EQ (rc.denominatorCount, 2);
    // The capacitor has 1 over 2 coefficients and the inductor 2 over 1: max(1 + 1, 2 + 2) - 1 = 3
    // and 2 + 1 - 1 = 2.
    EXPECT_EQ (lc.numeratorCount, 3);
    EXPECT_EQ (lc.denominatorCount, 2);
    EXPECT_EQ (rOverLc.numeratorCount, 3);
    EXPECT_EQ (rOverLc.denominatorCount, 3);

    // res joined rc before rOverLc, so the first parent slot holds the later combination.
    EXPECT_EQ (res.parents[0], &rOverLc);
    EXPECT_EQ (lc.parents[0], &rOverLc);
    EXPECT_EQ (rOverLc.children[0], &res);
    EXPECT_EQ (rOverLc.children[1], &lc);
}

// Each output is the product of two delta impedances over the sum of all three; three resistors of
// 300 ohms would give 100 ohms each.
TEST (ImpedanceNodeTest, deltaToWyeOutputsAndTheirUpdates)
{
    ImpedanceNode a, b, cap, res, cNode, out1, out2, out3;
    a.makeResistor ((float) r);
    b.makeInductor ((float) l);
    cap.makeCapacitor ((float) c);
    res.makeResistor (100.0f);
    cNode.makeSeries (cap, res);
    ImpedanceNode::makeDeltaToWye (out1, out2, out3, a, b, cNode);

    // The lambdas read these by reference, so an assignment inside a setComponentValue call below
    // changes node and expectation together.
    double rA = r, lB = l, rC = 100.0;
    const auto za = [&] (Complex)
    { return Complex (rA); };
    const auto zb = [&] (Complex s)
    { return s * lB; };
    const auto zc = [&] (Complex s)
    { return 1.0 / (s * c) + rC; };
    const auto sum = [&] (Complex s)
    { return za (s) + zb (s) + zc (s); };

    const auto check = [&]
    {
        expectImpedance (out1, [&] (Complex s)
                         { return za (s) * zc (s) / sum (s); });
        expectImpedance (out2, [&] (Complex s)
                         { return za (s) * zb (s) / sum (s); });
        expectImpedance (out3, [&] (Complex s)
                         { return zb (s) * zc (s) / sum (s); });
    };

    check();

    // Every corner fans out to all three outputs, also through a combining node below it.
    b.setComponentValue ((float) (lB = 0.2));
    check();
    res.setComponentValue ((float) (rC = 3300.0));
    check();
    a.setComponentValue ((float) (rA = 12.0));
    check();

    for (auto* corner : { &a, &b, &cNode })
        EXPECT_EQ (corner->parents, (std::array<ImpedanceNode*, 3> { &out1, &out2, &out3 }));

    EXPECT_EQ (out1.kind, ImpedanceNode::deltaToWye);
}

TEST (ImpedanceNodeTest, leafChangesReachTheTop)
{
    ImpedanceNode res, cap, ind, lower, top;
    res.makeResistor ((float) r);
    cap.makeCapacitor ((float) c);
    ind.makeInductor ((float) l);
    lower.makeParallel (cap, ind);
    top.makeSeries (res, lower);

    double cNow = c, lNow = l, rNow = r;
    const auto expected = [&] (Complex s)
    { return rNow + parallel (1.0 / (s * cNow), s * lNow); };

    // impedanceAt reads stored coefficients and triggers no update, so this call must have
    // refreshed lower and then top by the time it returns.
    cap.setComponentValue ((float) (cNow = 1.0e-8));
    expectImpedance (top, expected);
    ind.setComponentValue ((float) (lNow = 0.5));
    expectImpedance (top, expected);
    res.setComponentValue ((float) (rNow = 10.0));
    expectImpedance (top, expected);
}

TEST (ImpedanceNodeTest, clearReleasesAndUnlinks)
{
    ImpedanceNode res, cap, both;
    res.makeResistor ((float) r);
    cap.makeCapacitor ((float) c);
    both.makeSeries (res, cap);
    both.clear();

    EXPECT_EQ (both.numerator, nullptr);
    EXPECT_EQ (both.denominator, nullptr);
    // The count of a cleared node is -1, not 0; a loop like the one in impedanceAt makes no pass
    // over it.
    EXPECT_EQ (both.numeratorCount, -1);
    EXPECT_EQ (both.denominatorCount, -1);
    EXPECT_EQ (both.children, (std::array<ImpedanceNode*, 3> {}));
    EXPECT_EQ (both.kind, ImpedanceNode::cleared);
}
