#include "plugin/ORNqPluginInstance.h"

#include "core/ORNqParamCatalogue.h"
#include "core/SharedConstants.h"
#include "hardware/ORNqHidBridgeChannel.h"
#include "hardware/ORNqHidBridgeStereo.h"
#include "hardware/ORNqHidManager.h"
#include "support/MessagePump.h"
#include "support/PluginStateFixture.h"
#include "support/SimulatedBusFixture.h"
#include "support/SimulatedUnit.h"

#include <gtest/gtest.h>

namespace
{
using testing::SimulatedUnit;

constexpr juce::uint8 linkedBit = 0x02;

/** Takes "showDeviceSelector" as an editor's menu bar would, and counts it. */
struct SelectorRecorder : CommandListener
{
    bool commandReceived (const WfCommand& command) override
    {
        if (command.identifier != cmdShowDeviceSelector)
            return false;

        ++count;
        return true;
    }

    int count = 0;
};

/** The bus fixture with recorders of the device selector command. */
struct ConnectionPolicy : testing::SimulatedBusFixture
{
    ~ConnectionPolicy() override
    {
        for (auto& recorder : recorders)
            recorder.first->CommandManager::removeListener (recorder.second.get());
    }

    SelectorRecorder& recordSelector (ORNqPluginInstance& p)
    {
        recorders.emplace_back (&p, std::make_unique<SelectorRecorder>());
        p.CommandManager::addListener (recorders.back().second.get());
        return *recorders.back().second;
    }

    static juce::var value (ORNqPluginInstance& p, int id) { return p.getParamsManager().getNonAutomatableValue (id); }
    static bool connected (ORNqPluginInstance& p) { return (bool) value (p, isConnected); }
    static juce::int64 rememberedSerial (ORNqPluginInstance& p) { return (juce::int64) value (p, connectedDevSn); }
    static int rememberedChannel (ORNqPluginInstance& p) { return (int) value (p, connectedDevChannel); }

    ORNqHidManager& manager() { return *instances.front()->getHidManager(); }

    bool isIdentified (juce::int64 serial)
    {
        for (const auto& info : manager().getConnectionList())
            if (info.serialNumber == serial)
                return info.availability == UnitAvailability::available;

        return false;
    }

    ORNqHidManager::ConnectionInfo infoFor (juce::int64 serial)
    {
        for (const auto& info : manager().getConnectionList())
            if (info.serialNumber == serial)
                return info;

        return {};
    }

    /** Lets the unit send n more reports. */
    static bool waitForReports (const SimulatedUnit& unit, int n)
    {
        const auto target = unit.getNumReportsSent() + n;
        return waitFor ([&]
                        { return unit.getNumReportsSent() >= target; });
    }

    static float partOfRange (int id, float proportion)
    {
        return (float) getAutomatableRange (id, false).convertFrom0to1 (proportion);
    }

    std::vector<std::pair<ORNqPluginInstance*, std::unique_ptr<SelectorRecorder>>> recorders;
};
} // namespace

//==============================================================================
TEST_F (ConnectionPolicy, ATwoChannelInstanceBindsToTheOnlyFreeUnitAndRemembersIt)
{
    constexpr juce::uint32 serial = 0x80000005u;
    plug (serial);
    auto& p = newInstance (2);

    ASSERT_TRUE (waitFor ([&]
                          { return connected (p); }));
    EXPECT_NE (p.getHidBridgeStereo(), nullptr);
    EXPECT_EQ (rememberedSerial (p), (juce::int64) 0x80000005LL);
    EXPECT_EQ (rememberedChannel (p), 2);
}

TEST_F (ConnectionPolicy, WithSeveralFreeUnitsNoneIsBoundAndTheSelectorIsAskedForOncePerChoice)
{
    plug (1);
    plug (2);
    auto& p = newInstance (2);
    auto& selector = recordSelector (p);

    // However many passes find the same two units, the menu is asked for once.
    ASSERT_TRUE (waitFor ([&]
                          { return selector.count >= 1; }));

    const auto passes = [&p] (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            p.runConnectPass();
            testing::pumpMessages (2);
        }
    };

    passes (4);
    EXPECT_EQ (selector.count, 1);
    EXPECT_EQ (p.getHidBridgeStereo(), nullptr);
    EXPECT_EQ (rememberedSerial (p), 0);
    EXPECT_FALSE (connected (p));

    // A third unit changes the choice: asked again, once.
    plug (3);
    ASSERT_TRUE (waitFor ([&]
                          { return isIdentified (3); }));
    passes (1);
    ASSERT_TRUE (waitFor ([&]
                          { return selector.count >= 2; }));
    passes (4);
    EXPECT_EQ (selector.count, 2);

    // Not wanted for a pass, then wanted again: the choice begins anew.
    auto& registry = p.getParamsManager();
    registry.setNonAutomatableValue (nullptr, shouldBeConnected, false);
    passes (1);
    registry.setNonAutomatableValue (nullptr, shouldBeConnected, true);
    passes (4);
    EXPECT_EQ (selector.count, 3);
}

TEST_F (ConnectionPolicy, AOneChannelInstanceIsAskedOncePerChoiceOfHalves)
{
    plug (7);
    auto& p = newInstance (1);
    auto& selector = recordSelector (p);

    // Both halves of one unit are free: a choice, asked for once.
    ASSERT_TRUE (waitFor ([&]
                          { return selector.count >= 1; }));

    for (int i = 0; i < 4; ++i)
    {
        p.runConnectPass();
        testing::pumpMessages (2);
    }

    EXPECT_EQ (selector.count, 1);
    EXPECT_FALSE (connected (p));
}

TEST_F (ConnectionPolicy, ARememberedBindingOfTheOtherKindIsNotUsed)
{
    auto& unit = plug (7);
    auto& stereo = newInstance (2);
    auto& mono = newInstance (1);

    // Remembered before the first pass: a half for the two-channel instance, the whole unit for
    // the one-channel one.
    stereo.getParamsManager().setNonAutomatableValue (nullptr, connectedDevSn, (juce::int64) 7);
    stereo.getParamsManager().setNonAutomatableValue (nullptr, connectedDevChannel, 0);
    mono.getParamsManager().setNonAutomatableValue (nullptr, connectedDevSn, (juce::int64) 7);
    mono.getParamsManager().setNonAutomatableValue (nullptr, connectedDevChannel, 2);

    ASSERT_TRUE (waitFor ([&]
                          { return isIdentified (7); }));
    stereo.connectToDeviceChannel (7, 0);
    mono.connectToDevice (7);

    EXPECT_EQ (stereo.getHidBridgeStereo(), nullptr);
    EXPECT_EQ (mono.getHidBridgeChannel(), nullptr);
    EXPECT_EQ (unit.getNumOpens(), 1) << "opened only to identify it";
}

TEST_F (ConnectionPolicy, TwoOneChannelInstancesShareAUnitEachOnItsOwnHalf)
{
    auto& unit = plug (9);
    auto& right = newInstance (1);
    auto& left = newInstance (1);

    // Linked in both instances: a shared unit runs its halves apart all the same.
    for (auto* p : { &left, &right })
        p->getParamsManager().setAutomatableValue (nullptr, channelLinked, 1.0f);

    ASSERT_TRUE (waitFor ([&]
                          { return isIdentified (9); }));

    // The device menu puts one instance on CH2; the other takes the only free half by itself.
    right.connectToDeviceChannel (9, 1);
    ASSERT_NE (right.getHidBridgeChannel(), nullptr);
    ASSERT_TRUE (waitFor ([&]
                          { return connected (right) && connected (left); }));
    EXPECT_EQ (rememberedSerial (left), 9);
    EXPECT_EQ (rememberedChannel (left), 0);
    EXPECT_EQ (infoFor (9).ownerCh1, left.getHidBridgeChannel());
    EXPECT_EQ (infoFor (9).ownerCh2, right.getHidBridgeChannel());

    // Both pushes settle; with nothing changing, nothing more than keep-alives goes out. A
    // mirror of CHANNEL LINKED would never see its value echoed and answer every second.
    ASSERT_TRUE (waitForReports (unit, 250));
    const auto settledAt = unit.getWrites().size();
    ASSERT_TRUE (waitForReports (unit, 250));
    EXPECT_TRUE (setCommandsSince (unit, settledAt).empty());

    // GAIN on the CH2 instance moves CH2's byte only.
    const auto before = unit.getReport();
    right.getParamsManager().setAutomatableValue (nullptr, gainCh1, partOfRange (gainCh1, 0.9f));
    ASSERT_TRUE (waitFor ([&]
                          { return unit.getReport()[36] != before[36]; }));
    EXPECT_EQ (unit.getReport()[22], before[22]);

    // A hold through the CH1 instance stops the CH2 instance's answers too, until the push.
    left.pauseHardwareSync();
    const auto heldAt = unit.getWrites().size();
    const auto held = unit.getReport();
    right.getParamsManager().setAutomatableValue (nullptr, gainCh1, partOfRange (gainCh1, 0.2f));
    ASSERT_TRUE (waitForReports (unit, 50));
    EXPECT_TRUE (setCommandsSince (unit, heldAt).empty());
    EXPECT_EQ (unit.getReport()[36], held[36]);

    left.sendPluginStateToHardware();
    ASSERT_TRUE (waitFor ([&]
                          { return unit.getReport()[36] != held[36]; }));

    for (const auto& write : unit.getWrites())
        EXPECT_EQ (write[1 + 40] & linkedBit, 0);
}

TEST_F (ConnectionPolicy, AnInstanceRebindsToItsUnitAfterEveryReplugAndLosesNoSetting)
{
    constexpr juce::uint32 serial = 31;
    auto* unit = &plug (serial);
    auto& p = newInstance (2);
    auto& params = p.getParamsManager();

    const float gain = partOfRange (gainCh1, 0.85f);
    const float loBoost = partOfRange (loBoostCh2, 0.6f);
    params.setAutomatableValue (nullptr, gainCh1, gain);
    params.setAutomatableValue (nullptr, loBoostCh2, loBoost);

    ASSERT_TRUE (waitFor ([&]
                          { return connected (p); }));
    // What the plug-in's values look like on the unit, as its first push left them.
    ASSERT_TRUE (waitFor ([&]
                          { return unit->getReport()[22] != 80; }));
    ASSERT_TRUE (waitForReports (*unit, 20));
    const auto pushed = unit->getReport();

    for (int cycle = 0; cycle < 10; ++cycle)
    {
        bus.unplug (*unit);
        ASSERT_TRUE (waitFor ([&]
                              { return !connected (p); }))
            << "cycle " << cycle;

        unit = &plug (serial); // fresh from the factory: its own settings, not the plug-in's
        ASSERT_NE (unit->getReport()[22], pushed[22]);

        ASSERT_TRUE (waitFor ([&]
                              { return connected (p) && unit->getReport()[22] == pushed[22]
                                       && unit->getReport()[26] == pushed[26]; }))
            << "cycle " << cycle;
        EXPECT_EQ (rememberedSerial (p), serial);
    }

    EXPECT_FLOAT_EQ (params.getAutomatableValue (gainCh1), gain);
    EXPECT_FLOAT_EQ (params.getAutomatableValue (loBoostCh2), loBoost);
}

TEST_F (ConnectionPolicy, TheDeviceMenuSwitchesFromOneUnitToAnotherAtOnce)
{
    auto& a = plug (100);
    auto& b = plug (200);
    auto& p = newInstance (2);
    ASSERT_TRUE (waitFor ([&]
                          { return isIdentified (100) && isIdentified (200); }));

    p.connectToDevice (100);
    ASSERT_NE (p.getHidBridgeStereo(), nullptr);
    ASSERT_TRUE (waitFor ([&]
                          { return connected (p); }));

    // Connected: the old binding goes and the new one is made within the same call.
    p.connectToDevice (200);
    ASSERT_NE (p.getHidBridgeStereo(), nullptr);
    EXPECT_EQ (infoFor (200).ownerCh1, p.getHidBridgeStereo());
    EXPECT_EQ (infoFor (100).ownerCh1, nullptr);
    EXPECT_EQ (rememberedSerial (p), 200);

    ASSERT_TRUE (waitFor ([&]
                          { return connected (p) && a.getNumOpenPorts() == 0; }));
    EXPECT_EQ (b.getNumOpenPorts(), 1);
}

TEST_F (ConnectionPolicy, TheDeviceMenuSwitchesFromOneHalfToTheOtherOfTheSameUnitAtOnce)
{
    auto& unit = plug (300);
    auto& p = newInstance (1);
    ASSERT_TRUE (waitFor ([&]
                          { return isIdentified (300); }));

    p.connectToDeviceChannel (300, 1);
    ASSERT_TRUE (waitFor ([&]
                          { return connected (p); }));

    // The unit's only half is given up, so its close is on its way when CH1 asks for it.
    p.connectToDeviceChannel (300, 0);
    ASSERT_NE (p.getHidBridgeChannel(), nullptr);
    EXPECT_EQ (infoFor (300).ownerCh1, p.getHidBridgeChannel());
    EXPECT_EQ (infoFor (300).ownerCh2, nullptr);
    EXPECT_EQ (rememberedChannel (p), 0);

    // It stays served: the new half runs, and changes on CH1's bytes reach the unit.
    ASSERT_TRUE (waitFor ([&]
                          { return connected (p); }));
    const auto before = unit.getReport();
    p.getParamsManager().setAutomatableValue (nullptr, gainCh1, partOfRange (gainCh1, 0.1f));
    ASSERT_TRUE (waitFor ([&]
                          { return unit.getReport()[22] != before[22]; }));
    EXPECT_EQ (unit.getReport()[36], before[36]);
    EXPECT_EQ (unit.getNumOpenPorts(), 1);
}

TEST_F (ConnectionPolicy, BulkChangesReachTheUnitInOneAnswerAfterAHold)
{
    // CH1 and CH2 fields the changes touch: GAIN, LO BOOST, HI CUT of both channels.
    const int fields[] = { 22, 22 + 14, 12, 12 + 14, 18, 18 + 14 };

    const auto setAll = [] (ORNqParamsManager& pm, float proportion)
    {
        for (auto id : { gainCh1, gainCh2, loBoostCh1, loBoostCh2, hiCutCh1, hiCutCh2 })
            pm.setAutomatableValue (nullptr, id, partOfRange (id, proportion + (id % 2) * 0.1f));
    };

    const auto presetFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("wfvorn-bulk", ".wfrp");

    struct Case
    {
        const char* name;
        std::function<void (ORNqPluginInstance&)> prepare, run;
    };

    const Case cases[] = {
        { "resetPreset", [] (ORNqPluginInstance&) {}, [] (ORNqPluginInstance& p)
          { p.postCommand (std::make_unique<WfCommand> (cmdResetPreset)); } },
        { "pasteToAll", [&] (ORNqPluginInstance& p)
          {
              setAll (p.getParamsManager(), 0.2f);
              p.getParamsManager().getSnapshotBank().copyCurrentValues();
          },
          [] (ORNqPluginInstance& p) { p.postCommand (std::make_unique<WfCommand> (cmdPasteToAll)); } },
        { "preset from the menu", [&] (ORNqPluginInstance& p)
          {
              testing::StateBuilder preset;
              preset.addDefaultRow (0, { { gainCh1, -5.0 }, { gainCh2, 3.0 }, { loBoostCh1, 8.6 }, { hiCutCh2, 2.2 } });
              const auto bytes = preset.bytes();
              ASSERT_TRUE (presetFile.replaceWithData (bytes.getData(), bytes.getSize()));
              juce::ignoreUnused (p);
          },
          [&] (ORNqPluginInstance& p) { loadPresetFile (p, presetFile); } },
    };

    juce::uint32 serial = 700;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& unit = plug (++serial);
        auto& p = newInstance (2);
        auto& pm = p.getParamsManager();
        ASSERT_TRUE (waitFor ([&]
                              { return connected (p) && rememberedSerial (p) == serial; }));

        // Unlinked, away from the defaults, and settled on the unit.
        pm.setAutomatableValue (nullptr, channelLinked, 0.0f);
        c.prepare (p);
        setAll (pm, 0.7f);
        ASSERT_TRUE (waitFor ([&]
                              {
                                  const auto report = unit.getReport();
                                  return (report[40] & linkedBit) == 0 && report[22] != 80 && report[36] != 80;
                              }));
        ASSERT_TRUE (waitForReports (unit, 30));
        const auto before = unit.getReport();
        const auto from = unit.getWrites().size();

        c.run (p);
        testing::pumpMessages (3);

        // Every field lands, and the answer that changed the first of them carried all of them.
        ASSERT_TRUE (waitForReports (unit, 30));
        const auto after = unit.getReport();
        int changedFields = 0;

        for (auto field : fields)
            changedFields += after[(size_t) field] != before[(size_t) field] ? 1 : 0;

        EXPECT_GE (changedFields, 4);
        bool found = false;

        for (const auto& answer : setCommandsSince (unit, from))
        {
            bool changesAny = false, carriesAll = true;

            for (auto field : fields)
            {
                changesAny = changesAny || answer[(size_t) field + 1] != before[(size_t) field];
                carriesAll = carriesAll && answer[(size_t) field + 1] == after[(size_t) field];
            }

            if (changesAny)
            {
                EXPECT_TRUE (carriesAll) << "the bulk change was sent in pieces";
                found = true;
                break;
            }
        }

        EXPECT_TRUE (found);
    }

    presetFile.deleteFile();
}

