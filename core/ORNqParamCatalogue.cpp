/*
 * Describes parameters by id: name, default, choice labels and range. The tables are indexed by
 * id, so their order is the order of the ids. Stepped parameters go through SteppedValues, which
 * converts between values, choice indices and 0 to 1 proportions; knobs snap to DetentTable
 * entries or to an interval of 0.1. The ranges handed out may carry functions that point back into
 * these constant tables. Unknown ids get a fallback, not an error, and no call changes any state.
 */
#include "core/ORNqParamCatalogue.h"

#include "core/ORNqParamsManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
//==============================================================================
const char* const twoChannelNames[numAutomatableParams] = {
    "ENGAGE (CH1)",
    "ENGAGE (CH2)",
    "LO BOOST (CH1)",
    "LO BOOST (CH2)",
    "LO CUT (CH1)",
    "LO CUT (CH2)",
    "LO Hz (CH1)",
    "LO Hz (CH2)",
    "HI BOOST CURVE (CH1)",
    "HI BOOST CURVE (CH2)",
    "HI BOOST (CH1)",
    "HI BOOST (CH2)",
    "HI BOOST KHz (CH1)",
    "HI BOOST KHz (CH2)",
    "HI CUT (CH1)",
    "HI CUT (CH2)",
    "HI CUT KHz (CH1)",
    "HI CUT KHz (CH2)",
    "GAIN (CH1)",
    "GAIN (CH2)",
    "VALVE ENGAGE",
    "DSP HPF FREQUENCY (CH1)",
    "DSP HPF FREQUENCY (CH2)",
    "DSP HPF SLOPE (CH1)",
    "DSP HPF SLOPE (CH2)",
    "DSP LPF FREQUENCY (CH1)",
    "DSP LPF FREQUENCY (CH2)",
    "DSP LPF SLOPE (CH1)",
    "DSP LPF SLOPE (CH2)",
    "SNAPSHOT",
    "CHANNEL LINKED",
};

// A one-channel instance drives one half of the unit with its CH1 ids, so the CH2 ids and
// the link are left nameless.
const char* const oneChannelNames[numAutomatableParams] = {
    "ENGAGE",
    "",
    "LO BOOST",
    "",
    "LO CUT",
    "",
    "LO Hz",
    "",
    "HI BOOST CURVE",
    "",
    "HI BOOST",
    "",
    "HI BOOST KHz",
    "",
    "HI CUT",
    "",
    "HI CUT KHz",
    "",
    "GAIN",
    "",
    "VALVE ENGAGE",
    "DSP HPF FREQUENCY",
    "",
    "DSP HPF SLOPE",
    "",
    "DSP LPF FREQUENCY",
    "",
    "DSP LPF SLOPE",
    "",
    "SNAPSHOT",
    "",
};

// The position is the id, and findNonAutomatableIdByName compares these texts exactly. A changed
// text no longer finds trees that carry the old one, and an entry inserted in the middle shifts
// the names of all later ids.
const char* const nonAutomatableNames[numNonAutomatableParams] = {
    "IS CONNECTED",
    "CONNECTED DEV SN",
    "CONNECTED DEV CHANNEL",
    "SHOULD BE CONNECTED",
    "CONNECTED DEVICE INFO",
    "PROCESSOR BUS COUNT",
    "QUANTIZE KNOBS",
    "SCALE FACTOR",
    "SNAPSHOT VISIBLE",
    "CAN UNDO",
    "CAN REDO",
    "CAN PASTE",
    "SELECTED PRESET",
    "HARDWARE IN LEVEL L",
    "HARDWARE IN LEVEL R",
    "HARDWARE OUT LEVEL L",
    "HARDWARE OUT LEVEL R",
    "MOUSE OVER EDITOR",
    "MOUSE OVER FILTER",
    "MOUSE DRAG FILTER",
    "MOUSE OVER CHART",
    "MOUSE OVER PARAM",
    "SNAPSHOT ENGAGE",
    "SNAPSHOT LO BOOST",
    "SNAPSHOT LO CUT",
    "SNAPSHOT LO HZ",
    "SNAPSHOT BANDWIDTH",
    "SNAPSHOT HI BOOST",
    "SNAPSHOT HI BOOST KHZ",
    "SNAPSHOT HI CUT",
    "SNAPSHOT HI CUT KHZ",
    "SNAPSHOT GAIN",
    "SNAPSHOT HPF FREQ",
    "SNAPSHOT HPF ENGAGE",
    "ANALYSER RESOLUTION",
    "ANALYSER SPEED",
    "ANALYSER SLOPE",
    "ANALYSER ZOOM",
    "ANALYSER FREEZE",
    "ANALYSER ON/OFF",
    "ANALYSER CHANNEL",
    "ANALYSER HEIGHT",
    "ANALYSER SETTINGS WINDOW OPEN",
    "SELECTED CHANNEL",
    "DOUBLE WINDOW",
    "AUDITING OPTION",
    "FILTER AUDITION (LEFT)",
    "FILTER AUDITION (RIGHT)",
    "HANDLE X DRAG HPF (LEFT)",
    "HANDLE X DRAG HPF (RIGHT)",
    "HANDLE X DRAG LPF (LEFT)",
    "HANDLE X DRAG LPF (RIGHT)",
    "HANDLE XY DRAG LO CUT (LEFT)",
    "HANDLE XY DRAG LO CUT (RIGHT)",
    "HANDLE XY DRAG LO BOOST (LEFT)",
    "HANDLE XY DRAG LO BOOST (RIGHT)",
    "HANDLE XY DRAG HI CUT (LEFT)",
    "HANDLE XY DRAG HI CUT (RIGHT)",
    "HANDLE XYQ DRAG HI BOOST (LEFT)",
    "HANDLE XYQ DRAG HI BOOST (RIGHT)",
    "HINTS VISIBLE",
    "HINT DESCRIPTION",
    "AUTOMATABLE PARAM ID",
    "NON AUTOMATABLE PARAM ID",
    "CHART CURSOR XY COORD",
};

const double defaultValues[numAutomatableParams] = {
    1.0, 1.0, // engage
    0.0, 0.0, // lo boost
    0.0, 0.0, // lo cut
    20.0, 20.0, // lo Hz
    0.0, 0.0, // hi boost curve
    0.0, 0.0, // hi boost
    3000.0, 3000.0, // hi boost kHz
    0.0, 0.0, // hi cut
    5000.0, 5000.0, // hi cut kHz
    0.0, 0.0, // gain
    0.0, // valve
    20.0, 20.0, // hpf frequency
    0.0, 0.0, // hpf slope
    20000.0, 20000.0, // lpf frequency
    0.0, 0.0, // lpf slope
    0.0, // snapshot
    1.0, // channel linked
};

//==============================================================================
// The stepped parameters: legal values, labels, and the midpoints between neighbours that
// decide which value a plain number belongs to.
template <size_t N>
struct SteppedValues
{
    double values[N];
    const char* labels[N];
    // thresholds[i] separates values[i] from values[i + 1], so the three arrays have to change
    // together, and the thresholds must ascend for indexOf to stop at the right one.
    double thresholds[N - 1];

    static constexpr int size() noexcept { return (int) N; }

    // Counts the thresholds that v has reached, so a value on a threshold belongs to the upper
    // step: for lo Hz, 24.9 gives index 0 and 25 gives 1. Values beyond the ends give the end
    // indices.
    int indexOf (double v) const noexcept
    {
        int index = 0;

        // Written as "not below" so that a not-a-number falls through to the last value,
        // exactly as a chain of "below" tests does.
        while (index < (int) N - 1 && !(v < thresholds[index]))
            ++index;

        return index;
    }

    double valueAtProportion (double proportion) const noexcept
    {
        // Halves round to even in the default rounding mode: with the three hi cut frequencies,
        // 0.25 becomes 0.5 and then index 0, while 0.75 becomes 1.5 and then index 2.
        const auto index = std::nearbyint (proportion * (double) (N - 1));

        // The bounds are tested while the index is still a double, because converting a negative,
        // huge or not-a-number double to size_t is undefined. Not-a-number gives the first value
        // here, but the last one in indexOf.
        if (!(index > 0.0)) // not-a-number included
            return values[0];

        return values[index < (double) (N - 1) ? (size_t) index : N - 1];
    }

    juce::StringArray getLabels() const
    {
        juce::StringArray result;

        for (auto* label : labels)
            result.add (label);

        return result;
    }
};

const SteppedValues<4> loHzValues { { 20.0, 30.0, 60.0, 100.0 }, { "20", "30", "60", "100" }, { 25.0, 45.0, 80.0 } };

const SteppedValues<10> hiBoostKHzValues {
    { 3000.0, 4000.0, 5000.0, 6000.0, 8000.0, 10000.0, 12000.0, 16000.0, 20000.0, 28000.0 },
    { "3k", "4k", "5k", "6k", "8k", "10k", "12k", "16k", "20k", "28k" },
    { 3500.0, 4500.0, 5500.0, 7000.0, 9000.0, 11000.0, 14000.0, 18000.0, 24000.0 }
};

const SteppedValues<3> hiCutKHzValues { { 5000.0, 10000.0, 20000.0 }, { "5k", "10k", "20k" }, { 7500.0, 15000.0 } };

// Serves the labels and the index conversions only. getAutomatableRange gives the slopes a plain
// range with an interval of 12, so a change here has to be repeated there.
const SteppedValues<3> slopeValues { { 0.0, 12.0, 24.0 }, { "OFF", "12", "24" }, { 6.0, 18.0 } };

// Builds a range in which the steps, not the Hz, are evenly spaced; the functions ignore the start
// and end passed to them. For lo Hz, 60 has index 2 and becomes 2/3, which converts back to 60.
// Snapping 50 also gives 60, as 50 is past the threshold of 45.
template <size_t N>
juce::NormalisableRange<double> makeSteppedRange (const SteppedValues<N>& steps)
{
    using Range = juce::NormalisableRange<double>;
    const auto* s = &steps; // the tables are static, so the functions may keep a pointer

    return Range (
        steps.values[0],
        steps.values[N - 1],
        [s] (double, double, double proportion)
        { return s->valueAtProportion (proportion); },
        [s] (double, double, double value)
        { return (double) s->indexOf (value) / (double) (N - 1); },
        [s] (double, double, double value)
        { return s->values[(size_t) s->indexOf (value)]; });
}

//==============================================================================
// Detent tables in tenths of the knob position (tenths of a dB for the gain).
const int knobDetents[] = { 0, 8, 14, 20, 26, 32, 38, 44, 50, 56, 62, 68, 74, 80, 86, 92, 100 };
const int hiCutDetents[] = { 0, 7, 14, 22, 29, 37, 44, 51, 59, 66, 74, 79, 83, 87, 90, 94, 100 };
// Holds every entry of hiCutDetents and at least one more between neighbours, so a knob resting on
// a detent stays there when quantising is turned off.
const int hiCutSteps[] = { 0, 3, 7, 11, 14, 18, 22, 25, 29, 33, 37, 40, 44, 48, 51, 55, 59,
                           62, 66, 70, 74, 77, 79, 81, 83, 85, 87, 88, 90, 92, 94, 96, 98, 100 };
const int gainDetents[] = { -80, -70, -60, -50, -40, -30, -20, -10, 0, 10, 20, 30, 40, 50, 60, 70, 80 };

// A view of a table, copied into the range functions. It owns nothing, so the array must outlive
// every range made from it. The array must also be ascending, because nearest does a binary
// search.
struct DetentTable
{
    const int* begin;
    const int* end;

    /** The entry closest to a; a tie goes to the larger entry, and values beyond the ends
        take the end entries. */
    double nearest (double a) const noexcept
    {
        const auto* next = std::lower_bound (begin, end, a, [] (int entry, double x)
                                             { return entry < x; });

        if (next == begin)
            return *begin;

        if (next == end)
            return *(end - 1);

        const auto* previous = next - 1;
        // Both neighbours exist by now. Between 14 and 20, 16 gives 14, while 17 is a tie and the
        // strict comparison picks 20.
        return (a - *previous < *next - a) ? *previous : *next;
    }
};

template <size_t N>
DetentTable makeTable (const int (&entries)[N]) noexcept
{
    return { entries, entries + N };
}

// The entries run from 0 to 100, which is both ten times the value and a hundred times the
// proportion, hence the two divisors. With knobDetents a proportion of 0.33 becomes 33, the
// nearest entry is 32 and the value is 3.2, whose own proportion is 0.32.
juce::NormalisableRange<double> makeKnobDetentRange (DetentTable table)
{
    using Range = juce::NormalisableRange<double>;

    // Rounding to a whole tenth comes before the search and can decide it: with knobDetents, 1.66
    // becomes 17, a tie between 14 and 20, and so snaps to 2.0.
    return Range (
        0.0,
        10.0,
        [table] (double, double, double p)
        { return table.nearest (std::nearbyint (100.0 * p)) / 10.0; },
        [table] (double, double, double v)
        { return table.nearest (std::nearbyint (10.0 * v)) / 100.0; },
        [table] (double, double, double v)
        { return table.nearest (std::nearbyint (10.0 * v)) / 10.0; });
}

// Here the proportion covers 160 tenths of a dB starting at -80. A proportion of 0.55 gives 8,
// which snaps to the entry 10, so the value is 1.0 dB; its own proportion is (10 + 80) / 160 =
// 0.5625.
juce::NormalisableRange<double> makeGainDetentRange()
{
    using Range = juce::NormalisableRange<double>;
    const auto table = makeTable (gainDetents);

    return Range (
        -8.0,
        8.0,
        [table] (double, double, double p)
        { return table.nearest (std::nearbyint (160.0 * p - 80.0)) / 10.0; },
        [table] (double, double, double v)
        { return (table.nearest (std::nearbyint (10.0 * v)) + 80.0) / 160.0; },
        [table] (double, double, double v)
        { return table.nearest (std::nearbyint (10.0 * v)) / 10.0; });
}

bool isInAutomatableRange (int id) noexcept { return id >= 0 && id < numAutomatableParams; }

// Has to name the same ids as the boolean cases of getParamKind. A switch needs no value table, as
// its value is its choice index.
bool isSwitch (int id) noexcept
{
    return id == engageCh1 || id == engageCh2 || id == valveEngage || id == channelLinked;
}

bool isSlope (int id) noexcept
{
    return id == dspHpfSlopeCh1 || id == dspHpfSlopeCh2 || id == dspLpfSlopeCh1 || id == dspLpfSlopeCh2;
}

/** Rounds half to even, keeping out-of-range values and not-a-number inside int. */
int roundToIntHalfEven (float v) noexcept
{
    if (std::isnan (v))
        return 0;

    // Stops one short of the largest int so that valueToChoiceIndex can add 1 without overflow.
    // The limit is a double because a float cannot hold it exactly.
    constexpr double limit = (double) std::numeric_limits<int>::max() - 1.0;
    return (int) juce::jlimit (-limit, limit, (double) std::nearbyint (v));
}

juce::var arrayOfDefaults (std::initializer_list<int> ids)
{
    juce::Array<juce::var> values;

    // The drag handles hold what the registry holds, i.e. the single-precision defaults.
    for (auto id : ids)
        values.add ((double) (float) getParamDefaultValue (id));

    return values;
}
} // namespace

//==============================================================================
double getParamDefaultValue (int id)
{
    return isInAutomatableRange (id) ? defaultValues[id] : 0.0;
}

// An id not listed here, an unknown one included, counts as continuous. A new switch or stepped
// parameter therefore has to be added here as well as to the helpers and switch statements that
// supply its labels, values and range.
AutomatableParamKind ORNqParamsManager::getParamKind (int id)
{
    switch (id)
    {
        case engageCh1:
        case engageCh2:
        case valveEngage:
        case channelLinked:
            return AutomatableParamKind::boolean;

        case loHzCh1:
        case loHzCh2:
        case hiBoostKHzCh1:
        case hiBoostKHzCh2:
        case hiCutKHzCh1:
        case hiCutKHzCh2:
        case dspHpfSlopeCh1:
        case dspHpfSlopeCh2:
        case dspLpfSlopeCh1:
        case dspLpfSlopeCh2:
            return AutomatableParamKind::rangedChoice;

        case snapshot:
            return AutomatableParamKind::snapshot;

        default:
            return AutomatableParamKind::continuous;
    }
}

// A label's position is its choice index, except for the snapshot, whose index is the number
// shown: "1" is at position 0 but has index 1.
juce::StringArray getChoiceLabels (int id)
{
    if (isSwitch (id))
        return { "OFF", "ON" };

    switch (id)
    {
        case loHzCh1:
        case loHzCh2:
            return loHzValues.getLabels();

        case hiBoostKHzCh1:
        case hiBoostKHzCh2:
            return hiBoostKHzValues.getLabels();

        case hiCutKHzCh1:
        case hiCutKHzCh2:
            return hiCutKHzValues.getLabels();

        case snapshot:
        {
            juce::StringArray labels;

            for (int number = 1; number <= 32; ++number)
                labels.add (juce::String (number));

            return labels;
        }

        default:
            break;
    }

    if (isSlope (id))
        return slopeValues.getLabels();

    // Reached by ids that have no choices of their own, such as the knobs, and by unknown ids.
    return { "CHOICE 1", "CHOICE 2" };
}

float choiceIndexToValue (int id, int choiceIndex)
{
    // An index beyond the choices (negative ones included) selects the last choice.
    auto valueAt = [choiceIndex] (const auto& steps)
    {
        const auto last = steps.size() - 1;
        // The last index fails this test too, but the fallback is the entry it asks for.
        return (float) steps.values[(choiceIndex >= 0 && choiceIndex < last) ? choiceIndex : last];
    };

    if (isSwitch (id))
        return (float) choiceIndex;

    if (isSlope (id))
        return valueAt (slopeValues);

    switch (id)
    {
        case loHzCh1:
        case loHzCh2:
            return valueAt (loHzValues);
        case hiBoostKHzCh1:
        case hiBoostKHzCh2:
            return valueAt (hiBoostKHzValues);
        case hiCutKHzCh1:
        case hiCutKHzCh2:
            return valueAt (hiCutKHzValues);
        case snapshot:
            // The index is the snapshot number that the labels show, 1 to 32.
            return (float) choiceIndex - 1.0f;
        default:
            return 0.0f;
    }
}

// Accepts values between the legal ones: for the hi boost kHz, 6999 gives index 3 (6k) and 7000
// gives index 4 (8k). Ids without choices give 0.
int valueToChoiceIndex (int id, float value)
{
    // A half rounds to even, so 0.5 is still off and 0.51 is on. Not-a-number differs from 0 and
    // counts as on.
    if (isSwitch (id))
        return std::nearbyint (value) != 0.0f ? 1 : 0;

    if (isSlope (id))
        return slopeValues.indexOf (value);

    switch (id)
    {
        case loHzCh1:
        case loHzCh2:
            return loHzValues.indexOf (value);
        case hiBoostKHzCh1:
        case hiBoostKHzCh2:
            return hiBoostKHzValues.indexOf (value);
        case hiCutKHzCh1:
        case hiCutKHzCh2:
            return hiCutKHzValues.indexOf (value);
        case snapshot:
            // Snapshot values count from 0: 4.0 becomes 5, which choiceIndexToValue turns back
            // into 4.0.
            return roundToIntHalfEven (value) + 1;
        default:
            return 0;
    }
}

// The two id ranges rely on lo boost and lo cut being neighbours, and likewise the hi boost curve
// and hi boost; by the name tables these are ids 2 to 5 and 8 to 11. A parameter inserted between
// them would be treated as a knob.
bool isKnobParam (int id) noexcept
{
    return (id >= loBoostCh1 && id <= loCutCh2) || (id >= hiBoostCurveCh1 && id <= hiBoostCh2)
           || id == hiCutCh1 || id == hiCutCh2 || id == gainCh1 || id == gainCh2;
}

// Hi cut and gain are tested first because isKnobParam accepts them too and would give them the
// range of the other knobs. Without quantising, hi cut still snaps to a table, the finer one,
// while the others move in steps of 0.1.
juce::NormalisableRange<double> getKnobRange (int id, bool quantised)
{
    if (id == hiCutCh1 || id == hiCutCh2)
        return makeKnobDetentRange (quantised ? makeTable (hiCutDetents) : makeTable (hiCutSteps));

    if (id == gainCh1 || id == gainCh2)
        return quantised ? makeGainDetentRange() : juce::NormalisableRange<double> (-8.0, 8.0, 0.1);

    if (isKnobParam (id))
        return quantised ? makeKnobDetentRange (makeTable (knobDetents)) : juce::NormalisableRange<double> (0.0, 10.0, 0.1);

    // Not a knob; the interval of 0 means that nothing is snapped.
    return { 0.0, 1.0, 0.0 };
}

juce::NormalisableRange<double> getAutomatableRange (int id, bool quantised)
{
    // The frequency intervals are what a float 0.01 widens to.
    constexpr double frequencyInterval = (double) 0.01f;

    if (isKnobParam (id))
        return getKnobRange (id, quantised);

    // An interval of 12 from 0 leaves just the values of slopeValues, and like its thresholds it
    // moves 6 up to 12 and 18 up to 24.
    if (isSlope (id))
        return { 0.0, 24.0, 12.0 };

    switch (id)
    {
        case loHzCh1:
        case loHzCh2:
            return makeSteppedRange (loHzValues);
        case hiBoostKHzCh1:
        case hiBoostKHzCh2:
            return makeSteppedRange (hiBoostKHzValues);
        case hiCutKHzCh1:
        case hiCutKHzCh2:
            return makeSteppedRange (hiCutKHzValues);
        case dspHpfFrequencyCh1:
        case dspHpfFrequencyCh2:
            return { 20.0, 500.0, frequencyInterval };
        case dspLpfFrequencyCh1:
        case dspLpfFrequencyCh2:
            return { 1000.0, 20000.0, frequencyInterval };
        default:
            // Switches and the snapshot build their own choice ranges.
            return { 0.0, 1.0, 0.0 };
    }
}

juce::String getAutomatableParamName (int id, bool oneChannel)
{
    if (!isInAutomatableRange (id))
        return {};

    // The mode changes the text but not the id: id 2 is "LO BOOST" or "LO BOOST (CH1)".
    return oneChannel ? oneChannelNames[id] : twoChannelNames[id];
}

juce::String getNonAutomatableParamName (int id)
{
    if (id < 0 || id >= numNonAutomatableParams)
        return {};

    return nonAutomatableNames[id];
}

//==============================================================================
juce::NormalisableRange<double> ORNqParamsManager::getNonAutomatableRange (int id)
{
    // Each range listed here contains the default from getNonAutomatableDefault, such as 8 in 6 to
    // 10, and both have to change together. Other ids get 0 to 1 without snapping.
    switch (id)
    {
        case scaleFactor:
            return { 0.5, 2.0, (double) 0.001f };
        case analyserResolution:
            return { 6.0, 10.0, 1.0 };
        case analyserSpeed:
            return { 0.0, 1.0, 0.01 };
        case analyserSlope:
            return { -6.0, 6.0, 0.1 };
        case analyserZoom:
            return { -120.0, -30.0, 0.1 };
        case selectedChannel:
        case doubleWindow:
            return { 0.0, 1.0, 1.0 };
        case filterAuditionLeft:
        case filterAuditionRight:
            return { 0.0, 6.0, 1.0 };
        default:
            return { 0.0, 1.0, 0.0 };
    }
}

// Writes id only on success, so callers have to test the result before they use it. The first
// match wins, which is why the names must be unique.
bool ORNqParamsManager::findNonAutomatableIdByName (const juce::ValueTree& tree, int& id)
{
    const auto name = tree.getProperty ("NAME").toString();

    for (int i = 0; i < numNonAutomatableParams; ++i)
    {
        if (name == nonAutomatableNames[i])
        {
            id = i;
            return true;
        }
    }

    return false;
}

// The type of the returned var is part of the answer: flags are bool, the scale factor is a double
// and the XY handles are arrays. Writing 1 for 1.0 would change the type.
juce::var getNonAutomatableDefault (int id)
{
    switch (id)
    {
        case isConnected:
        case quantizeKnobs:
        case snapshotVisible:
        case canUndo:
        case canRedo:
        case canPaste:
        case mouseOverEditor:
        case mouseOverChart:
        case analyserFreeze:
        case analyserOnOff:
        case analyserSettingsWindowOpen:
        case doubleWindow:
        case auditingOption:
        case hintsVisible:
            return false;

        case shouldBeConnected:
        case snapshotEngage:
        case snapshotLoBoost:
        case snapshotLoCut:
        case snapshotLoHz:
        case snapshotBandwidth:
        case snapshotHiBoost:
        case snapshotHiBoostKHz:
        case snapshotHiCut:
        case snapshotHiCutKHz:
        case snapshotGain:
        case snapshotHpfFreq:
        case snapshotHpfEngage:
            return true;

        case connectedDevSn:
            return (juce::int64) 0;

        case connectedDevChannel:
        case selectedChannel:
        case filterAuditionLeft:
        case filterAuditionRight:
            return 0;

        case processorBusCount:
        case analyserChannel:
            return 2;

        case analyserHeight:
            return 1;

        case analyserResolution:
            return 8;

        case mouseOverFilter:
        case mouseDragFilter:
            return 0x4000; // no section

        case mouseOverParam:
            // Cannot be mistaken for a parameter id, as those count up from 0.
            return std::numeric_limits<int>::min();

        case scaleFactor:
            return 1.0;

        case hardwareInLevelL:
        case hardwareInLevelR:
        case hardwareOutLevelL:
        case hardwareOutLevelR:
            return -100.0;

        case analyserSpeed:
            return 0.75;

        case analyserSlope:
            return 0.0;

        case analyserZoom:
            return -80.0;

        case handleXDragHpfLeft:
        case handleXDragHpfRight:
            // Left and right both take the CH1 default, which holds as long as the CH1 and CH2
            // entries of defaultValues agree.
            return (double) (float) getParamDefaultValue (dspHpfFrequencyCh1);

        case handleXDragLpfLeft:
        case handleXDragLpfRight:
            return (double) (float) getParamDefaultValue (dspLpfFrequencyCh1);

        case handleXYDragLoCutLeft:
        case handleXYDragLoCutRight:
            // The frequency comes first, then the amount, here 20 and 0. The lo boost handles
            // below share the same frequency parameter and so start at the same place.
            return arrayOfDefaults ({ loHzCh1, loCutCh1 });

        case handleXYDragLoBoostLeft:
        case handleXYDragLoBoostRight:
            return arrayOfDefaults ({ loHzCh1, loBoostCh1 });

        case handleXYDragHiCutLeft:
        case handleXYDragHiCutRight:
            return arrayOfDefaults ({ hiCutKHzCh1, hiCutCh1 });

        case handleXYQDragHiBoostLeft:
        case handleXYQDragHiBoostRight:
            return arrayOfDefaults ({ hiBoostKHzCh1, hiBoostCh1, hiBoostCurveCh1 });

        case chartCursorXYCoord:
            return juce::Array<juce::var> { 0.0, 0.0 };

        case selectedPreset:
            return juce::String ("Default");

        case hintDescription:
            return juce::String();

        case connectedDeviceInfo:
        case automatableParamId:
        case nonAutomatableParamId:
        default:
            // Stands for no id in the two request parameters; Wf_ComponentWithHint writes the same
            // -1 when the mouse leaves. Unknown ids end here as well.
            return -1;
    }
}
