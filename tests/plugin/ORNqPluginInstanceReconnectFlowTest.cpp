#include "plugin/ORNqPluginInstance.h"

#include "core/ORNqParamCatalogue.h"
#include "core/PresetManager.h"
#include "core/SharedConstants.h"
#include "hardware/ORNqHidBridgeChannel.h"
#include "hardware/ORNqHidBridgeStereo.h"
#include "hardware/ORNqHidManager.h"
#include "support/MessagePump.h"
#include "support/PluginStateFixture.h"
#include "support/SimulatedBusFixture.h"
#include "support/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using testing::SimulatedUnit;

/** A mirrored setting and where the unit keeps it, with its scale worked out here from the
    report's documented layout: knobs raw x 0.1, GAIN (80 - raw) x 0.1 dB, switches and flags
    on or off. */
struct Setting
{
    enum Scale
    {
        tenths,
        gain,
        onOff
    };

    const char* name;
    int id; // automatable, or selectedChannel when flag is true
    int byte;
    juce::uint8 mask;
    Scale scale;
    bool nonAutomatable = false;
};

constexpr int ch2 = 14; // CH2's block repeats CH1's this many bytes later

/** What a two-channel instance and a whole unit share. */
const std::vector<Setting> wholeUnitSettings {
    { "ENGAGE CH1", engageCh1, 25, 0x20, Setting::onOff },
    { "ENGAGE CH2", engageCh2, 25 + ch2, 0x20, Setting::onOff },
    { "LO BOOST CH1", loBoostCh1, 12, 0xFF, Setting::tenths },
    { "LO BOOST CH2", loBoostCh2, 12 + ch2, 0xFF, Setting::tenths },
    { "GAIN CH1", gainCh1, 22, 0xFF, Setting::gain },
    { "GAIN CH2", gainCh2, 22 + ch2, 0xFF, Setting::gain },
    { "VALVE ENGAGE", valveEngage, 25, 0x10, Setting::onOff },
    { "CHANNEL LINKED", channelLinked, 40, 0x02, Setting::onOff },
    { "SELECTED CHANNEL", selectedChannel, 40, 0x01, Setting::onOff, true },
};

/** What a one-channel instance shares with its half: its CH1-named ids drive that half, the
    flags are the unit's. A shared unit runs unlinked, so CHANNEL LINKED is not compared. */
std::vector<Setting> halfSettings (int half)
{
    const auto o = half * ch2;
    return { { "ENGAGE", engageCh1, 25 + o, 0x20, Setting::onOff },
             { "LO BOOST", loBoostCh1, 12 + o, 0xFF, Setting::tenths },
             { "GAIN", gainCh1, 22 + o, 0xFF, Setting::gain },
             { "VALVE ENGAGE", valveEngage, 25, 0x10, Setting::onOff },
             { "SELECTED CHANNEL", selectedChannel, 40, 0x01, Setting::onOff, true } };
}

float unitValue (const std::array<juce::uint8, 64>& report, const Setting& s)
{
    const auto raw = report[(size_t) s.byte] & s.mask;

    switch (s.scale)
    {
        case Setting::tenths:
            return (float) raw / 10.0f;
        case Setting::gain:
            return (float) (80 - raw) / 10.0f;
        case Setting::onOff:
            return raw != 0 ? 1.0f : 0.0f;
    }

    return -100.0f;
}

float pluginValue (ORNqPluginInstance& p, const Setting& s)
{
    auto& pm = p.getParamsManager();
    return s.nonAutomatable ? (float) (double) pm.getNonAutomatableValue (s.id) : pm.getAutomatableValue (s.id);
}

/** An instance bound to a unit, on the whole unit (half -1) or one half. */
struct Binding
{
    ORNqPluginInstance* instance;
    SimulatedUnit* unit;
    int half;

    std::vector<Setting> settings() const { return half < 0 ? wholeUnitSettings : halfSettings (half); }

    /** Every setting on which the unit and the plug-in differ; empty when they agree. */
    std::string disagreements() const
    {
        std::ostringstream out;
        const auto report = unit->getReport();

        for (const auto& s : settings())
        {
            const auto onUnit = unitValue (report, s);
            const auto inPlugin = pluginValue (*instance, s);

            if (std::abs (onUnit - inPlugin) > 0.051f)
                out << s.name << ": unit " << onUnit << ", plug-in " << inPlugin << "; ";
        }

        return out.str();
    }
};

/** The factory settings every unit here is plugged in with, and what the plug-in shows for them. */
constexpr juce::uint8 factoryLoBoost1 = 30, factoryLoBoost2 = 45, factoryGain1 = 60, factoryGain2 = 100;

struct FlowCase;

/** Instances on a simulated bus, each flow run in a fresh one. */
struct ReconnectFlow : testing::SimulatedBusFixture,
                       ::testing::WithParamInterface<FlowCase>
{
    SimulatedUnit& plugFactoryUnit (juce::uint32 serial)
    {
        auto& unit = plug (serial);
        unit.setByte (12, factoryLoBoost1);
        unit.setByte (12 + ch2, factoryLoBoost2);
        unit.setByte (22, factoryGain1);
        unit.setByte (22 + ch2, factoryGain2);
        unit.setByte (25, 0x30); // ENGAGE CH1 and VALVE ENGAGE on
        unit.setByte (25 + ch2, 0x00);
        unit.setByte (40, 0x00); // CH1 selected, unlinked
        return unit;
    }

    /** What the plug-in shows for the factory settings, as the given instance sees them. */
    static std::vector<std::pair<int, float>> factoryValues (int half)
    {
        if (half == 0)
            return { { loBoostCh1, 3.0f }, { gainCh1, 2.0f }, { engageCh1, 1.0f }, { valveEngage, 1.0f } };

        if (half == 1)
            return { { loBoostCh1, 4.5f }, { gainCh1, -2.0f }, { engageCh1, 0.0f }, { valveEngage, 1.0f } };

        return { { loBoostCh1, 3.0f }, { loBoostCh2, 4.5f }, { gainCh1, 2.0f }, { gainCh2, -2.0f }, { engageCh1, 1.0f }, { engageCh2, 0.0f }, { valveEngage, 1.0f }, { channelLinked, 0.0f } };
    }

    static void set (ORNqPluginInstance& p, const std::vector<std::pair<int, float>>& values)
    {
        for (const auto& [id, value] : values)
            p.getParamsManager().setAutomatableValue (nullptr, id, value);
    }

    static void expectValues (ORNqPluginInstance& p, const std::vector<std::pair<int, float>>& values, const char* when)
    {
        for (const auto& [id, value] : values)
            EXPECT_NEAR (p.getParamsManager().getAutomatableValue (id), value, 0.001f)
                << getAutomatableParamName (id, false) << " " << when;
    }

    static bool connected (ORNqPluginInstance& p) { return (bool) p.getParamsManager().getNonAutomatableValue (isConnected); }

    bool isIdentified (juce::int64 serial)
    {
        for (const auto& info : instances.front()->getHidManager()->getConnectionList())
            if (info.serialNumber == serial)
                return info.availability == UnitAvailability::available;

        return false;
    }

    static bool waitForReports (const SimulatedUnit& unit, int n)
    {
        const auto target = unit.getNumReportsSent() + n;
        return waitFor ([&]
                        { return unit.getNumReportsSent() >= target; });
    }

    /** Binds p to the unit while every open of the unit fails: the bridge exists, and has not
        had a single report. */
    bool bindWhileOpensFail (ORNqPluginInstance& p, SimulatedUnit& unit, juce::uint32 serial, int half)
    {
        auto& pm = p.getParamsManager();
        pm.setNonAutomatableValue (nullptr, shouldBeConnected, false);

        if (!waitFor ([&]
                      { return isIdentified (serial); }))
            return false;

        unit.failOpens (1000000);
        const auto attempts = unit.getNumOpenAttempts();
        pm.setNonAutomatableValue (nullptr, shouldBeConnected, true);

        if (half < 0)
            p.connectToDevice (serial);
        else
            p.connectToDeviceChannel (serial, half);

        const auto bridgeMade = half < 0 ? p.getHidBridgeStereo() != nullptr : p.getHidBridgeChannel() != nullptr;
        return bridgeMade && waitFor ([&]
                                      { return unit.getNumOpenAttempts() > attempts + 1; })
               && !connected (p);
    }

    /** Waits until every binding agrees, then lets the echo time-outs pass: they must still
        agree, with nothing left to repair them. */
    void expectSettled (const char* when)
    {
        SCOPED_TRACE (when);

        ASSERT_TRUE (waitFor ([&]
                              {
                                  for (const auto& b : bindings)
                                      if (! connected (*b.instance) || ! b.disagreements().empty())
                                          return false;

                                  return true; }))
            << firstDisagreement();

        ASSERT_TRUE (waitForReports (*bindings.front().unit, 150));

        for (const auto& b : bindings)
            EXPECT_EQ (b.disagreements(), "") << "half " << b.half;
    }

    std::string firstDisagreement() const
    {
        for (const auto& b : bindings)
            if (!b.disagreements().empty())
                return b.disagreements();

        return {};
    }

    static void postRevert (ORNqPluginInstance& p) { p.postCommand (std::make_unique<WfCommand> (cmdRevertHardwareSettings)); }

    std::vector<Binding> bindings;
};

struct FlowCase
{
    const char* name;
    std::function<void (ReconnectFlow&)> run;
};

/** Plug-in settings away from the factory's and the defaults, for a whole unit or one half. */
const std::vector<std::pair<int, float>> ownWhole { { loBoostCh1, 7.0f }, { loBoostCh2, 6.0f }, { gainCh1, -4.0f }, { gainCh2, 5.0f }, { engageCh1, 0.0f }, { engageCh2, 1.0f }, { valveEngage, 0.0f }, { channelLinked, 0.0f } };
const std::vector<std::pair<int, float>> ownHalf0 { { loBoostCh1, 7.0f }, { gainCh1, -4.0f }, { engageCh1, 0.0f }, { valveEngage, 0.0f } };
const std::vector<std::pair<int, float>> ownHalf1 { { loBoostCh1, 6.0f }, { gainCh1, 5.0f }, { engageCh1, 1.0f }, { valveEngage, 0.0f } };

juce::File writePreset()
{
    testing::StateBuilder preset;
    preset.addDefaultRow (0, { { gainCh1, -5.0 }, { gainCh2, 3.0 }, { loBoostCh1, 8.6 }, { loBoostCh2, 1.2 }, { channelLinked, 0.0 } });
    const auto bytes = preset.bytes();
    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("wfvorn-reconnect", ".wfrp");
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

/** A command given while the bridge waits for the unit's first report; that report is still
    the unit's own settings, which a later recall gives back. */
enum class EarlyCommand
{
    reset,
    preset,
    recall
};

void commandBeforeTheFirstReport (ReconnectFlow& f, int channels, EarlyCommand command)
{
    constexpr juce::uint32 serial = 4301;
    const auto half = channels == 2 ? -1 : 0;
    auto& p = f.newInstance (channels);
    auto& unit = f.plugFactoryUnit (serial);
    ReconnectFlow::set (p, channels == 2 ? ownWhole : ownHalf0);
    ASSERT_TRUE (f.bindWhileOpensFail (p, unit, serial, half));
    f.bindings.push_back ({ &p, &unit, half });

    const auto presetFile = writePreset();

    switch (command)
    {
        case EarlyCommand::reset:
            p.postCommand (std::make_unique<WfCommand> (cmdResetPreset));
            break;
        case EarlyCommand::preset:
            ASSERT_TRUE (loadPresetFile (p, presetFile));
            break;
        case EarlyCommand::recall:
            ReconnectFlow::postRevert (p);
            break;
    }

    testing::pumpMessages (3);
    presetFile.deleteFile();
    const auto before = std::vector<std::pair<int, float>> { { loBoostCh1, p.getParamsManager().getAutomatableValue (loBoostCh1) },
                                                             { gainCh1, p.getParamsManager().getAutomatableValue (gainCh1) } };
    unit.failOpens (-1000000);

    // On connection the plug-in's settings win: what it held after the command, untouched.
    f.expectSettled ("after connecting");
    ReconnectFlow::expectValues (p, before, "after connecting");

    if (command == EarlyCommand::recall)
        ReconnectFlow::expectValues (p, channels == 2 ? ownWhole : ownHalf0, "a recall with nothing kept does nothing");

    // The first report was kept: a recall now gives the factory settings back.
    ReconnectFlow::postRevert (p);
    ASSERT_TRUE (ReconnectFlow::waitFor ([&]
                                         { return unit.getReport()[12] == factoryLoBoost1; }));
    f.expectSettled ("after the recall");
    ReconnectFlow::expectValues (p, ReconnectFlow::factoryValues (half), "after the recall");
}

/** CHANNEL LINKED on with ENGAGE apart (linking never copies ENGAGE) when a bridge is built,
    then CH1 set to CH2's value. The simulated unit, linked, copies a change of one side to the
    other: CH2 already holds it. */
enum class NewBridge
{
    connect,
    deviceMenuSwitch,
    replug
};

void linkedPairApartThenCh1ToCh2sValue (ReconnectFlow& f, NewBridge how)
{
    constexpr juce::uint32 serial = 4311, other = 4312;
    auto& p = f.newInstance (2);
    auto& pm = p.getParamsManager();
    // Set apart while unlinked, so that the plug-in's own linker repeats neither.
    ReconnectFlow::set (p, { { channelLinked, 0.0f }, { engageCh1, 0.0f }, { engageCh2, 1.0f } });
    testing::pumpMessages (3);
    pm.setAutomatableValue (nullptr, channelLinked, 1.0f);
    testing::pumpMessages (3);
    ASSERT_FLOAT_EQ (pm.getAutomatableValue (engageCh1), 0.0f);
    ASSERT_FLOAT_EQ (pm.getAutomatableValue (engageCh2), 1.0f);

    auto* unit = &f.plugFactoryUnit (serial);

    if (how == NewBridge::deviceMenuSwitch)
    {
        auto& second = f.plugFactoryUnit (other);
        ASSERT_TRUE (ReconnectFlow::waitFor ([&]
                                             { return f.isIdentified (serial) && f.isIdentified (other); }));
        p.connectToDevice (serial);
        ASSERT_TRUE (ReconnectFlow::waitFor ([&]
                                             { return ReconnectFlow::connected (p); }));
        p.connectToDevice (other);
        unit = &second;
    }
    else if (how == NewBridge::replug)
    {
        ASSERT_TRUE (ReconnectFlow::waitFor ([&]
                                             { return ReconnectFlow::connected (p); }));
        f.bus.unplug (*unit);
        ASSERT_TRUE (ReconnectFlow::waitFor ([&]
                                             { return !ReconnectFlow::connected (p); }));
        unit = &f.plugFactoryUnit (serial);
    }

    f.bindings.push_back ({ &p, unit, -1 });
    f.expectSettled ("after connecting");
    ASSERT_EQ (unit->getReport()[25] & 0x20, 0);
    ASSERT_EQ (unit->getReport()[25 + ch2] & 0x20, 0x20);

    pm.setAutomatableValue (nullptr, engageCh1, 1.0f);
    f.expectSettled ("after CH1 took CH2's value");
    ReconnectFlow::expectValues (p, { { engageCh1, 1.0f }, { engageCh2, 1.0f } }, "at the end");
}

/** Two one-channel instances on one unit: the CH1 instance runs, the CH2 one joins. A joining
    instance sends all of its settings, its shared flags too, and the other instance follows. */
void secondInstanceAndSelectedChannel (ReconnectFlow& f, bool setByTheJoiningOne)
{
    constexpr juce::uint32 serial = 4321;
    auto& unit = f.plugFactoryUnit (serial);
    auto& a = f.newInstance (1);
    ASSERT_TRUE (ReconnectFlow::waitFor ([&]
                                         { return f.isIdentified (serial); }));
    a.connectToDeviceChannel (serial, 0);
    f.bindings.push_back ({ &a, &unit, 0 });
    f.expectSettled ("the first instance alone");

    if (!setByTheJoiningOne)
    {
        a.getParamsManager().setNonAutomatableValue (nullptr, selectedChannel, 1);
        f.expectSettled ("the first instance selected channel 1");
        ASSERT_EQ (unit.getReport()[40] & 0x01, 1);
    }

    auto& b = f.newInstance (1);
    b.connectToDeviceChannel (serial, 1);
    ASSERT_NE (b.getHidBridgeChannel(), nullptr);

    if (setByTheJoiningOne)
        b.getParamsManager().setNonAutomatableValue (nullptr, selectedChannel, 1);

    f.bindings.push_back ({ &b, &unit, 1 });
    f.expectSettled ("after the second instance joined");

    const auto expected = setByTheJoiningOne ? 1.0 : 0.0; // the joining instance's value
    EXPECT_EQ ((double) b.getParamsManager().getNonAutomatableValue (selectedChannel), expected);
    EXPECT_EQ ((double) a.getParamsManager().getNonAutomatableValue (selectedChannel), expected);
}

/** A read fails while the unit stays on the bus; while it is away its knobs are turned. The
    reopened connection pushes the plug-in's settings, and a recall later gives back those kept
    at the first connection, not the reopened unit's. */
void reconnectAfterAFailedRead (ReconnectFlow& f, bool shared)
{
    constexpr juce::uint32 serial = 4331;
    auto& unit = f.plugFactoryUnit (serial);
    std::vector<std::pair<ORNqPluginInstance*, int>> instances;

    if (shared)
    {
        auto& a = f.newInstance (1);
        ReconnectFlow::set (a, ownHalf0);
        ASSERT_TRUE (ReconnectFlow::waitFor ([&]
                                             { return f.isIdentified (serial); }));
        a.connectToDeviceChannel (serial, 0);
        auto& b = f.newInstance (1);
        ReconnectFlow::set (b, ownHalf1);
        b.connectToDeviceChannel (serial, 1);
        instances = { { &a, 0 }, { &b, 1 } };
    }
    else
    {
        auto& p = f.newInstance (2);
        ReconnectFlow::set (p, ownWhole);
        instances = { { &p, -1 } };
    }

    for (auto [p, half] : instances)
        f.bindings.push_back ({ p, &unit, half });

    f.expectSettled ("after connecting");

    const auto opens = unit.getNumOpens();
    unit.failOpens (1000000);
    unit.failReads (1);
    ASSERT_TRUE (ReconnectFlow::waitFor ([&]
                                         { return !ReconnectFlow::connected (*instances.front().first); }));

    unit.setByte (12, 99);
    unit.setByte (12 + ch2, 11);
    unit.setByte (22, 20);
    unit.setByte (25, 0x20 | 0x10 | (unit.getReport()[25] & 0x03));
    unit.failOpens (-1000000);

    ASSERT_TRUE (ReconnectFlow::waitFor ([&]
                                         { return unit.getNumOpens() > opens; }));
    f.expectSettled ("after the reopening");

    for (auto [p, half] : instances)
        ReconnectFlow::expectValues (*p, half < 0 ? ownWhole : half == 0 ? ownHalf0
                                                                         : ownHalf1,
                                     "after the reopening");

    ReconnectFlow::postRevert (*instances.front().first);
    ASSERT_TRUE (ReconnectFlow::waitFor ([&]
                                         { return unit.getReport()[12] == factoryLoBoost1; }));
    f.expectSettled ("after the recall");

    for (auto [p, half] : instances)
        ReconnectFlow::expectValues (*p, ReconnectFlow::factoryValues (half), "after the recall");
}

/** A one-channel instance on its half; the host then automates a setting of that half, as
    automation plays: the value set and nothing else. */
void hostAutomatesAHalf (ReconnectFlow& f, int half)
{
    constexpr juce::uint32 serial = 4341;
    auto& unit = f.plugFactoryUnit (serial);
    auto& p = f.newInstance (1);
    ASSERT_TRUE (ReconnectFlow::waitFor ([&]
                                         { return f.isIdentified (serial); }));
    p.connectToDeviceChannel (serial, half);
    f.bindings.push_back ({ &p, &unit, half });
    f.expectSettled ("after connecting");

    const auto hostSets = [&p] (int id, float value)
    {
        p.getParameters()[id]->setValue ((float) getAutomatableRange (id, false).convertTo0to1 (value));
        p.getParamsManager().settleOnMessageThread();
    };

    // -1 dB: raw 90 in the half's GAIN byte.
    hostSets (gainCh1, -1.0f);
    f.expectSettled ("after the host's change");
    ReconnectFlow::expectValues (p, { { gainCh1, -1.0f } }, "at the end");
    EXPECT_EQ (unit.getReport()[(size_t) (22 + half * ch2)], 90);
}

std::string caseName (const ::testing::TestParamInfo<FlowCase>& info) { return info.param.name; }
} // namespace

TEST_P (ReconnectFlow, UnitAndPluginAgreeAndHoldWhatTheFlowChose)
{
    GetParam().run (*this);

    if (!HasFatalFailure() && !bindings.empty())
        expectSettled ("at the end");
}

INSTANTIATE_TEST_SUITE_P (
    Flows, ReconnectFlow,
    ::testing::Values (
        FlowCase { "ResetBeforeTheFirstReport", [] (ReconnectFlow& f)
                   { commandBeforeTheFirstReport (f, 2, EarlyCommand::reset); } },
        FlowCase { "MenuPresetBeforeTheFirstReport", [] (ReconnectFlow& f)
                   { commandBeforeTheFirstReport (f, 2, EarlyCommand::preset); } },
        FlowCase { "RecallBeforeTheFirstReport", [] (ReconnectFlow& f)
                   { commandBeforeTheFirstReport (f, 2, EarlyCommand::recall); } },
        FlowCase { "SharedResetBeforeTheFirstReport", [] (ReconnectFlow& f)
                   { commandBeforeTheFirstReport (f, 1, EarlyCommand::reset); } },
        FlowCase { "SharedMenuPresetBeforeTheFirstReport", [] (ReconnectFlow& f)
                   { commandBeforeTheFirstReport (f, 1, EarlyCommand::preset); } },
        FlowCase { "SharedRecallBeforeTheFirstReport", [] (ReconnectFlow& f)
                   { commandBeforeTheFirstReport (f, 1, EarlyCommand::recall); } },
        FlowCase { "LinkedPairApartOnConnect", [] (ReconnectFlow& f)
                   { linkedPairApartThenCh1ToCh2sValue (f, NewBridge::connect); } },
        FlowCase { "LinkedPairApartOnDeviceMenuSwitch", [] (ReconnectFlow& f)
                   { linkedPairApartThenCh1ToCh2sValue (f, NewBridge::deviceMenuSwitch); } },
        FlowCase { "LinkedPairApartOnReplug", [] (ReconnectFlow& f)
                   { linkedPairApartThenCh1ToCh2sValue (f, NewBridge::replug); } },
        FlowCase { "SecondInstanceSetsSelectedChannelAtOnce", [] (ReconnectFlow& f)
                   { secondInstanceAndSelectedChannel (f, true); } },
        FlowCase { "InstanceJoinsAUnitWhoseSelectedChannelAnotherSet", [] (ReconnectFlow& f)
                   { secondInstanceAndSelectedChannel (f, false); } },
        FlowCase { "ReopenAfterAFailedRead", [] (ReconnectFlow& f)
                   { reconnectAfterAFailedRead (f, false); } },
        FlowCase { "SharedReopenAfterAFailedRead", [] (ReconnectFlow& f)
                   { reconnectAfterAFailedRead (f, true); } },
        FlowCase { "HostAutomatesTheFirstHalf", [] (ReconnectFlow& f)
                   { hostAutomatesAHalf (f, 0); } },
        FlowCase { "HostAutomatesTheSecondHalf", [] (ReconnectFlow& f)
                   { hostAutomatesAHalf (f, 1); } }),
    caseName);
