/*
 * Compares the filter overlay's curves and component values with a separate reference model of the
 * passive network. Knob settings go into the registry, prepare fixes the rate, size and channel
 * count, and updateCurvesNow then computes the curves that getCurves returns. The curves hold the
 * negated response in dB, one vector for each channel. The last test runs the computation on a
 * second thread while settings change.
 */
#include "chart/VORNq_FilterSpectralPlot.h"
#include "core/ORNqParamCatalogue.h"
#include "support/PassiveNetworkReference.h"
#include "support/RegistryFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
// At 48 kHz one bin is 11.71875 Hz wide, so bin 683 lies at about 8004 Hz.
constexpr int fftSize = 4096;

// Tests fill this by position, so the field order must stay. The KHz fields hold hertz: 8 kHz is
// written as 8000.
struct Settings { float loBoost, loCut, loHz, curve, hiBoost, hiKHz, hiCut, hiCutKHz, gain; };

struct OverlayTest : ::testing::Test
{
    void apply (const Settings& s, int channel = 0)
    {
        // Adding the channel to a CH1 id works only while each CH2 id directly follows its CH1
        // partner.
        auto set = [&] (int ch1Id, float v) { registry.setAutomatableValue (nullptr, ch1Id + channel, v); };
        set (engageCh1, 1.0f);
        set (loBoostCh1, s.loBoost);
        set (loCutCh1, s.loCut);
        set (loHzCh1, s.loHz);
        set (hiBoostCurveCh1, s.curve);
        set (hiBoostCh1, s.hiBoost);
        set (hiBoostKHzCh1, s.hiKHz);
        set (hiCutCh1, s.hiCut);
        set (hiCutKHzCh1, s.hiCutKHz);
        set (gainCh1, s.gain);
    }

    testing::RegistryFixture fixture;
    WfParamsManager& registry = fixture.registry;
    VORNq_FilterSpectralPlot overlay { &registry };
};

/** The components the unit's tables give for a setting, in the reference network. */
testing::PassiveComponents componentsFor (double loBoostR, double loCutR, double c12, double c14, double curveR,
                                          double hiBoostR, double c3, double l4, double hiCutR, double c10)
{
    // Indices are the component numbers themselves, whereas the overlay's leaves start at zero.
    // Entries not assigned here, such as 6, 9 and 13, keep their defaults.
    auto v = testing::defaultPassiveComponents();
    v[15] = loBoostR;
    v[11] = loCutR;
    v[12] = c12;
    v[14] = c14;
    v[5] = curveR;
    // Parts 1 and 2 are the two sides of one control and add up to 20002; parts 7 and 8 likewise
    // add up to 2108.
    v[1] = 20002 - hiBoostR;
    v[2] = hiBoostR;
    v[3] = c3;
    v[4] = l4;
    v[7] = hiCutR;
    v[8] = 2108 - hiCutR;
    v[10] = c10;
    return v;
}

double overlayValue (const testing::PassiveComponents& v, double gain, int bin)
{
    const double f = bin * sampleRate / fftSize;
    // The gain is added before the sign is turned, so 3 dB more gain lowers the value by 3.
    return -(20.0 * std::log10 (testing::passiveNetworkMagnitude (v, 2.0 * juce::MathConstants<double>::pi * f)) + gain);
}
} // namespace

TEST_F (OverlayTest, binsAreTheNegatedModelAndGain)
{
    // LO BOOST 5 -> taper 50, LO CUT 2 -> 20, LO Hz 60 -> 10 nF / 220 nF, CURVE 5 -> 84,
    // HI BOOST 4 -> 4 x 25.5 x 78 + 1, 8 kHz -> 4.31 nF / 0.092 H, HI CUT 3.3 -> step 9, 10 kHz -> 44 nF.
    apply ({ 5.0f, 2.0f, 60.0f, 5.0f, 4.0f, 8000.0f, 3.3f, 10000.0f, 3.0f });
    // In ohms the resistances are 3901, 15601, 6553, 7957 and 1405, the last from HI CUT step 9:
    // 2107 - 702.
    const auto v = componentsFor (50 * 78 + 1, 20 * 780 + 1, 10e-9, 220e-9, 84 * 78 + 1, 4 * 25.5 * 78 + 1,
                                  4.31e-9, 0.092, 2107 - 78 * 9, 44e-9);

    overlay.prepare (sampleRate, fftSize, 2);
    ASSERT_EQ (overlay.getPointCount(), fftSize);
    overlay.updateCurvesNow();

    const auto& left = overlay.getCurves()[0];
    ASSERT_EQ ((int) left.size(), fftSize);

    // Bin 0 is left out, and the highest bin checked is the one just below half the sample rate,
    // bin 2048.
    for (int bin : { 1, 2, 5, 13, 40, 100, 300, 683, 1000, 1706, 2047 })
        EXPECT_NEAR (left[(size_t) bin], overlayValue (v, 3.0, bin), 0.03) << "bin " << bin;

    // The right channel follows CH2, still at its defaults: a different curve.
    EXPECT_GT (std::abs (overlay.getCurves()[1][40] - left[40]), 0.1f);
}

TEST_F (OverlayTest, engageOffAddsExactlyZeroAndGainShiftsTheWholeCurve)
{
    apply ({ 0, 0, 20, 0, 0, 3000, 0, 20000, 0 });
    overlay.prepare (sampleRate, fftSize, 2);
    overlay.updateCurvesNow();
    // This has to be a copy, because the next updates change the overlay's own curves.
    const auto flat = overlay.getCurves()[0];

    registry.setAutomatableValue (nullptr, gainCh1, 8.0f);
    overlay.updateCurvesNow();
    for (int bin : { 3, 100, 2000 })
        EXPECT_NEAR (overlay.getCurves()[0][(size_t) bin], flat[(size_t) bin] - 8.0f, 1e-4) << bin;

    registry.setAutomatableValue (nullptr, engageCh1, 0.0f);
    overlay.updateCurvesNow();
    // The gain is still 8 dB here, so exact zeros show that switching out removes the gain as well
    // as the network.
    for (auto value : overlay.getCurves()[0])
        ASSERT_EQ (value, 0.0f);
}

TEST_F (OverlayTest, tablesOfTheKnobs)
{
    struct Case { const char* name; int id; float value; int leaf; float expected; };
    // LO BOOST is not linear: 7.9 gives taper 79, 8.0 already 84 and 10 gives 255. HI CUT runs
    // from 2107 down to 1 and stops at both ends, while HI BOOST goes on past 10, so 12 gives
    // 23869.
    const Case cases[] = {
        { "LO BOOST 7.9", loBoostCh1, 7.9f, 15, 79 * 78 + 1 },
        { "LO BOOST 8.0", loBoostCh1, 8.0f, 15, 84 * 78 + 1 },
        { "LO BOOST 10", loBoostCh1, 10.0f, 15, 255 * 78 + 1 },
        { "LO BOOST 12 (clamped)", loBoostCh1, 12.0f, 15, 255 * 78 + 1 },
        { "LO CUT 9", loCutCh1, 9.0f, 11, 146 * 780 + 1 },
        { "CURVE 10", hiBoostCurveCh1, 10.0f, 5, 167 * 78 + 1 },
        { "CURVE 0.3", hiBoostCurveCh1, 0.3f, 5, 5 * 78 + 1 }, // 1.67 x 3 = 5.01
        { "HI CUT 7.8", hiCutCh1, 7.8f, 7, 430 },
        { "HI CUT 0.15", hiCutCh1, 0.15f, 7, 2107 - 78 },
        { "HI CUT -1", hiCutCh1, -1.0f, 7, 2107 },
        { "HI CUT 11", hiCutCh1, 11.0f, 7, 1 },
        { "HI CUT 7.8 other side", hiCutCh1, 7.8f, 8, 2108 - 430 },
        { "HI BOOST 10", hiBoostCh1, 10.0f, 2, 255 * 78 + 1 },
        { "HI BOOST 12 (not clamped)", hiBoostCh1, 12.0f, 2, 12 * 25.5f * 78 + 1 },
        { "LO Hz 30", loHzCh1, 30.0f, 14, 470e-9f },
        { "HI BOOST KHz 28k", hiBoostKHzCh1, 28000.0f, 4, 0.032f },
        { "HI CUT KHz 5k", hiCutKHzCh1, 5000.0f, 10, 127e-9f },
    };

    for (const auto& c : cases)
    {
        for (int channel : { 0, 1 })
        {
            // Settings pile up from case to case without a reset, which is harmless because each
            // case reads only the leaf its own knob controls.
            registry.setAutomatableValue (nullptr, c.id + channel, c.value);
            const auto leaves = overlay.getSettings (channel).leaves;
            // The tolerance is relative because the values run from nanofarads to tens of
            // thousands of ohms; one absolute limit could not suit both.
            EXPECT_NEAR (leaves[(size_t) c.leaf - 1], c.expected, std::abs (c.expected) * 1e-6) << c.name << ", channel " << channel;
        }
    }

    EXPECT_EQ (VORNq_FilterSpectralPlot::nearestHiCutStep (7.8f), 22);
    EXPECT_EQ (VORNq_FilterSpectralPlot::nearestHiCutStep (0.15f), 1);
    EXPECT_EQ (VORNq_FilterSpectralPlot::hiCutResistance (22), 430.0f);
}

TEST_F (OverlayTest, monoSourceComputesOnlyTheFirstChannelAndBadRatesGiveNoPoints)
{
    overlay.prepare (sampleRate, fftSize, 1);
    overlay.updateCurvesNow();
    ASSERT_EQ (overlay.getCurves().size(), 1u);
    EXPECT_EQ ((int) overlay.getCurves()[0].size(), fftSize);

    // Both calls follow a valid prepare, so a count of zero also shows that the earlier points are
    // dropped.
    overlay.prepare (0.4, fftSize, 2);
    EXPECT_EQ (overlay.getPointCount(), 0);
    overlay.prepare (sampleRate, 0, 2);
    EXPECT_EQ (overlay.getPointCount(), 0);
}

TEST_F (OverlayTest, workerNeverSeesAHalfUpdatedModel)
{
    // The message thread flips every section between two settings while the worker computes.
    // Every curve must come from a whole network: a half-set component shows as a spike of
    // thousands of dB (and as a data race under the thread sanitizer).
    const Settings a { 10, 0, 20, 0, 10, 3000, 0, 20000, 0 };
    // Every field differs from a, so each switch changes all sections and the gain.
    const Settings b { 0, 10, 100, 10, 0, 28000, 10, 5000, 6 };

    overlay.prepare (sampleRate, fftSize, 2);
    apply (a);

    std::atomic<bool> stop { false };
    std::atomic<int> spikes { 0 }, computed { 0 };

    std::thread worker ([&]
                        {
                            while (! stop.load())
                            {
                                // Curves are read on the same thread that computes them, so the
                                // test itself adds no race on them.
                                overlay.updateCurvesNow();

                                for (size_t bin = 1; bin < (size_t) fftSize / 2; bin += 7)
                                {
                                    const auto v = overlay.getCurves()[0][bin];
                                    // Whole networks stay well within 80 dB, even when some knobs
                                    // are from a and others from b; larger or non-finite values
                                    // count as spikes.
                                    spikes += (std::isfinite (v) && std::abs (v) < 80.0f) ? 0 : 1;
                                }

                                ++computed;
                            }
                        });

    // Runs at least 200 switches and goes on until 50 curves are done, so a slowly starting worker
    // still overlaps with the changes.
    for (int i = 0; i < 200 || computed.load() < 50; ++i)
        apply (i % 2 == 0 ? a : b);

    // The worker must be joined before the test returns: it uses the overlay and these locals, and
    // destroying a joinable std::thread ends the program.
    stop = true;
    worker.join();

    EXPECT_EQ (spikes.load(), 0) << "in " << computed.load() << " curves";
}
