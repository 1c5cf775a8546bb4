/*
 * Checks what saving and loading a state does to the 32 snapshot rows, the live parameter values,
 * the settings and the listeners. The tests fill an instance with values that differ by row and
 * id, or build a state by hand with StateBuilder, load it as host state through setState or as a
 * preset through setStateFromData, and compare values or saved states. Part of the work waits for
 * the message loop, so a test calls pumpMessages where it depends on recalls, posted commands or
 * states set on another thread. The recorders must not outlive the registry they listen to.
 */
#include "core/PluginStateTree.h"
#include "core/SharedConstants.h"
#include "support/PluginStateFixture.h"

#include <cmath>
#include <limits>
#include <thread>

using testing::PluginStateTest;
using testing::pumpMessages;
using testing::StateBuilder;

namespace
{
//==============================================================================
// Legal values of the stepped parameters, written out here rather than taken from the catalogue.
const double loHzChoices[] = { 20.0, 30.0, 60.0, 100.0 };
// The order counts as well as the numbers: older layouts store an index into this list, so entry 2
// has to be what index 2 meant, here 5000.
const double hiBoostKHzChoices[] = { 3000.0, 4000.0, 5000.0, 6000.0, 8000.0, 10000.0, 12000.0, 16000.0, 20000.0, 28000.0 };
const double hiCutKHzChoices[] = { 5000.0, 10000.0, 20000.0 };
const double slopeChoices[] = { 0.0, 12.0, 24.0 };
// Tenths of the knob's 0 to 10, so 37 stands for 3.7. The 34 entries match the modulus in
// distinctValue; changing the count means changing both.
const int hiCutSteps[] = { 0,  3,  7,  11, 14, 18, 22, 25, 29, 33, 37, 40, 44, 48, 51, 55, 59,
                           62, 66, 70, 74, 77, 79, 81, 83, 85, 87, 88, 90, 92, 94, 96, 98, 100 };

// distinctValue gives this row as the snapshot number in each row, so a state saved from a filled
// bank asks for row 5 when loaded.
constexpr int selectedRow = 5;

/** A legal value for every id, different from row to row and from id to id. */
float distinctValue (int id, int row)
{
    // Row 5 and id 2 give k = 37. One row further adds 7, which shares no factor with the moduli
    // 2, 3, 4, 10 and 34 used below, so neighbouring rows get different entries.
    const auto k = row * 7 + id;

    switch (id)
    {
        case engageCh1: case engageCh2: case valveEngage: case channelLinked:
            return (float) (k % 2);
        case loBoostCh1: case loBoostCh2: case loCutCh1: case loCutCh2:
        case hiBoostCurveCh1: case hiBoostCurveCh2: case hiBoostCh1: case hiBoostCh2:
            // Gives 0.0 to 10.0 in tenths: k = 37 makes 111 % 101 = 10, so 1.0.
            return (float) ((k * 3) % 101) / 10.0f;
        case hiCutCh1: case hiCutCh2:
            return (float) hiCutSteps[k % 34] / 10.0f;
        case gainCh1: case gainCh2:
            // Gives -8.0 to 8.0: k = 37 makes 407 % 161 = 85, less 80 is 5, so 0.5.
            return (float) ((k * 11) % 161 - 80) / 10.0f;
        case loHzCh1: case loHzCh2:
            return (float) loHzChoices[k % 4];
        case hiBoostKHzCh1: case hiBoostKHzCh2:
            return (float) hiBoostKHzChoices[k % 10];
        case hiCutKHzCh1: case hiCutKHzCh2:
            return (float) hiCutKHzChoices[k % 3];
        case dspHpfFrequencyCh1: case dspHpfFrequencyCh2:
            return 20.0f + (float) ((k * 13) % 480) + 0.25f;
        case dspLpfFrequencyCh1: case dspLpfFrequencyCh2:
            return 1000.0f + (float) ((k * 577) % 19000) + 0.5f;
        case dspHpfSlopeCh1: case dspHpfSlopeCh2: case dspLpfSlopeCh1: case dspLpfSlopeCh2:
            return (float) slopeChoices[k % 3];
        case snapshot:
            return (float) selectedRow;
        default:
            // A new id would end up here with 0 in every row, and mixed-up rows would go unnoticed
            // for it, so it needs a case of its own.
            return 0.0f;
    }
}

void fillBank (ORNqParamsManager& pm)
{
    auto& bank = pm.getSnapshotBank();

    for (int row = 0; row < 32; ++row)
        for (int id = 0; id < numAutomatableParams; ++id)
            bank.setValue (id, distinctValue (id, row), row);
}

/** The settings a state carries, with values other than the defaults. */
const std::vector<std::pair<int, juce::var>>& distinctSettings()
{
    // Built once, on the first call, so the returned reference stays valid. The types of the
    // entries matter as much as the values: the one for connectedDevSn is cast so that its var
    // holds an int64, not an int.
    static const std::vector<std::pair<int, juce::var>> settings = []
    {
        std::vector<std::pair<int, juce::var>> s {
            { isConnected, true },
            { connectedDevSn, (juce::int64) 0x7a11ce5 },
            { connectedDevChannel, 1 },
            { shouldBeConnected, false },
            { connectedDeviceInfo, "vORN 0042" },
            { quantizeKnobs, true },
            { scaleFactor, 1.25 },
            { snapshotVisible, true },
            { canUndo, true },
            { canRedo, true },
            { canPaste, true },
            { selectedPreset, "Drum Bus Weight" },
            { analyserResolution, 10 },
            { analyserSpeed, 0.5 },
            { analyserSlope, 3.0 },
            { analyserZoom, -60.0 },
            { analyserFreeze, true },
            { analyserOnOff, true },
            { analyserChannel, 1 },
            { analyserHeight, 2 },
            { selectedChannel, 1 },
            { doubleWindow, true },
            { auditingOption, true },
            { hintsVisible, true },
        };

        // Relies on the ids between the two names being consecutive. Those divisible by 3 get
        // false, the others true, so setting them all alike would be noticed.
        for (int id = snapshotEngage; id <= snapshotHpfEngage; ++id)
            s.push_back ({ id, id % 3 != 0 });

        return s;
    }();

    return settings;
}

// Transient values: written, never restored.
bool isTransient (int id)
{
    return id == isConnected || id == connectedDeviceInfo || id == canUndo || id == canRedo || id == canPaste;
}

// Vars of different types can compare equal, such as the int 1 and the bool true, so the types are
// compared before the values.
bool sameTypeAndValue (const juce::var& a, const juce::var& b)
{
    return a.isBool() == b.isBool() && a.isInt() == b.isInt() && a.isInt64() == b.isInt64() && a.isDouble() == b.isDouble()
           && a.isString() == b.isString() && a == b;
}

/** Records automatable changes and gestures of every id in arrival order. */
struct AutomatableRecorder : WfParamsManager::AutomatableParamListener
{
    // Registers for every id at once. The destructor calls back into the registry, so a test
    // declares the recorder after the processor it listens to, and it is destroyed first.
    explicit AutomatableRecorder (WfParamsManager& r) : registry (r)
    {
        for (int id = 0; id < numAutomatableParams; ++id)
            registry.addAutomatableParamListener (this, id, true);
    }

    ~AutomatableRecorder() override
    {
        for (int id = 0; id < numAutomatableParams; ++id)
            registry.removeAutomatableParamListener (this, id);
    }

    void automatableParamChangedWithSource (AutomatableParamListener* source, int id, float value) override
    {
        events.push_back ({ 'v', id, value, source });
    }

    void automatableParamGestureChangedWithSource (AutomatableParamListener* source, int id, bool starting) override
    {
        // Gestures have no value; the 0 only fills the field. Begin, value and end share one list
        // so that a test can check their order.
        events.push_back ({ starting ? 'b' : 'e', id, 0.0f, source });
    }

    struct Event
    {
        char kind;
        int id;
        float value;
        AutomatableParamListener* source;
    };

    WfParamsManager& registry;
    std::vector<Event> events;
};

// Collects the values announced for one setting. It registers for a single id, so the callback has
// no use for the id it is given.
struct SettingRecorder : WfParamsManager::NonAutomatableParamListener
{
    SettingRecorder (WfParamsManager& r, int watched) : registry (r), id (watched) { registry.addNonAutomatableParamListener (this, id, true); }
    ~SettingRecorder() override { registry.removeNonAutomatableParamListener (this, id); }
    void nonAutomatableParamChanged (int, juce::var value) override { values.push_back (value); }

    WfParamsManager& registry;
    int id;
    std::vector<juce::var> values;
};
} // namespace

//==============================================================================
TEST_F (PluginStateTest, aStateCarriesEveryRowAndSettingIntoAnotherInstance)
{
    auto a = makeProcessor();
    auto b = makeProcessor();
    auto& source = a->getParamsManager();
    auto& target = b->getParamsManager();

    fillBank (source);

    for (auto& [id, value] : distinctSettings())
        source.setNonAutomatableValue (nullptr, id, value);

    setState (*b, getState (*a));

    // Exact comparison works because the floats are saved as doubles and come back without
    // rounding.
    for (int row = 0; row < 32; ++row)
        for (int id = 0; id < numAutomatableParams; ++id)
            ASSERT_EQ (target.getSnapshotBank().getValue (id, row), distinctValue (id, row)) << "row " << row << " id " << id;

    // The saved "SNAPSHOT" names the row that is applied.
    EXPECT_EQ (target.getSnapshotBank().getCurrentSnapshot(), selectedRow);

    for (int id = 0; id < numAutomatableParams; ++id)
        EXPECT_EQ (target.getAutomatableValue (id), distinctValue (id, selectedRow)) << getAutomatableParamName (id, false);

    for (auto& [id, value] : distinctSettings())
    {
        // The source held other than default values for the transient ids, so finding the defaults
        // in the target shows that they were dropped on loading.
        const auto expected = isTransient (id) ? getNonAutomatableDefault (id) : value;
        EXPECT_TRUE (sameTypeAndValue (target.getNonAutomatableValue (id), expected))
            << getNonAutomatableParamName (id) << " holds " << target.getNonAutomatableValue (id).toString().toStdString();
    }

    // Nothing was left for later: the next turn changes nothing.
    const auto loaded = getState (*b);
    pumpMessages (2);
    EXPECT_EQ (getState (*b), loaded);
}

// Fixes the saved form itself: node types, order, property names and value types. Since saved
// sessions and presets depend on it, a failure here means the format has changed, even if the
// plugin still reads its own output.
TEST_F (PluginStateTest, aStateHas32RowsOf31ParametersAnd36SettingsInTheWrittenOrder)
{
    auto p = makeProcessor();
    fillBank (p->getParamsManager());

    // Read back with JUCE's own reader: other hosts and older versions read it that way.
    const auto bytes = getState (*p);
    const auto tree = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());

    ASSERT_TRUE (tree.hasType ("vORN_WF_0_9_1_BUILD"));
    EXPECT_EQ (tree.getNumProperties(), 0);
    ASSERT_EQ (tree.getNumChildren(), 33);

    for (int row = 0; row < 32; ++row)
    {
        const auto snapshotNode = tree.getChild (row);
        ASSERT_TRUE (snapshotNode.hasType ("SNAPSHOT"));
        EXPECT_TRUE (sameTypeAndValue (snapshotNode["SNAP_NO"], row));
        ASSERT_EQ (snapshotNode.getNumChildren(), 31);

        for (int id = 0; id < numAutomatableParams; ++id)
        {
            const auto param = snapshotNode.getChild (id);
            ASSERT_TRUE (param.hasType ("PARAM"));
            ASSERT_EQ (param.getNumProperties(), 3);
            EXPECT_EQ (param.getPropertyName (0).toString(), "NAME");
            EXPECT_EQ (param.getPropertyName (1).toString(), "PARAM_ID");
            EXPECT_EQ (param.getPropertyName (2).toString(), "VALUE");
            EXPECT_EQ (param["NAME"].toString(), getAutomatableParamName (id, false));
            EXPECT_TRUE (sameTypeAndValue (param["PARAM_ID"], id));
            EXPECT_TRUE (param["VALUE"].isDouble());
            // A value such as 3.3f is saved as the float widened to double, about 3.29999995, not
            // as 3.3, so both sides are widened the same way.
            EXPECT_EQ ((double) param["VALUE"], (double) distinctValue (id, row));
        }
    }

    // The ids 5, 13 to 21, 42 and 46 to 59 are left out, as they are not part of a state. The list
    // is in the order written, and its 36 entries match the count checked below.
    const int writtenIds[] = { 0,  1,  2,  3,  4,  6,  7,  8,  9,  10, 11, 12, 22, 23, 24, 25, 26, 27,
                               28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 43, 44, 45, 60 };
    const auto settings = tree.getChild (32);
    ASSERT_TRUE (settings.hasType ("SETTINGS"));
    ASSERT_EQ (settings.getNumChildren(), 36);

    for (int i = 0; i < 36; ++i)
    {
        const auto setting = settings.getChild (i);
        const auto id = writtenIds[i];
        ASSERT_TRUE (setting.hasType ("NA_PARAM"));
        EXPECT_EQ (setting.getPropertyName (0).toString(), "NAME");
        EXPECT_EQ (setting["NAME"].toString(), getNonAutomatableParamName (id));
        EXPECT_TRUE (sameTypeAndValue (setting["PARAM_ID"], id));
        EXPECT_TRUE (sameTypeAndValue (setting["VALUE"], getNonAutomatableDefault (id))) << getNonAutomatableParamName (id);
    }

    // The guarded reader reads the same tree as JUCE's.
    EXPECT_TRUE (PluginStateTree::read (bytes.getData(), bytes.getSize()).isEquivalentTo (tree));
}

// Shows that a preset file and a host state are one format, and that what differs is how they are
// applied: a preset leaves the connection settings alone.
TEST_F (PluginStateTest, savedStatesAndPresetFilesAreTheSameBytes)
{
    auto a = makeProcessor();
    fillBank (a->getParamsManager());

    for (auto& [id, value] : distinctSettings())
        a->getParamsManager().setNonAutomatableValue (nullptr, id, value);

    // Saved through the chooser under another extension: the same name with .wfrp, the state's bytes.
    const auto folder = home.getHome().getChildFile ("saved");
    folder.createDirectory();
    savePresetToChosenFile (*a, folder.getChildFile ("Mix.txt"));
    const auto file = folder.getChildFile ("Mix.wfrp");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Mix.txt").exists());

    juce::MemoryBlock fileBytes;
    ASSERT_TRUE (file.loadFileAsData (fileBytes));
    EXPECT_EQ (fileBytes, getState (*a));

    // Opened from the preset menu: every row, but the unit stays the one this instance has.
    auto b = makeProcessor();
    loadPresetFile (*b, file);

    for (int row = 0; row < 32; ++row)
        for (int id = 0; id < numAutomatableParams; ++id)
            ASSERT_EQ (b->getParamsManager().getSnapshotBank().getValue (id, row), distinctValue (id, row));

    // The source had other values for these three, so defaults here mean the file's values were
    // passed over, not that they were absent.
    for (auto id : { connectedDevSn, connectedDevChannel, shouldBeConnected })
        EXPECT_TRUE (sameTypeAndValue (b->getParamsManager().getNonAutomatableValue (id), getNonAutomatableDefault (id)))
            << getNonAutomatableParamName (id);

    EXPECT_EQ (b->getParamsManager().getNonAutomatableValue (scaleFactor), juce::var (1.25));
    EXPECT_TRUE (fakes.back()->warnings.empty());

    // The file's bytes given to the host's state call restore everything but the transient values.
    auto c = makeProcessor();
    setState (*c, fileBytes);

    // The transient values are written into a state but not restored from it. Unless the source
    // goes back to their defaults, the two saved states below would differ in exactly these five.
    for (auto id : { isConnected, connectedDeviceInfo, canUndo, canRedo, canPaste })
        a->getParamsManager().setNonAutomatableValue (nullptr, id, getNonAutomatableDefault (id));

    EXPECT_EQ (getState (*c), getState (*a));
}

//==============================================================================
TEST_F (PluginStateTest, olderLayoutsHoldChoiceIndicesThisOneValues)
{
    struct Selector
    {
        int id;
        const double* choices;
        int numChoices;
    };

    const Selector selectors[] = { { loHzCh1, loHzChoices, 4 },       { loHzCh2, loHzChoices, 4 },
                                   { hiBoostKHzCh1, hiBoostKHzChoices, 10 }, { hiBoostKHzCh2, hiBoostKHzChoices, 10 },
                                   { hiCutKHzCh1, hiCutKHzChoices, 3 }, { hiCutKHzCh2, hiCutKHzChoices, 3 } };

    auto p = makeProcessor();
    auto& pm = p->getParamsManager();

    for (auto* rootType : { "vORN_WF_0_9_0_BUILD", "ORNq_WF_0_9_0_BUILD" })
    {
        // Ten indices cover the longest list. For the shorter ones jmin stays on the last entry:
        // index 7 becomes 3 for loHzCh1, which stands for 100.
        for (int index = 0; index < 10; ++index)
        {
            StateBuilder state (rootType);
            auto row = state.addSnapshot (0);

            for (int id = 0; id < numAutomatableParams; ++id)
            {
                double value = getParamDefaultValue (id);

                for (auto& s : selectors)
                    if (s.id == id)
                        value = juce::jmin (index, s.numChoices - 1);

                // The older layouts named the channels LEFT and RIGHT; names are not read.
                StateBuilder::addParam (row, id, value, getAutomatableParamName (id, false).replace ("(CH1)", "(LEFT)").replace ("(CH2)", "(RIGHT)"));
            }

            setState (*p, state.bytes());

            for (auto& s : selectors)
                EXPECT_EQ (pm.getAutomatableValue (s.id), (float) s.choices[juce::jmin (index, s.numChoices - 1)])
                    << rootType << " " << getAutomatableParamName (s.id, false) << " index " << index;
        }
    }

    // The same numbers in this version's layout are values, so they snap to the nearest choice.
    StateBuilder current;
    // The number 2.0 tells the two readings apart: as an index it would give 60 for loHzCh1 and
    // 20000 for hiCutKHzCh1, as a value it is nearest to 20 and 5000.
    current.addDefaultRow (0, { { loHzCh1, 2.0 }, { hiBoostKHzCh1, 0.0 }, { hiCutKHzCh1, 2.0 } });
    setState (*p, current.bytes());

    EXPECT_EQ (pm.getAutomatableValue (loHzCh1), 20.0f);
    EXPECT_EQ (pm.getAutomatableValue (hiBoostKHzCh1), 3000.0f);
    EXPECT_EQ (pm.getAutomatableValue (hiCutKHzCh1), 5000.0f);
}

// The name decides: an entry that carries another setting's number must leave that setting alone,
// and one with an unknown name has no effect even if its number is known.
TEST_F (PluginStateTest, settingsAreFoundByNameNotByTheirNumberInTheFile)
{
    auto p = makeProcessor();
    auto& pm = p->getParamsManager();

    StateBuilder state ("vORN_WF_0_9_0_BUILD");
    state.addDefaultRow (0);
    state.setting ("SELECTED CHANNEL", analyserFreeze, 1)       // an older numbering
        .setting ("NOT A SETTING", analyserOnOff, true)          // a known number, an unknown name
        .setting ("ANALYSER HEIGHT", 43, 0);

    setState (*p, state.bytes());

    EXPECT_EQ (pm.getNonAutomatableValue (selectedChannel), juce::var (1));
    EXPECT_EQ (pm.getNonAutomatableValue (analyserFreeze), juce::var (false));
    EXPECT_EQ (pm.getNonAutomatableValue (analyserOnOff), juce::var (false));
    EXPECT_EQ (pm.getNonAutomatableValue (analyserHeight), juce::var (0));
}

TEST_F (PluginStateTest, theSnapshotNumberGoesFirstThenTheLinkThenTheRestWithoutARecall)
{
    auto p = makeProcessor();
    auto& pm = p->getParamsManager();
    fillBank (pm);

    StateBuilder state;
    // Row 3 comes first in the file and row 0 asks for row 3, so the row written last must not win
    // by its position. Gain 2 against 5 tells which row was applied.
    state.addDefaultRow (3, { { gainCh1, 2.0 } });
    state.addDefaultRow (0, { { snapshot, 3.0 }, { gainCh1, 5.0 } });
    const auto bytes = state.bytes();

    AutomatableRecorder recorder (pm);
    setState (*p, bytes);

    // The loop takes every id below snapshot and does not leave out channelLinked, although the
    // link has already had its turn in second place.
    std::vector<int> order { snapshot, channelLinked };

    for (int id = 0; id < snapshot; ++id)
        order.push_back (id);

    // Fatal because the loop below indexes by it: each id takes three events in a row, begin,
    // change and end, so the link, at position 1, has events 3 to 5.
    ASSERT_EQ (recorder.events.size(), order.size() * 3);

    for (size_t i = 0; i < order.size(); ++i)
    {
        const auto id = order[i];
        const auto& begin = recorder.events[i * 3];
        const auto& change = recorder.events[i * 3 + 1];
        const auto& end = recorder.events[i * 3 + 2];

        EXPECT_TRUE (begin.kind == 'b' && begin.id == id && begin.source == nullptr) << "begin " << i;
        EXPECT_TRUE (change.kind == 'v' && change.id == id && change.source == nullptr) << "change " << i;
        EXPECT_TRUE (end.kind == 'e' && end.id == id && end.source == nullptr) << "end " << i;
    }

    EXPECT_EQ (pm.getAutomatableValue (snapshot), 3.0f);
    EXPECT_EQ (pm.getAutomatableValue (gainCh1), 2.0f) << "row 3 applies, not row 0";

    // The recall that choosing the snapshot schedules was cancelled, and nothing mirrors.
    recorder.events.clear();
    pumpMessages (3);
    EXPECT_TRUE (recorder.events.empty());
}

TEST_F (PluginStateTest, switchingTheLinkOnFromAStateCopiesNoChannel)
{
    auto p = makeProcessor();
    auto& pm = p->getParamsManager();

    // The link has to be off first, or the load would not switch it on. Pumping lets the effects
    // of this change finish before the state comes in.
    pm.setAutomatableValue (nullptr, channelLinked, 0.0f);
    pumpMessages();

    StateBuilder state;
    // The channels differ on purpose: mirroring the first one would turn the -2 of gainCh2 into 3,
    // and the 5 of loBoostCh1 would show up in loBoostCh2.
    state.addDefaultRow (0, { { channelLinked, 1.0 }, { gainCh1, 3.0 }, { gainCh2, -2.0 }, { loBoostCh1, 5.0 } });
    setState (*p, state.bytes());
    pumpMessages (3);

    EXPECT_EQ (pm.getAutomatableValue (channelLinked), 1.0f);
    EXPECT_EQ (pm.getAutomatableValue (gainCh1), 3.0f);
    EXPECT_EQ (pm.getAutomatableValue (gainCh2), -2.0f);
    EXPECT_EQ (pm.getAutomatableValue (loBoostCh2), 0.0f);
}

TEST_F (PluginStateTest, rowsAndIdsOutsideTheBankAreIgnoredAndTheRestLoads)
{
    auto p = makeProcessor();
    auto& pm = p->getParamsManager();
    auto& bank = pm.getSnapshotBank();
    fillBank (pm);
    pm.setAutomatableValue (nullptr, snapshot, 0.0f);
    pumpMessages();

    StateBuilder state;
    auto row0 = state.addSnapshot (0);
    StateBuilder::addParam (row0, gainCh1, 4.0);
    StateBuilder::addParam (row0, 31, 1.0);                     // beyond the automatable ids
    StateBuilder::addParam (row0, gainCh2, 1.0).setProperty ("PARAM_ID", "nineteen", nullptr);
    row0.appendChild (juce::ValueTree ("SOMETHING ELSE"), nullptr);

    // Later rows that would overwrite it were they not ignored.
    auto outside = state.addSnapshot (40);
    StateBuilder::addParam (outside, gainCh1, 7.0);
    auto unreadable = state.addSnapshot (0);
    // Row 0 is also what NaN might turn into by conversion; in that case 6 would overwrite the 4
    // from the first node.
    unreadable.setProperty ("SNAP_NO", std::numeric_limits<double>::quiet_NaN(), nullptr);
    StateBuilder::addParam (unreadable, gainCh1, 6.0);

    auto row3 = state.addSnapshot (3);
    StateBuilder::addParam (row3, loBoostCh1, 9.2);

    setState (*p, state.bytes());

    EXPECT_EQ (pm.getAutomatableValue (gainCh1), 4.0f);
    EXPECT_EQ (bank.getValue (gainCh2, 0), distinctValue (gainCh2, 0));

    // Rows the state does not hold keep their values; a row it holds changes only where it says.
    EXPECT_EQ (bank.getValue (loBoostCh1, 3), 9.2f);
    EXPECT_EQ (bank.getValue (loCutCh1, 3), distinctValue (loCutCh1, 3));

    // Row 40 would land in row 8 if wrapped and in row 31 if clamped, and both are among the rows
    // looked at here.
    for (int row = 4; row < 32; ++row)
        EXPECT_EQ (bank.getValue (gainCh1, row), distinctValue (gainCh1, row));
}

TEST_F (PluginStateTest, aSnapshotNumberOutsideTheBankKeepsTheCurrentSnapshot)
{
    auto p = makeProcessor();
    auto& pm = p->getParamsManager();
    // Row 2 is neither the first nor the last, so falling back to 0 or clamping to 31 would be
    // noticed.
    pm.setAutomatableValue (nullptr, snapshot, 2.0f);
    pumpMessages();

    // 32 is the first number past the bank, and 1e30 fits a float but no int, so the range has to
    // be checked before converting.
    for (auto saved : { 40.0, -5.0, 1.0e30, 32.0 })
    {
        StateBuilder state;
        state.addDefaultRow (0, { { snapshot, saved } });
        setState (*p, state.bytes());

        EXPECT_EQ (pm.getSnapshotBank().getCurrentSnapshot(), 2) << saved;
        EXPECT_EQ (pm.getAutomatableValue (snapshot), 2.0f) << saved;
    }
}

//==============================================================================
// Loaded values reach the registry and its listeners only once they are legal.
TEST_F (PluginStateTest, automatableValuesAreClampedSnappedOrRefused)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    // Marks cases in which the earlier value stays. It lies outside the range of every parameter,
    // so it cannot be mistaken for an expected value.
    constexpr float unchanged = -12345.0f;

    struct Case
    {
        int id;
        juce::var loaded;
        // Set before the load and, unless the load is to be refused, different from the expected
        // result, so a load that does nothing cannot pass.
        float before;
        float expected;
    };

    // Steps go to the nearest choice: 50 is 10 away from 60 and 20 from 30, so it becomes 60, and
    // 9500 becomes 10000. Numbers out of range are limited to the nearest end, while NaN,
    // infinity, text and arrays leave the value alone.
    const Case cases[] = {
        { gainCh1, 1000.0, 1.0f, 8.0f },
        { gainCh1, -1.0e300, 1.0f, -8.0f },
        { gainCh1, nan, 1.0f, unchanged },
        { gainCh1, inf, 1.0f, unchanged },
        { gainCh1, "5", 1.0f, unchanged },
        { gainCh1, juce::var (juce::Array<juce::var> { 1.0 }), 1.0f, unchanged },
        { gainCh1, 3, 1.0f, 3.0f },
        { loBoostCh1, 11.0, 2.0f, 10.0f },
        { loBoostCh1, -1.0, 2.0f, 0.0f },
        { loBoostCh1, 3.3, 2.0f, 3.3f },      // off the detents, but legal: kept exactly
        { hiCutCh2, 0.5, 2.2f, 0.5f },
        { loHzCh1, 50.0, 30.0f, 60.0f },
        { loHzCh1, 1.0e9, 30.0f, 100.0f },
        { loHzCh1, -5.0, 30.0f, 20.0f },
        { hiBoostKHzCh2, 9500.0, 3000.0f, 10000.0f },
        { dspHpfSlopeCh1, 13.0, 0.0f, 12.0f },
        { dspLpfSlopeCh2, 100.0, 0.0f, 24.0f },
        { engageCh1, 0.7, 0.0f, 1.0f },
        { engageCh1, -3.0, 1.0f, 0.0f },
        { dspLpfFrequencyCh1, 50.0, 5000.0f, 1000.0f },
        { dspHpfFrequencyCh2, 123456.0, 100.0f, 500.0f },
    };

    auto p = makeProcessor();
    auto& pm = p->getParamsManager();

    for (auto& c : cases)
    {
        pm.setAutomatableValue (nullptr, c.id, c.before);

        StateBuilder state;
        auto row = state.addSnapshot (0);
        // The row names itself as the snapshot, so the load applies row 0 and the value under test
        // reaches the live parameters.
        StateBuilder::addParam (row, snapshot, 0.0);
        StateBuilder::addParam (row, c.id, c.loaded);

        AutomatableRecorder recorder (pm);
        setState (*p, state.bytes());

        const auto expected = c.expected == unchanged ? c.before : c.expected;
        const auto description = getAutomatableParamName (c.id, false) + " loaded as " + c.loaded.toString();
        EXPECT_EQ (pm.getAutomatableValue (c.id), expected) << description;

        // The test does not ask how often listeners hear of the value, or whether they do when it
        // was refused; what matters is that no announcement carries the raw number.
        for (auto& e : recorder.events)
        {
            if (e.kind == 'v' && e.id == c.id)
                EXPECT_EQ (e.value, expected) << description;
        }
    }
}

TEST_F (PluginStateTest, settingsAreConvertedToTheirTypeLimitedOrRefused)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    const juce::var unchanged;

    struct Case
    {
        int id;
        juce::var loaded;
        juce::var expected; // void: the value before the load stays
    };

    // Numbers for int settings are rounded and limited: 0.8 becomes 1 where cutting off would give
    // 0, and 2.6 ends at 6. An int is accepted for a double, bool or int64 setting, but a bool for
    // selectedChannel or a double for connectedDevSn is refused. A name of 5000 characters is
    // refused, not shortened.
    const Case cases[] = {
        { scaleFactor, 0.0, 0.5 },
        { scaleFactor, 1000.0, 2.0 },
        { scaleFactor, nan, unchanged },
        { scaleFactor, "1.5", unchanged },
        { scaleFactor, 2, 2.0 },
        { scaleFactor, 1.25, 1.25 },
        { analyserResolution, 99, 10 },
        { analyserResolution, 2.6, 6 },
        { analyserSpeed, inf, unchanged },
        { analyserZoom, -1.0e9, -120.0 },
        { analyserChannel, 9, 3 },
        { analyserHeight, -4, 0 },
        { selectedChannel, 7, 1 },
        { selectedChannel, 0.8, 1 },
        { selectedChannel, true, unchanged },
        { selectedPreset, 5, unchanged },
        { selectedPreset, juce::String::repeatedString ("x", 5000), unchanged },
        { selectedPreset, "Warm", "Warm" },
        { snapshotVisible, 1, true },
        { snapshotVisible, "yes", unchanged },
        { snapshotVisible, nan, unchanged },
        { hintsVisible, false, false },
        { connectedDevSn, 5.0, unchanged },
        { connectedDevSn, 77, (juce::int64) 77 },
        { connectedDevChannel, 9, 2 },
    };

    for (auto& c : cases)
    {
        // A fresh instance each time: nothing is remembered, so the unit's values are taken too.
        auto p = makeProcessor();
        auto& pm = p->getParamsManager();
        const auto before = pm.getNonAutomatableValue (c.id);

        StateBuilder state;
        state.setting (c.id, c.loaded);

        SettingRecorder recorder (pm, c.id);
        setState (*p, state.bytes());

        const auto expected = c.expected.isVoid() ? before : c.expected;
        const auto description = getNonAutomatableParamName (c.id) + " loaded as " + c.loaded.toString().substring (0, 20);
        EXPECT_TRUE (sameTypeAndValue (pm.getNonAutomatableValue (c.id), expected))
            << description << " holds " << pm.getNonAutomatableValue (c.id).toString();

        for (auto& v : recorder.values)
            EXPECT_TRUE (sameTypeAndValue (v, expected)) << description;
    }
}

// The preset load has to come first: the host load that follows does restore shouldBeConnected,
// after which its default could no longer be checked.
TEST_F (PluginStateTest, transientValuesAreNeverRestoredAndPresetsLeaveTheConnectionAlone)
{
    auto p = makeProcessor();
    auto& pm = p->getParamsManager();

    StateBuilder state;
    state.setting (isConnected, true)
        .setting (connectedDeviceInfo, "vORN 0042")
        .setting (canUndo, true)
        .setting (canRedo, true)
        .setting (canPaste, true)
        .setting (shouldBeConnected, false)
        .setting (processorBusCount, 1)
        .setting (hardwareInLevelL, 0.0);
    const auto bytes = state.bytes();

    pm.setStateFromData (bytes.getData(), (int) bytes.getSize(), true);

    for (auto id : { isConnected, connectedDeviceInfo, canUndo, canRedo, canPaste, shouldBeConnected, processorBusCount, hardwareInLevelL })
        EXPECT_TRUE (sameTypeAndValue (pm.getNonAutomatableValue (id), getNonAutomatableDefault (id))) << getNonAutomatableParamName (id);

    // As host state, the user's choice to stay disconnected is restored.
    setState (*p, bytes);
    EXPECT_EQ (pm.getNonAutomatableValue (shouldBeConnected), juce::var (false));
    EXPECT_EQ (pm.getNonAutomatableValue (canPaste), juce::var (false));
}

TEST_F (PluginStateTest, aLoadedStateIsAnUndoStepOnlyAfterHalfASecondOfQuiet)
{
    // A load is a change like any other: its gestures start an undo step when the history has
    // been quiet for more than 500 ms, and "CAN UNDO" turns on with the load's first gesture.
    // Closer to the last change (here: the history's creation) it joins the current step.
    struct Case
    {
        juce::uint32 quietMs;
        bool isStep;
    };

    for (const auto c : { Case { 501, true }, Case { 500, false }, Case { 0, false } })
    {
        SCOPED_TRACE ("quiet for " + std::to_string (c.quietMs) + " ms");
        auto p = makeProcessor();
        auto& pm = p->getParamsManager();

        StateBuilder state;
        state.addDefaultRow (0, { { gainCh1, 4.0 }, { loBoostCh2, 3.2 } });
        const auto bytes = state.bytes();

        // Comes after the instance is made, as the quiet time counts from the creation of its
        // history.
        advanceUndoClock (c.quietMs);
        pm.setStateFromData (bytes.getData(), (int) bytes.getSize(), true);
        EXPECT_EQ (pm.getAutomatableValue (gainCh1), 4.0f);
        EXPECT_EQ ((bool) pm.getNonAutomatableValue (canUndo), c.isStep);

        // If the load joined the current step there is no step to undo, so the command leaves the
        // loaded values in place.
        p->postCommand (std::make_unique<WfCommand> (cmdUndo));
        pumpMessages();

        // Undone, the load gives back the defaults it replaced.
        EXPECT_EQ (pm.getAutomatableValue (gainCh1), c.isStep ? 0.0f : 4.0f);
        EXPECT_EQ (pm.getAutomatableValue (loBoostCh2), c.isStep ? 0.0f : 3.2f);
    }
}

// The three loads build on each other: the preset leaves the number at 0, so the host state with
// 42 finds none remembered and is taken, and the later one with 99 is passed over as a whole, its
// channel included.
TEST_F (PluginStateTest, theRememberedUnitComesOnlyFromHostStateAndOnlyWhenNoneIsRemembered)
{
    const auto unitState = [] (juce::int64 serial, int channel)
    {
        StateBuilder state;
        state.setting (connectedDevSn, serial).setting (connectedDevChannel, channel);
        return state.bytes();
    };

    auto p = makeProcessor();
    auto& pm = p->getParamsManager();

    const auto fromPreset = unitState (42, 1);
    pm.setStateFromData (fromPreset.getData(), (int) fromPreset.getSize(), true);
    EXPECT_EQ ((juce::int64) pm.getNonAutomatableValue (connectedDevSn), 0);

    setState (*p, unitState (42, 1));
    EXPECT_EQ ((juce::int64) pm.getNonAutomatableValue (connectedDevSn), 42);
    EXPECT_EQ ((int) pm.getNonAutomatableValue (connectedDevChannel), 1);

    setState (*p, unitState (99, 0));
    EXPECT_EQ ((juce::int64) pm.getNonAutomatableValue (connectedDevSn), 42);
    EXPECT_EQ ((int) pm.getNonAutomatableValue (connectedDevChannel), 1);
}

TEST_F (PluginStateTest, bytesThatAreNoStateOfThisPluginChangeNothing)
{
    auto p = makeProcessor();
    fillBank (p->getParamsManager());
    const auto before = getState (*p);

    // Apart from its root type this is a proper state with a legal row, so only the type can be
    // the reason to refuse it.
    StateBuilder foreign ("SomeOtherPlugin");
    foreign.addDefaultRow (0, { { gainCh1, 4.0 } });

    const juce::MemoryBlock cases[] = {
        foreign.bytes(),
        juce::MemoryBlock ("not a tree", 10),
        juce::MemoryBlock (before.getData(), before.getSize() / 2), // cut short
        juce::MemoryBlock (1, true),
    };

    for (auto& bytes : cases)
    {
        setState (*p, bytes);
        // Neither of these calls has bytes to read: one has no pointer, the other a negative size,
        // which would become huge if converted to an unsigned type.
        p->setStateInformation (nullptr, 100);
        p->setStateInformation (before.getData(), -1);
        // Anything the loads had put off would run here and show in the comparison.
        pumpMessages();
        EXPECT_EQ (getState (*p), before);
    }
}

//==============================================================================
TEST_F (PluginStateTest, resetSetsTheDefaultsInTheCurrentRowOnly)
{
    auto p = makeProcessor();
    auto& pm = p->getParamsManager();
    fillBank (pm);
    // Choosing row 2 schedules a recall, and pumping lets it run first, so that the reset starts
    // from the values of row 2.
    pm.setAutomatableValue (nullptr, snapshot, 2.0f);
    pumpMessages();
    pm.setNonAutomatableValue (nullptr, selectedChannel, 1);
    pm.setNonAutomatableValue (nullptr, selectedPreset, "Mine");

    p->postCommand (std::make_unique<WfCommand> (cmdResetPreset));
    pumpMessages (3);

    auto& bank = pm.getSnapshotBank();
    EXPECT_EQ (bank.getCurrentSnapshot(), 2);
    EXPECT_EQ (pm.getAutomatableValue (snapshot), 2.0f);

    for (int id = 0; id < numAutomatableParams; ++id)
    {
        // The number of the current row is not reset, as checked above, so it is left out of the
        // comparison with the defaults.
        if (id == snapshot)
            continue;

        EXPECT_EQ (pm.getAutomatableValue (id), (float) getParamDefaultValue (id)) << getAutomatableParamName (id, false);
        EXPECT_EQ (bank.getValue (id, 2), (float) getParamDefaultValue (id));

        for (int row : { 0, 1, 3, 31 })
            EXPECT_EQ (bank.getValue (id, row), distinctValue (id, row));
    }

    EXPECT_EQ (pm.getNonAutomatableValue (selectedPreset), juce::var ("Default"));
    EXPECT_EQ (pm.getNonAutomatableValue (selectedChannel), juce::var (0));
}

TEST_F (PluginStateTest, pasteToAllWritesTheClipboardIntoEveryRowAndNothingWhenEmpty)
{
    auto p = makeProcessor();
    auto& pm = p->getParamsManager();
    fillBank (pm);
    const auto before = getState (*p);

    // Nothing has been copied yet, so this tests the empty clipboard; the comparison of whole
    // states covers the settings as well.
    p->postCommand (std::make_unique<WfCommand> (cmdPasteToAll));
    pumpMessages (3);
    EXPECT_EQ (getState (*p), before);

    pm.setAutomatableValue (nullptr, gainCh1, 3.0f);
    pm.setAutomatableValue (nullptr, loHzCh2, 100.0f);
    p->postCommand (std::make_unique<WfCommand> (cmdCopy));
    pumpMessages();
    // Moves away from the copied value, so the paste has to take 3 from the clipboard and not -1
    // from the live parameters.
    pm.setAutomatableValue (nullptr, gainCh1, -1.0f);

    p->postCommand (std::make_unique<WfCommand> (cmdPasteToAll));
    pumpMessages (3);

    auto& bank = pm.getSnapshotBank();
    EXPECT_EQ (pm.getAutomatableValue (gainCh1), 3.0f);

    for (int row = 0; row < 32; ++row)
    {
        EXPECT_EQ (bank.getValue (gainCh1, row), 3.0f);
        EXPECT_EQ (bank.getValue (loHzCh2, row), 100.0f);
        EXPECT_EQ (bank.getValue (snapshot, row), bank.getValue (snapshot, 0));
    }

    // The plain paste restores the clipboard into the current values only.
    pm.setAutomatableValue (nullptr, gainCh1, -4.0f);
    // Gives row 7 a value the clipboard does not hold; a paste that wrote into every row would
    // replace it with 3.
    bank.setValue (gainCh1, -5.0f, 7);
    pm.pasteFromClipboard();
    EXPECT_EQ (pm.getAutomatableValue (gainCh1), 3.0f);
    EXPECT_EQ (bank.getValue (gainCh1, 7), -5.0f);
}

//==============================================================================
// The host may call the state methods on any thread; the registry and its listeners live on
// the message thread.
TEST_F (PluginStateTest, aStateSetOnAnotherThreadIsAppliedOnTheMessageThread)
{
    auto source = makeProcessor();
    fillBank (source->getParamsManager());
    const auto state = getState (*source);

    auto p = makeProcessor();

    // Joined before anything is checked, so the call is over, yet nothing has been applied, since
    // the message loop has not run in between.
    std::thread hostThread ([&] { setState (*p, state); });
    hostThread.join();

    // Not applied yet, but a get-state from the host's thread already answers with it.
    EXPECT_EQ (p->getParamsManager().getSnapshotBank().getValue (gainCh1, 3), (float) getParamDefaultValue (gainCh1));

    juce::MemoryBlock answered;
    std::thread getter ([&] { answered = getState (*p); });
    getter.join();
    EXPECT_EQ (answered, state);

    pumpMessages();
    EXPECT_EQ (p->getParamsManager().getSnapshotBank().getValue (gainCh1, 3), distinctValue (gainCh1, 3));
    EXPECT_EQ (getState (*p), state);

    // Garbage set on another thread is dropped at once and never stands in for the state.
    std::thread garbage ([&] { p->setStateInformation ("garbage", 7); });
    garbage.join();
    std::thread getter2 ([&] { answered = getState (*p); });
    getter2.join();
    EXPECT_EQ (answered, state);
}

TEST_F (PluginStateTest, aGetStateOnTheMessageThreadHoldsTheWaitingStatesInOrderAndAppliesNothing)
{
    auto p = makeProcessor();

    // The second state's row sets gainCh2 back to its default. If the two were taken in the wrong
    // order, 1 would remain in both gains.
    StateBuilder first;
    first.addDefaultRow (0, { { gainCh1, 1.0 }, { gainCh2, 1.0 } });
    StateBuilder second;
    second.addDefaultRow (0, { { gainCh1, 2.0 } });
    second.setting (scaleFactor, 1.5);

    std::thread hostThread ([&] {
        setState (*p, first.bytes());
        setState (*p, second.bytes());
    });
    hostThread.join();

    // Called on the message thread before it has pumped, so both states are still waiting and the
    // answer has to be worked out from them.
    const auto state = getState (*p);
    auto& pm = p->getParamsManager();

    // A save changes nothing: the states are applied when the message thread gets to them.
    EXPECT_EQ (pm.getAutomatableValue (gainCh1), (float) getParamDefaultValue (gainCh1));
    EXPECT_EQ (pm.getNonAutomatableValue (scaleFactor), juce::var (1.0));

    const auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
    EXPECT_EQ ((double) tree.getChild (0).getChild (gainCh1)["VALUE"], 2.0);
    EXPECT_EQ ((double) tree.getChild (0).getChild (gainCh2)["VALUE"], getParamDefaultValue (gainCh2));
    EXPECT_EQ ((double) tree.getChildWithName ("SETTINGS").getChildWithProperty ("NAME", "SCALE FACTOR")["VALUE"], 1.5);

    pumpMessages (2);
    EXPECT_EQ (pm.getAutomatableValue (gainCh1), 2.0f);
    EXPECT_EQ (pm.getAutomatableValue (gainCh2), (float) getParamDefaultValue (gainCh2));
    EXPECT_EQ (pm.getNonAutomatableValue (scaleFactor), juce::var (1.5));
    // The save made while the states were waiting has to match the one after they are applied,
    // byte for byte.
    EXPECT_EQ (getState (*p), state);
}
