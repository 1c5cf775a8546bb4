/*
 * Checks how the knob and frequency setters of a section circuit turn into component values, and
 * how those values shape the response. Expected values come from the fit formulas written out
 * again here, from rounded figures and from a direct evaluation of the complex network. A setter
 * writes to numbered leaves of the model and the tests read them back; the last test sends the
 * whole model through a response curve and compares decibels. Leaves and the default table share
 * the component numbers 1 to 16.
 */
#include "chart/SectionCircuit.h"
#include "support/PassiveNetworkReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace
{
/** The component value a leaf holds: R, C or L. */
double leafValue (const ImpedanceNode& leaf)
{
    // Impedances are ratios of polynomials in s with the constant term at index 0: a resistor is
    // R/1, a capacitor 1/(sC) and an inductor sL/1, so C sits in the denominator. NaN for another
    // kind makes a later comparison fail.
    switch (leaf.kind)
    {
        case ImpedanceNode::resistor:  return leaf.numerator[0];
        case ImpedanceNode::capacitor: return leaf.denominator[1];
        case ImpedanceNode::inductor:  return leaf.numerator[1];
        default:                       return std::nan ("");
    }
}

double leaf (SectionCircuit& c, int number) { return leafValue (c.model.getLeaf (number)); }

// The fits written out from their definitions, in double precision except where the fitted
// constants are stated to work on single-precision powers.
double taperPolynomial (float v)
{
    const float v2 = v * v, v3 = v2 * v, v4 = v3 * v, v5 = v4 * v;
    // Large terms cancel here: at v = 100 they reach about 1.5 million and leave 256, so the
    // precision of the powers shows in the result.
    return 1.8858e-05 * v5 - 0.00841666 * v4 + 1.50421 * v3 - 134.337 * v2 + 5993.2 * v - 106818.0;
}

double expectedTaper (float v) { return v <= 79.0f ? v : taperPolynomial (v); }

struct LoCapacitors { double c12, c14; };

// Fit for frequencies up to 30 Hz, in farads: at 30 the first is 13.07 + 8.70 = 21.8 nF, and the
// second, whose fit counts in units of 10 nF, is 26.0 + 14.0 = 40, hence 400 nF.
LoCapacitors lowBranch (double a)
{
    return { (std::pow (10.0, (72.4946 - a) / 38.0692) + 8.70084) / 1e9,
             (std::pow (10.0, (89.4578 - a) / 42.0074) + 13.9736) / 1e8 };
}

// The same form for frequencies above 30 Hz; at 60 it gives 10.8 nF and 190 nF.
LoCapacitors highBranch (double a)
{
    return { (std::pow (10.0, (108.519 - a) / 64.3284) + 5.15148) / 1e9,
             (std::pow (10.0, (112.782 - a) / 56.2154) + 10.312) / 1e8 };
}

double hiBoostCapacitor (double f) { return (std::pow (10.0, (12171.630662138487 - f) / 8000.0) + 0.9894936023826073) / 1e9; }

// Two polynomials, the first used up to and including 16 kHz. The square is taken in single
// precision and then widened, and the division by 100 gives henries: at 28 kHz the second sums to
// 3.17, so 0.0317 H.
double hiBoostInductor (float f)
{
    const double f2 = (double) (f * f), fd = f;

    if (f <= 16000.0f)
        return (5.172699999999976e-15 * f2 * f2 - 6.410999999999962e-20 * f2 * f2 * fd
                - 1.5720999999999945e-10 * f2 * fd + 2.22931e-06 * f2 - 0.0148656 * fd + 46.625) / 100.0;

    return (1.589999999999997e-12 * f2 * fd - 9.865999999999988e-08 * f2 + 0.00162904 * fd) / 100.0;
}

double hiCutCapacitor (double f)
{
    // Limits the frequency before the fit, so 4000 gives the 103.7 nF of 5000.
    const double b = std::min (20000.0, std::max (5000.0, f));
    return (std::pow (10.0, (50078.4 - b) / 11519.4) + 2175.58) / 1e11;
}

// The tolerance scales with the expected value, so one figure serves both nanofarads and kilohms.
// An expected value of zero would have to be met exactly.
void expectRelative (double actual, double expected, double tolerance, const std::string& what)
{
    EXPECT_NEAR (actual, expected, std::abs (expected) * tolerance) << what;
}
} // namespace

//==============================================================================
TEST (SectionCircuitTest, knobTaperIsStraightUpTo79AndThenThePolynomial)
{
    struct Case { float v; double expected; double tolerance; };
    // The tolerance is 0 up to 79, where the value must pass through unchanged. The entry for 120
    // shows that the taper goes on beyond step 100 without a limit.
    const Case cases[] = {
        { 0.0f, 0.0, 0.0 },       { 50.0f, 50.0, 0.0 },   { 79.0f, 79.0, 0.0 },
        { 79.5f, 81.7698, 2e-3 }, { 90.0f, taperPolynomial (90.0f), 1e-3 },
        { 100.0f, 256.0, 2e-3 },  { 120.0f, 1156.848, 5e-3 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (knobTaper (c.v), c.expected, c.tolerance) << "v = " << c.v;

    // The polynomial takes over with a step of about 2 (at 79 itself it would give ~79.3, not
    // the straight line's 79).
    EXPECT_NEAR (knobTaper (79.5f) - knobTaper (79.0f), 2.77, 0.01);
    EXPECT_NEAR (taperPolynomial (79.0f), 79.32, 0.01);
}

TEST (SectionCircuitTest, eachControlSetsExactlyItsOwnComponents)
{
    struct Case
    {
        const char* name;
        std::function<void (SectionCircuit&)> apply;
        std::map<int, double> leaves; // the components the control sets, by leaf number
    };

    // Knob 7 is step 70: y = 70 * 198.9 + 1 = 13924, which leaves 20002 - 13924 = 6078 for the
    // other side. Knob 4 gives r = 16.2 * 78 + 1 = 1264.6, and 843.4 on its other side.
    const auto y = 7.0f * 10.0f * 198.9f + 1.0f;
    const auto r = (27.0f - 27.0f * 0.4f) * 78.0f + 1.0f;

    const std::vector<Case> cases = {
        { "LO Hz", [] (SectionCircuit& c) { c.setLoFrequency (60.0f); },
          { { 12, highBranch (60).c12 }, { 14, highBranch (60).c14 } } },
        { "LO BOOST", [] (SectionCircuit& c) { c.setLoBoost (8.5f); }, { { 15, expectedTaper (85.0f) * 78 + 1 } } },
        { "LO CUT", [] (SectionCircuit& c) { c.setLoCut (3.0f); }, { { 11, 30.0 * 780 + 1 } } },
        { "HI BOOST KHz", [] (SectionCircuit& c) { c.setHiBoostFrequency (8000.0f); },
          { { 3, hiBoostCapacitor (8000) }, { 4, hiBoostInductor (8000.0f) } } },
        { "HI BOOST", [] (SectionCircuit& c) { c.setHiBoost (7.0f); }, { { 1, 20002.0 - y }, { 2, y } } },
        { "HI BOOST CURVE", [] (SectionCircuit& c) { c.setHiBoostCurve (5.0f); }, { { 5, 50.0 * 130.26 + 1 } } },
        { "HI CUT KHz", [] (SectionCircuit& c) { c.setHiCutFrequency (10000.0f); }, { { 10, hiCutCapacitor (10000) } } },
        { "HI CUT", [] (SectionCircuit& c) { c.setHiCut (4.0f); }, { { 7, r }, { 8, 2108.0 - r } } },
    };

    const auto defaults = testing::defaultPassiveComponents();

    for (const auto& c : cases)
    {
        SectionCircuit circuit;
        c.apply (circuit);

        // Going through the 16 leaves, not just the listed ones, catches a control that also moves
        // a component of another; unlisted leaves must keep their defaults.
        for (int n = 1; n <= 16; ++n)
        {
            const auto it = c.leaves.find (n);
            const auto expected = it != c.leaves.end() ? it->second : defaults[(size_t) n];
            expectRelative (leaf (circuit, n), expected, 1e-5, std::string (c.name) + ", leaf " + std::to_string (n));
        }
    }
}

TEST (SectionCircuitTest, loFrequencyTakesTheFirstFitUpTo30Hz)
{
    SectionCircuit circuit;

    // The two fits nearly meet at 30 Hz; only the right one matches to a few parts per million.
    struct Case { float hz; LoCapacitors expected; LoCapacitors other; };
    const Case cases[] = { { 30.0f, lowBranch (30.0), highBranch (30.0) },
                           { 30.001f, highBranch (30.001f), lowBranch (30.001f) } };

    for (const auto& c : cases)
    {
        circuit.setLoFrequency (c.hz);
        EXPECT_EQ (circuit.loFrequency, c.hz);
        EXPECT_LT (std::abs (leaf (circuit, 12) - c.expected.c12), std::abs (leaf (circuit, 12) - c.other.c12)) << c.hz;
        EXPECT_LT (std::abs (leaf (circuit, 14) - c.expected.c14), std::abs (leaf (circuit, 14) - c.other.c14)) << c.hz;
        expectRelative (leaf (circuit, 12), c.expected.c12, 2e-6, "C12");
        expectRelative (leaf (circuit, 14), c.expected.c14, 2e-6, "C14");
    }

    // The capacitor pairs of the switch's four positions.
    struct Pair { float hz; double c12nF, c14nF; };
    for (auto p : { Pair { 20, 32.6, 590 }, Pair { 30, 21.8, 400 }, Pair { 60, 10.8, 190 }, Pair { 100, 6.5, 120 } })
    {
        circuit.setLoFrequency (p.hz);
        EXPECT_NEAR (leaf (circuit, 12) * 1e9, p.c12nF, 0.05) << p.hz;
        EXPECT_NEAR (leaf (circuit, 14) * 1e9, p.c14nF, 5.0) << p.hz;
    }
}

TEST (SectionCircuitTest, hiBoostFrequencyFitsJoinAt16kHz)
{
    struct Case { float hz; double capacitorNF; double inductorH; };
    const Case cases[] = { { 3000.0f, 15.0, 0.1825 }, { 16000.0f, hiBoostCapacitor (16000) * 1e9, 0.0732 },
                           { 16001.0f, hiBoostCapacitor (16001) * 1e9, 0.0732 }, { 28000.0f, 1.0, 0.0317 } };

    for (const auto& c : cases)
    {
        SectionCircuit circuit;
        circuit.setHiBoostFrequency (c.hz);
        EXPECT_NEAR (leaf (circuit, 3) * 1e9, c.capacitorNF, 0.05) << c.hz;
        EXPECT_NEAR (leaf (circuit, 4), c.inductorH, 1e-4) << c.hz;
        expectRelative (leaf (circuit, 4), hiBoostInductor (c.hz), 1e-6, "L4 at " + std::to_string (c.hz));
    }

    // 16000 is the first fit's and 16001 the second's: each is nearer its own polynomial.
    SectionCircuit at16k, above16k;
    at16k.setHiBoostFrequency (16000.0f);
    above16k.setHiBoostFrequency (16001.0f);
    // The second polynomial gives about 0.073203 H at 16 kHz. The circuit must differ from that by
    // more than 1e-6, which rules the second one out, while the step to 16001 stays within 1e-4.
    const double secondAt16k = (1.59e-12 * 16000.0 * 16000.0 * 16000.0 - 9.866e-08 * 16000.0 * 16000.0 + 0.00162904 * 16000.0) / 100.0;
    EXPECT_GT (std::abs (leaf (at16k, 4) - secondAt16k), 1e-6);
    EXPECT_NEAR (leaf (at16k, 4), leaf (above16k, 4), 1e-4);
}

TEST (SectionCircuitTest, hiCutCapacitorFollowsOnly5To20kHzButTheFrequencyIsKept)
{
    struct Case { float hz; float sameAs; double nF; };
    const Case cases[] = { { 5000.0f, 5000.0f, 103.7 }, { 4000.0f, 5000.0f, 103.7 }, { 10000.0f, 10000.0f, 51.9 },
                           { 20000.0f, 20000.0f, 25.8 }, { 25000.0f, 20000.0f, 25.8 } };

    for (const auto& c : cases)
    {
        SectionCircuit circuit, reference;
        circuit.setHiCutFrequency (c.hz);
        reference.setHiCutFrequency (c.sameAs);
        // The field keeps the frequency as given, 4000 or 25000, although the capacitor is that of
        // the nearest limit.
        EXPECT_EQ (circuit.hiCutFrequency, c.hz);
        EXPECT_EQ (leaf (circuit, 10), leaf (reference, 10)) << c.hz;
        EXPECT_NEAR (leaf (circuit, 10) * 1e9, c.nF, 0.05) << c.hz;
    }
}

// Knobs outside 0 to 10 are not limited here: Hi Cut 11 gives (27 - 29.7) * 78 + 1 = -209.6. Lo
// Boost 0 still leaves 1 ohm, and Lo Boost 10 goes through the taper, 256 * 78 + 1 = 19969.
TEST (SectionCircuitTest, potentiometerEndsAndKnobsOutsideTheirRangePassThrough)
{
    struct Case { const char* name; std::function<void (SectionCircuit&)> apply; int leafNumber; double expected; };
    const std::vector<Case> cases = {
        { "LO BOOST 0", [] (SectionCircuit& c) { c.setLoBoost (0); }, 15, 1 },
        { "LO BOOST 7.9", [] (SectionCircuit& c) { c.setLoBoost (7.9f); }, 15, 6163 },
        { "LO BOOST 10", [] (SectionCircuit& c) { c.setLoBoost (10); }, 15, 19969 },
        { "LO BOOST 12", [] (SectionCircuit& c) { c.setLoBoost (12); }, 15, taperPolynomial (120.0f) * 78 + 1 },
        { "LO CUT 10", [] (SectionCircuit& c) { c.setLoCut (10); }, 11, 199681 },
        { "LO CUT -1", [] (SectionCircuit& c) { c.setLoCut (-1); }, 11, -10.0 * 780 + 1 },
        { "HI BOOST 0", [] (SectionCircuit& c) { c.setHiBoost (0); }, 1, 20001 },
        { "HI BOOST 10", [] (SectionCircuit& c) { c.setHiBoost (10); }, 2, 19891 },
        { "HI BOOST 10 (other side)", [] (SectionCircuit& c) { c.setHiBoost (10); }, 1, 111 },
        { "HI BOOST CURVE 10", [] (SectionCircuit& c) { c.setHiBoostCurve (10); }, 5, 13027 },
        { "HI CUT 0", [] (SectionCircuit& c) { c.setHiCut (0); }, 7, 2107 },
        { "HI CUT 10", [] (SectionCircuit& c) { c.setHiCut (10); }, 7, 1 },
        { "HI CUT 10 (other side)", [] (SectionCircuit& c) { c.setHiCut (10); }, 8, 2107 },
        { "HI CUT 11", [] (SectionCircuit& c) { c.setHiCut (11); }, 7, (27 - 27 * 1.1) * 78 + 1 },
    };

    for (const auto& c : cases)
    {
        SectionCircuit circuit;
        c.apply (circuit);
        EXPECT_NEAR (leaf (circuit, c.leafNumber), c.expected, std::max (0.5, std::abs (c.expected) * 1e-4)) << c.name;
    }

    // The step fields store ten times the knob, in range or not, so a caller that needs 0 to 100
    // has to limit the knob itself.
    SectionCircuit circuit;
    circuit.setLoBoost (12.0f);
    circuit.setHiCut (-2.0f);
    EXPECT_EQ (circuit.loBoostStep, 120.0f);
    EXPECT_EQ (circuit.hiCutStep, -20.0f);
}

TEST (SectionCircuitTest, curveOfTheFittedModelMatchesTheNetworkEvaluatedDirectly)
{
    constexpr int numPoints = 300;
    // The curve writes its levels into values, which is read after the conversion, so the buffers
    // must not be resized while the curve is in use.
    std::vector<float> values (numPoints), omega (numPoints);
    ResponseCurve curve;
    curve.initLogGrid (10, 35000, numPoints, values.data(), omega.data());

    // Knobs run from 0 to 10; hiKHz and hiCutKHz hold hertz, for example 8000.
    struct Setting { float loHz, loBoost, loCut, hiKHz, hiBoost, curveKnob, hiCutKHz, hiCut; };
    const Setting settings[] = { { 60, 7, 0, 8000, 0, 0, 20000, 0 },
                                 { 20, 0, 6, 3000, 9, 10, 5000, 3 },
                                 { 100, 8.5f, 2, 16000, 4, 3, 10000, 10 } };

    for (const auto& s : settings)
    {
        SectionCircuit circuit;
        circuit.setLoFrequency (s.loHz);
        circuit.setLoBoost (s.loBoost);
        circuit.setLoCut (s.loCut);
        circuit.setHiBoostFrequency (s.hiKHz);
        circuit.setHiBoost (s.hiBoost);
        circuit.setHiBoostCurve (s.curveKnob);
        circuit.setHiCutFrequency (s.hiCutKHz);
        circuit.setHiCut (s.hiCut);

        // The model multiplies its magnitude into what the curve holds, so the curve is reset to 1
        // for each setting; otherwise the previous setting would remain in it. The conversion to
        // decibels comes last, as the product is linear.
        curve.fillWithUnity();
        circuit.model.multiplyMagnitudeInto (curve);
        curve.convertToDecibels();

        // The same components from the fits' definitions, into the complex network.
        auto v = testing::defaultPassiveComponents();
        const auto lo = s.loHz <= 30 ? lowBranch (s.loHz) : highBranch (s.loHz);
        const auto yBoost = s.hiBoost * 10.0 * 198.9 + 1;
        const auto rCut = (27 - 27 * s.hiCut / 10.0) * 78 + 1;
        v[12] = lo.c12;
        v[14] = lo.c14;
        v[15] = expectedTaper (s.loBoost * 10) * 78 + 1;
        v[11] = expectedTaper (s.loCut * 10) * 780 + 1;
        v[3] = hiBoostCapacitor (s.hiKHz);
        v[4] = hiBoostInductor (s.hiKHz);
        v[1] = 20002 - yBoost;
        v[2] = yBoost;
        v[5] = s.curveKnob * 10 * 130.26 + 1;
        v[10] = hiCutCapacitor (s.hiCutKHz);
        v[7] = rCut;
        v[8] = 2108 - rCut;

        for (int i = 0; i < numPoints; ++i)
        {
            // The grid spans a ratio of 35000 / 10 = 3500 in equal logarithmic steps; dividing by
            // numPoints puts the last point one step below 35000 Hz.
            const double f = 10.0 * std::pow (3500.0, i / (double) numPoints);
            const double expectedDb = 20.0 * std::log10 (testing::passiveNetworkMagnitude (v, 2 * juce::MathConstants<double>::pi * f));
            ASSERT_NEAR (values[(size_t) i], expectedDb, 0.02) << "f = " << f << " Hz, setting LO Hz " << s.loHz;
        }
    }
}
