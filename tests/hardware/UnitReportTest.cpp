/*
 * Checks the functions that turn unit report fields into parameter values and back, and the
 * writers that put raw values into a 64-byte payload. Two tables drive the broad tests:
 * automatableFields says which bytes and bits belong to an id, and legalValues pairs each raw
 * value with the parameter value expected for it. Raw values stay at their bit position within the
 * byte, so converters and writers can be chained without shifting. Writers are run on payloads
 * with known contents, so a change outside a field shows up as well as a wrong value inside it.
 * The last tests cover the parts of the payload read or filled by UnitReport itself: levels,
 * device information and the keep-alive.
 */
#include "hardware/UnitReport.h"

#include "core/ORNqParamCatalogue.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using Payload = std::array<juce::uint8, 64>;

/** A payload whose every byte differs, so that a writer touching the wrong bits shows. */
Payload patternedPayload()
{
    Payload p;

    // 37 is odd, so i * 37 has a different low byte for each of the 64 positions, and the XOR
    // keeps them different. The cast drops the higher bits: i = 1 gives 0xA5 ^ 0x25 = 0x80, and i
    // = 7 gives 259, low byte 0x03, hence 0xA6.
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = (juce::uint8) (0xA5 ^ (i * 37));

    return p;
}

// The report layout, written out from the unit's protocol: the field of each automatable id.
struct Field
{
    int id;
    // More than one entry means the same bits are repeated in each byte, as VALVE ENGAGE is in 25
    // and 39.
    std::vector<int> bytes; // every byte the field is written to
    juce::uint8 mask; // the field's bits (0xFF: the whole byte)
};

// Several fields share a byte, so their masks must not overlap: byte 25 holds ENGAGE (0x20), VALVE
// ENGAGE (0x10) and HI CUT KHz (0x03). A CH2 field lies 14 bytes after its CH1 partner, as 12 and
// 26 do for LO BOOST.
const std::vector<Field> automatableFields = {
    { engageCh1, { 25 }, 0x20 },
    { engageCh2, { 39 }, 0x20 },
    { loBoostCh1, { 12 }, 0xFF },
    { loBoostCh2, { 26 }, 0xFF },
    { loCutCh1, { 14 }, 0xFF },
    { loCutCh2, { 28 }, 0xFF },
    { loHzCh1, { 24 }, 0x03 },
    { loHzCh2, { 38 }, 0x03 },
    { hiBoostCurveCh1, { 20 }, 0xFF },
    { hiBoostCurveCh2, { 34 }, 0xFF },
    { hiBoostCh1, { 16 }, 0xFF },
    { hiBoostCh2, { 30 }, 0xFF },
    { hiBoostKHzCh1, { 24 }, 0xF0 },
    { hiBoostKHzCh2, { 38 }, 0xF0 },
    { hiCutCh1, { 18 }, 0xFF },
    { hiCutCh2, { 32 }, 0xFF },
    { hiCutKHzCh1, { 25 }, 0x03 },
    { hiCutKHzCh2, { 39 }, 0x03 },
    { gainCh1, { 22 }, 0xFF },
    { gainCh2, { 36 }, 0xFF },
    { valveEngage, { 25, 39 }, 0x10 },
    { channelLinked, { 40 }, 0x02 },
};

// These ids use the plain scale of tenths, the default case of legalValues. HI CUT and GAIN also
// fill a whole byte, but have scales and tests of their own.
const std::vector<int> knobIds = { loBoostCh1, loBoostCh2, loCutCh1, loCutCh2, hiBoostCurveCh1, hiBoostCurveCh2, hiBoostCh1, hiBoostCh2 };

// The HI CUT scale in tenths, as the unit's front panel is marked.
const int hiCutTenths[34] = { 0, 3, 7, 11, 14, 18, 22, 25, 29, 33, 37, 40, 44, 48, 51, 55, 59,
                              62, 66, 70, 74, 77, 79, 81, 83, 85, 87, 88, 90, 92, 94, 96, 98, 100 };

/** The raw values a field can legally carry, each paired with its parameter value. */
struct LegalValue
{
    // In place within the byte, not shifted down: ENGAGE on is 0x20, not 1.
    int raw;
    double value;
};

std::vector<LegalValue> legalValues (int id)
{
    std::vector<LegalValue> values;

    switch (id)
    {
        case engageCh1:
        case engageCh2:
            return { { 0, 0.0 }, { 0x20, 1.0 } };
        case valveEngage:
            return { { 0, 0.0 }, { 0x10, 1.0 } };
        case channelLinked:
            return { { 0, 0.0 }, { 0x02, 1.0 } };
        case hiCutCh1:
        case hiCutCh2:
            for (int step = 0; step < 34; ++step)
                values.push_back ({ step, hiCutTenths[step] / 10.0 });
            return values;
        case gainCh1:
        case gainCh2:
            // The scale runs downwards: raw 0 is +8.0 dB, raw 30 is +5.0 and raw 160 is -8.0.
            for (int raw = 0; raw <= 160; ++raw)
                values.push_back ({ raw, (80 - raw) / 10.0 });
            return values;
        case loHzCh1:
        case loHzCh2:
        case hiBoostKHzCh1:
        case hiBoostKHzCh2:
        case hiCutKHzCh1:
        case hiCutKHzCh2:
        {
            // The choices of the catalogue, in order; HI BOOST KHz keeps its index in the high nibble.
            const int shift = (id == hiBoostKHzCh1 || id == hiBoostKHzCh2) ? 4 : 0;

            // Index 3 of HI BOOST KHz becomes raw 0x30, while index 3 of an unshifted field would
            // stay 3.
            for (int index = 0; index < getChoiceLabels (id).size(); ++index)
                values.push_back ({ index << shift, (double) choiceIndexToValue (id, index) });

            return values;
        }
        default:
            for (int raw = 0; raw <= 100; ++raw)
                values.push_back ({ raw, raw / 10.0 });
            return values;
    }
}

/** Nearest HI CUT step by exhaustive search, a tie going to the higher step. */
int nearestStepByBruteForce (float value)
{
    // The product is rounded as a float before it is widened, so 0.15f gives exactly 1.5 and
    // remains a tie between the table's 0 and 3.
    const double t = (double) (value * 10.0f);
    int best = 0;

    // Steps are tried in rising order, and <= lets a later one replace an equally near one. For
    // 0.5 the scaled value 5 is 2 away from both 3 (step 1) and 7 (step 2), so step 2 wins.
    for (int step = 1; step < 34; ++step)
        if (std::abs (t - hiCutTenths[step]) <= std::abs (t - hiCutTenths[best]))
            best = step;

    return best;
}
} // namespace

//==============================================================================
TEST (UnitReport, EveryLegalRawValueConvertsToItsParameterValueAndBack)
{
    for (auto& field : automatableFields)
    {
        const auto fromRaw = makeFromRawConverter (field.id);
        const auto toRaw = makeToRawConverter (field.id);

        for (auto legal : legalValues (field.id))
        {
            SCOPED_TRACE ("id " + std::to_string (field.id) + " raw " + std::to_string (legal.raw));
            const float value = fromRaw (legal.raw);

            EXPECT_NEAR (value, legal.value, 1e-5);
            // The converter's own float goes back in, not the exact decimal. 0.7f lies slightly
            // below 0.7, so truncating its exact tenfold value would give 6, yet raw 7 has to come
            // back as 7.
            EXPECT_EQ (toRaw (value), legal.raw);
        }
    }
}

TEST (UnitReport, IdsWithoutAFieldAreNeutral)
{
    // The loop relies on these ids being consecutive, and includes snapshot.
    for (int id = dspHpfFrequencyCh1; id <= snapshot; ++id)
    {
        auto payload = patternedPayload();
        const auto before = payload;

        // Each maker must return something callable even for an id without a field, since the
        // result is called at once. -1 is no legal raw value, so it can stand for "no field", and
        // the writer must leave the payload alone.
        EXPECT_EQ (makeFromRawConverter (id) (5), -1.0f) << id;
        EXPECT_EQ (makeToRawConverter (id) (5.0f), -1) << id;
        makeReportFieldWriter (id) (payload.data(), 0x7F);
        EXPECT_EQ (payload, before) << id;
    }
}

TEST (UnitReport, KnobsTruncateTenthsAndOutOfRangeValuesFollowTheSameRule)
{
    struct Case
    {
        float value;
        int raw;
    };

    for (auto id : knobIds)
    {
        const auto toRaw = makeToRawConverter (id);
        const auto fromRaw = makeFromRawConverter (id);

        // 0.19 is 1.9 tenths and drops to 1, where rounding would give 2. 30.0 becomes 300: the
        // converter does not clamp, and only the writer cuts the number down to a byte.
        for (auto c : { Case { 10.0f, 100 }, Case { 0.05f, 0 }, Case { 0.19f, 1 }, Case { 3.7f, 37 }, Case { 30.0f, 300 } })
            EXPECT_EQ (toRaw (c.value), c.raw) << "id " << id << " value " << c.value;

        EXPECT_NEAR (fromRaw (37), 3.7, 1e-6);
        EXPECT_NEAR (fromRaw (255), 25.5, 1e-5);

        // A raw beyond one byte keeps its low 8 bits: 300 is stored as 44.
        auto payload = patternedPayload();
        makeReportFieldWriter (id) (payload.data(), 300);
        // The search result is dereferenced directly, so an id added to knobIds needs an entry in
        // automatableFields too.
        const auto byte = (size_t) std::find_if (automatableFields.begin(), automatableFields.end(), [id] (const Field& f)
                                                 { return f.id == id; })
                              ->bytes[0];
        EXPECT_EQ (payload[byte], 44) << id;
    }
}

TEST (UnitReport, GainIsEightDecibelsAroundRawEighty)
{
    const auto toRaw = makeToRawConverter (gainCh1);
    const auto fromRaw = makeFromRawConverter (gainCh2);

    EXPECT_EQ (toRaw (8.0f), 0);
    EXPECT_EQ (toRaw (0.0f), 80);
    EXPECT_EQ (toRaw (-8.0f), 160);
    // Unlike the knobs, gain rounds. The raw value is 80 minus ten times the gain, with a half
    // going up: 0.05 gives 79.5 and so 80, -0.05 gives 80.5 and so 81, and 0.06 gives 79.4 and so
    // 79.
    EXPECT_EQ (toRaw (0.05f), 80);
    EXPECT_EQ (toRaw (-0.05f), 81);
    EXPECT_EQ (toRaw (0.04f), 80);
    EXPECT_EQ (toRaw (0.06f), 79);

    EXPECT_EQ (fromRaw (80), 0.0f);
    EXPECT_NEAR (fromRaw (1), 7.9, 1e-6);
    EXPECT_NEAR (fromRaw (200), -12.0, 1e-6); // beyond the range, by the same rule
}

TEST (UnitReport, HiCutTableAndNearestStep)
{
    const auto fromRaw = makeFromRawConverter (hiCutCh1);

    // Every table value maps back to its own step; beyond the table, the last step.
    for (int step = 0; step < 34; ++step)
        EXPECT_EQ (findNearestHiCutStep (fromRaw (step)), step) << step;

    // 34 is the first raw value past the 34 steps, numbered 0 to 33, and 255 is the largest a byte
    // can hold. Both must read as the last step's 10.0.
    EXPECT_EQ (fromRaw (34), 10.0f);
    EXPECT_EQ (fromRaw (255), 10.0f);

    struct Case
    {
        float value;
        int step;
    };

    // Ties and the ends of the scale: 9.9 is midway between 9.8 and 10.0 and goes up to step 33,
    // while -3.0 and 12.0 stop at the first and last step. 8.95 is no tie, being nearer to 9.0
    // (step 28) than to 8.8.
    for (auto c : { Case { 0.15f, 1 }, Case { 9.9f, 33 }, Case { 5.0f, 14 }, Case { -3.0f, 0 }, Case { 12.0f, 33 },
                    Case { 8.95f, 28 }, Case { 0.5f, 2 } })
        EXPECT_EQ (findNearestHiCutStep (c.value), c.step) << c.value;

    // Everywhere on a fine grid, bisection agrees with an exhaustive search.
    for (int hundredths = -100; hundredths <= 1100; ++hundredths)
    {
        const float value = (float) hundredths / 100.0f;
        // The grid passes both ends of the scale and hits midpoints such as 0.15 exactly. ASSERT
        // stops at the first mismatch instead of reporting up to 1201 of them.
        ASSERT_EQ (findNearestHiCutStep (value), nearestStepByBruteForce (value)) << value;
    }
}

TEST (UnitReport, SteppedFieldsSplitAtMidpointsWithTheMidpointGoingUp)
{
    for (int id : { loHzCh1, hiBoostKHzCh2, hiCutKHzCh1 })
    {
        const auto toRaw = makeToRawConverter (id);
        const auto values = legalValues (id);

        for (size_t i = 0; i + 1 < values.size(); ++i)
        {
            const auto midpoint = (float) ((values[i].value + values[i + 1].value) / 2.0);

            EXPECT_EQ (toRaw (midpoint), values[i + 1].raw) << id << " at " << midpoint;
            // nextafter gives the closest float below the midpoint, so the split is pinned to a
            // single float step.
            EXPECT_EQ (toRaw (std::nextafter (midpoint, -1.0f)), values[i].raw) << id << " below " << midpoint;
        }

        EXPECT_EQ (toRaw (-1.0e6f), values.front().raw) << id;
        EXPECT_EQ (toRaw (1.0e6f), values.back().raw) << id;
    }

    // The loop above takes HI BOOST KHz from CH2; these two lines pin CH1, where the switch from
    // index 3 to index 4 falls above 6999 and no higher than 7000.
    EXPECT_EQ (makeToRawConverter (hiBoostKHzCh1) (6999.0f), 0x30);
    EXPECT_EQ (makeToRawConverter (hiBoostKHzCh1) (7000.0f), 0x40);
}

TEST (UnitReport, RawValuesOutsideTheRangeAreConvertedNotRejected)
{
    const auto hiBoostKHz = makeFromRawConverter (hiBoostKHzCh1);

    EXPECT_EQ (hiBoostKHz (0x97 & 0xF0), 28000.0f); // index 9
    EXPECT_EQ (hiBoostKHz (0xF0), 28000.0f);
    // The low byte of -16 is 0xF0, so this expects the same result as the line before, and a
    // negative raw must not become a negative index.
    EXPECT_EQ (hiBoostKHz (-16), 28000.0f);
    EXPECT_EQ (makeFromRawConverter (hiCutKHzCh2) (3), 20000.0f);
    EXPECT_EQ (makeFromRawConverter (loHzCh1) (3), 100.0f);
    EXPECT_EQ (makeToRawConverter (loHzCh2) (10.0f), 0);

    for (int id : { engageCh1, valveEngage, channelLinked })
    {
        // 0xFF has the bit of each of these flags set, along with bits of other fields, and must
        // still read as exactly 1.0.
        EXPECT_EQ (makeFromRawConverter (id) (0xFF), 1.0f) << id;
        EXPECT_EQ (makeToRawConverter (id) (0.5f), 0) << id; // on means more than half
    }
}

TEST (UnitReport, WritersChangeOnlyTheirFieldsBits)
{
    for (auto& field : automatableFields)
    {
        const auto write = makeReportFieldWriter (field.id);

        for (auto legal : legalValues (field.id))
        {
            SCOPED_TRACE ("id " + std::to_string (field.id) + " raw " + std::to_string (legal.raw));
            // Each value starts from a fresh pattern, so bits left by the previous write cannot
            // hide a missing one.
            const auto before = patternedPayload();
            auto payload = before;
            write (payload.data(), legal.raw);

            for (int i = 0; i < 64; ++i)
            {
                const bool inField = std::find (field.bytes.begin(), field.bytes.end(), i) != field.bytes.end();
                // Outside the field the mask is 0, which makes the next check compare the whole
                // byte.
                const juce::uint8 mask = inField ? field.mask : 0;

                EXPECT_EQ (payload[(size_t) i] & ~mask & 0xFF, before[(size_t) i] & ~mask & 0xFF) << "byte " << i;

                if (inField)
                    EXPECT_EQ (payload[(size_t) i] & mask, legal.raw & mask) << "byte " << i;
            }
        }
    }

    // HI BOOST KHz keeps LO Hz's bits: 0x97 with 0x20 written reads 0x27.
    Payload payload {};
    payload[24] = 0x97;
    makeReportFieldWriter (hiBoostKHzCh1) (payload.data(), 0x20);
    EXPECT_EQ (payload[24], 0x27);

    // VALVE ENGAGE is written into both channels' bytes but read from CH1's.
    payload = {};
    payload[25] = 0x21;
    payload[39] = 0x02;
    // Only bit 0x10 is added, so ENGAGE and HI CUT KHz survive: 0x21 becomes 0x31 in CH1's byte
    // and 0x02 becomes 0x12 in CH2's.
    makeReportFieldWriter (valveEngage) (payload.data(), makeToRawConverter (valveEngage) (1.0f));
    EXPECT_EQ (payload[25], 0x31);
    EXPECT_EQ (payload[39], 0x12);
}

TEST (UnitReport, FlagsOfTheNonAutomatableValues)
{
    const auto quantizeFromRaw = makeNonAutomatableFromRaw (quantizeKnobs);
    const auto quantizeToRaw = makeNonAutomatableToRaw (quantizeKnobs);

    // The type held by the var matters as well as its value: a flag must be a bool, and the
    // selected channel below an int.
    EXPECT_TRUE (quantizeFromRaw (4).isBool());
    EXPECT_TRUE ((bool) quantizeFromRaw (4));
    EXPECT_FALSE ((bool) quantizeFromRaw (0));
    EXPECT_EQ (quantizeToRaw (true), 4);
    EXPECT_EQ (quantizeToRaw (false), 0);

    const auto channelFromRaw = makeNonAutomatableFromRaw (selectedChannel);
    const auto channelToRaw = makeNonAutomatableToRaw (selectedChannel);

    EXPECT_TRUE (channelFromRaw (1).isInt());
    EXPECT_EQ ((int) channelFromRaw (1), 1);
    EXPECT_EQ ((int) channelFromRaw (0), 0);
    EXPECT_EQ (channelToRaw (0), 0);
    EXPECT_EQ (channelToRaw (1), 1);
    // Masking 2 with the field's bit would give 0 and select the other channel, so a value above 1
    // has to become 1.
    EXPECT_EQ (channelToRaw (2), 1); // the field is one bit

    // SELECTED CHANNEL and QUANTIZE KNOBS leave the other flags of byte 40 as they were.
    Payload payload {};
    payload[40] = 0xFA; // LINKED and the unread bits set, the two flags clear
    makeNonAutomatableFieldWriter (selectedChannel) (payload.data(), channelToRaw (1));
    EXPECT_EQ (payload[40], 0xFB);
    makeNonAutomatableFieldWriter (quantizeKnobs) (payload.data(), quantizeToRaw (true));
    // 0xFA gains 0x01 and then 0x04 to reach 0xFF; clearing the two again must end at the starting
    // 0xFA.
    EXPECT_EQ (payload[40], 0xFF);
    makeNonAutomatableFieldWriter (selectedChannel) (payload.data(), channelToRaw (0));
    makeNonAutomatableFieldWriter (quantizeKnobs) (payload.data(), quantizeToRaw (false));
    EXPECT_EQ (payload[40], 0xFA);

    // Any other value has no field.
    for (int id : { (int) isConnected, (int) hardwareInLevelL, (int) connectedDeviceInfo })
    {
        const auto value = makeNonAutomatableFromRaw (id) (1);
        EXPECT_TRUE (value.isDouble());
        EXPECT_EQ ((double) value, -1.0);
        EXPECT_EQ (makeNonAutomatableToRaw (id) (true), -1);

        auto p = patternedPayload();
        makeNonAutomatableFieldWriter (id) (p.data(), 1);
        EXPECT_EQ (p, patternedPayload());
    }
}

TEST (UnitReport, LevelsAreSignedTenthsOfADecibel)
{
    struct Case
    {
        juce::uint8 low, high;
        double dB;
    };

    const int offsets[] = { UnitReport::inputLevelLeftByte, UnitReport::inputLevelRightByte,
                            UnitReport::outputLevelLeftByte, UnitReport::outputLevelRightByte };

    // The bytes form a signed 16-bit number, low byte first: 0x9C, 0xFF is 0xFF9C = -100, or -10.0
    // dB. The next two cases are the ends of that range, -32768 and 32767.
    for (auto c : { Case { 0x9C, 0xFF, -10.0 }, Case { 0x00, 0x80, -3276.8 }, Case { 0xFF, 0x7F, 3276.7 }, Case { 0, 0, 0.0 } })
    {
        for (int offset : offsets)
        {
            Payload payload {};
            payload[(size_t) offset] = c.low;
            payload[(size_t) offset + 1] = c.high;
            EXPECT_NEAR (UnitReport::readLevel (payload.data(), offset), c.dB, 1e-3) << offset;
        }
    }
}

TEST (UnitReport, InformationText)
{
    Payload payload {};
    // Copied to byte 1 onwards. The serial is stored high byte first (0x0001E240 = 123456), but
    // the power counter and uptime low byte first (0x2C, 0x01 = 300 and 0x10, 0x00 = 16). One byte
    // each follows for the two firmware numbers and the hardware revision.
    const juce::uint8 info[] = { 0x00, 0x01, 0xE2, 0x40, 0x2C, 0x01, 0x10, 0x00, 0x01, 0x02, 0x03 };
    std::copy (std::begin (info), std::end (info), payload.begin() + 1);

    EXPECT_EQ (UnitReport::makeInfoText (payload.data()),
               "Unit ID: 123456\nPower Counter: 300\nUpTime: 16h\nFirmware Version: 1.2\nHardware Revision: 3\n");

    payload = {};
    payload[5] = payload[6] = 0xFF;
    const auto lines = juce::StringArray::fromLines (UnitReport::makeInfoText (payload.data()));
    EXPECT_EQ (lines[0], "Unit ID: 0");
    // Both counter bytes at 0xFF must read as 65535; taken as signed they would give -1.
    EXPECT_EQ (lines[1], "Power Counter: 65535");

    // A serial with the top bit set is still a plain unsigned number.
    payload[1] = payload[2] = payload[3] = payload[4] = 0xFF;
    EXPECT_EQ (UnitReport::readSerialNumber (payload.data()), 4294967295u);
    EXPECT_TRUE (UnitReport::makeInfoText (payload.data()).startsWith ("Unit ID: 4294967295\n"));
}

TEST (UnitReport, KeepAliveIsAllZeros)
{
    // No byte of the pattern is zero, so any byte makeKeepAlive failed to clear would show.
    auto payload = patternedPayload();
    UnitReport::makeKeepAlive (payload.data());
    EXPECT_EQ (payload, Payload {});
}
