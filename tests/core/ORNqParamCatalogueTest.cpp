#include "core/ORNqParamCatalogue.h"
#include "core/ORNqParamsManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using Range = juce::NormalisableRange<double>;

// Detent tables in tenths, written out here so that the expectations below do not lean on the
// code under test.
const std::vector<int> knobTenths { 0, 8, 14, 20, 26, 32, 38, 44, 50, 56, 62, 68, 74, 80, 86, 92, 100 };
const std::vector<int> hiCutQuantisedTenths { 0, 7, 14, 22, 29, 37, 44, 51, 59, 66, 74, 79, 83, 87, 90, 94, 100 };
const std::vector<int> hiCutStepTenths { 0, 3, 7, 11, 14, 18, 22, 25, 29, 33, 37, 40, 44, 48, 51, 55, 59,
                                         62, 66, 70, 74, 77, 79, 81, 83, 85, 87, 88, 90, 92, 94, 96, 98, 100 };

bool hasRemapFunctions (const Range& range)
{
    // A linear range gives back the proportion of 35 % of its span; every stepped or detent
    // table here moves that value to one of its entries, which lies elsewhere.
    return std::abs (range.convertTo0to1 (range.start + 0.35 * (range.end - range.start)) - 0.35) > 1.0e-9;
}

//==============================================================================
TEST (ORNqParamCatalogue, kindsOfEveryId)
{
    using K = AutomatableParamKind;
    const K expected[] = { K::boolean, K::boolean, K::continuous, K::continuous, K::continuous,
                           K::continuous, K::rangedChoice, K::rangedChoice, K::continuous, K::continuous,
                           K::continuous, K::continuous, K::rangedChoice, K::rangedChoice, K::continuous,
                           K::continuous, K::rangedChoice, K::rangedChoice, K::continuous, K::continuous,
                           K::boolean, K::continuous, K::continuous, K::rangedChoice, K::rangedChoice,
                           K::continuous, K::continuous, K::rangedChoice, K::rangedChoice, K::snapshot,
                           K::boolean };
    static_assert (std::size (expected) == numAutomatableParams);

    for (int id = 0; id < numAutomatableParams; ++id)
        EXPECT_EQ (ORNqParamsManager::getParamKind (id), expected[id]) << "id " << id;

    EXPECT_EQ (ORNqParamsManager::getParamKind (-1), K::continuous);
    EXPECT_EQ (ORNqParamsManager::getParamKind (31), K::continuous);
}

TEST (ORNqParamCatalogue, defaultsOfEveryId)
{
    const double expected[] = { 1, 1, 0, 0, 0, 0, 20, 20, 0, 0, 0, 0, 3000, 3000, 0, 0,
                                5000, 5000, 0, 0, 0, 20, 20, 0, 0, 20000, 20000, 0, 0, 0, 1 };
    static_assert (std::size (expected) == numAutomatableParams);

    for (int id = 0; id < numAutomatableParams; ++id)
        EXPECT_EQ (getParamDefaultValue (id), expected[id]) << "id " << id;

    EXPECT_EQ (getParamDefaultValue (-1), 0.0);
    EXPECT_EQ (getParamDefaultValue (31), 0.0);
}

TEST (ORNqParamCatalogue, knobIds)
{
    const std::vector<int> knobs { 2, 3, 4, 5, 8, 9, 10, 11, 14, 15, 18, 19 };

    for (int id = -1; id <= numAutomatableParams; ++id)
        EXPECT_EQ (isKnobParam (id), std::find (knobs.begin(), knobs.end(), id) != knobs.end()) << "id " << id;
}

//==============================================================================
TEST (ORNqParamCatalogue, choiceLabels)
{
    const juce::StringArray onOff { "OFF", "ON" };
    const juce::StringArray loHz { "20", "30", "60", "100" };
    const juce::StringArray hiBoostKHz { "3k", "4k", "5k", "6k", "8k", "10k", "12k", "16k", "20k", "28k" };
    const juce::StringArray hiCutKHz { "5k", "10k", "20k" };
    const juce::StringArray slope { "OFF", "12", "24" };
    const juce::StringArray fallback { "CHOICE 1", "CHOICE 2" };

    const std::vector<std::pair<std::vector<int>, juce::StringArray>> cases {
        { { 0, 1, 20, 30 }, onOff },
        { { 6, 7 }, loHz },
        { { 12, 13 }, hiBoostKHz },
        { { 16, 17 }, hiCutKHz },
        { { 23, 24, 27, 28 }, slope },
        { { -1, 2, 3, 4, 5, 8, 9, 10, 11, 14, 15, 18, 19, 21, 22, 25, 26, 31 }, fallback },
    };

    for (const auto& [ids, labels] : cases)
        for (auto id : ids)
            EXPECT_EQ (getChoiceLabels (id), labels) << "id " << id;

    const auto snapshotLabels = getChoiceLabels (snapshot);
    ASSERT_EQ (snapshotLabels.size(), 32);
    EXPECT_EQ (snapshotLabels[0], "1");
    EXPECT_EQ (snapshotLabels[9], "10");
    EXPECT_EQ (snapshotLabels[31], "32");
}

TEST (ORNqParamCatalogue, choiceIndexToValue)
{
    struct Case
    {
        int id;
        int index;
        float value;
    };
    const Case cases[] = {
        { 0, 0, 0.0f },
        { 0, 1, 1.0f },
        { 30, 1, 1.0f },
        { 20, 5, 5.0f }, // switches pass k on
        { 6, 0, 20.0f },
        { 7, 2, 60.0f },
        { 6, 3, 100.0f },
        { 6, 4, 100.0f },
        { 6, -1, 100.0f },
        { 12, 0, 3000.0f },
        { 12, 3, 6000.0f },
        { 13, 8, 20000.0f },
        { 12, 9, 28000.0f },
        { 12, 42, 28000.0f },
        { 12, -1, 28000.0f },
        { 16, 0, 5000.0f },
        { 17, 1, 10000.0f },
        { 16, 2, 20000.0f },
        { 16, 7, 20000.0f },
        { 16, -3, 20000.0f },
        { 23, 0, 0.0f },
        { 24, 1, 12.0f },
        { 27, 2, 24.0f },
        { 28, -1, 24.0f },
        { 29, 1, 0.0f },
        { 29, 32, 31.0f },
        { 29, 0, -1.0f },
        { 2, 1, 0.0f },
        { 18, 3, 0.0f },
        { 31, 1, 0.0f },
        { -1, 1, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (choiceIndexToValue (c.id, c.index), c.value) << "id " << c.id << " index " << c.index;
}

TEST (ORNqParamCatalogue, valueToChoiceIndex)
{
    struct Case
    {
        int id;
        float value;
        int index;
    };
    const Case cases[] = {
        // Switches: rounded half to even, then anything but 0 is on.
        { 0, 0.0f, 0 },
        { 0, 0.5f, 0 },
        { 0, 0.6f, 1 },
        { 0, -0.5f, 0 },
        { 0, -0.6f, 1 },
        { 1, 1.5f, 1 },
        { 20, 2.5f, 1 },
        { 30, 0.49f, 0 },
        // Thresholds sit at the midpoints; the midpoint itself belongs to the upper choice.
        { 6, 24.99f, 0 },
        { 6, 25.0f, 1 },
        { 7, 44.0f, 1 },
        { 6, 45.0f, 2 },
        { 6, 79.0f, 2 },
        { 6, 80.0f, 3 },
        { 6, 5000.0f, 3 },
        { 6, -50.0f, 0 },
        { 12, 3499.0f, 0 },
        { 12, 3500.0f, 1 },
        { 12, 5499.0f, 2 },
        { 12, 6800.0f, 3 },
        { 12, 7000.0f, 4 },
        { 13, 10999.0f, 5 },
        { 13, 11000.0f, 6 },
        { 12, 17999.0f, 7 },
        { 12, 18000.0f, 8 },
        { 12, 23999.0f, 8 },
        { 12, 24000.0f, 9 },
        { 16, 7499.0f, 0 },
        { 16, 7500.0f, 1 },
        { 17, 14999.0f, 1 },
        { 17, 15000.0f, 2 },
        { 23, 5.99f, 0 },
        { 24, 6.0f, 1 },
        { 27, 17.99f, 1 },
        { 28, 18.0f, 2 },
        // Snapshot: the number shown to the user, 1 to 32.
        { 29, 0.0f, 1 },
        { 29, 31.0f, 32 },
        { 29, 0.5f, 1 },
        { 29, 1.5f, 3 },
        { 29, 2.5f, 3 },
        { 29, 2.6f, 4 },
        { 2, 7.0f, 0 },
        { 31, 1.0f, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (valueToChoiceIndex (c.id, c.value), c.index) << "id " << c.id << " value " << c.value;
}

TEST (ORNqParamCatalogue, choiceValuesMapBackToTheirIndex)
{
    const std::pair<int, int> idsAndCounts[] = { { 0, 2 }, { 6, 4 }, { 12, 10 }, { 16, 3 }, { 23, 3 }, { 28, 3 }, { 30, 2 } };

    for (auto [id, count] : idsAndCounts)
        for (int k = 0; k < count; ++k)
            EXPECT_EQ (valueToChoiceIndex (id, choiceIndexToValue (id, k)), k) << "id " << id << " index " << k;

    for (int number = 1; number <= 32; ++number)
        EXPECT_EQ (valueToChoiceIndex (snapshot, choiceIndexToValue (snapshot, number)), number);

    EXPECT_EQ (getChoiceLabels (snapshot)[valueToChoiceIndex (snapshot, 0.0f) - 1], "1");
}

//==============================================================================
TEST (ORNqParamCatalogue, steppedFrequencyRanges)
{
    struct Case
    {
        int id;
        double start, end;
        std::vector<double> values;
    };
    const Case cases[] = {
        { 6, 20, 100, { 20, 30, 60, 100 } },
        { 13, 3000, 28000, { 3000, 4000, 5000, 6000, 8000, 10000, 12000, 16000, 20000, 28000 } },
        { 16, 5000, 20000, { 5000, 10000, 20000 } },
    };

    for (const auto& c : cases)
    {
        for (auto quantised : { false, true })
        {
            const auto range = getAutomatableRange (c.id, quantised);
            EXPECT_EQ (range.start, c.start);
            EXPECT_EQ (range.end, c.end);

            const auto last = (double) c.values.size() - 1.0;

            for (size_t k = 0; k < c.values.size(); ++k)
            {
                const auto proportion = (double) k / last;
                EXPECT_EQ (range.convertFrom0to1 (proportion), c.values[k]) << "id " << c.id << " k " << k;
                EXPECT_DOUBLE_EQ (range.convertTo0to1 (c.values[k]), proportion) << "id " << c.id << " k " << k;
                EXPECT_EQ (range.snapToLegalValue (c.values[k]), c.values[k]) << "id " << c.id << " k " << k;
            }
        }
    }
}

TEST (ORNqParamCatalogue, steppedFrequencyConversions)
{
    struct Case
    {
        int id;
        double in;
        double proportion;
        double snapped;
    };
    const Case cases[] = {
        { 6, 24.9, 0.0, 20 },
        { 6, 25, 1.0 / 3.0, 30 },
        { 6, 44.9, 1.0 / 3.0, 30 },
        { 7, 45, 2.0 / 3.0, 60 },
        { 7, 80, 1.0, 100 },
        { 6, 1.0e6, 1.0, 100 },
        { 6, -5, 0.0, 20 },
        { 12, 6800, 3.0 / 9.0, 6000 },
        { 12, 7000, 4.0 / 9.0, 8000 },
        { 12, 23999, 8.0 / 9.0, 20000 },
        { 12, 24000, 1.0, 28000 },
        { 12, 100, 0.0, 3000 },
        { 16, 7499, 0.0, 5000 },
        { 16, 7500, 0.5, 10000 },
        { 17, 14999, 0.5, 10000 },
        { 17, 15000, 1.0, 20000 },
    };

    for (const auto& c : cases)
    {
        const auto range = getAutomatableRange (c.id, false);
        EXPECT_DOUBLE_EQ (range.convertTo0to1 (c.in), c.proportion) << "id " << c.id << " value " << c.in;
        EXPECT_EQ (range.snapToLegalValue (c.in), c.snapped) << "id " << c.id << " value " << c.in;
    }
}

TEST (ORNqParamCatalogue, steppedProportionsRoundHalfToEven)
{
    // 0.5 * 9 = 4.5 goes to index 4 (8 kHz), 0.25 * 2 = 0.5 to index 0 and 0.75 * 2 = 1.5 to index 2.
    EXPECT_EQ (getAutomatableRange (hiBoostKHzCh1, false).convertFrom0to1 (0.5), 8000.0);
    EXPECT_EQ (getAutomatableRange (hiCutKHzCh1, false).convertFrom0to1 (0.25), 5000.0);
    EXPECT_EQ (getAutomatableRange (hiCutKHzCh1, false).convertFrom0to1 (0.75), 20000.0);
    EXPECT_EQ (getAutomatableRange (loHzCh1, false).convertFrom0to1 (0.5), 60.0);
    EXPECT_EQ (getAutomatableRange (loHzCh1, false).convertFrom0to1 (0.1), 20.0);
}

TEST (ORNqParamCatalogue, linearAndSwitchRanges)
{
    const double floatHundredth = 0.009999999776482582;

    struct Case
    {
        int id;
        double start, end, interval;
    };
    const Case cases[] = {
        { 21, 20, 500, floatHundredth },
        { 22, 20, 500, floatHundredth },
        { 25, 1000, 20000, floatHundredth },
        { 26, 1000, 20000, floatHundredth },
        { 23, 0, 24, 12 },
        { 24, 0, 24, 12 },
        { 27, 0, 24, 12 },
        { 28, 0, 24, 12 },
        { 0, 0, 1, 0 },
        { 1, 0, 1, 0 },
        { 20, 0, 1, 0 },
        { 29, 0, 1, 0 },
        { 30, 0, 1, 0 },
        { -1, 0, 1, 0 },
        { 31, 0, 1, 0 },
    };

    for (const auto& c : cases)
    {
        for (auto quantised : { false, true })
        {
            const auto range = getAutomatableRange (c.id, quantised);
            EXPECT_EQ (range.start, c.start) << "id " << c.id;
            EXPECT_EQ (range.end, c.end) << "id " << c.id;
            EXPECT_EQ (range.interval, c.interval) << "id " << c.id;
            EXPECT_EQ (range.skew, 1.0) << "id " << c.id;
            EXPECT_FALSE (hasRemapFunctions (range)) << "id " << c.id;
        }
    }

    const auto slopeRange = getAutomatableRange (dspHpfSlopeCh1, false);
    EXPECT_EQ (slopeRange.snapToLegalValue (5.9), 0.0);
    EXPECT_EQ (slopeRange.snapToLegalValue (6.0), 12.0);
    EXPECT_EQ (slopeRange.snapToLegalValue (19.0), 24.0);
}

//==============================================================================
TEST (ORNqParamCatalogue, knobRangeWithoutQuantisationIsLinear)
{
    for (int id : { 2, 3, 4, 5, 8, 9, 10, 11 })
    {
        const auto range = getKnobRange (id, false);
        EXPECT_EQ (range.start, 0.0);
        EXPECT_EQ (range.end, 10.0);
        EXPECT_EQ (range.interval, 0.1);
        EXPECT_FALSE (hasRemapFunctions (range)) << "id " << id;
        EXPECT_NEAR (range.snapToLegalValue (3.33), 3.3, 1e-9);
    }

    for (int id : { 18, 19 })
    {
        const auto range = getKnobRange (id, false);
        EXPECT_EQ (range.start, -8.0);
        EXPECT_EQ (range.end, 8.0);
        EXPECT_EQ (range.interval, 0.1);
        EXPECT_FALSE (hasRemapFunctions (range)) << "id " << id;
    }

    const auto other = getKnobRange (dspHpfFrequencyCh1, true);
    EXPECT_EQ (other.start, 0.0);
    EXPECT_EQ (other.end, 1.0);
    EXPECT_EQ (other.interval, 0.0);
}

TEST (ORNqParamCatalogue, knobRangeSelection)
{
    // Which table each id and setting uses, told apart by 3.3: a knob detent snaps it to 3.2,
    // the linear range and the HI CUT steps keep it, and the quantised HI CUT takes 3.7 (2.9 and
    // 3.7 tie).
    struct Case
    {
        int id;
        bool quantised;
        double snapOf33;
        bool stepped;
    };
    const Case cases[] = {
        { 2, true, 3.2, true },
        { 11, true, 3.2, true },
        { 2, false, 3.3, false },
        { 14, false, 3.3, true },
        { 15, false, 3.3, true },
        { 14, true, 3.7, true },
        { 15, true, 3.7, true },
    };

    for (const auto& c : cases)
    {
        const auto range = getKnobRange (c.id, c.quantised);
        EXPECT_EQ (range.start, 0.0);
        EXPECT_EQ (range.end, 10.0);
        EXPECT_NEAR (range.snapToLegalValue (3.3), c.snapOf33, 1e-12) << "id " << c.id;
        EXPECT_EQ (hasRemapFunctions (range), c.stepped) << "id " << c.id;
    }

    EXPECT_TRUE (hasRemapFunctions (getKnobRange (gainCh1, true)));

    // The automatable range of a knob is the knob range of the setting given.
    EXPECT_DOUBLE_EQ (getAutomatableRange (loBoostCh1, true).snapToLegalValue (3.3), 3.2);
    EXPECT_NEAR (getAutomatableRange (loBoostCh1, false).snapToLegalValue (3.3), 3.3, 1e-12);
}

/** Nearest entry of a table in tenths; ties go to the larger entry. */
double nearestTenth (const std::vector<int>& table, int a)
{
    int best = table.front();

    for (auto entry : table)
        if (std::abs (entry - a) <= std::abs (best - a))
            best = entry;

    return best;
}

TEST (ORNqParamCatalogue, detentsAgainstTables)
{
    // Every tenth of the knob's travel, and a little beyond both ends, against a plain linear
    // scan of the table.
    struct Table
    {
        int id;
        bool quantised;
        const std::vector<int>* tenths;
    };
    const Table tables[] = { { 2, true, &knobTenths }, { 14, true, &hiCutQuantisedTenths }, { 14, false, &hiCutStepTenths } };

    for (const auto& t : tables)
    {
        const auto range = getKnobRange (t.id, t.quantised);

        for (int tenth = -20; tenth <= 120; ++tenth)
        {
            const auto v = tenth / 10.0;
            const auto expected = nearestTenth (*t.tenths, tenth);
            EXPECT_DOUBLE_EQ (range.snapToLegalValue (v), expected / 10.0) << "id " << t.id << " v " << v;
            EXPECT_DOUBLE_EQ (range.convertTo0to1 (v), expected / 100.0) << "id " << t.id << " v " << v;
        }

        for (int percent = 0; percent <= 100; ++percent)
            EXPECT_DOUBLE_EQ (range.convertFrom0to1 (percent / 100.0), nearestTenth (*t.tenths, percent) / 10.0)
                << "id " << t.id << " p " << percent;
    }
}

TEST (ORNqParamCatalogue, detentTiesAndEdgeValues)
{
    struct Case
    {
        int id;
        bool quantised;
        double value;
        double snapped;
    };
    const Case cases[] = {
        { 2, true, 0.4, 0.8 }, // between 0 and 0.8: the larger
        { 2, true, 0.3, 0.0 },
        { 2, true, 1.1, 1.4 }, // between 0.8 and 1.4
        { 2, true, 2.25, 2.0 }, // 22.5 tenths rounds to 22 (half to even), nearer 2.0 than 2.6
        { 2, true, 12.0, 10.0 },
        { 2, true, -3.0, 0.0 },
        { 14, false, 9.6, 9.6 },
        { 14, true, 9.6, 9.4 },
        { 14, false, 9.7, 9.8 },
        { 14, true, 9.7, 10.0 },
        { 15, true, 8.1, 8.3 }, // 7.9 and 8.3 tie at 8.1
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (getKnobRange (c.id, c.quantised).snapToLegalValue (c.value), c.snapped)
            << "id " << c.id << " value " << c.value;

    const auto knob = getKnobRange (loCutCh1, true);
    EXPECT_DOUBLE_EQ (knob.snapToLegalValue (3.3), 3.2);
    EXPECT_DOUBLE_EQ (knob.convertTo0to1 (3.3), 0.32);
    EXPECT_DOUBLE_EQ (knob.convertTo0to1 (2.25), 0.20);

    // 0.625 is exactly 62.5 percent: half to even gives 62, nearer 5.9 than 6.6.
    EXPECT_DOUBLE_EQ (getKnobRange (hiCutCh1, true).convertFrom0to1 (0.625), 5.9);
}

TEST (ORNqParamCatalogue, gainDetents)
{
    const auto range = getKnobRange (gainCh2, true);
    EXPECT_EQ (range.start, -8.0);
    EXPECT_EQ (range.end, 8.0);

    struct Case
    {
        double value;
        double snapped;
        double proportion;
    };
    const Case cases[] = {
        { 0.4, 0.0, 0.5 },
        { 0.5, 1.0, 90.0 / 160.0 },
        { -0.5, 0.0, 0.5 },
        { -0.6, -1.0, 70.0 / 160.0 },
        { 8.0, 8.0, 1.0 },
        { 9.5, 8.0, 1.0 },
        { -12.0, -8.0, 0.0 },
        { 3.14, 3.0, 110.0 / 160.0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ (range.snapToLegalValue (c.value), c.snapped) << "value " << c.value;
        EXPECT_DOUBLE_EQ (range.convertTo0to1 (c.value), c.proportion) << "value " << c.value;
    }

    struct FromCase
    {
        double proportion;
        double value;
    };
    const FromCase fromCases[] = {
        { 0.0, -8.0 }, { 1.0, 8.0 }, { 0.5, 0.0 }, { 0.53125, 1.0 }, // 160 p - 80 = 5: a tie between 0 and 1 dB
        { 0.46875, 0.0 }, // -5: between -1 and 0 dB
        { 0.515625, 0.0 }, // 2.5 rounds to 2
    };

    for (const auto& c : fromCases)
        EXPECT_DOUBLE_EQ (range.convertFrom0to1 (c.proportion), c.value) << "p " << c.proportion;
}

//==============================================================================
TEST (ORNqParamCatalogue, nonAutomatableRanges)
{
    struct Case
    {
        int id;
        double start, end, interval;
    };
    const Case cases[] = {
        { 7, 0.5, 2.0, 0.0010000000474974513 },
        { 34, 6, 10, 1 },
        { 35, 0, 1, 0.01 },
        { 36, -6, 6, 0.1 },
        { 37, -120, -30, 0.1 },
        { 43, 0, 1, 1 },
        { 44, 0, 1, 1 },
        { 46, 0, 6, 1 },
        { 47, 0, 6, 1 },
        { 5, 0, 1, 0 },
        { 0, 0, 1, 0 },
        { 45, 0, 1, 0 },
        { 64, 0, 1, 0 },
        { 65, 0, 1, 0 },
        { -1, 0, 1, 0 },
    };

    for (const auto& c : cases)
    {
        const auto range = ORNqParamsManager::getNonAutomatableRange (c.id);
        EXPECT_EQ (range.start, c.start) << "id " << c.id;
        EXPECT_EQ (range.end, c.end) << "id " << c.id;
        EXPECT_EQ (range.interval, c.interval) << "id " << c.id;
        EXPECT_EQ (range.skew, 1.0) << "id " << c.id;
    }
}

enum class VarType
{
    boolean,
    int32,
    int64,
    real,
    string,
    array
};

VarType typeOf (const juce::var& v)
{
    if (v.isBool())
        return VarType::boolean;
    if (v.isInt())
        return VarType::int32;
    if (v.isInt64())
        return VarType::int64;
    if (v.isDouble())
        return VarType::real;
    if (v.isString())
        return VarType::string;
    if (v.isArray())
        return VarType::array;
    ADD_FAILURE() << "unexpected var type";
    return VarType::string;
}

TEST (ORNqParamCatalogue, nonAutomatableDefaultsAndTypes)
{
    using T = VarType;
    struct Case
    {
        int id;
        T type;
        juce::var value;
    };
    const auto pair = [] (double a, double b)
    { return juce::var (juce::Array<juce::var> { a, b }); };

    const Case cases[] = {
        { 0, T::boolean, false },
        { 1, T::int64, (juce::int64) 0 },
        { 2, T::int32, 0 },
        { 3, T::boolean, true },
        { 4, T::int32, -1 },
        { 5, T::int32, 2 },
        { 6, T::boolean, false },
        { 7, T::real, 1.0 },
        { 8, T::boolean, false },
        { 9, T::boolean, false },
        { 10, T::boolean, false },
        { 11, T::boolean, false },
        { 12, T::string, "Default" },
        { 13, T::real, -100.0 },
        { 14, T::real, -100.0 },
        { 15, T::real, -100.0 },
        { 16, T::real, -100.0 },
        { 17, T::boolean, false },
        { 18, T::int32, 0x4000 },
        { 19, T::int32, 0x4000 },
        { 20, T::boolean, false },
        { 21, T::int32, std::numeric_limits<int>::min() },
        { 22, T::boolean, true },
        { 23, T::boolean, true },
        { 24, T::boolean, true },
        { 25, T::boolean, true },
        { 26, T::boolean, true },
        { 27, T::boolean, true },
        { 28, T::boolean, true },
        { 29, T::boolean, true },
        { 30, T::boolean, true },
        { 31, T::boolean, true },
        { 32, T::boolean, true },
        { 33, T::boolean, true },
        { 34, T::int32, 8 },
        { 35, T::real, 0.75 },
        { 36, T::real, 0.0 },
        { 37, T::real, -80.0 },
        { 38, T::boolean, false },
        { 39, T::boolean, false },
        { 40, T::int32, 2 },
        { 41, T::int32, 1 },
        { 42, T::boolean, false },
        { 43, T::int32, 0 },
        { 44, T::boolean, false },
        { 45, T::boolean, false },
        { 46, T::int32, 0 },
        { 47, T::int32, 0 },
        { 48, T::real, 20.0 },
        { 49, T::real, 20.0 },
        { 50, T::real, 20000.0 },
        { 51, T::real, 20000.0 },
        { 52, T::array, pair (20, 0) },
        { 53, T::array, pair (20, 0) },
        { 54, T::array, pair (20, 0) },
        { 55, T::array, pair (20, 0) },
        { 56, T::array, pair (5000, 0) },
        { 57, T::array, pair (5000, 0) },
        { 58, T::array, juce::Array<juce::var> { 3000.0, 0.0, 0.0 } },
        { 59, T::array, juce::Array<juce::var> { 3000.0, 0.0, 0.0 } },
        { 60, T::boolean, false },
        { 61, T::string, "" },
        { 62, T::int32, -1 },
        { 63, T::int32, -1 },
        { 64, T::array, pair (0, 0) },
        { 65, T::int32, -1 },
        { 1000, T::int32, -1 },
        { -1, T::int32, -1 },
    };
    static_assert (std::size (cases) == numNonAutomatableParams + 3);

    for (const auto& c : cases)
    {
        const auto value = getNonAutomatableDefault (c.id);
        EXPECT_EQ (typeOf (value), c.type) << "id " << c.id;

        if (c.type == T::array)
        {
            ASSERT_EQ (value.size(), c.value.size()) << "id " << c.id;

            for (int i = 0; i < value.size(); ++i)
            {
                EXPECT_TRUE (value[i].isDouble()) << "id " << c.id << " element " << i;
                EXPECT_EQ ((double) value[i], (double) c.value[i]) << "id " << c.id << " element " << i;
            }
        }
        else
        {
            EXPECT_TRUE (value.equalsWithSameType (c.value)) << "id " << c.id << ": " << value.toString();
        }
    }
}

//==============================================================================
TEST (ORNqParamCatalogue, automatableNames)
{
    // A paired id's two-channel name is its one-channel name with the channel appended; the
    // CH2 half of a pair is nameless on one channel.
    const std::vector<int> unpaired { valveEngage, snapshot, channelLinked };

    for (int id = 0; id < numAutomatableParams; ++id)
    {
        if (std::find (unpaired.begin(), unpaired.end(), id) != unpaired.end())
            continue;

        const bool isCh1 = (id < valveEngage) ? (id % 2 == 0) : (id % 2 == 1);
        const auto ch1 = isCh1 ? id : id - 1;
        const auto bare = getAutomatableParamName (ch1, true);

        EXPECT_FALSE (bare.isEmpty()) << "id " << id;
        EXPECT_EQ (getAutomatableParamName (id, false), bare + (isCh1 ? " (CH1)" : " (CH2)")) << "id " << id;
        EXPECT_EQ (getAutomatableParamName (id, true), isCh1 ? bare : juce::String()) << "id " << id;
    }

    struct Case
    {
        int id;
        const char* two;
        const char* one;
    };
    const Case cases[] = {
        { 0, "ENGAGE (CH1)", "ENGAGE" },
        { 7, "LO Hz (CH2)", "" },
        { 8, "HI BOOST CURVE (CH1)", "HI BOOST CURVE" },
        { 12, "HI BOOST KHz (CH1)", "HI BOOST KHz" },
        { 17, "HI CUT KHz (CH2)", "" },
        { 18, "GAIN (CH1)", "GAIN" },
        { 20, "VALVE ENGAGE", "VALVE ENGAGE" },
        { 21, "DSP HPF FREQUENCY (CH1)", "DSP HPF FREQUENCY" },
        { 27, "DSP LPF SLOPE (CH1)", "DSP LPF SLOPE" },
        { 29, "SNAPSHOT", "SNAPSHOT" },
        { 30, "CHANNEL LINKED", "" },
        { 31, "", "" },
        { -1, "", "" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (getAutomatableParamName (c.id, false), c.two) << "id " << c.id;
        EXPECT_EQ (getAutomatableParamName (c.id, true), c.one) << "id " << c.id;
    }
}

juce::ValueTree treeNamed (const juce::var& name)
{
    juce::ValueTree tree ("PARAM");
    tree.setProperty ("NAME", name, nullptr);
    return tree;
}

TEST (ORNqParamCatalogue, nonAutomatableNamesAreFoundByName)
{
    for (int id = 0; id < numNonAutomatableParams; ++id)
    {
        int found = -1;
        EXPECT_TRUE (ORNqParamsManager::findNonAutomatableIdByName (treeNamed (getNonAutomatableParamName (id)), found));
        EXPECT_EQ (found, id);
    }

    const std::pair<int, const char*> spotChecks[] = {
        { 0, "IS CONNECTED" },
        { 6, "QUANTIZE KNOBS" },
        { 28, "SNAPSHOT HI BOOST KHZ" },
        { 39, "ANALYSER ON/OFF" },
        { 46, "FILTER AUDITION (LEFT)" },
        { 59, "HANDLE XYQ DRAG HI BOOST (RIGHT)" },
        { 60, "HINTS VISIBLE" },
        { 64, "CHART CURSOR XY COORD" },
    };

    for (auto [id, name] : spotChecks)
        EXPECT_EQ (getNonAutomatableParamName (id), name);

    EXPECT_EQ (getNonAutomatableParamName (65), juce::String());
    EXPECT_EQ (getNonAutomatableParamName (-1), juce::String());
}

TEST (ORNqParamCatalogue, findByNameRejectsNearMisses)
{
    for (const juce::var& name : { juce::var ("Hints Visible"), juce::var ("HINTS VISIBLE "), juce::var (""),
                                   juce::var ("ENGAGE (CH1)"), juce::var() })
    {
        int id = 42;
        EXPECT_FALSE (ORNqParamsManager::findNonAutomatableIdByName (treeNamed (name), id)) << name.toString();
        EXPECT_EQ (id, 42);
    }

    int id = 42;
    EXPECT_FALSE (ORNqParamsManager::findNonAutomatableIdByName (juce::ValueTree ("PARAM"), id));
    EXPECT_EQ (id, 42);
}
} // namespace
