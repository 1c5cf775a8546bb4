/*
 * Translates between the bytes of a unit's payload and parameter values. Inbound, a field is
 * masked out of the payload and handed to the converter chosen by parameter id; outbound, a second
 * converter makes the raw number and a writer puts it into the payload. Raw numbers stay in field
 * position, so the reader, both converters and the writer of one id must agree on mask and shift.
 * The factories switch on the id once and return callables that hold constants only, so calls
 * share no changing state.
 */
#include "hardware/UnitReport.h"

#include "core/ORNqParamCatalogue.h"

#include <cmath>
#include <limits>

namespace
{
// Both HI CUT tables take this length. An initialiser with too few entries would be padded with
// zeros, breaking the ascending order the search relies on.
constexpr int numHiCutSteps = 34;

const float hiCutValues[numHiCutSteps] = { 0.0f, 0.3f, 0.7f, 1.1f, 1.4f, 1.8f, 2.2f, 2.5f, 2.9f, 3.3f, 3.7f, 4.0f,
                                           4.4f, 4.8f, 5.1f, 5.5f, 5.9f, 6.2f, 6.6f, 7.0f, 7.4f, 7.7f, 7.9f, 8.1f,
                                           8.3f, 8.5f, 8.7f, 8.8f, 9.0f, 9.2f, 9.4f, 9.6f, 9.8f, 10.0f };

// The same scale in tenths, which the nearest-step search compares against.
const int hiCutTenths[numHiCutSteps] = { 0, 3, 7, 11, 14, 18, 22, 25, 29, 33, 37, 40, 44, 48, 51, 55, 59,
                                         62, 66, 70, 74, 77, 79, 81, 83, 85, 87, 88, 90, 92, 94, 96, 98, 100 };

// The stepped fields' frequencies, and the midpoints between neighbours; a value on a midpoint
// goes to the higher frequency.
const float loHzValues[] = { 20.0f, 30.0f, 60.0f, 100.0f };
const float loHzThresholds[] = { 25.0f, 45.0f, 80.0f };
const float hiBoostKHzValues[] = { 3000.0f, 4000.0f, 5000.0f, 6000.0f, 8000.0f, 10000.0f, 12000.0f, 16000.0f, 20000.0f };
// Has as many thresholds as there are values: 24000 and above gives step 9, which lies past the
// value table and is read back as 28000.
const float hiBoostKHzThresholds[] = { 3500.0f, 4500.0f, 5500.0f, 7000.0f, 9000.0f, 11000.0f, 14000.0f, 18000.0f, 24000.0f };
const float hiCutKHzValues[] = { 5000.0f, 10000.0f, 20000.0f };
const float hiCutKHzThresholds[] = { 7500.0f, 15000.0f };

/** The number of thresholds the value is not below. */
template <size_t N>
int stepBelow (float value, const float (&thresholds)[N])
{
    // With the LO Hz thresholds, 45 is not below 25 or 45 but is below 80, so the result is step
    // 2, which is 60 Hz. The thresholds must ascend, since the loop stops at the first one above
    // the value.
    int step = 0;

    // The negated comparison lets a NaN run through to step N, the highest, instead of stopping at
    // 0.
    while (step < (int) N && !(value < thresholds[step]))
        ++step;

    return step;
}

/** Conversion toward zero that stays defined for values no int can hold. */
int truncateToInt (float v) noexcept
{
    // NaN fails both range checks below, so it has to be caught first or it would reach the cast,
    // which is undefined for it.
    if (std::isnan (v))
        return 0;

    if (v >= 2147483520.0f) // the largest float below 2^31
        return std::numeric_limits<int>::max();

    if (v <= -2147483648.0f)
        return std::numeric_limits<int>::min();

    return (int) v;
}

// Tests for non-zero because the bit arrives unshifted: engage reads as 0x20, not 1.
float fromSwitch (int raw) { return raw != 0 ? 1.0f : 0.0f; }

UnitFieldToRaw toSwitch (int onRaw)
{
    // The result is the bit in its final position, ready for bitField to OR in. Exactly 0.5 counts
    // as off.
    return [onRaw] (float value)
    { return value > 0.5f ? onRaw : 0; };
}

/** Writes a byte whole: the raw value's low 8 bits. */
UnitFieldWriter wholeByte (int byteOffset)
{
    // Out-of-range values wrap rather than clamp: 256 is stored as 0 and -1 as 255.
    return [byteOffset] (juce::uint8* payload, int raw)
    { payload[byteOffset] = (juce::uint8) (raw & 0xFF); };
}

/** Clears the field's bits, then ORs the raw value in as it is. */
UnitFieldWriter bitField (int byteOffset, int mask)
{
    // The raw value is not masked here, so it must already lie inside the mask. A stray bit would
    // change a neighbouring field in the same byte, and -1 would set the whole byte.
    return [byteOffset, mask] (juce::uint8* payload, int raw)
    { payload[byteOffset] = (juce::uint8) ((payload[byteOffset] & ~mask) | raw); };
}

/** CH1 ids are even, CH2 ids odd; CH2's bytes sit 14 further on. */
int channelByte (int id, int ch1Byte) { return ch1Byte + (id % 2) * UnitReport::ch2Offset; }

constexpr int engageMask = 0x20;
constexpr int valveMask = 0x10;
constexpr int loHzMask = 0x03;
constexpr int hiBoostKHzMask = 0xF0;
constexpr int hiCutKHzMask = 0x03;
constexpr int selectedChannelMask = 0x01;
constexpr int linkedMask = 0x02;
constexpr int quantizeMask = 0x04;

int readUInt16LE (const juce::uint8* p) noexcept { return p[0] | (p[1] << 8); }
} // namespace

//==============================================================================
juce::uint32 UnitReport::readSerialNumber (const juce::uint8* payload) noexcept
{
    const auto* p = payload + serialNumberByte;
    // Each byte is widened to unsigned before shifting, as a first byte of 0x80 or more shifted by
    // 24 would not fit a signed int.
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3];
}

float UnitReport::readLevel (const juce::uint8* payload, int byteOffset) noexcept
{
    // The narrowing to 16 bits restores the sign: bytes F6 FF read as 65526, become -10 and give
    // -1.0 dB.
    const auto tenths = (juce::int16) (juce::uint16) readUInt16LE (payload + byteOffset);
    return (float) tenths * 0.1f;
}

juce::String UnitReport::makeInfoText (const juce::uint8* payload)
{
    return "Unit ID: " + juce::String (readSerialNumber (payload)) + "\n"
           + "Power Counter: " + juce::String (readUInt16LE (payload + powerCounterByte)) + "\n"
           + "UpTime: " + juce::String (readUInt16LE (payload + uptimeHoursByte)) + "h\n"
           + "Firmware Version: " + juce::String (payload[firmwareMajorByte]) + "." + juce::String (payload[firmwareMinorByte]) + "\n"
           + "Hardware Revision: " + juce::String (payload[hardwareRevisionByte]) + "\n";
}

void UnitReport::makeKeepAlive (juce::uint8* payload) noexcept
{
    std::fill (payload, payload + size, (juce::uint8) 0);
}

//==============================================================================
int readChannelField (const juce::uint8* p, int id, int channel)
{
    // The channel must be 0 or 1 and is not checked. For loBoostCh1, channel 1 reads byte 12 + 14
    // = 26.
    const auto o = channel * UnitReport::ch2Offset;

    switch (id)
    {
        case engageCh1:
            return p[UnitReport::switchesByte + o] & 0x20;
        case loBoostCh1:
            return p[UnitReport::loBoostByte + o];
        case loCutCh1:
            return p[UnitReport::loCutByte + o];
        case loHzCh1:
            return p[UnitReport::frequenciesByte + o] & 0x03;
        case hiBoostCurveCh1:
            return p[UnitReport::hiBoostCurveByte + o];
        case hiBoostCh1:
            return p[UnitReport::hiBoostByte + o];
        case hiBoostKHzCh1:
            // Kept in the upper four bits, because the matching converter does the shift itself.
            return p[UnitReport::frequenciesByte + o] & 0xF0;
        case hiCutCh1:
            return p[UnitReport::hiCutByte + o];
        case hiCutKHzCh1:
            return p[UnitReport::switchesByte + o] & 0x03;
        case gainCh1:
            return p[UnitReport::gainByte + o];
        default:
            break;
    }

    jassertfalse;
    // Reached in release builds too, where the assertion does nothing, so callers can see this
    // value.
    return -1;
}

UnitFieldFromRaw makeFromRawConverter (int id)
{
    switch (id)
    {
        case engageCh1:
        case engageCh2:
        case valveEngage:
        case channelLinked:
            return fromSwitch;

        case loBoostCh1:
        case loBoostCh2:
        case loCutCh1:
        case loCutCh2:
        case hiBoostCurveCh1:
        case hiBoostCurveCh2:
        case hiBoostCh1:
        case hiBoostCh2:
            return [] (int raw)
            { return (float) raw * 0.1f; };

        case loHzCh1:
        case loHzCh2:
            // Raw 3 and anything out of range both end on the last entry, 100 Hz, so the index
            // never leaves the table.
            return [] (int raw)
            { return loHzValues[raw >= 0 && raw <= 2 ? raw : 3]; };

        case hiBoostKHzCh1:
        case hiBoostKHzCh2:
            return [] (int raw)
            {
                // Undoes the field position: 0x40 becomes index 4, 8000 Hz. Indices above 8 give
                // 28000.
                const int index = raw >> 4;
                return index >= 0 && index <= 8 ? hiBoostKHzValues[index] : 28000.0f;
            };

        case hiCutCh1:
        case hiCutCh2:
            // Clamped because the field is a whole byte and can hold up to 255, while the table
            // ends at step 33.
            return [] (int raw)
            { return hiCutValues[juce::jlimit (0, numHiCutSteps - 1, raw)]; };

        case hiCutKHzCh1:
        case hiCutKHzCh2:
            return [] (int raw)
            { return hiCutKHzValues[raw == 0 || raw == 1 ? raw : 2]; };

        case gainCh1:
        case gainCh2:
            // The scale runs backwards from +8: raw 0 is 8.0, raw 80 is 0.0 and raw 255 is -17.5.
            return [] (int raw)
            { return (float) ((80 - raw) * 0.1); };

        default:
            return [] (int)
            { return -1.0f; };
    }
}

UnitFieldToRaw makeToRawConverter (int id)
{
    switch (id)
    {
        case engageCh1:
        case engageCh2:
            return toSwitch (engageMask);

        case valveEngage:
            return toSwitch (valveMask);

        case channelLinked:
            return toSwitch (linkedMask);

        case loBoostCh1:
        case loBoostCh2:
        case loCutCh1:
        case loCutCh2:
        case hiBoostCurveCh1:
        case hiBoostCurveCh2:
        case hiBoostCh1:
        case hiBoostCh2:
            // Cuts off rather than rounds: 3.79 becomes 37.
            return [] (float value)
            { return truncateToInt (value * 10.0f); };

        case loHzCh1:
        case loHzCh2:
            return [] (float value)
            { return stepBelow (value, loHzThresholds); };

        case hiBoostKHzCh1:
        case hiBoostKHzCh2:
            // Shifted into bits 4-7 to match the writer's mask: 5000 is step 2, sent as 0x20.
            return [] (float value)
            { return stepBelow (value, hiBoostKHzThresholds) << 4; };

        case hiCutCh1:
        case hiCutCh2:
            return findNearestHiCutStep;

        case hiCutKHzCh1:
        case hiCutKHzCh2:
            return [] (float value)
            { return stepBelow (value, hiCutKHzThresholds); };

        case gainCh1:
        case gainCh2:
            // Adding a half before floor rounds to the nearest tenth: 3.26 gives 47.4, then 47.9,
            // then raw 47, which reads back as 3.3.
            return [] (float value)
            { return truncateToInt (std::floor ((8.0f - value) * 10.0f + 0.5f)); };

        default:
            // Goes together with the writer that does nothing for the same ids; a real field
            // writer would store this -1 as set bits.
            return [] (float)
            { return -1; };
    }
}

UnitFieldWriter makeReportFieldWriter (int id)
{
    switch (id)
    {
        case engageCh1:
        case engageCh2:
            return bitField (channelByte (id, UnitReport::switchesByte), engageMask);

        case loBoostCh1:
        case loBoostCh2:
            return wholeByte (channelByte (id, UnitReport::loBoostByte));

        case loCutCh1:
        case loCutCh2:
            return wholeByte (channelByte (id, UnitReport::loCutByte));

        case hiBoostCurveCh1:
        case hiBoostCurveCh2:
            return wholeByte (channelByte (id, UnitReport::hiBoostCurveByte));

        case hiBoostCh1:
        case hiBoostCh2:
            return wholeByte (channelByte (id, UnitReport::hiBoostByte));

        case loHzCh1:
        case loHzCh2:
            return bitField (channelByte (id, UnitReport::frequenciesByte), loHzMask);

        case hiBoostKHzCh1:
        case hiBoostKHzCh2:
            return bitField (channelByte (id, UnitReport::frequenciesByte), hiBoostKHzMask);

        case hiCutCh1:
        case hiCutCh2:
            return wholeByte (channelByte (id, UnitReport::hiCutByte));

        case hiCutKHzCh1:
        case hiCutKHzCh2:
            return bitField (channelByte (id, UnitReport::switchesByte), hiCutKHzMask);

        case gainCh1:
        case gainCh2:
            return wholeByte (channelByte (id, UnitReport::gainByte));

        // Both writers are built once and captured by value, so the returned callable owns them.
        case valveEngage:
            // The valve stage is shared, but the unit carries its bit in both channels' bytes.
            return [ch1 = bitField (UnitReport::switchesByte, valveMask),
                    ch2 = bitField (UnitReport::switchesByte + UnitReport::ch2Offset, valveMask)] (juce::uint8* payload, int raw)
            {
                ch1 (payload, raw);
                ch2 (payload, raw);
            };

        case channelLinked:
            return bitField (UnitReport::flagsByte, linkedMask);

        default:
            return [] (juce::uint8*, int) {};
    }
}

//==============================================================================
UnitFlagFromRaw makeNonAutomatableFromRaw (int id)
{
    switch (id)
    {
        case quantizeKnobs:
            return [] (int raw)
            { return juce::var (raw != 0); };

        case selectedChannel:
            return [] (int raw)
            { return juce::var (raw != 0 ? 1 : 0); };

        default:
            return [] (int)
            { return juce::var (-1.0); };
    }
}

UnitFlagToRaw makeNonAutomatableToRaw (int id)
{
    switch (id)
    {
        case quantizeKnobs:
            // Yields the bit in place, 4 or 0, as bitField expects.
            return [] (const juce::var& value)
            { return (bool) value ? quantizeMask : 0; };

        case selectedChannel:
            // The field is one bit: any channel other than the first is sent as the second.
            return [] (const juce::var& value)
            { return (int) value != 0 ? 1 : 0; };

        default:
            return [] (const juce::var&)
            { return -1; };
    }
}

UnitFieldWriter makeNonAutomatableFieldWriter (int id)
{
    switch (id)
    {
        case quantizeKnobs:
            return bitField (UnitReport::flagsByte, quantizeMask);

        case selectedChannel:
            return bitField (UnitReport::flagsByte, selectedChannelMask);

        default:
            return [] (juce::uint8*, int) {};
    }
}

//==============================================================================
int findNearestHiCutStep (float value)
{
    // In tenths, table values such as 0.3 become whole numbers, which the equality test below can
    // match.
    const float t = value * 10.0f;
    int lo = 0;
    int hi = numHiCutSteps;
    int mid = 0;

    // A binary search that also checks the neighbour of each probe, so it can stop as soon as two
    // steps enclose the value. For 7.8, t is 78 and the probes are steps 17, 26 and 22; there 77
    // and 79 enclose it.
    while (lo < hi)
    {
        mid = (lo + hi) / 2;
        const auto entry = (float) hiCutTenths[mid];

        if (t == entry)
            return mid;

        if (t < entry)
        {
            // The strict comparison sends a tie up to mid: 78 is 1 away from both 77 and 79, so
            // step 22 wins.
            if (mid > 0 && t > (float) hiCutTenths[mid - 1])
                return t - (float) hiCutTenths[mid - 1] < entry - t ? mid - 1 : mid;

            hi = mid;
        }
        else
        {
            // Here the higher step is mid + 1, so the tie needs <= to go the same way as in the
            // branch above.
            if (mid < numHiCutSteps - 1 && t < (float) hiCutTenths[mid + 1])
                return (float) hiCutTenths[mid + 1] - t <= t - entry ? mid + 1 : mid;

            // A NaN fails each comparison and always comes through here, so it ends on step 33.
            lo = mid + 1;
        }
    }

    // Below the table this is step 0, above it step 33.
    return mid;
}
