#include "plugin/ORNqPluginInstance.h"

#include "core/ORNqParamCatalogue.h"
#include "core/PresetManager.h"
#include "core/SharedConstants.h"
#include "hardware/UnitReport.h"
#include "support/MessagePump.h"
#include "support/RecordingListeners.h"
#include "support/SimulatedBusFixture.h"
#include "support/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

// The flows of the channel link between a whole plug-in and a simulated unit. How a linked unit
// treats its channels is the simulated unit's model: linked before and after a change, it copies
// a change of one side to the other, keeps a change of both sides in one answer as sent, and
// copies nothing when its link goes on or off. The expectations below depend on that model.
namespace linkflow
{
using testing::SimulatedUnit;

/** Bits of one byte of the unit report, and the raw value they hold. */
struct Bits
{
    int byte;
    juce::uint8 mask;
    int raw;
};

// By hand, from the report's documented layout and scales: knobs raw = value x 10; GAIN
// raw = 80 - dB x 10; CH2's block 14 bytes after CH1's; flags byte 40 (bit 0 SELECTED
// CHANNEL, bit 1 LINKED); ENGAGE bit 5 of byte 25 (CH1) or 39 (CH2).
Bits loBoost (int channel, float value) { return { 12 + 14 * channel, 0xFF, (int) std::lround (value * 10.0f) }; }
Bits gain (int channel, float dB) { return { 22 + 14 * channel, 0xFF, (int) std::lround (80.0f - dB * 10.0f) }; }
Bits engage (int channel, bool on) { return { 25 + 14 * channel, 0x20, on ? 0x20 : 0 }; }
Bits linkedBit (bool on) { return { 40, 0x02, on ? 0x02 : 0 }; }
Bits selectedBit (int channel) { return { 40, 0x01, channel }; }

using Values = std::vector<std::pair<int, float>>;

struct LinkFlowFixture;

/** One flow: the unit's settings when it is plugged in, the plug-in's before it connects, what
    happens once both agree, and what each holds once it has settled. */
struct Flow
{
    const char* name;
    int channels;
    std::vector<Bits> unitAtStart;
    std::function<void (ORNqParamsManager&)> prepare;
    std::function<SimulatedUnit&(LinkFlowFixture&, ORNqPluginInstance&, SimulatedUnit&)> act;
    Values pluginAtEnd;
    std::vector<Bits> unitAtEnd;
};

std::ostream& operator<< (std::ostream& os, const Flow& f) { return os << f.name; }

void set (ORNqParamsManager& pm, int id, float value) { pm.setAutomatableValue (nullptr, id, value); }

void setAll (ORNqParamsManager& pm, const Values& values)
{
    for (auto& [id, value] : values)
        set (pm, id, value);
}

/** The user's change: a gesture around a change with no source, as the window's controls make. */
void userSet (ORNqParamsManager& pm, int id, float value)
{
    pm.beginChangeGesture (nullptr, id);
    pm.setAutomatableValue (nullptr, id, value);
    pm.endChangeGesture (nullptr, id);
}

/** The link on with the channels kept apart, as a state load leaves it. */
void linkKeepingChannels (ORNqParamsManager& pm)
{
    pm.setLoading (true);
    set (pm, channelLinked, 1.0f);
    pm.setLoading (false);
}

/** The plug-in's fields as they would stand in the unit report, one by one, where they differ
    from the unit's. A one-channel instance's CH1 parameters drive the half it is bound to. */
std::string disagreements (ORNqParamsManager& pm, const std::array<juce::uint8, 64>& report, int channels)
{
    std::ostringstream out;
    const auto boundChannel = (int) pm.getNonAutomatableValue (connectedDevChannel);

    const auto compare = [&] (const char* name, int id, UnitFieldToRaw toRaw, UnitFieldWriter writer, float value)
    {
        auto written = report;
        writer (written.data(), toRaw (value));

        if (written != report)
            out << name << " " << id << " plug-in " << value << "; ";
    };

    for (int id = 0; id <= valveEngage; ++id)
    {
        if (channels == 2 || (id % 2 == 0 && id < valveEngage))
        {
            const auto field = channels == 2 ? id : id + boundChannel;
            compare ("id", id, makeToRawConverter (field), makeReportFieldWriter (field), pm.getAutomatableValue (id));
        }
    }

    if (channels == 2)
        compare ("id", channelLinked, makeToRawConverter (channelLinked), makeReportFieldWriter (channelLinked),
                 pm.getAutomatableValue (channelLinked));

    auto written = report;
    makeNonAutomatableFieldWriter (selectedChannel) (written.data(), makeNonAutomatableToRaw (selectedChannel) (pm.getNonAutomatableValue (selectedChannel)));

    if (written != report)
        out << "SELECTED CHANNEL; ";

    return out.str();
}

std::string unitMisses (const std::array<juce::uint8, 64>& report, const std::vector<Bits>& bits)
{
    std::ostringstream out;

    for (auto& b : bits)
        if ((report[(size_t) b.byte] & b.mask) != b.raw)
            out << "byte " << b.byte << " holds " << (report[(size_t) b.byte] & b.mask) << " not " << b.raw << "; ";

    return out.str();
}

std::string pluginMisses (ORNqParamsManager& pm, const Values& values)
{
    std::ostringstream out;

    for (auto& [id, value] : values)
        if (std::abs (pm.getAutomatableValue (id) - value) > 1.0e-4f)
            out << getAutomatableParamName (id, false) << " holds " << pm.getAutomatableValue (id) << " not " << value << "; ";

    return out.str();
}

/** Records the gestures the registry sees on one id. */
struct GestureCount : WfParamsManager::AutomatableParamListener
{
    void automatableParamChanged (int, float) override { }
    void automatableParamGestureChangedWithSource (AutomatableParamListener*, int, bool starting) override { begins += starting ? 1 : 0; }
    int begins = 0;
};

struct LinkFlowFixture : testing::SimulatedBusFixture, ::testing::WithParamInterface<Flow>
{
    static constexpr juce::uint32 serial = 4310;

    SimulatedUnit& plugWith (const std::vector<Bits>& bits)
    {
        auto& unit = plug (serial);

        for (auto& b : bits)
            unit.setByte (b.byte, (juce::uint8) ((unit.getReport()[(size_t) b.byte] & ~b.mask) | b.raw));

        return unit;
    }

    static bool agreeAndRest (ORNqPluginInstance& p, const SimulatedUnit& unit, int channels)
    {
        if (!(bool) p.getParamsManager().getNonAutomatableValue (isConnected))
            return false;

        if (!disagreements (p.getParamsManager(), unit.getReport(), channels).empty())
            return false;

        // A few reports more, in case an answer is still on its way.
        const auto target = unit.getNumReportsSent() + 5;
        return waitFor ([&]
                        { return unit.getNumReportsSent() >= target; })
               && disagreements (p.getParamsManager(), unit.getReport(), channels).empty();
    }

    static void post (ORNqPluginInstance& p, const juce::Identifier& command) { p.postCommand (std::make_unique<WfCommand> (command)); }

    /** The host sets a plain value, which reaches the registry on the message thread. */
    static void hostSet (ORNqPluginInstance& p, int id, float plain)
    {
        auto& pm = p.getParamsManager();
        auto* parameter = pm.getDawParameter (id);
        ASSERT_NE (parameter, nullptr);
        parameter->setValue ((float) parameter->getRange().convertTo0to1 (plain));
        ASSERT_TRUE (waitFor ([&]
                              { return pm.getAutomatableValue (id) == plain; }));
    }

    std::vector<std::unique_ptr<GestureCount>> gestureCounts;
    juce::MemoryBlock savedState;
};

// The plug-in and the unit hold different settings before connecting: the recall flows bring
// back the unit's (B), the others start from the plug-in's (A), which the connection pushes.
const std::vector<Bits> unitLinkedB (int selected)
{
    return { loBoost (0, 8.1f), loBoost (1, 4.4f), gain (0, 2.0f), gain (1, -1.0f), linkedBit (true), selectedBit (selected) };
}

const Values pluginUnlinkedA { { channelLinked, 0.0f }, { loBoostCh1, 3.7f }, { loBoostCh2, 5.5f }, { gainCh1, -3.0f }, { gainCh2, 4.0f } };
const Values pluginB { { channelLinked, 1.0f }, { loBoostCh1, 8.1f }, { loBoostCh2, 4.4f }, { gainCh1, 2.0f }, { gainCh2, -1.0f } };

Flow recallFlow (const char* name, int selected, bool replugFirst)
{
    return { name, 2, unitLinkedB (selected),
             [selected] (ORNqParamsManager& pm)
             {
                 setAll (pm, pluginUnlinkedA);
                 pm.setNonAutomatableValue (nullptr, selectedChannel, selected);
             },
             [selected, replugFirst] (LinkFlowFixture& f, ORNqPluginInstance& p, SimulatedUnit& unit) -> SimulatedUnit&
             {
                 auto* bound = &unit;

                 if (replugFirst)
                 {
                     f.bus.unplug (unit);
                     bound = &f.plugWith (unitLinkedB (selected));
                     EXPECT_TRUE (LinkFlowFixture::waitFor ([&]
                                                            { return LinkFlowFixture::agreeAndRest (p, *bound, 2); }));
                 }

                 LinkFlowFixture::post (p, cmdRevertHardwareSettings);
                 return *bound;
             },
             pluginB,
             unitLinkedB (selected) };
}

Flow unitLinkFlow (const char* name, int selected, bool knobToo)
{
    return { name, 2, {}, [selected] (ORNqParamsManager& pm)
             {
                 setAll (pm, pluginUnlinkedA);
                 pm.setNonAutomatableValue (nullptr, selectedChannel, selected); },
             [knobToo] (LinkFlowFixture& f, ORNqPluginInstance&, SimulatedUnit& unit) -> SimulatedUnit&
             {
                 // Both steps between two reports: one report carries them.
                 unit.setReportInterval (400);
                 const auto reports = unit.getNumReportsSent();
                 EXPECT_TRUE (f.waitFor ([&]
                                         { return unit.getNumReportsSent() > reports; }));

                 if (knobToo)
                     unit.setByte (12, 48);

                 unit.setByte (40, (juce::uint8) (unit.getReport()[40] | 0x02));
                 unit.setReportInterval (10);
                 return unit;
             },
             { { channelLinked, 1.0f }, { loBoostCh1, knobToo ? 4.8f : 3.7f }, { loBoostCh2, 5.5f }, { gainCh1, -3.0f }, { gainCh2, 4.0f } },
             { linkedBit (true), loBoost (0, knobToo ? 4.8f : 3.7f), loBoost (1, 5.5f), gain (0, -3.0f), gain (1, 4.0f) } };
}

Flow userLinkFlow (const char* name, int selected)
{
    const auto from = selected == 0 ? 0 : 1;
    const float lo[] = { 3.7f, 5.5f };
    const float db[] = { 2.0f, -8.0f };

    return { name, 2, {}, [selected] (ORNqParamsManager& pm)
             {
                 setAll (pm, { { channelLinked, 0.0f }, { loBoostCh1, 3.7f }, { loBoostCh2, 5.5f }, { gainCh1, 2.0f }, { gainCh2, -8.0f }, { engageCh1, 1.0f }, { engageCh2, 0.0f } });
                 pm.setNonAutomatableValue (nullptr, selectedChannel, selected); },
             [] (LinkFlowFixture&, ORNqPluginInstance& p, SimulatedUnit& unit) -> SimulatedUnit&
             {
                 userSet (p.getParamsManager(), channelLinked, 1.0f);
                 return unit;
             },
             // ENGAGE is not copied.
             { { channelLinked, 1.0f }, { loBoostCh1, lo[from] }, { loBoostCh2, lo[from] }, { gainCh1, db[from] }, { gainCh2, db[from] }, { engageCh1, 1.0f }, { engageCh2, 0.0f } },
             { linkedBit (true), loBoost (0, lo[from]), loBoost (1, lo[from]), gain (0, db[from]), gain (1, db[from]), engage (0, true), engage (1, false) } };
}

/** Row 1 holds an unlinked setting whose channels differ; row 0, current, a linked one. */
void prepareRows (ORNqParamsManager& pm, const Values& row1, const Values& row0)
{
    set (pm, snapshot, 1.0f);
    testing::pumpMessages (3);
    setAll (pm, row1);
    set (pm, snapshot, 0.0f);
    testing::pumpMessages (3);
    setAll (pm, row0);
    testing::pumpMessages (3);
}

Flow stateLoadFlow (const char* name, bool asPreset)
{
    return { name, 2, {}, [] (ORNqParamsManager& pm)
             {
                 set (pm, channelLinked, 0.0f);
                 setAll (pm, { { loBoostCh1, 1.0f }, { loBoostCh2, 1.0f }, { gainCh1, 0.0f }, { gainCh2, 0.0f } });
                 linkKeepingChannels (pm); },
             [asPreset] (LinkFlowFixture& f, ORNqPluginInstance& p, SimulatedUnit& unit) -> SimulatedUnit&
             {
                 // A state saved linked with its channels apart, by a plug-in of its own.
                 ORNqPluginInstance other;
                 auto& opm = other.getParamsManager();
                 opm.setNonAutomatableValue (nullptr, shouldBeConnected, false);
                 set (opm, channelLinked, 0.0f);
                 setAll (opm, { { loBoostCh1, 3.7f }, { loBoostCh2, 5.5f }, { gainCh1, 2.0f }, { gainCh2, -8.0f } });
                 linkKeepingChannels (opm);
                 other.getStateInformation (f.savedState);

                 if (asPreset)
                 {
                     const auto file = juce::File::createTempFile (".preset");
                     EXPECT_TRUE (file.replaceWithData (f.savedState.getData(), f.savedState.getSize()));
                     EXPECT_TRUE (loadPresetFile (p, file));
                     file.deleteFile();
                 }
                 else
                 {
                     p.setStateInformation (f.savedState.getData(), (int) f.savedState.getSize());
                 }

                 return unit;
             },
             { { channelLinked, 1.0f }, { loBoostCh1, 3.7f }, { loBoostCh2, 5.5f }, { gainCh1, 2.0f }, { gainCh2, -8.0f } },
             { linkedBit (true), loBoost (0, 3.7f), loBoost (1, 5.5f), gain (0, 2.0f), gain (1, -8.0f) } };
}

/** A one-channel instance whose CH2 values, which drive nothing, differ from its own half's,
    with SELECTED CHANNEL 1; switchOn turns its link on from off. */
Flow oneChannelFlow (const char* name, std::function<void (ORNqParamsManager&)> prepare,
                     std::function<void (ORNqPluginInstance&)> switchOn)
{
    return { name, 1, {}, [prepare] (ORNqParamsManager& pm)
             {
                 pm.setNonAutomatableValue (nullptr, selectedChannel, 1);
                 prepare (pm); },
             [switchOn] (LinkFlowFixture&, ORNqPluginInstance& p, SimulatedUnit& unit) -> SimulatedUnit&
             {
                 switchOn (p);
                 return unit;
             },
             { { channelLinked, 1.0f }, { gainCh1, 3.0f }, { loBoostCh1, 2.5f } },
             {} };
}

const Values oneChannelOwn { { gainCh1, 3.0f }, { gainCh2, -5.0f }, { loBoostCh1, 2.5f }, { loBoostCh2, 9.0f } };

const Flow flows[] = {
    recallFlow ("RecallWithChannel0Selected", 0, false),
    recallFlow ("RecallWithChannel1Selected", 1, false),
    recallFlow ("RecallAfterAReplug", 1, true),

    unitLinkFlow ("UnitsLinkWithChannel1Selected", 1, false),
    unitLinkFlow ("UnitsLinkWithChannel0Selected", 0, false),
    unitLinkFlow ("UnitsLinkWithAKnobInTheSameReport", 0, true),

    { "SnapshotFromALinkedRowToAnUnlinkedOne", 2, {}, [] (ORNqParamsManager& pm)
      { prepareRows (pm, { { channelLinked, 0.0f }, { loBoostCh1, 3.7f }, { loBoostCh2, 5.5f }, { gainCh1, 2.0f }, { gainCh2, -8.0f } },
                     { { loBoostCh1, 1.0f }, { loBoostCh2, 1.0f }, { gainCh1, 0.0f }, { gainCh2, 0.0f } }); },
      [] (LinkFlowFixture&, ORNqPluginInstance& p, SimulatedUnit& unit) -> SimulatedUnit&
      {
          userSet (p.getParamsManager(), snapshot, 1.0f);
          return unit;
      },
      { { channelLinked, 0.0f }, { loBoostCh1, 3.7f }, { loBoostCh2, 5.5f }, { gainCh1, 2.0f }, { gainCh2, -8.0f } },
      { linkedBit (false), loBoost (0, 3.7f), loBoost (1, 5.5f), gain (0, 2.0f), gain (1, -8.0f) } },

    stateLoadFlow ("HostStateLoadOfALinkedStateWithChannelsApart", false),
    stateLoadFlow ("PresetLoadOfALinkedStateWithChannelsApart", true),

    { "HostSwitchesTheLinkOn", 2, {}, [] (ORNqParamsManager& pm)
      { setAll (pm, pluginUnlinkedA); },
      [] (LinkFlowFixture&, ORNqPluginInstance& p, SimulatedUnit& unit) -> SimulatedUnit&
      {
          LinkFlowFixture::hostSet (p, channelLinked, 1.0f);
          return unit;
      },
      { { channelLinked, 1.0f }, { loBoostCh1, 3.7f }, { loBoostCh2, 5.5f }, { gainCh1, -3.0f }, { gainCh2, 4.0f } },
      { linkedBit (true), loBoost (0, 3.7f), loBoost (1, 5.5f), gain (0, -3.0f), gain (1, 4.0f) } },

    // The unit copies the host's change to CH2; the plug-in follows without a gesture of CH2.
    { "HostChangesOneChannelWhileLinked", 2, {}, [] (ORNqParamsManager& pm)
      { setAll (pm, { { channelLinked, 1.0f }, { gainCh1, 0.0f }, { gainCh2, 0.0f } }); },
      [] (LinkFlowFixture& f, ORNqPluginInstance& p, SimulatedUnit& unit) -> SimulatedUnit&
      {
          f.gestureCounts.push_back (std::make_unique<GestureCount>());
          p.getParamsManager().addAutomatableParamListener (f.gestureCounts.back().get(), gainCh2, false);
          LinkFlowFixture::hostSet (p, gainCh1, 4.0f);
          return unit;
      },
      { { channelLinked, 1.0f }, { gainCh1, 4.0f }, { gainCh2, 4.0f } },
      { linkedBit (true), gain (0, 4.0f), gain (1, 4.0f) } },

    userLinkFlow ("UsersLinkCopiesChannel1", 0),
    userLinkFlow ("UsersLinkCopiesChannel2", 1),

    oneChannelFlow (
        "OneChannelLinkOnByUndo",
        [] (ORNqParamsManager& pm)
        {
            set (pm, channelLinked, 0.0f);
            setAll (pm, oneChannelOwn);
            linkKeepingChannels (pm);
        },
        [] (ORNqPluginInstance& p)
        {
            userSet (p.getParamsManager(), channelLinked, 0.0f);
            LinkFlowFixture::post (p, cmdUndo);
        }),
    oneChannelFlow (
        "OneChannelLinkOnByPaste",
        [] (ORNqParamsManager& pm)
        {
            set (pm, channelLinked, 0.0f);
            setAll (pm, oneChannelOwn);
            linkKeepingChannels (pm);
        },
        [] (ORNqPluginInstance& p)
        {
            LinkFlowFixture::post (p, cmdCopy);
            testing::pumpMessages (2);
            set (p.getParamsManager(), channelLinked, 0.0f);
            LinkFlowFixture::post (p, cmdPaste);
        }),
    oneChannelFlow (
        "OneChannelLinkOnBySnapshotRecall",
        [] (ORNqParamsManager& pm)
        {
            set (pm, snapshot, 1.0f);
            testing::pumpMessages (3);
            set (pm, channelLinked, 0.0f);
            setAll (pm, oneChannelOwn);
            linkKeepingChannels (pm);
            set (pm, snapshot, 0.0f);
            testing::pumpMessages (3);
            set (pm, channelLinked, 0.0f);
            setAll (pm, oneChannelOwn);
        },
        [] (ORNqPluginInstance& p)
        { userSet (p.getParamsManager(), snapshot, 1.0f); }),
};

using LinkFlow = LinkFlowFixture;

TEST_P (LinkFlow, UnitAndPluginAgreeOnWhatTheFlowChose)
{
    const auto& flow = GetParam();
    auto& unit = plugWith (flow.unitAtStart);
    auto& p = newInstance (flow.channels);
    auto& pm = p.getParamsManager();
    flow.prepare (pm);

    // A one-channel instance offers both halves of a free unit to choose from: CH1 is chosen.
    if (flow.channels == 1)
    {
        ASSERT_TRUE (waitFor ([&]
                              {
                                  const auto list = p.getHidManager()->getConnectionList();
                                  return ! list.empty() && list.front().availability == UnitAvailability::available; }));
        p.connectToDeviceChannel (serial, 0);
    }

    ASSERT_TRUE (waitFor ([&]
                          { return agreeAndRest (p, unit, flow.channels); }))
        << "connected " << pm.getNonAutomatableValue (isConnected).toString() << ", channel "
        << pm.getNonAutomatableValue (connectedDevChannel).toString() << ": " << disagreements (pm, unit.getReport(), flow.channels);

    const auto unitAtStart = unit.getReport();
    advanceUndoClock (600); // what the flow does is an undo step of its own
    auto& bound = flow.act (*this, p, unit);

    // A one-channel instance's own half of the unit keeps what it held.
    auto unitAtEnd = flow.unitAtEnd;

    if (flow.channels == 1)
    {
        const auto half = 14 * (int) pm.getNonAutomatableValue (connectedDevChannel);
        unitAtEnd = { { 12 + half, 0xFF, unitAtStart[(size_t) (12 + half)] }, { 22 + half, 0xFF, unitAtStart[(size_t) (22 + half)] } };
        EXPECT_EQ (unitAtEnd[0].raw, loBoost (0, 2.5f).raw);
        EXPECT_EQ (unitAtEnd[1].raw, gain (0, 3.0f).raw);
    }

    const auto settled = [&]
    {
        return agreeAndRest (p, bound, flow.channels) && unitMisses (bound.getReport(), unitAtEnd).empty()
               && pluginMisses (pm, flow.pluginAtEnd).empty();
    };

    EXPECT_TRUE (waitFor (settled));

    // Past the echo time-out: nothing sent later moves either away.
    testing::pumpUntil ([]
                        { return false; },
                        1500);
    EXPECT_EQ (disagreements (pm, bound.getReport(), flow.channels), "");
    EXPECT_EQ (unitMisses (bound.getReport(), unitAtEnd), "");
    EXPECT_EQ (pluginMisses (pm, flow.pluginAtEnd), "");

    for (auto& count : gestureCounts)
    {
        EXPECT_EQ (count->begins, 0) << "a gesture for the channel the host did not touch";
        pm.removeAutomatableParamListener (count.get(), gainCh2);
    }
}

INSTANTIATE_TEST_SUITE_P (Flows, LinkFlow, ::testing::ValuesIn (flows),
                          [] (const ::testing::TestParamInfo<Flow>& info)
                          { return std::string (info.param.name); });
} // namespace linkflow
