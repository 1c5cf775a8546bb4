#include "plugin/ORNqPluginInstance.h"
#include "core/SharedConstants.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
struct GestureRecorder : WfParamsManager::AutomatableParamListener
{
    void automatableParamChangedWithSource (AutomatableParamListener* source, int id, float value) override
    {
        events.push_back ({ 'v', id, value, source });
    }

    void automatableParamGestureChangedWithSource (AutomatableParamListener* source, int id, bool starting) override
    {
        events.push_back ({ starting ? 'b' : 'e', id, 0.0f, source });
    }

    struct Event
    {
        char kind;
        int id;
        float value;
        AutomatableParamListener* source;
    };

    int count (char kind, int id) const
    {
        return (int) std::count_if (events.begin(), events.end(), [=] (const Event& e) { return e.kind == kind && e.id == id; });
    }

    std::vector<Event> events;
};

struct HostChangeRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.parameterInfoChanged)
            ++parameterInfoChanges;
    }

    int parameterInfoChanges = 0;
};

class ParamsManagerFlows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.reset (dynamic_cast<ORNqPluginInstance*> (createPluginFilter()));
        ASSERT_NE (processor, nullptr);
        testing::pumpMessages();
        pm().getUndoHistory().setClock ([this] { return now; });
    }

    void TearDown() override
    {
        processor.reset();
        testing::pumpMessages();
    }

    ORNqParamsManager& pm() { return processor->getParamsManager(); }

    /** A control's edit: begin, set, end with the control as source. */
    void edit (int id, float value, WfParamsManager::AutomatableParamListener* control)
    {
        pm().beginChangeGesture (control, id);
        pm().setAutomatableValue (control, id, value);
        pm().endChangeGesture (control, id);
    }

    void post (const juce::Identifier& id)
    {
        processor->postCommand (std::make_unique<WfCommand> (id));
        testing::pumpMessages (2);
    }

    std::unique_ptr<ORNqPluginInstance> processor;
    juce::uint32 now = 100000;
    GestureRecorder control; // stands in for a knob; not registered unless a test says so
};

constexpr int pairedIds[][2] = { { 2, 3 }, { 4, 5 }, { 6, 7 }, { 8, 9 }, { 10, 11 }, { 12, 13 }, { 14, 15 },
                                 { 16, 17 }, { 18, 19 }, { 21, 22 }, { 23, 24 }, { 25, 26 }, { 27, 28 } };

// Legal, distinct, non-default values per paired id (CH1 value, CH2 value).
float valueFor (int id, int channel)
{
    switch (id)
    {
        case 2: case 3: case 4: case 5: case 8: case 9: case 10: case 11: return channel == 0 ? 2.0f : 5.0f;
        case 6: case 7: return channel == 0 ? 30.0f : 100.0f;
        case 12: case 13: return channel == 0 ? 5000.0f : 16000.0f;
        case 14: case 15: return channel == 0 ? 2.2f : 7.4f;
        case 16: case 17: return channel == 0 ? 10000.0f : 20000.0f;
        case 18: case 19: return channel == 0 ? -3.0f : 4.0f;
        case 21: case 22: return channel == 0 ? 40.0f : 120.0f;
        case 23: case 24: case 27: case 28: return channel == 0 ? 12.0f : 24.0f;
        case 25: case 26: return channel == 0 ? 9000.0f : 15000.0f;
        default: return 0.0f;
    }
}

void setBothChannelsUnlinked (ORNqParamsManager& pm)
{
    pm.setAutomatableValue (nullptr, channelLinked, 0.0f);
    for (auto& pair : pairedIds)
        for (int ch = 0; ch < 2; ++ch)
            pm.setAutomatableValue (nullptr, pair[ch], valueFor (pair[ch], ch));
    pm.setAutomatableValue (nullptr, engageCh1, 0.0f);
    pm.setAutomatableValue (nullptr, engageCh2, 1.0f);
}
} // namespace

//==============================================================================
TEST_F (ParamsManagerFlows, LinkOnCopiesTheSelectedChannelExceptEngage)
{
    for (int selected : { 0, 1 })
    {
        setBothChannelsUnlinked (pm());
        testing::pumpMessages();
        pm().setNonAutomatableValue (nullptr, selectedChannel, selected);

        pm().addAutomatableParamListener (&control, gainCh1, true);
        pm().addAutomatableParamListener (&control, gainCh2, true);
        control.events.clear();

        pm().setAutomatableValue (nullptr, channelLinked, 1.0f);

        for (auto& pair : pairedIds)
        {
            const auto expected = valueFor (pair[selected], selected);
            EXPECT_EQ (pm().getAutomatableValue (pair[0]), expected) << "id " << pair[0] << " selected " << selected;
            EXPECT_EQ (pm().getAutomatableValue (pair[1]), expected) << "id " << pair[1] << " selected " << selected;
        }

        EXPECT_EQ (pm().getAutomatableValue (engageCh1), 0.0f);
        EXPECT_EQ (pm().getAutomatableValue (engageCh2), 1.0f);

        // The target got its own begin, set and end; the source channel was not touched.
        const auto target = selected == 0 ? gainCh2 : gainCh1;
        const auto from = selected == 0 ? gainCh1 : gainCh2;
        EXPECT_EQ (control.count ('b', target), 1);
        EXPECT_EQ (control.count ('e', target), 1);
        EXPECT_EQ (control.count ('v', from), 0);

        // Nothing is mirrored afterwards either: both sides already agree.
        testing::pumpMessages (2);
        EXPECT_EQ (pm().getAutomatableValue (gainCh1), pm().getAutomatableValue (gainCh2));

        pm().removeAutomatableParamListener (&control, gainCh1);
        pm().removeAutomatableParamListener (&control, gainCh2);
    }
}

TEST_F (ParamsManagerFlows, LinkOnCopiesNothingFromTheHostWhileLoadingOrWhenAlreadyOn)
{
    // From the host: the host parameter is the source.
    setBothChannelsUnlinked (pm());
    testing::pumpMessages();
    pm().setAutomatableValue (pm().getDawParameter (channelLinked), channelLinked, 1.0f);
    EXPECT_EQ (pm().getAutomatableValue (gainCh2), valueFor (gainCh2, 1));

    // While a state is being applied.
    setBothChannelsUnlinked (pm());
    testing::pumpMessages();
    pm().setLoading (true);
    pm().setAutomatableValue (nullptr, channelLinked, 1.0f);
    pm().setLoading (false);
    EXPECT_EQ (pm().getAutomatableValue (gainCh2), valueFor (gainCh2, 1));

    // From 1 to 1: the host makes the channels differ (not mirrored), then the link is set again.
    pm().setAutomatableValue (pm().getDawParameter (gainCh2), gainCh2, 6.0f);
    testing::pumpMessages (2);
    pm().setAutomatableValue (nullptr, channelLinked, 1.0f);
    EXPECT_EQ (pm().getAutomatableValue (gainCh1), valueFor (gainCh1, 0));
    EXPECT_EQ (pm().getAutomatableValue (gainCh2), 6.0f);
}

TEST_F (ParamsManagerFlows, OnlyTheUsersLinkInATwoChannelInstanceCopiesAChannel)
{
    // A source that stands for the unit's mirrors.
    struct UnitSource : WfParamsManager::AutomatableParamListener, ExternalChangeSource
    {
        void automatableParamChanged (int, float) override { }
    } unitSource;

    const auto linkKeepingChannels = [this]
    {
        pm().setLoading (true);
        pm().setAutomatableValue (nullptr, channelLinked, 1.0f);
        pm().setLoading (false);
    };

    struct Case
    {
        const char* name;
        int busCount;
        std::function<void()> switchOn;
        bool copies;
    };

    // Each switches the link on from off with CH2 selected and the channels apart; the undo
    // state, clipboard or snapshot row it goes back to holds them apart too.
    const Case cases[] = {
        { "the user", 2, [this]
          { edit (channelLinked, 1.0f, nullptr); },
          true },
        { "a snapshot recall", 2, [this]
          {
              auto& bank = pm().getSnapshotBank();

              for (auto& pair : pairedIds)
                  for (int ch = 0; ch < 2; ++ch)
                      bank.setValue (pair[ch], valueFor (pair[ch], ch), 3);

              bank.setValue (channelLinked, 1.0f, 3);
              pm().setAutomatableValue (nullptr, snapshot, 3.0f);
          },
          true },
        { "the unit", 2, [&]
          { edit (channelLinked, 1.0f, &unitSource); },
          false },
        { "undo", 2, [&]
          {
              linkKeepingChannels();
              edit (channelLinked, 0.0f, nullptr);
              post (cmdUndo);
          },
          false },
        { "redo", 2, [&]
          {
              edit (channelLinked, 1.0f, &unitSource);
              post (cmdUndo);
              post (cmdRedo);
          },
          false },
        { "paste", 2, [&]
          {
              linkKeepingChannels();
              post (cmdCopy);
              pm().setAutomatableValue (pm().getDawParameter (channelLinked), channelLinked, 0.0f);
              post (cmdPaste);
          },
          false },
        { "the user in a one-channel instance", 1, [this]
          { edit (channelLinked, 1.0f, nullptr); },
          false },
    };

    for (auto& c : cases)
    {
        processor.reset (dynamic_cast<ORNqPluginInstance*> (createPluginFilter()));
        testing::pumpMessages();
        pm().getUndoHistory().setClock ([this]
                                        { return now; });
        pm().setNonAutomatableValue (nullptr, processorBusCount, c.busCount);
        setBothChannelsUnlinked (pm());
        pm().setNonAutomatableValue (nullptr, selectedChannel, 1);
        testing::pumpMessages (2);
        now += 1000;

        c.switchOn();
        testing::pumpMessages (3);

        EXPECT_EQ (pm().getAutomatableValue (channelLinked), 1.0f) << c.name;

        for (auto& pair : pairedIds)
        {
            EXPECT_EQ (pm().getAutomatableValue (pair[0]), valueFor (pair[c.copies ? 1 : 0], c.copies ? 1 : 0)) << c.name << " id " << pair[0];
            EXPECT_EQ (pm().getAutomatableValue (pair[1]), valueFor (pair[1], 1)) << c.name << " id " << pair[1];
        }
    }
}

//==============================================================================
TEST_F (ParamsManagerFlows, EveryChangeIsWrittenIntoTheCurrentSnapshotAndRecalledOneTurnLater)
{
    auto& bank = pm().getSnapshotBank();
    pm().setAutomatableValue (nullptr, channelLinked, 0.0f);
    bank.setValueInAllSnapshots (channelLinked, 0.0f); // a linked row would copy a channel on recall

    pm().setAutomatableValue (nullptr, snapshot, 3.0f);
    testing::pumpMessages();
    edit (gainCh1, 2.5f, &control);
    pm().setAutomatableValue (pm().getDawParameter (loCutCh2), loCutCh2, 4.0f); // from the host
    EXPECT_EQ (bank.getValue (gainCh1, 3), 2.5f);
    EXPECT_EQ (bank.getValue (loCutCh2, 3), 4.0f);
    EXPECT_EQ (bank.getValue (gainCh1, 0), 0.0f);

    // Back to snapshot 0: column 29 of every row says 0 at once, the values follow one turn later.
    pm().addAutomatableParamListener (&control, gainCh1, true);
    control.events.clear();
    pm().setAutomatableValue (nullptr, snapshot, 0.0f);
    for (int row = 0; row < 32; ++row)
        EXPECT_EQ (bank.getValue (snapshot, row), 0.0f);
    EXPECT_EQ (pm().getAutomatableValue (gainCh1), 2.5f);

    testing::pumpMessages();
    EXPECT_EQ (pm().getAutomatableValue (gainCh1), 0.0f);
    EXPECT_EQ (pm().getAutomatableValue (loCutCh2), 0.0f);
    EXPECT_EQ (control.count ('b', gainCh1), 1);
    EXPECT_EQ (control.count ('e', gainCh1), 1);

    // Snapshot 3 still holds what was set there.
    pm().setAutomatableValue (nullptr, snapshot, 3.0f);
    testing::pumpMessages();
    EXPECT_EQ (pm().getAutomatableValue (gainCh1), 2.5f);
    EXPECT_EQ (pm().getAutomatableValue (loCutCh2), 4.0f);
    pm().removeAutomatableParamListener (&control, gainCh1);
}

TEST_F (ParamsManagerFlows, TwoSnapshotChoicesInOneTurnRecallOnceTheSecondRow)
{
    auto& bank = pm().getSnapshotBank();
    bank.setValue (gainCh1, 1.0f, 5);
    bank.setValue (gainCh1, 2.0f, 7);
    pm().addAutomatableParamListener (&control, gainCh1, true);
    control.events.clear();

    pm().setAutomatableValue (nullptr, snapshot, 5.0f);
    pm().setAutomatableValue (nullptr, snapshot, 7.0f);
    testing::pumpMessages();

    EXPECT_EQ (pm().getAutomatableValue (gainCh1), 2.0f);
    EXPECT_EQ (control.count ('v', gainCh1), 1);
    pm().removeAutomatableParamListener (&control, gainCh1);
}

TEST_F (ParamsManagerFlows, WithAllGatesOpenEveryIdButSnapshotIsRecalled)
{
    // "ANALYSER SLOPE" at its default 0 must not keep any id from being recalled.
    ASSERT_EQ ((double) pm().getNonAutomatableValue (analyserSlope), 0.0);
    auto& bank = pm().getSnapshotBank();

    for (int id = 0; id < numAutomatableParams; ++id)
        if (id != snapshot)
            bank.setValue (id, id == channelLinked ? 0.0f : (float) getAutomatableRange (id, true).convertFrom0to1 (1.0), 9);

    pm().setAutomatableValue (nullptr, snapshot, 9.0f);
    testing::pumpMessages();

    for (int id = 0; id < numAutomatableParams; ++id)
        if (id != snapshot)
            EXPECT_EQ (pm().getAutomatableValue (id), bank.getValue (id, 9)) << "id " << id;
}

TEST_F (ParamsManagerFlows, AClosedGateExcludesOnlyItsOwnSection)
{
    struct Case { int gate; std::vector<int> ids; };
    const Case cases[] = {
        { snapshotEngage, { engageCh1, engageCh2 } },
        { snapshotGain, { gainCh1, gainCh2 } },
        { snapshotHiCut, { hiCutCh1, hiCutCh2 } },
        { snapshotHpfFreq, { dspHpfFrequencyCh1, dspHpfFrequencyCh2, dspLpfFrequencyCh1, dspLpfFrequencyCh2 } },
    };

    for (const auto& c : cases)
    {
        pm().setAutomatableValue (nullptr, channelLinked, 0.0f);
        auto& bank = pm().getSnapshotBank();
        const int row = 12;

        for (int id = 0; id < numAutomatableParams; ++id)
            if (id != snapshot && id != channelLinked)
                bank.setValue (id, (float) getAutomatableRange (id, true).convertFrom0to1 (1.0), row);

        std::map<int, float> before;
        for (int id = 0; id < numAutomatableParams; ++id)
            before[id] = pm().getAutomatableValue (id);

        pm().setNonAutomatableValue (nullptr, c.gate, false);
        pm().setAutomatableValue (nullptr, snapshot, (float) row);
        testing::pumpMessages();

        for (int id = 0; id < numAutomatableParams; ++id)
        {
            if (id == snapshot || id == channelLinked)
                continue;
            const bool gated = std::find (c.ids.begin(), c.ids.end(), id) != c.ids.end();
            EXPECT_EQ (pm().getAutomatableValue (id), gated ? before[id] : bank.getValue (id, row)) << "gate " << c.gate << " id " << id;
        }

        pm().setNonAutomatableValue (nullptr, c.gate, true);
        pm().setAutomatableValue (nullptr, snapshot, 0.0f);
        testing::pumpMessages();
    }
}

//==============================================================================
TEST_F (ParamsManagerFlows, UndoGroupsGesturesCloserThanHalfASecond)
{
    now += 1000;
    edit (gainCh1, 1.0f, &control);
    now += 200;
    edit (loBoostCh1, 3.0f, &control); // joins the step
    now += 600;
    edit (gainCh1, 2.0f, &control); // a step of its own

    post (cmdUndo);
    EXPECT_EQ (pm().getAutomatableValue (gainCh1), 1.0f);
    EXPECT_EQ (pm().getAutomatableValue (loBoostCh1), 3.0f);

    post (cmdUndo);
    EXPECT_EQ (pm().getAutomatableValue (gainCh1), 0.0f);
    EXPECT_EQ (pm().getAutomatableValue (loBoostCh1), 0.0f);
    EXPECT_FALSE ((bool) pm().getNonAutomatableValue (canUndo));
    EXPECT_TRUE ((bool) pm().getNonAutomatableValue (canRedo));

    post (cmdRedo);
    post (cmdRedo);
    EXPECT_EQ (pm().getAutomatableValue (gainCh1), 2.0f);
    EXPECT_EQ (pm().getAutomatableValue (loBoostCh1), 3.0f);
    EXPECT_FALSE ((bool) pm().getNonAutomatableValue (canRedo));
}

TEST_F (ParamsManagerFlows, UndoKeepsAtMost32Steps)
{
    pm().setAutomatableValue (nullptr, channelLinked, 0.0f);
    for (int i = 1; i <= 40; ++i)
    {
        now += 1000;
        edit (gainCh1, (float) (i % 17) * 0.5f - 4.0f, &control);
    }

    int undos = 0;
    while ((bool) pm().getNonAutomatableValue (canUndo) && undos < 100)
    {
        post (cmdUndo);
        ++undos;
    }
    EXPECT_EQ (undos, 32);
}

TEST_F (ParamsManagerFlows, UndoingWhileLinkedUndoesEveryStep)
{
    ASSERT_EQ (pm().getAutomatableValue (channelLinked), 1.0f);

    for (float v : { 1.0f, 2.0f, 3.0f })
    {
        now += 1000;
        edit (gainCh1, v, &control);
        testing::pumpMessages (2); // the linker mirrors onto CH2
        ASSERT_EQ (pm().getAutomatableValue (gainCh2), v);
    }

    for (float expected : { 2.0f, 1.0f, 0.0f })
    {
        now += 1000;
        post (cmdUndo);
        testing::pumpMessages (2);
        EXPECT_EQ (pm().getAutomatableValue (gainCh1), expected);
        EXPECT_EQ (pm().getAutomatableValue (gainCh2), expected);
    }

    now += 1000;
    post (cmdRedo);
    testing::pumpMessages (2);
    EXPECT_EQ (pm().getAutomatableValue (gainCh1), 1.0f);
    EXPECT_TRUE ((bool) pm().getNonAutomatableValue (canRedo));
}

TEST_F (ParamsManagerFlows, UndoAcrossASnapshotChangeKeepsBothRows)
{
    pm().setAutomatableValue (nullptr, channelLinked, 0.0f);
    auto& bank = pm().getSnapshotBank();

    now += 1000;
    edit (gainCh1, 3.0f, &control); // row 0 holds 3 dB
    now += 1000;
    edit (snapshot, 4.0f, &control); // choose row 4 (defaults)
    testing::pumpMessages();
    ASSERT_EQ (pm().getAutomatableValue (gainCh1), 0.0f);
    now += 1000;
    edit (gainCh1, -2.0f, &control); // row 4 holds -2 dB

    post (cmdUndo); // back to row 4 before the -2 dB edit
    post (cmdUndo); // back to row 0 with 3 dB
    testing::pumpMessages();

    EXPECT_EQ (pm().getAutomatableValue (snapshot), 0.0f);
    EXPECT_EQ (pm().getAutomatableValue (gainCh1), 3.0f);
    EXPECT_EQ (bank.getValue (gainCh1, 0), 3.0f);
    // Row 4 was not overwritten with row 0's values.
    EXPECT_EQ (bank.getValue (gainCh1, 4), 0.0f);
}

TEST_F (ParamsManagerFlows, BulkChangesWhileLinkedDoNotSwapChannels)
{
    pm().setAutomatableValue (nullptr, channelLinked, 0.0f);
    pm().setAutomatableValue (nullptr, gainCh1, -3.0f);
    pm().setAutomatableValue (nullptr, gainCh2, 4.0f);
    post (cmdCopy);

    pm().setAutomatableValue (pm().getDawParameter (gainCh1), gainCh1, 0.0f);
    pm().setAutomatableValue (pm().getDawParameter (gainCh2), gainCh2, 0.0f);
    pm().setAutomatableValue (pm().getDawParameter (channelLinked), channelLinked, 1.0f);
    testing::pumpMessages (2);

    post (cmdPaste); // the clipboard has the link off, and it is applied last
    testing::pumpMessages (3);
    EXPECT_EQ (pm().getAutomatableValue (gainCh1), -3.0f);
    EXPECT_EQ (pm().getAutomatableValue (gainCh2), 4.0f);

    // A recall of a row with the link on and different channels keeps both.
    auto& bank = pm().getSnapshotBank();
    bank.setValue (gainCh1, 1.5f, 2);
    bank.setValue (gainCh2, -1.5f, 2);
    bank.setValue (channelLinked, 1.0f, 2);
    pm().setAutomatableValue (pm().getDawParameter (channelLinked), channelLinked, 1.0f);
    pm().setAutomatableValue (nullptr, snapshot, 2.0f);
    testing::pumpMessages (3);
    EXPECT_EQ (pm().getAutomatableValue (gainCh1), 1.5f);
    EXPECT_EQ (pm().getAutomatableValue (gainCh2), -1.5f);
}

TEST_F (ParamsManagerFlows, CopyThenPasteRestoresEverythingButTheSnapshotNumber)
{
    pm().setAutomatableValue (nullptr, channelLinked, 0.0f);
    pm().setAutomatableValue (nullptr, hiBoostCh2, 7.0f);
    post (cmdCopy);
    EXPECT_TRUE ((bool) pm().getNonAutomatableValue (canPaste));

    pm().setAutomatableValue (nullptr, hiBoostCh2, 1.0f);
    pm().setAutomatableValue (nullptr, snapshot, 6.0f);
    testing::pumpMessages();
    pm().setAutomatableValue (nullptr, hiBoostCh2, 1.0f);

    pm().addAutomatableParamListener (&control, hiBoostCh2, true);
    control.events.clear();
    post (cmdPaste);
    EXPECT_EQ (pm().getAutomatableValue (hiBoostCh2), 7.0f);
    EXPECT_EQ (pm().getAutomatableValue (snapshot), 6.0f);
    EXPECT_EQ (control.count ('b', hiBoostCh2), 1);
    EXPECT_EQ (control.count ('e', hiBoostCh2), 1);
    pm().removeAutomatableParamListener (&control, hiBoostCh2);
}

//==============================================================================
TEST_F (ParamsManagerFlows, BusCountRenamesTheHostParametersAndTellsTheHost)
{
    HostChangeRecorder host;
    processor->juce::AudioProcessor::addListener (&host);

    pm().setNonAutomatableValue (nullptr, processorBusCount, 1);
    EXPECT_EQ (pm().getDawParameter (engageCh1)->getName (100), "ENGAGE");
    EXPECT_EQ (pm().getDawParameter (engageCh2)->getName (100), "");
    EXPECT_EQ (pm().getDawParameter (channelLinked)->getName (100), "");
    EXPECT_EQ (pm().getDawParameter (valveEngage)->getName (100), "VALVE ENGAGE");
    testing::pumpMessages();
    EXPECT_EQ (host.parameterInfoChanges, 1);

    // The same count again changes nothing for the host.
    pm().setNonAutomatableValue (nullptr, processorBusCount, 1);
    testing::pumpMessages();
    EXPECT_EQ (host.parameterInfoChanges, 1);

    pm().setNonAutomatableValue (nullptr, processorBusCount, 2);
    EXPECT_EQ (pm().getDawParameter (gainCh2)->getName (100), "GAIN (CH2)");
    testing::pumpMessages();
    EXPECT_EQ (host.parameterInfoChanges, 2);

    processor->juce::AudioProcessor::removeListener (&host);
}

TEST_F (ParamsManagerFlows, AMonoLayoutPublishesOneChannelAndItsNames)
{
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor->setBusesLayout (mono));
    testing::pumpMessages();

    EXPECT_EQ ((int) pm().getNonAutomatableValue (processorBusCount), 1);
    EXPECT_EQ (processor->getParameters()[gainCh1]->getName (100), "GAIN");
}

TEST_F (ParamsManagerFlows, LostConnectionClearsTheHardwareValuesOneTurnLater)
{
    pm().setNonAutomatableValue (nullptr, hardwareInLevelL, -12.0);
    pm().setNonAutomatableValue (nullptr, connectedDeviceInfo, "unit 42");
    pm().setNonAutomatableValue (nullptr, isConnected, false);
    EXPECT_EQ ((double) pm().getNonAutomatableValue (hardwareInLevelL), -12.0);

    testing::pumpMessages();
    EXPECT_EQ ((double) pm().getNonAutomatableValue (hardwareInLevelL), -100.0);
    EXPECT_EQ (pm().getNonAutomatableValue (connectedDeviceInfo).toString(), "");
}

//==============================================================================
namespace
{
struct TakingListener : CommandListener
{
    explicit TakingListener (bool t) : takes (t) {}
    bool commandReceived (const WfCommand& command) override
    {
        seen.add (command.identifier.toString());
        return takes;
    }
    bool takes;
    juce::StringArray seen;
};
} // namespace

TEST_F (ParamsManagerFlows, CommandsReachTheNewestListenerFirstAndTheRestTheProcessor)
{
    TakingListener menuBar (false);
    processor->CommandManager::addListener (&menuBar);

    pm().setAutomatableValue (nullptr, gainCh1, 2.0f);
    post (cmdCopy);
    EXPECT_EQ (menuBar.seen, juce::StringArray ("copy"));
    EXPECT_TRUE (pm().getSnapshotBank().isClipboardValid()); // the registry took it

    // Nobody takes the device selector: the processor keeps it for the next editor.
    post (cmdShowDeviceSelector);
    post (cmdShowDeviceSelector);
    processor->CommandManager::removeListener (&menuBar);

    // The kept command is posted again when an editor is made; the newest listener (here one
    // added after the editor's own menu bar) takes it.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    TakingListener nextMenuBar (true);
    processor->CommandManager::addListener (&nextMenuBar);
    testing::pumpMessages (2);
    EXPECT_EQ (nextMenuBar.seen, juce::StringArray ("showDeviceSelector"));

    editor.reset();
    processor->CommandManager::removeListener (&nextMenuBar);
}
