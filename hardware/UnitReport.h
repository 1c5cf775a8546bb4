#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The 64-byte payload the unit and the plug-in exchange, both ways, behind report id 0: the
    unit's identity and counters, both channels' settings, a flags byte and four levels. CH2's
    block repeats CH1's 14 bytes later. Multi-byte fields as noted; every other byte and bit is
    returned to the unit as it sent it, since answers start as copies of the report. */
struct UnitReport
{
    static constexpr int size = 64;

    /** Byte 0 of an answer: 8 sets values; the keep-alive is all zeros. */
    static constexpr int commandByte = 0;
    static constexpr juce::uint8 commandSetValues = 8;

    static constexpr int serialNumberByte = 1; // unsigned 32-bit, big-endian
    static constexpr int powerCounterByte = 5; // unsigned 16-bit, little-endian
    static constexpr int uptimeHoursByte = 7; // unsigned 16-bit, little-endian
    static constexpr int firmwareMajorByte = 9;
    static constexpr int firmwareMinorByte = 10;
    static constexpr int hardwareRevisionByte = 11;

    /** CH1's bytes; add ch2Offset for CH2's. */
    static constexpr int loBoostByte = 12;
    static constexpr int loCutByte = 14;
    static constexpr int hiBoostByte = 16;
    static constexpr int hiCutByte = 18;
    static constexpr int hiBoostCurveByte = 20;
    static constexpr int gainByte = 22;
    static constexpr int frequenciesByte = 24; // LO Hz in bits 0-1, HI BOOST KHz in bits 4-7
    static constexpr int switchesByte = 25; // HI CUT KHz bits 0-1, VALVE ENGAGE bit 4, ENGAGE bit 5
    static constexpr int ch2Offset = 14;

    static constexpr int flagsByte = 40; // SELECTED CHANNEL bit 0, LINKED bit 1, QUANTIZE bit 2

    /** Signed 16-bit little-endian levels in tenths of a dB. */
    static constexpr int inputLevelLeftByte = 41;
    static constexpr int inputLevelRightByte = 43;
    static constexpr int outputLevelLeftByte = 45;
    static constexpr int outputLevelRightByte = 47;

    static juce::uint32 readSerialNumber (const juce::uint8* payload) noexcept;

    /** The level field at byteOffset in dB. */
    static float readLevel (const juce::uint8* payload, int byteOffset) noexcept;

    /** The five-line unit information text shown and copied by the device menu. */
    static juce::String makeInfoText (const juce::uint8* payload);

    /** The answer sent when there is nothing to say: 64 zero bytes. */
    static void makeKeepAlive (juce::uint8* payload) noexcept;
};

/** Raw field value (the byte masked to its field, not shifted) to parameter value. */
using UnitFieldFromRaw = std::function<float (int raw)>;
using UnitFieldToRaw = std::function<int (float value)>;

/** Writes a raw value into its field, keeping every other bit of the payload. */
using UnitFieldWriter = std::function<void (juce::uint8* payload, int raw)>;

using UnitFlagFromRaw = std::function<juce::var (int raw)>;
using UnitFlagToRaw = std::function<int (const juce::var& value)>;

/** The conversions of an automatable id's field; an id without a field gives -1 both ways and a
    writer that writes nothing. Chosen once, when a mirrored parameter is built. */
UnitFieldFromRaw makeFromRawConverter (int automatableId);
UnitFieldToRaw makeToRawConverter (int automatableId);
UnitFieldWriter makeReportFieldWriter (int automatableId);

/** The raw field (masked, not shifted) of a CH1 automatable id with a field of its own, in
    CH1's bytes (channel 0) or, ch2Offset bytes later, CH2's (channel 1). Any other id is a
    mistake: it asserts and gives -1. */
int readChannelField (const juce::uint8* payload, int ch1Id, int channel);

/** The same for the non-automatable QUANTIZE KNOBS and SELECTED CHANNEL; any other id gives the
    double -1.0, the raw -1 and a writer that writes nothing. */
UnitFlagFromRaw makeNonAutomatableFromRaw (int nonAutomatableId);
UnitFlagToRaw makeNonAutomatableToRaw (int nonAutomatableId);
UnitFieldWriter makeNonAutomatableFieldWriter (int nonAutomatableId);

/** The HI CUT step (0 to 33) nearest to a HI CUT value; a tie goes to the higher step. */
int findNearestHiCutStep (float value);
