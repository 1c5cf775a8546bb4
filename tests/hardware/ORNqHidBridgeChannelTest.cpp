#include "hardware/ORNqHidBridgeChannel.h"

#include "hardware/ORNqHidBridgeHeader.h"
#include "support/MessagePump.h"
#include "support/RegistryFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Payload = std::array<juce::uint8, 64>;

constexpr int flagsByte = 40;
constexpr juce::uint8 linkedBit = 0x02;
constexpr int gainCh1Byte = 22;
constexpr int gainCh2Byte = 36;

/** A unit as it reports after leaving the factory: GAIN 0 dB and ENGAGE on, both halves. */
Payload factoryReport()
{
    Payload p {};
    p[1] = 0x12;
    p[2] = 0x34;
    p[gainCh1Byte] = p[gainCh2Byte] = 80;
    p[25] = p[39] = 0x20;
    return p;
}

struct Answer
{
    int size = -1;
    Payload bytes {};

    bool isKeepAlive() const
    {
        return size == 64 && std::all_of (bytes.begin(), bytes.end(), [] (auto b)
                                          { return b == 0; });
    }
    bool isSetCommand() const { return size == 64 && bytes[0] == 8; }
};

/** A unit's header with a one-channel instance's bridge on each half, bound as the unit manager
    binds them, driven report by report on a clock the test steps. */
struct SharedUnit : ::testing::Test
{
    SharedUnit()
    {
        header.setClock ([this]
                         { return now; });

        for (int channel = 0; channel < 2; ++channel)
        {
            auto& bridge = channel == 0 ? ch1 : ch2;
            bridge.setHeader (&header);
            bridge.setChannel (channel);
            header.setChannelBridge (&bridge, channel);
        }

        header.connectionStateChanged (true);
    }

    ~SharedUnit() override
    {
        for (int channel = 0; channel < 2; ++channel)
            header.setChannelBridge (nullptr, channel);
    }

    Answer send (const Payload& report)
    {
        Answer a;
        auto* out = a.bytes.data();
        header.handleReport (report.data(), 64, &out, &a.size);
        return a;
    }

    juce::int64 now = 1000000;
    testing::RegistryFixture left, right; // the CH1 and CH2 instances' registries
    ORNqHidBridgeHeader header;
    ORNqHidBridgeChannel ch1 { nullptr, left.registry, [this]
                               { return now; } };
    ORNqHidBridgeChannel ch2 { nullptr, right.registry, [this]
                               { return now; } };
};
} // namespace

TEST_F (SharedUnit, CapturesTheFirstReportThenSendsBothHalvesValuesInOneAnswerNeverLinked)
{
    // The instances hold other gains than the unit, and both run linked.
    for (auto* r : { &left.registry, &right.registry })
        r->setAutomatableValue (nullptr, channelLinked, 1.0f);

    const auto range = getAutomatableRange (gainCh1, false);
    left.registry.setAutomatableValue (nullptr, gainCh1, (float) range.convertFrom0to1 (0.2));
    right.registry.setAutomatableValue (nullptr, gainCh1, (float) range.convertFrom0to1 (0.9));

    auto report = factoryReport();
    report[flagsByte] |= linkedBit;

    EXPECT_TRUE (send (report).isKeepAlive()) << "the first report is only stored";
    EXPECT_EQ (header.getCapturedReport(), report);

    now += 10;
    const auto push = send (report);
    ASSERT_TRUE (push.isSetCommand());
    EXPECT_EQ (push.bytes[flagsByte] & linkedBit, 0);
    // GAIN raw is (8 - dB) x 10: both halves' gains go out in the one answer.
    EXPECT_EQ (push.bytes[gainCh1Byte], (int) std::lround (80.0 - 10.0 * range.convertFrom0to1 (0.2))) << "CH1's gain";
    EXPECT_EQ (push.bytes[gainCh2Byte], (int) std::lround (80.0 - 10.0 * range.convertFrom0to1 (0.9))) << "CH2's gain";
    EXPECT_EQ (push.bytes[1], 0x12) << "bytes without a field go back as the unit sent them";
    EXPECT_EQ (header.getState(), HidBridgeState::running);
}

TEST_F (SharedUnit, AHoldThroughEitherHalfSilencesBothUntilAPush)
{
    const auto report = factoryReport();
    send (report);
    now += 10;
    ASSERT_TRUE (send (report).isSetCommand());

    ch1.holdAndDiscardChanges();
    right.registry.setAutomatableValue (nullptr, gainCh1, (float) getAutomatableRange (gainCh1, false).convertFrom0to1 (0.7));

    for (int i = 0; i < 30; ++i)
    {
        now += 10;
        EXPECT_FALSE (send (report).isSetCommand()) << "report " << i;
    }

    ch1.requestPush();
    now += 10;
    const auto push = send (report);
    ASSERT_TRUE (push.isSetCommand());
    EXPECT_NE (push.bytes[gainCh2Byte], 80);
}

TEST_F (SharedUnit, WithNothingToSendOneKeepAliveGoesOutPerTenthOfASecondOfSilence)
{
    const auto report = factoryReport();
    send (report);
    now += 10;
    ASSERT_TRUE (send (report).isSetCommand());

    // The unit echoes CH2's push; CH1's values were not sent and stay flagged for their re-send,
    // so the halves are held to keep the count about silence alone.
    ch1.holdAndDiscardChanges();
    int keepAlives = 0;

    for (int i = 0; i < 100; ++i) // one second of reports every 10 ms
    {
        now += 10;
        const auto a = send (report);
        EXPECT_FALSE (a.isSetCommand());
        keepAlives += a.isKeepAlive() ? 1 : 0;
    }

    // After each keep-alive, eleven reports pass before the silence exceeds 100 ms again.
    EXPECT_EQ (keepAlives, 100 / 11);
}

TEST_F (SharedUnit, ABridgeWithoutAHeaderIgnoresReportsAndRequests)
{
    ORNqHidBridgeChannel loose { nullptr, left.registry };
    loose.setChannel (0);

    const auto report = factoryReport();
    Answer a;
    auto* out = a.bytes.data();
    loose.handleReport (report.data(), 64, &out, &a.size);
    EXPECT_EQ (a.size, -1);

    loose.holdAndDiscardChanges();
    loose.requestRecall();
    EXPECT_EQ (header.getState(), HidBridgeState::captureUnitState);
}

TEST_F (SharedUnit, TheSecondHalfReadsAndWritesTheUnitsSecondChannelFields)
{
    // Connect, then let the unit echo CH2's push so that nothing of it is pending.
    auto report = factoryReport();
    send (report);
    now += 10;
    const auto push = send (report);
    ASSERT_TRUE (push.isSetCommand());
    report = push.bytes;
    report[0] = 0;

    for (int i = 0; i < 3; ++i)
    {
        now += 10;
        send (report);
    }

    testing::pumpMessages (3);

    // The CH2 instance's own CH1 ids, against the unit's second block of fields, 14 bytes on.
    struct Field
    {
        int id;
        int byte;
        juce::uint8 mask;
        juce::uint8 readRaw;
        float readValue;
        float writtenValue;
        juce::uint8 writtenRaw;
    };

    // Knobs in tenths, GAIN as (80 - raw) / 10 dB, HI CUT by its step table, the selectors by
    // index (HI BOOST KHz in the high nibble), ENGAGE in bit 5.
    const Field fields[] = {
        { loBoostCh1, 26, 0xFF, 42, 4.2f, 6.0f, 60 },
        { loCutCh1, 28, 0xFF, 100, 10.0f, 2.0f, 20 },
        { hiBoostCh1, 30, 0xFF, 7, 0.7f, 5.0f, 50 },
        { hiCutCh1, 32, 0xFF, 6, 2.2f, 7.0f, 19 },
        { hiBoostCurveCh1, 34, 0xFF, 55, 5.5f, 1.0f, 10 },
        { gainCh1, 36, 0xFF, 120, -4.0f, 3.0f, 50 },
        { loHzCh1, 38, 0x03, 2, 60.0f, 30.0f, 1 },
        { hiBoostKHzCh1, 38, 0xF0, 0x50, 10000.0f, 16000.0f, 0x70 },
        { hiCutKHzCh1, 39, 0x03, 1, 10000.0f, 20000.0f, 2 },
        { engageCh1, 39, 0x20, 0x00, 0.0f, 1.0f, 0x20 },
    };

    for (const auto& f : fields)
    {
        SCOPED_TRACE (getAutomatableParamName (f.id, false));

        // Read: the unit's field turns up in the CH2 instance's parameter.
        report[(size_t) f.byte] = (juce::uint8) ((report[(size_t) f.byte] & ~f.mask) | f.readRaw);
        now += 10;
        send (report);
        testing::pumpMessages (2);
        EXPECT_NEAR (right.registry.getAutomatableValue (f.id), f.readValue, 1.0e-4f);
        EXPECT_NE (left.registry.getAutomatableValue (f.id), f.readValue) << "CH1's instance is not told";

        // Write: a change in the CH2 instance goes into the same field of the next answer, and
        // into no CH1 field.
        right.registry.setAutomatableValue (nullptr, f.id, f.writtenValue);
        now += 10;
        const auto answer = send (report);
        ASSERT_TRUE (answer.isSetCommand());
        EXPECT_EQ (answer.bytes[(size_t) f.byte] & f.mask, f.writtenRaw);
        EXPECT_EQ (answer.bytes[(size_t) f.byte - 14], report[(size_t) f.byte - 14]);

        const auto other = f.writtenRaw;
        // The unit takes it; the echo settles it.
        report[(size_t) f.byte] = (juce::uint8) ((report[(size_t) f.byte] & ~f.mask) | other);
        now += 10;
        send (report);
        testing::pumpMessages (2);
    }

    // Levels: the second channel's input and output levels (0.1 dB, little-endian, signed)
    // are the CH2 instance's own.
    const auto writeLevel = [&report] (int byte, int tenthsOfDb)
    {
        report[(size_t) byte] = (juce::uint8) (tenthsOfDb & 0xFF);
        report[(size_t) byte + 1] = (juce::uint8) ((tenthsOfDb >> 8) & 0xFF);
    };

    writeLevel (43, -123);
    writeLevel (47, 45);
    writeLevel (41, -600); // CH1's, not this half's
    now += 10;
    send (report);
    testing::pumpMessages (2);
    EXPECT_NEAR ((double) right.registry.getNonAutomatableValue (hardwareInLevelL), -12.3, 1.0e-4);
    EXPECT_NEAR ((double) right.registry.getNonAutomatableValue (hardwareOutLevelL), 4.5, 1.0e-4);
}

/** A flag of the unit both instances on it hold: its bit, and whether it is an automatable id.
    The CH1 instance switches it on; with secondHalfToo the CH2 instance, in the same report
    interval, switches it on and off again, so that both halves write it, otherwise. */
struct SharedFlagCase
{
    const char* name;
    int id;
    bool automatable;
    int byte;
    juce::uint8 mask;
    bool secondHalfToo;
};

struct SharedFlagSet : SharedUnit, ::testing::WithParamInterface<SharedFlagCase>
{
    void setFlag (WfParamsManager& r, bool on)
    {
        const auto& c = GetParam();

        if (c.automatable)
            r.setAutomatableValue (nullptr, c.id, on ? 1.0f : 0.0f);
        else
            r.setNonAutomatableValue (nullptr, c.id, on ? 1 : 0);
    }

    bool flagOf (WfParamsManager& r)
    {
        const auto& c = GetParam();
        return c.automatable ? r.getAutomatableValue (c.id) >= 0.5f : (double) r.getNonAutomatableValue (c.id) >= 0.5;
    }
};

TEST_P (SharedFlagSet, BothHalvesChangesGoOutInOneAnswerAndEveryInstanceEndsWithTheUnitsFlag)
{
    const auto& c = GetParam();
    auto report = factoryReport();
    report[(size_t) c.byte] &= (juce::uint8) ~c.mask;
    send (report); // kept as the unit's own
    now += 10;
    ASSERT_TRUE (send (report).isSetCommand());
    now += 10;
    send (report);
    testing::pumpMessages (2);

    // In one report interval the CH1 instance switches the flag on and the CH2 instance turns
    // its gain (and writes the flag too, off): one answer carries all of it; of a flag both
    // wrote, the second half's value.
    setFlag (left.registry, true);
    right.registry.setAutomatableValue (nullptr, gainCh1, -1.0f);

    if (c.secondHalfToo)
    {
        setFlag (right.registry, true);
        setFlag (right.registry, false);
    }

    const auto expected = !c.secondHalfToo;
    now += 10;
    const auto answer = send (report);
    ASSERT_TRUE (answer.isSetCommand());
    EXPECT_EQ (answer.bytes[gainCh2Byte], 90) << "CH2's -1 dB";
    EXPECT_EQ ((answer.bytes[(size_t) c.byte] & c.mask) != 0, expected);

    // The unit shows what it was sent; both instances follow it and nothing else is sent.
    auto next = answer.bytes;
    next[0] = report[0];

    for (int i = 0; i < 5; ++i)
    {
        now += 10;
        const auto a = send (next);
        EXPECT_FALSE (a.isSetCommand()) << "report " << i;
        testing::pumpMessages (2);
    }

    EXPECT_EQ (flagOf (left.registry), expected) << "the CH1 instance";
    EXPECT_EQ (flagOf (right.registry), expected) << "the CH2 instance";
}

/** The same flags, written by one half each. */
struct SharedFlagJoin : SharedFlagSet
{
};

TEST_P (SharedFlagJoin, AHalfJoiningARunningUnitWithItsOwnFlagLeavesTheOtherHalfFollowingIt)
{
    // The CH1 instance connects alone and pushes the flag off; the CH2 instance, holding it
    // on, joins at the next report. That report is the first of the connection's running
    // ones, which the CH1 half does not read, so its pushed value still awaits its echo when
    // the joining half's answer replaces it.
    const auto& c = GetParam();
    header.setChannelBridge (nullptr, 1);
    auto report = factoryReport();
    report[(size_t) c.byte] &= (juce::uint8) ~c.mask;
    send (report); // kept as the unit's own
    now += 10;
    const auto push = send (report);
    ASSERT_TRUE (push.isSetCommand());
    EXPECT_EQ (push.bytes[(size_t) c.byte] & c.mask, 0);
    report = push.bytes;
    report[0] = 0;

    setFlag (right.registry, true);
    header.setChannelBridge (&ch2, 1);
    now += 10;
    const auto joined = send (report);
    ASSERT_TRUE (joined.isSetCommand());
    ASSERT_NE (joined.bytes[(size_t) c.byte] & c.mask, 0) << "the joining half sends its own";
    report = joined.bytes;
    report[0] = 0;

    // Three echo time-outs of reports showing what the unit was last sent: both instances
    // end with the joining half's flag, and neither sends the flag again.
    for (int i = 0; i < 300; ++i)
    {
        now += 10;
        const auto a = send (report);

        if (a.isSetCommand())
        {
            ADD_FAILURE() << "report " << i << " answered with the flag " << (a.bytes[(size_t) c.byte] & c.mask);
            report = a.bytes;
            report[0] = 0;
        }

        if (i % 10 == 0)
            testing::pumpMessages (2);
    }

    testing::pumpMessages (2);
    EXPECT_NE (report[(size_t) c.byte] & c.mask, 0) << "the unit";
    EXPECT_TRUE (flagOf (left.registry)) << "the CH1 instance";
    EXPECT_TRUE (flagOf (right.registry)) << "the CH2 instance";
}

INSTANTIATE_TEST_SUITE_P (
    Flags, SharedFlagSet,
    ::testing::Values (SharedFlagCase { "SelectedChannelByTheFirstHalf", selectedChannel, false, flagsByte, 0x01, false },
                       SharedFlagCase { "SelectedChannelByBoth", selectedChannel, false, flagsByte, 0x01, true },
                       SharedFlagCase { "QuantizeKnobsByTheFirstHalf", quantizeKnobs, false, flagsByte, 0x04, false },
                       SharedFlagCase { "QuantizeKnobsByBoth", quantizeKnobs, false, flagsByte, 0x04, true },
                       SharedFlagCase { "ValveEngageByTheFirstHalf", valveEngage, true, 25, 0x10, false },
                       SharedFlagCase { "ValveEngageByBoth", valveEngage, true, 25, 0x10, true }),
    [] (const ::testing::TestParamInfo<SharedFlagCase>& info)
    { return std::string (info.param.name); });

INSTANTIATE_TEST_SUITE_P (
    Flags, SharedFlagJoin,
    ::testing::Values (SharedFlagCase { "SelectedChannel", selectedChannel, false, flagsByte, 0x01, false },
                       SharedFlagCase { "QuantizeKnobs", quantizeKnobs, false, flagsByte, 0x04, false },
                       SharedFlagCase { "ValveEngage", valveEngage, true, 25, 0x10, false }),
    [] (const ::testing::TestParamInfo<SharedFlagCase>& param)
    { return std::string (param.param.name); });
