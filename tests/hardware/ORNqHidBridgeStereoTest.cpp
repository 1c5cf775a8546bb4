#include "hardware/ORNqHidBridgeStereo.h"

#include "hardware/HidAutomatableParameter.h"
#include "hardware/HidManager.h"

#include "support/MessagePump.h"
#include "support/RegistryFixture.h"
#include "support/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>

namespace
{
using Payload = std::array<juce::uint8, 64>;
using testing::AutomatableEvent;
using testing::RecordingAutomatableListener;
using testing::SimulatedUnit;

// Waits are for conditions, with room for a loaded machine running sanitizers.
constexpr int generousMs = 20000;

bool waitFor (const std::function<bool()>& condition) { return testing::pumpUntil (condition, generousMs); }

/** The unit's own settings at connection, with bytes and bits the plug-in does not drive set
    to values it must hand back untouched. */
Payload makeUnitSettings()
{
    Payload u {};
    u[1] = 0x00, u[2] = 0x01, u[3] = 0xE2, u[4] = 0x40; // serial 123456
    u[5] = 0x2C, u[6] = 0x01; // power counter 300
    u[7] = 0x10, u[8] = 0x00; // 16 hours
    u[9] = 1, u[10] = 2, u[11] = 3;
    u[12] = 80, u[26] = 81, u[14] = 70, u[28] = 71, u[16] = 60, u[30] = 61;
    u[18] = 20, u[32] = 21, u[20] = 50, u[34] = 51, u[22] = 80, u[36] = 90;
    u[13] = 0xA5, u[15] = 0x5A, u[27] = 0x33;
    u[24] = 0x2C | 0x02; // LO Hz 2, HI BOOST KHz 0x20, bits 2-3 set
    u[38] = 0x14; // bit 2 set, HI BOOST KHz 0x10
    u[25] = 0xCC | 0x20; // unread bits 2, 3, 6, 7; ENGAGE on
    u[39] = 0x48 | 0x01; // unread bits 3 and 6; HI CUT KHz 1
    u[40] = 0xA8 | 0x02; // unread bits 3-7; linked
    u[41] = 0x9C, u[42] = 0xFF; // input L -10.0 dB

    for (int i = 49; i < 62; ++i)
        u[(size_t) i] = (juce::uint8) (i * 3);

    return u;
}

const char* const expectedInfoText = "Unit ID: 123456\nPower Counter: 300\nUpTime: 16h\nFirmware Version: 1.2\nHardware Revision: 3\n";

/** The plug-in's state, and the answer that must carry it: the unit's report with every
    mirrored field rewritten, worked out by hand from the unit's protocol. */
struct PluginState
{
    static void apply (WfParamsManager& r)
    {
        const std::pair<int, float> values[] = {
            { engageCh1, 1.0f }, { engageCh2, 0.0f }, { loBoostCh1, 3.7f }, { loBoostCh2, 5.5f }, { loCutCh1, 2.0f }, { loCutCh2, 10.0f }, { loHzCh1, 30.0f }, { loHzCh2, 100.0f }, { hiBoostCurveCh1, 1.2f }, { hiBoostCurveCh2, 4.5f }, { hiBoostCh1, 6.5f }, { hiBoostCh2, 0.3f }, { hiBoostKHzCh1, 8000.0f }, { hiBoostKHzCh2, 28000.0f }, { hiCutCh1, 5.1f }, { hiCutCh2, 9.8f }, { hiCutKHzCh1, 10000.0f }, { hiCutKHzCh2, 20000.0f }, { gainCh1, 2.0f }, { gainCh2, -8.0f }, { valveEngage, 1.0f }, { channelLinked, 0.0f }
        };

        for (auto& [id, value] : values)
            r.setAutomatableValue (nullptr, id, value);

        r.setNonAutomatableValue (nullptr, quantizeKnobs, true);
        r.setNonAutomatableValue (nullptr, selectedChannel, 1);
    }

    static Payload answerTo (const Payload& u)
    {
        auto a = u;
        a[0] = 8;
        a[12] = 37, a[26] = 55, a[14] = 20, a[28] = 100, a[20] = 12, a[34] = 45;
        a[16] = 65, a[30] = 3, a[18] = 14, a[32] = 32, a[22] = 60, a[36] = 160;
        a[24] = (juce::uint8) ((u[24] & 0x0C) | 0x40 | 1); // 8 kHz, 30 Hz
        a[38] = (juce::uint8) ((u[38] & 0x0C) | 0x90 | 3); // 28 kHz, 100 Hz
        a[25] = (juce::uint8) ((u[25] & 0xCC) | 0x20 | 0x10 | 1); // engaged, valve, 10 kHz
        a[39] = (juce::uint8) ((u[39] & 0xCC) | 0x10 | 2); // valve, 20 kHz
        a[40] = (juce::uint8) ((u[40] & 0xF8) | 0x04 | 0x01); // quantize, CH2 selected, unlinked
        return a;
    }
};

Payload payloadOf (const std::vector<juce::uint8>& write)
{
    Payload p {};
    std::copy (write.begin() + 1, write.begin() + 65, p.begin());
    return p;
}

bool isKeepAlive (const Payload& p)
{
    return std::all_of (p.begin(), p.end(), [] (juce::uint8 b)
                        { return b == 0; });
}

//==============================================================================
/** A bridge driven report by report from the test, with a clock the test moves. */
struct BridgeReports : ::testing::Test
{
    BridgeReports()
    {
        PluginState::apply (registry);
        bridge = makeBridge();
    }

    std::unique_ptr<ORNqHidBridgeStereo> makeBridge()
    {
        return std::make_unique<ORNqHidBridgeStereo> (nullptr, registry, [this]
                                                      {
                                                          if (auto f = std::exchange (duringReport, nullptr))
                                                              f();
                                                          return now; });
    }
    ~BridgeReports() override { bridge.reset(); }

    /** Hands the unit's report to the bridge; the answer's size, -1 for none. */
    int report (Payload& answer)
    {
        answer.fill (0xEE);
        int size = -1;
        auto* out = answer.data();
        bridge->handleReport (unit.data(), 64, &out, &size);
        return size;
    }

    int report()
    {
        Payload answer;
        return report (answer);
    }

    testing::RegistryFixture fixture;
    WfParamsManager& registry = fixture.registry;
    Payload unit = makeUnitSettings();
    juce::int64 now = 7'000'000;
    std::function<void()> duringReport;
    std::unique_ptr<ORNqHidBridgeStereo> bridge;
};

TEST_F (BridgeReports, WithTenMillisecondReportsAndNothingToSayAKeepAliveGoesOutEvery110Ms)
{
    Payload answer;
    ASSERT_EQ (report (answer), 64);
    EXPECT_TRUE (isKeepAlive (answer)) << "the first report is answered with a keep-alive";
    ASSERT_EQ (report (answer), 64);
    EXPECT_EQ (answer, PluginState::answerTo (unit));

    std::vector<int> keepAlives;

    for (int n = 1; n <= 50; ++n)
    {
        now += 10;

        if (report (answer) == 64)
        {
            EXPECT_TRUE (isKeepAlive (answer));
            keepAlives.push_back (n);
        }
    }

    // More than 100 ms after the last answer: the 11th report of each run of silence.
    EXPECT_EQ (keepAlives, (std::vector<int> { 11, 22, 33, 44 }));
}

TEST_F (BridgeReports, InformationTextIsPublishedOnTheFirstReportThenOncePerMinute)
{
    testing::ScopedNonAutomatableRecorder info (registry, { connectedDeviceInfo });
    const auto publishedAfterReportAt = [&] (juce::int64 at)
    {
        now = at;
        ++unit[7]; // the uptime moves, so every publication is a new text
        report();
        testing::pumpMessages();
        const auto published = !info.isEmpty();
        info.clear();
        return published;
    };

    const juce::int64 t0 = now;
    EXPECT_TRUE (publishedAfterReportAt (t0));
    EXPECT_FALSE (publishedAfterReportAt (t0 + 30'000));
    EXPECT_FALSE (publishedAfterReportAt (t0 + 60'000));
    EXPECT_TRUE (publishedAfterReportAt (t0 + 60'001));
    EXPECT_FALSE (publishedAfterReportAt (t0 + 90'000));
    EXPECT_TRUE (publishedAfterReportAt (t0 + 130'000));
}

TEST_F (BridgeReports, ARequestMadeWhileAReportIsHandledIsNotOverwrittenByIt)
{
    const auto hold = [] (ORNqHidBridgeStereo& b)
    { b.holdAndDiscardChanges(); };
    const auto recall = [] (ORNqHidBridgeStereo& b)
    { b.requestRecall(); };
    const auto push = [] (ORNqHidBridgeStereo& b)
    { b.requestPush(); };

    struct Case
    {
        const char* name;
        int reportsBefore; // 0: during the capture, 1: during the connection's push
        bool duringALaterPush;
        std::function<void (ORNqHidBridgeStereo&)> request;
        HidBridgeState::Value expected;
    };

    // The first report is always kept as the unit's own settings, and the connection's push
    // sends everything anyway: neither gives way to a request. A later push does.
    const Case cases[] = {
        { "hold during the capture", 0, false, hold, HidBridgeState::pushPluginState },
        { "recall during the capture", 0, false, recall, HidBridgeState::pushPluginState },
        { "push during the capture", 0, false, push, HidBridgeState::pushPluginState },
        { "hold during the connection's push", 1, false, hold, HidBridgeState::running },
        { "push during the connection's push", 1, false, push, HidBridgeState::running },
        { "recall during the connection's push", 1, false, recall, HidBridgeState::recallUnitState },
        { "hold during a later push", 2, true, hold, HidBridgeState::hold },
        { "recall during a later push", 2, true, recall, HidBridgeState::recallUnitState },
    };

    for (auto& c : cases)
    {
        bridge = makeBridge();
        ASSERT_EQ (bridge->getState(), HidBridgeState::captureUnitState);

        for (int i = 0; i < c.reportsBefore; ++i)
            report();

        if (c.duringALaterPush)
            bridge->requestPush();

        duringReport = [&]
        { c.request (*bridge); };
        report();
        EXPECT_EQ (bridge->getState(), c.expected) << c.name;
    }
}

TEST_F (BridgeReports, AHoldBeforeTheConnectionsPushKeepsEverythingForIt)
{
    bridge->holdAndDiscardChanges();
    report(); // captured all the same
    bridge->holdAndDiscardChanges();
    Payload answer;
    ASSERT_EQ (report (answer), 64);
    EXPECT_EQ (answer, PluginState::answerTo (unit));
}

TEST_F (BridgeReports, AChangeFlaggedJustBeforeABulkChangeGoesOutWithItsPush)
{
    Payload answer;
    report(); // captured
    ASSERT_EQ (report (answer), 64); // the plug-in's state
    auto shown = answer;
    shown[0] = unit[0];
    unit = shown;
    report();
    testing::pumpMessages();

    // A host change not yet answered, then a bulk change of another parameter.
    registry.setNonAutomatableValue (nullptr, isConnected, true); // as the unit manager says
    registry.setAutomatableValue (nullptr, loBoostCh2, 1.2f);
    bridge->holdAndDiscardChanges();
    registry.setAutomatableValue (nullptr, gainCh1, 0.0f);
    EXPECT_EQ (report(), -1) << "answered while held";
    bridge->requestPush();

    ASSERT_EQ (report (answer), 64);
    EXPECT_EQ (answer[0], UnitReport::commandSetValues);
    EXPECT_EQ (answer[26], 12) << "the change before the hold waits a second and goes out alone";
    EXPECT_EQ (answer[22], 80);
}

TEST_F (BridgeReports, AUnitReopenedAfterAFailedReadThatShowsWhatItWasSentIsNotSentItAgain)
{
    // The unit takes every answer and reports it back; its bytes stay the same over the
    // reopening, so its first report after the push is the very report read last before.
    const auto unitTakes = [this] (const Payload& answer)
    {
        auto shown = answer;
        shown[0] = unit[0];
        unit = shown;
    };

    const auto answerAfterAnEchoTimeOut = [this]
    {
        now += HidAutomatableParameter::echoTimeoutMs;
        report();
        testing::pumpMessages();
        Payload answer;
        const auto size = report (answer);
        return size == 64 && answer[0] == UnitReport::commandSetValues;
    };

    Payload answer;
    report(); // captured
    ASSERT_EQ (report (answer), 64); // the plug-in's state
    unitTakes (answer);
    report();
    testing::pumpMessages();
    ASSERT_FALSE (answerAfterAnEchoTimeOut()) << "not settled before the reopening";

    // A read fails; the same unit opens again on the same bridge.
    bridge->connectionStateChanged (false);
    bridge->connectionStateChanged (true);
    report(); // captured again (the first connection's settings are kept)
    ASSERT_EQ (report (answer), 64);
    EXPECT_EQ (answer[0], UnitReport::commandSetValues);
    unitTakes (answer);
    report(); // the unit shows everything it was sent: each field's echo
    testing::pumpMessages();

    EXPECT_FALSE (answerAfterAnEchoTimeOut()) << "the echo was never seen: the plug-in sends its state every second";
}

TEST_F (BridgeReports, RecallOfALinkedUnitWithChannelsApartIsTheLastAnswerAndThePluginHoldsIt)
{
    // The plug-in unlinked, the unit linked with its channels apart.
    const auto settings = unit;
    ASSERT_EQ (report(), 64); // captured, kept alive
    Payload answer;
    ASSERT_EQ (report (answer), 64);
    ASSERT_EQ (answer, PluginState::answerTo (settings));
    unit = answer; // the unit takes the push and reports it
    unit[0] = 0;
    report();
    testing::pumpMessages();

    bridge->requestRecall();
    ASSERT_EQ (report (answer), 64);
    auto recalled = settings;
    recalled[0] = 8;
    ASSERT_EQ (answer, recalled);
    unit = settings;
    testing::pumpMessages();

    for (int n = 0; n < 30; ++n)
    {
        now += 10;

        if (report (answer) == 64)
        {
            EXPECT_TRUE (isKeepAlive (answer)) << "report " << n << " after the recall was answered with a change";
        }

        testing::pumpMessages();
    }

    // By hand: LO BOOST raw 80 and 81 are 8.0 and 8.1, LO CUT 70 and 71 are 7.0 and 7.1, GAIN
    // raw 80 is 0 dB and 90 is -1 dB; ENGAGE on CH1 only; linked.
    const std::pair<int, float> expected[] = { { loBoostCh1, 8.0f }, { loBoostCh2, 8.1f }, { loCutCh1, 7.0f }, { loCutCh2, 7.1f }, { gainCh1, 0.0f }, { gainCh2, -1.0f }, { engageCh1, 1.0f }, { engageCh2, 0.0f }, { channelLinked, 1.0f } };

    for (auto& [id, value] : expected)
        EXPECT_FLOAT_EQ (registry.getAutomatableValue (id), value) << id;
}

//==============================================================================
/** Drops every nth answer on its way to the unit, as a lossy link would. */
struct LossyLink : public HidDevice::Listener
{
    void handleReport (const juce::uint8* data, int length, juce::uint8** answer, int* answerSize) override
    {
        target->handleReport (data, length, answer, answerSize);

        if (*answerSize > 0 && dropEvery > 0 && ++answers % dropEvery == 0)
            *answerSize = -1;
    }

    void connectionStateChanged (bool connected) override { target->connectionStateChanged (connected); }

    HidDevice::Listener* target = nullptr;
    int dropEvery = 0;
    int answers = 0; // HID thread
};

/** A bridge bound to a simulated unit through the device layer, its HID thread running. */
struct BridgeFlow : ::testing::Test
{
    BridgeFlow() { PluginState::apply (registry); }

    ~BridgeFlow() override
    {
        if (device != nullptr)
            device->removeListener (&link);

        manager.reset();
        bridge.reset();

        if (unit != nullptr)
        {
            EXPECT_EQ (unit->getViolations(), std::vector<std::string>());
        }
    }

    /** Plugs a unit showing settings in, binds a new bridge to it and opens it. */
    void connect (const Payload& settings, HidClock clock = {})
    {
        unit = &bus.plug();

        for (int i = 1; i < 64; ++i)
            unit->setByte (i, settings[(size_t) i]);

        bridge = std::make_unique<ORNqHidBridgeStereo> (nullptr, registry, std::move (clock));
        link.target = bridge.get();

        manager = std::make_unique<HidManager> ("vORNHidThread", bus.createPlatform());
        ASSERT_TRUE (manager->start());
        ASSERT_TRUE (waitFor ([this]
                              {
                                  const juce::ScopedLock sl (manager->getLock());
                                  return manager->getDevices().size() == 1; }));

        const juce::ScopedLock sl (manager->getLock());
        device = manager->getDevices()[0];
        device->addListener (&link);
        device->setState (HidDeviceState::openRequested);
    }

    /** Connected, and the unit shows the plug-in's state. */
    void connectAndSettle()
    {
        connect (makeUnitSettings());
        ASSERT_TRUE (waitFor ([this]
                              { return unit->getReport() == withoutCommand (PluginState::answerTo (makeUnitSettings())); }));
        ASSERT_TRUE (waitFor ([this]
                              { return (bool) registry.getNonAutomatableValue (isConnected); }));
        waitReports (5);
    }

    static Payload withoutCommand (Payload p)
    {
        p[0] = 0;
        return p;
    }

    void waitReports (int count)
    {
        const auto target = unit->getNumReportsSent() + count;
        ASSERT_TRUE (waitFor ([&]
                              { return unit->getNumReportsSent() >= target; }));
    }

    std::vector<Payload> setCommands() const
    {
        std::vector<Payload> commands;

        for (auto& w : unit->getWrites())
            if (w.size() == 65 && w[1] == 8)
                commands.push_back (payloadOf (w));

        return commands;
    }

    testing::RegistryFixture fixture;
    WfParamsManager& registry = fixture.registry;
    testing::SimulatedUnitBus bus;
    SimulatedUnit* unit = nullptr;
    LossyLink link;
    std::unique_ptr<ORNqHidBridgeStereo> bridge;
    std::unique_ptr<HidManager> manager;
    HidDevice* device = nullptr;
};

TEST_F (BridgeFlow, ConnectionCapturesTheUnitThenPushesThePluginStateWhichWins)
{
    RecordingAutomatableListener recorder;

    for (int id = 0; id < numAutomatableParams; ++id)
        registry.addAutomatableParamListener (&recorder, id, true);

    unit = nullptr;
    const auto settings = makeUnitSettings();

    // Both the keep-alive and the push are lost: the unit goes on showing its own settings.
    connect (settings);
    unit->dropAnswers (2);

    ASSERT_TRUE (waitFor ([this]
                          { return unit->getWrites().size() >= 2; }));
    const auto writes = unit->getWrites();
    EXPECT_TRUE (isKeepAlive (payloadOf (writes[0])));
    EXPECT_EQ (payloadOf (writes[1]), PluginState::answerTo (settings));

    ASSERT_TRUE (waitFor ([this]
                          { return registry.getNonAutomatableValue (connectedDeviceInfo).toString() == expectedInfoText; }));

    // The re-sends after a second bring the unit round; its stale values never reach the registry.
    ASSERT_TRUE (waitFor ([&]
                          { return unit->getReport() == withoutCommand (PluginState::answerTo (settings)); }));
    waitReports (10);
    testing::pumpMessages();

    for (int id = 0; id < numAutomatableParams; ++id)
        registry.removeAutomatableParamListener (&recorder, id);

    EXPECT_TRUE (recorder.events.empty()) << recorder.events.size() << " changes, first " << recorder.events[0];
    EXPECT_EQ (registry.getAutomatableValue (loBoostCh1), 3.7f);
    EXPECT_EQ (registry.getAutomatableValue (gainCh2), -8.0f);
}

TEST_F (BridgeFlow, WithNothingToSayKeepAlivesGoOutEveryEleventhReportAndNoneWhileTheUnitIsSilent)
{
    // A clock that moves 10 ms per report, whatever the machine's load.
    auto ticks = std::make_shared<std::atomic<juce::int64>> (0);
    connect (makeUnitSettings(), [ticks]
             { return ticks->fetch_add (10); });
    ASSERT_TRUE (waitFor ([this]
                          { return unit->getNumReportsSent() > 150; }));

    const auto writes = unit->getWrites();
    const auto keepAlives = std::count_if (writes.begin(), writes.end(), [] (auto& w)
                                           { return isKeepAlive (payloadOf (w)); });
    const auto reports = unit->getNumReportsSent();

    // One for the first report, then one per 11 reports after the push (a report or two may
    // still be on its way).
    EXPECT_GE (keepAlives, 1 + (reports - 4) / 11);
    EXPECT_LE (keepAlives, 1 + reports / 11);
    EXPECT_LT ((int) writes.size(), reports);

    unit->setReportInterval (1'000'000);
    waitReports (1);
    const auto before = unit->getWrites().size();
    testing::pumpUntil ([]
                        { return false; },
                        300);
    EXPECT_EQ (unit->getWrites().size(), before);
}

TEST_F (BridgeFlow, APluginChangeIsAnsweredOnceAndAnUnechoedOneResentAboutEverySecond)
{
    connectAndSettle();
    const auto commandsBefore = setCommands().size();

    registry.setAutomatableValue (nullptr, loBoostCh1, 4.2f);
    ASSERT_TRUE (waitFor ([this]
                          { return unit->getReport()[12] == 42; }));
    testing::pumpUntil ([]
                        { return false; },
                        1500); // past an echo time-out
    ASSERT_EQ (setCommands().size(), commandsBefore + 1);
    EXPECT_EQ (setCommands().back()[12], 42);

    unit->refuseEcho (12);
    const auto sent = [this]
    {
        int n = 0;

        for (auto& c : setCommands())
            n += c[12] == 55 ? 1 : 0;

        return n;
    };

    const auto start = juce::Time::getMillisecondCounterHiRes();
    registry.setAutomatableValue (nullptr, loBoostCh1, 5.5f);
    ASSERT_TRUE (waitFor ([&]
                          { return sent() >= 3; }));

    // The first answer and two re-sends: at least two echo time-outs have passed.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 1900.0);
    EXPECT_EQ (registry.getAutomatableValue (loBoostCh1), 5.5f);
}

TEST_F (BridgeFlow, FrontPanelChangesArriveAsGesturesAndAreNotSentBack)
{
    connectAndSettle();
    auto stereoLinker = makeStereoParameterLinker (&registry, channelLinked, loBoostCh1, loBoostCh2);
    RecordingAutomatableListener recorder;
    registry.addAutomatableParamListener (&recorder, loBoostCh1, true);
    const auto commandsBefore = setCommands().size();

    unit->setByte (12, 61);
    ASSERT_TRUE (waitFor ([&]
                          { return !recorder.events.empty() && recorder.events.back().kind == AutomatableEvent::gestureEnd; }));
    ASSERT_EQ (recorder.events.size(), 3u);
    EXPECT_EQ (recorder.events[0].kind, AutomatableEvent::gestureBegin);
    EXPECT_EQ (recorder.events[1].kind, AutomatableEvent::change);
    EXPECT_EQ (recorder.events[1].value, 6.1f);
    EXPECT_NE (recorder.events[1].source, nullptr);

    testing::pumpUntil ([]
                        { return false; },
                        1200);
    EXPECT_EQ (setCommands().size(), commandsBefore) << "a change from the unit went back to it";

    // Linked: the unit itself moves CH2 with a CH1 change on its panel, and CH2's parameter
    // follows the unit's report; the plug-in sends nothing back. The link alone changes no
    // channel: every field carries its own parameter's value.
    registry.setAutomatableValue (nullptr, channelLinked, 1.0f);
    ASSERT_TRUE (waitFor ([this]
                          { return (unit->getReport()[40] & 0x02) != 0; }));
    testing::pumpUntil ([]
                        { return false; },
                        1200);
    EXPECT_EQ (unit->getReport()[26], 55) << "linking wrote CH1 into CH2's field";
    const auto ch2 = registry.getAutomatableValue (loBoostCh2);
    const auto commandsLinked = setCommands().size();

    unit->setByte (12, 70);
    ASSERT_TRUE (waitFor ([&]
                          { return registry.getAutomatableValue (loBoostCh1) == 7.0f
                                   && registry.getAutomatableValue (loBoostCh2) == 7.0f; }));
    testing::pumpUntil ([]
                        { return false; },
                        1200);

    EXPECT_EQ (unit->getReport()[26], 70);
    EXPECT_NE (registry.getAutomatableValue (loBoostCh2), ch2);
    EXPECT_EQ (setCommands().size(), commandsLinked);
    registry.removeAutomatableParamListener (&recorder, loBoostCh1);
}

TEST_F (BridgeFlow, AKnobTurnedOnTheUnitGivesOneGesture)
{
    // The bridge's clock stands still while the knob turns, so the run of steps is one gesture
    // whatever the machine's pace; once the knob rests, the clock moves past the gesture's end
    // and the next report closes it.
    auto ticks = std::make_shared<std::atomic<juce::int64>> (0);
    connect (makeUnitSettings(), [ticks]
             { return ticks->load(); });
    ASSERT_TRUE (waitFor ([this]
                          { return unit->getReport()[14] == 20; }));
    waitReports (5);

    RecordingAutomatableListener recorder;
    registry.addAutomatableParamListener (&recorder, loCutCh1, true);
    unit->rampByte (14, 40, 15);

    ASSERT_TRUE (waitFor ([&]
                          { return !unit->isRamping() && registry.getAutomatableValue (loCutCh1) == 4.0f; }));
    EXPECT_TRUE (recorder.events.empty() || recorder.events.back().kind != AutomatableEvent::gestureEnd) << "ended while the knob turned";
    ticks->store (1000);
    ASSERT_TRUE (waitFor ([&]
                          { return !recorder.events.empty() && recorder.events.back().kind == AutomatableEvent::gestureEnd; }));
    registry.removeAutomatableParamListener (&recorder, loCutCh1);

    int begins = 0, ends = 0, changes = 0;

    for (auto& e : recorder.events)
    {
        begins += e.kind == AutomatableEvent::gestureBegin;
        ends += e.kind == AutomatableEvent::gestureEnd;
        changes += e.kind == AutomatableEvent::change;
    }

    EXPECT_EQ (begins, 1);
    EXPECT_EQ (ends, 1);
    EXPECT_GE (changes, 1);
    EXPECT_EQ (registry.getAutomatableValue (loCutCh1), 4.0f);
}

TEST_F (BridgeFlow, HoldChangesAndPushSendOneAnswerWithTheWholeState)
{
    connectAndSettle();
    const auto commandsBefore = setCommands().size();

    bridge->holdAndDiscardChanges();
    registry.setAutomatableValue (nullptr, loBoostCh1, 1.1f);
    registry.setAutomatableValue (nullptr, gainCh2, 0.0f);
    registry.setAutomatableValue (nullptr, hiBoostKHzCh2, 3000.0f);
    registry.setNonAutomatableValue (nullptr, quantizeKnobs, false);
    waitReports (30);
    EXPECT_EQ (setCommands().size(), commandsBefore) << "answered while held";

    bridge->requestPush();
    ASSERT_TRUE (waitFor ([&]
                          { return setCommands().size() > commandsBefore; }));
    const auto push = setCommands()[commandsBefore];
    EXPECT_EQ (push[12], 11);
    EXPECT_EQ (push[36], 80);
    EXPECT_EQ (push[38] & 0xF0, 0x00);
    EXPECT_EQ (push[40] & 0x04, 0);

    testing::pumpUntil ([]
                        { return false; },
                        1200);
    EXPECT_EQ (setCommands().size(), commandsBefore + 1);
}

TEST_F (BridgeFlow, RecallBringsBackTheUnitsSettingsFromConnection)
{
    connectAndSettle();
    RecordingAutomatableListener recorder;

    for (int id = 0; id < numAutomatableParams; ++id)
        registry.addAutomatableParamListener (&recorder, id, true);

    bridge->requestRecall();
    const auto settings = makeUnitSettings();
    ASSERT_TRUE (waitFor ([&]
                          { return unit->getReport() == withoutCommand (settings); }));

    // The unit's own values, converted by hand: LO BOOST raw 80 is 8.0, GAIN raw 90 is -1 dB,
    // HI CUT step 20 is 7.4, LO Hz index 2 is 60 Hz, HI CUT KHz index 1 of CH2 is 10 kHz.
    const std::pair<int, float> expected[] = { { loBoostCh1, 8.0f }, { gainCh2, -1.0f }, { hiCutCh1, 7.4f }, { loHzCh1, 60.0f }, { hiCutKHzCh2, 10000.0f }, { channelLinked, 1.0f }, { valveEngage, 0.0f } };
    ASSERT_TRUE (waitFor ([&]
                          {
                              for (auto& [id, value] : expected)
                                  if (registry.getAutomatableValue (id) != value)
                                      return false;
                              return true; }));

    ASSERT_TRUE (waitFor ([&]
                          {
                              int ends = 0;
                              for (auto& e : recorder.events)
                                  ends += e.kind == AutomatableEvent::gestureEnd && e.id == loBoostCh1;
                              return ends == 1; }));

    int begins = 0;

    for (auto& e : recorder.events)
        begins += e.kind == AutomatableEvent::gestureBegin && e.id == loBoostCh1;

    EXPECT_EQ (begins, 1);

    for (int id = 0; id < numAutomatableParams; ++id)
        registry.removeAutomatableParamListener (&recorder, id);

    // A second later, past every echo time-out, the unit still holds its own settings.
    testing::pumpUntil ([]
                        { return false; },
                        1200);
    waitReports (3);
    EXPECT_EQ (unit->getReport(), withoutCommand (settings));

    for (auto& [id, value] : expected)
        EXPECT_EQ (registry.getAutomatableValue (id), value) << id;
}

TEST_F (BridgeFlow, WithOneAnswerInTenLostEveryChangeStillConverges)
{
    link.dropEvery = 10;
    connectAndSettle();

    const std::pair<int, float> changes[] = { { loBoostCh1, 1.0f }, { loBoostCh2, 2.0f }, { loCutCh1, 3.0f }, { loCutCh2, 4.0f }, { hiBoostCh1, 5.0f }, { hiBoostCh2, 6.0f }, { gainCh1, -1.0f }, { gainCh2, 1.0f }, { hiCutCh1, 2.2f }, { hiCutCh2, 3.3f }, { loBoostCh1, 9.0f }, { engageCh1, 0.0f } };

    for (auto& [id, value] : changes)
    {
        registry.setAutomatableValue (nullptr, id, value);
        waitReports (2);
    }

    // By hand: knobs raw = value x 10; GAIN raw 80 - value x 10; HI CUT 2.2 is step 6, 3.3 step 9.
    const std::pair<int, int> bytes[] = { { 12, 90 }, { 26, 20 }, { 14, 30 }, { 28, 40 }, { 16, 50 }, { 30, 60 }, { 22, 90 }, { 36, 70 }, { 18, 6 }, { 32, 9 } };
    ASSERT_TRUE (waitFor ([&]
                          {
                              const auto r = unit->getReport();

                              for (auto& [byte, raw] : bytes)
                                  if (r[(size_t) byte] != raw)
                                      return false;

                              return (r[25] & 0x20) == 0; }));

    for (auto& [id, value] : changes)
    {
        if (id != loBoostCh1)
        {
            EXPECT_EQ (registry.getAutomatableValue (id), value) << id;
        }
    }

    EXPECT_EQ (registry.getAutomatableValue (loBoostCh1), 9.0f);
}
} // namespace
