// A host on a thread of its own sets the state and reads its parameters straight back, while
// changes it made before are still queued on the message thread: those must never replace the
// state's values, and what the host sets after the state must win over it.
#include "support/PluginStateFixture.h"
#include "support/Vst3HostModel.h"

#include "core/PluginStateTree.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using testing::HostEars;
using testing::pumpMessages;

namespace
{
class PluginStateHandOverTest : public testing::PluginStateTest
{
protected:
    /** A state whose current row differs from the defaults in several ids, with the link on. */
    juce::MemoryBlock makeState()
    {
        auto source = makeProcessor();

        for (const auto& [id, value] : loaded)
            source->getParamsManager().getSnapshotBank().setValue (id, value, 0);

        return getState (*source);
    }

    /** The normalised value the host must read for every id once the state is set. */
    std::vector<float> expectedHostValues (ORNqPluginInstance& reference)
    {
        std::vector<float> values;

        for (int id = 0; id < numAutomatableParams; ++id)
            values.push_back (reference.getParameters()[id]->getValue());

        return values;
    }

    static std::vector<float> readBack (ORNqPluginInstance& p)
    {
        std::vector<float> values;

        for (int id = 0; id < numAutomatableParams; ++id)
            values.push_back (p.getParameters()[id]->getValue());

        return values;
    }

    static void scramble (ORNqPluginInstance& p, int seed)
    {
        juce::Random random (seed);

        for (int id = 0; id < numAutomatableParams; ++id)
            if (id != snapshot)
                p.getParameters()[id]->setValue (random.nextFloat());
    }

    // Row 0 of the saved state; "SNAPSHOT" stays 0.
    const std::map<int, float> loaded {
        { loBoostCh2, 3.2f }, { loHzCh1, 60.0f },  { hiCutKHzCh1, 10000.0f }, { gainCh1, 5.0f },
        { gainCh2, -4.0f },   { valveEngage, 1.0f }, { dspHpfSlopeCh1, 24.0f }, { channelLinked, 1.0f },
    };
};

struct Control : WfParamsManager::AutomatableParamListener
{
};
} // namespace

//==============================================================================
TEST_F (PluginStateHandOverTest, changesQueuedBeforeAStateSetOnAHostThreadNeverReplaceItsValues)
{
    const auto state = makeState();
    const auto reference = makeProcessor();
    setState (*reference, state);
    const auto expected = expectedHostValues (*reference);

    auto p = makeProcessor();
    auto& pm = p->getParamsManager();
    Control control;

    // With the link on, a control's change is repeated on the partner one turn later.
    pm.setAutomatableValue (nullptr, channelLinked, 1.0f);
    pumpMessages();

    // Queued in this order before the state arrives: the recall of snapshot 7 that the host's
    // choice of it has just triggered in the registry, the repeat of a control's change on the
    // other channel, and the host's scrambled values on their way to the registry.
    p->getParameters()[snapshot]->setValue (7.0f / 31.0f);
    pm.setAutomatableValue (pm.getDawParameter (snapshot), snapshot, 7.0f);
    pm.beginChangeGesture (&control, hiCutCh1);
    pm.setAutomatableValue (&control, hiCutCh1, 8.7f);
    pm.endChangeGesture (&control, hiCutCh1);
    pm.setAutomatableValue (&control, gainCh1, -7.0f);
    scramble (*p, 3);

    ASSERT_NE (readBack (*p), expected);

    HostEars ears (*p);
    std::vector<float> afterSet;

    std::thread host ([&] {
        setState (*p, state);
        afterSet = readBack (*p);
    });
    host.join();

    EXPECT_EQ (afterSet, expected);
    pumpMessages (4);

    // Nothing older than the state reached the host once it was set, and the load told the host
    // the state's values.
    for (const auto& [index, value] : ears.heard)
        EXPECT_EQ (value, expected[(size_t) index]) << "id " << index;

    EXPECT_EQ (readBack (*p), expected);

    for (int id = 0; id < numAutomatableParams; ++id)
        EXPECT_EQ (pm.getAutomatableValue (id), reference->getParamsManager().getAutomatableValue (id)) << "id " << id;

    EXPECT_EQ (pm.getSnapshotBank().getCurrentSnapshot(), 0);
}

TEST_F (PluginStateHandOverTest, whatTheHostSetsAfterTheStateWinsOverIt)
{
    const auto state = makeState();
    const auto reference = makeProcessor();
    setState (*reference, state);
    auto expected = expectedHostValues (*reference);

    auto p = makeProcessor();
    auto& pm = p->getParamsManager();

    // One host change still queued from before the state, on an id the host sets again after it.
    p->getParameters()[gainCh2]->setValue (0.1f);
    scramble (*p, 5);

    std::vector<float> afterSet;

    std::thread host ([&] {
        setState (*p, state);
        p->getParameters()[gainCh1]->setValue (0.25f);  // -4 dB
        p->getParameters()[gainCh2]->setValue (0.875f); // 6 dB
        p->getParameters()[loHzCh2]->setValue (1.0f);   // 100 Hz
        afterSet = readBack (*p);
    });
    host.join();

    expected[gainCh1] = 0.25f;
    expected[gainCh2] = 0.875f;
    expected[loHzCh2] = 1.0f;
    EXPECT_EQ (afterSet, expected);

    pumpMessages (4);
    EXPECT_EQ (readBack (*p), expected);

    // The registry follows the host's later values; the rest is the state's.
    EXPECT_EQ (pm.getAutomatableValue (gainCh1), -4.0f);
    EXPECT_EQ (pm.getAutomatableValue (gainCh2), 6.0f);
    EXPECT_EQ (pm.getAutomatableValue (loHzCh2), 100.0f);
    EXPECT_EQ (pm.getSnapshotBank().getValue (gainCh1, 0), -4.0f);

    for (int id = 0; id < numAutomatableParams; ++id)
        if (id != gainCh1 && id != gainCh2 && id != loHzCh2)
            EXPECT_EQ (pm.getAutomatableValue (id), reference->getParamsManager().getAutomatableValue (id)) << "id " << id;

    // The state's link is on, yet host changes are not repeated on the other channel: gainCh2
    // kept the host's own value above.
    EXPECT_EQ (pm.getAutomatableValue (channelLinked), 1.0f);

    // Once the load is done, the registry's news reach the host again.
    HostEars ears (*p);
    pm.setAutomatableValue (nullptr, gainCh1, 2.0f);
    EXPECT_EQ (p->getParameters()[gainCh1]->getValue(), 10.0f / 16.0f);
    EXPECT_EQ (ears.last().at (gainCh1), 10.0f / 16.0f);
}

TEST_F (PluginStateHandOverTest, ofTwoStatesSetOnAHostThreadTheHostOnlyEverSeesTheNewer)
{
    auto p = makeProcessor();

    testing::StateBuilder first;
    first.addDefaultRow (0, { { gainCh1, 1.0 }, { gainCh2, 1.0 }, { loHzCh1, 100.0 } });
    testing::StateBuilder second;
    second.addDefaultRow (0, { { gainCh1, 2.0 } });

    HostEars ears (*p);

    std::thread host ([&] {
        setState (*p, first.bytes());
        setState (*p, second.bytes());
    });
    host.join();

    // Hand-derived from the ranges: gain -8..8 dB in 1 dB detents, LO Hz the first of four.
    EXPECT_EQ (p->getParameters()[gainCh1]->getValue(), 10.0f / 16.0f);
    EXPECT_EQ (p->getParameters()[gainCh2]->getValue(), 0.5f);
    EXPECT_EQ (p->getParameters()[loHzCh1]->getValue(), 0.0f);

    pumpMessages (3);

    const auto heardOf = [&] (int id)
    {
        std::vector<float> values;

        for (const auto& [index, value] : ears.heard)
            if (index == id)
                values.push_back (value);

        return values;
    };

    // Only the newer state's values were ever told to the host.
    for (auto value : heardOf (gainCh1))
        EXPECT_EQ (value, 10.0f / 16.0f);

    for (auto value : heardOf (gainCh2))
        EXPECT_EQ (value, 0.5f);

    for (auto value : heardOf (loHzCh1))
        EXPECT_EQ (value, 0.0f);

    EXPECT_EQ (p->getParamsManager().getAutomatableValue (gainCh1), 2.0f);
    EXPECT_EQ (p->getParamsManager().getAutomatableValue (loHzCh1), 20.0f);
}

//==============================================================================
// A host reads a parameter, saves the state, loads it again and reads the parameter once more:
// both reads must agree, however soon after its own changes the host saves.

namespace
{
/** A host's number for every id but "SNAPSHOT" (whose choice recalls the others), most of them
    between the steps of the stepped ones. */
std::vector<float> hostNumbers (int seed)
{
    juce::Random random (seed);
    std::vector<float> numbers;

    for (int id = 0; id < numAutomatableParams; ++id)
        numbers.push_back (id == snapshot ? -1.0f : random.nextFloat());

    return numbers;
}

void setHostNumbers (ORNqPluginInstance& p, const std::vector<float>& numbers)
{
    for (int id = 0; id < numAutomatableParams; ++id)
        if (numbers[(size_t) id] >= 0.0f)
            p.getParameters()[id]->setValue (numbers[(size_t) id]);
}

/** Where a host's number lands on a parameter of n evenly spread steps (n < 2: not stepped),
    worked out from the catalogue's step counts, not from the plug-in's ranges. */
float stepOf (float number, int numSteps)
{
    if (numSteps < 2)
        return number;

    return (float) std::round (number * (numSteps - 1)) / (float) (numSteps - 1);
}

int stepsOf (int id)
{
    switch (id)
    {
        case engageCh1: case engageCh2: case valveEngage: case channelLinked: return 2;
        case loHzCh1: case loHzCh2: return 4;
        case hiBoostKHzCh1: case hiBoostKHzCh2: return 10;
        case hiCutKHzCh1: case hiCutKHzCh2:
        case dspHpfSlopeCh1: case dspHpfSlopeCh2: case dspLpfSlopeCh1: case dspLpfSlopeCh2: return 3;
        case snapshot: return 32;
        default: return 0;
    }
}
} // namespace

TEST_F (PluginStateHandOverTest, aStateSavedRightAfterTheHostsChangesHoldsWhatTheHostReads)
{
    // The message thread does not run while the host thread works: every change is still on its
    // way when the state is saved. Run for both threads of the host.
    for (const bool onHostThread : { true, false })
    {
        SCOPED_TRACE (onHostThread ? "host thread" : "message thread");
        auto p = makeProcessor();
        p->getStateHandOver().setSettleTime (0); // the message thread does not run meanwhile
        const auto numbers = hostNumbers (onHostThread ? 11 : 12);
        std::vector<float> readBefore, readAfter;
        juce::MemoryBlock saved;

        const auto validator = [&]
        {
            setHostNumbers (*p, numbers);
            saved = getState (*p);
            readBefore = readBack (*p);
            setState (*p, saved);
            readAfter = readBack (*p);
        };

        if (onHostThread)
            std::thread (validator).join();
        else
            validator();

        pumpMessages (4);

        for (int id = 0; id < numAutomatableParams; ++id)
        {
            if (id == snapshot)
                continue;

            SCOPED_TRACE ("id " + std::to_string (id));
            const auto number = numbers[(size_t) id];

            // A stepped parameter shows the step it keeps from the moment the host sets it.
            if (stepsOf (id) >= 2)
                EXPECT_NEAR (readBefore[(size_t) id], stepOf (number, stepsOf (id)), 1.0e-6f);

            EXPECT_NEAR (readAfter[(size_t) id], readBefore[(size_t) id], stepsOf (id) >= 2 ? 1.0e-6f : 0.05f);
            EXPECT_NEAR (readBack (*p)[(size_t) id], readAfter[(size_t) id], 1.0e-6f) << "once the message thread has run";
        }
    }
}

TEST_F (PluginStateHandOverTest, aStateSavedWhileAnotherWaitsHoldsTheHostsLaterChanges)
{
    // The host sets a state, then changes a few values, then saves before the message thread has
    // applied that state: the save holds the state with the host's later values.
    const auto state = makeState();
    auto p = makeProcessor();
    p->getStateHandOver().setSettleTime (0); // the message thread does not run meanwhile
    juce::MemoryBlock saved;
    std::vector<float> readBefore;

    std::thread host ([&]
    {
        setState (*p, state);
        p->getParameters()[gainCh1]->setValue (0.25f);     // -4 dB
        p->getParameters()[engageCh2]->setValue (0.3f);    // OFF
        p->getParameters()[hiCutKHzCh2]->setValue (0.8f);  // 20k
        saved = getState (*p);
        readBefore = readBack (*p);
    });
    host.join();
    pumpMessages (4);

    const auto restored = makeProcessor();
    setState (*restored, saved);
    pumpMessages (2);

    EXPECT_EQ (readBack (*restored), readBefore);
    EXPECT_EQ (restored->getParamsManager().getAutomatableValue (gainCh1), -4.0f);
    EXPECT_EQ (restored->getParamsManager().getAutomatableValue (engageCh2), 0.0f);
    EXPECT_EQ (restored->getParamsManager().getAutomatableValue (hiCutKHzCh2), 20000.0f);

    // The rest is the waiting state's.
    for (const auto& [id, value] : loaded)
        if (id != gainCh1)
            EXPECT_EQ (restored->getParamsManager().getAutomatableValue (id), value) << "id " << id;
}

TEST_F (PluginStateHandOverTest, aHostChangeMadeWhileTheStateIsBeingAppliedIsKept)
{
    // The host sets "GAIN (CH1)" after the state call returned, at the moment the message
    // thread is applying the state's first values: the change is newer than the state.
    const auto state = makeState();
    auto p = makeProcessor();
    auto& pm = p->getParamsManager();

    testing::OnceOnChange hostMidLoad;
    pm.addAutomatableParamListener (&hostMidLoad, engageCh1, true);
    hostMidLoad.action = [&] { std::thread ([&] { p->getParameters()[gainCh1]->setValue (0.25f); }).join(); }; // -4 dB

    std::thread ([&] { setState (*p, state); }).join();
    pumpMessages (4);
    pm.removeAutomatableParamListener (&hostMidLoad, engageCh1);

    EXPECT_EQ (hostMidLoad.action, nullptr) << "the load set ENGAGE (CH1)";
    EXPECT_EQ (p->getParameters()[gainCh1]->getValue(), 0.25f);
    EXPECT_EQ (pm.getAutomatableValue (gainCh1), -4.0f);

    // The rest is the state's.
    EXPECT_EQ (pm.getAutomatableValue (gainCh2), -4.0f);
    EXPECT_EQ (pm.getAutomatableValue (loHzCh1), 60.0f);
}

//==============================================================================
// What a save holds, whenever and on whichever thread the host asks for it: what the plug-in
// holds once everything already handed to it has been applied.

namespace
{
/** A saved state as what it restores: every row, and the settings it carries by name, but
    those that say what the plug-in is doing rather than how it is set up. */
struct Restored
{
    explicit Restored (const juce::MemoryBlock& bytes)
    {
        const auto tree = PluginStateTree::read (bytes.getData(), bytes.getSize());

        if (!tree.hasType ("vORN_WF_0_9_1_BUILD"))
            return;

        valid = true;
        int values = 0;

        const auto keep = [&] (int row, int id, float value)
        {
            rows[(size_t) row][(size_t) id] = value;
            ++values;
        };

        PluginStateTree::forEachRowValue (tree, keep);
        complete = values == 32 * numAutomatableParams;
        const juce::StringArray notRestored { "IS CONNECTED", "CONNECTED DEVICE INFO", "CAN UNDO", "CAN REDO", "CAN PASTE" };

        for (const auto& setting : tree.getChildWithName ("SETTINGS"))
            if (!notRestored.contains (setting["NAME"].toString()))
                settings[setting["NAME"].toString()] = setting["VALUE"];

        // The row a load of it applies: the one its rows name.
        current = (int) rows[0][snapshot];
    }

    float at (int row, int id) const { return rows[(size_t) row][(size_t) id]; }
    juce::var setting (const juce::String& name) const { return settings.count (name) == 1 ? settings.at (name) : juce::var(); }

    bool valid = false, complete = false;
    std::array<std::array<float, numAutomatableParams>, 32> rows {};
    std::map<juce::String, juce::var> settings;
    int current = -1;
};

void expectSame (const Restored& saved, const Restored& reference)
{
    ASSERT_TRUE (saved.valid);
    ASSERT_TRUE (reference.valid);
    EXPECT_TRUE (saved.complete) << "a save holds every row";

    for (int row = 0; row < 32; ++row)
        for (int id = 0; id < numAutomatableParams; ++id)
            EXPECT_EQ (saved.at (row, id), reference.at (row, id)) << "row " << row << ", id " << id;

    EXPECT_EQ (saved.settings.size(), reference.settings.size());

    for (const auto& [name, value] : reference.settings)
        EXPECT_TRUE (saved.setting (name) == value) << name << ": " << saved.setting (name).toString() << " saved, " << value.toString() << " held";
}

/** Sets the host's normalised value of an id, as a host does. */
void hostSets (ORNqPluginInstance& p, int id, float normalised)
{
    p.getParameters()[id]->setValue (normalised);
}

/** Runs what the host does on a thread of its own; the message thread waits meanwhile. */
void onAHostThread (const std::function<void()>& host)
{
    std::thread (host).join();
}

juce::MemoryBlock saveOnAHostThread (ORNqPluginInstance& p)
{
    juce::MemoryBlock saved;
    const auto save = [&]
    { p.getStateInformation (saved); };
    onAHostThread (save);
    return saved;
}
} // namespace

TEST_F (PluginStateHandOverTest, aLaterHostChangeBackToTheValueBeforeAHostThreadLoadIsKeptWhileItsEchoIsAbsorbed)
{
    // VALVE ENGAGE is switched through the registry (by a control, or the unit), then the host
    // sets a state from its own thread. ENGAGE (CH2) takes the echo: the host hands back at once
    // what it was told just before, which the state replaces. Later, once the host's copies can
    // no longer hold the old reports (the plug-in has told it the state's values after its call,
    // or it has saved meanwhile), it switches VALVE ENGAGE back to the value before the state:
    // that the host means.
    struct Case
    {
        const char* what;
        std::vector<float> switchedTo; // through the registry, just before the state
        float loaded, later;
        bool hostSavesMeanwhile;
    };

    const Case cases[] = {
        { "the load switches it off; the host is told", { 1.0f }, 0.0f, 1.0f, false },
        { "the load switches it off; the host saves", { 1.0f }, 0.0f, 1.0f, true },
        { "the load leaves it on; the host is told", { 0.0f, 1.0f }, 1.0f, 0.0f, false },
        { "the load leaves it on; the host saves", { 0.0f, 1.0f }, 1.0f, 0.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = makeProcessor();
        auto& pm = p->getParamsManager();
        Control control;

        testing::StateBuilder state;
        state.addDefaultRow (0, { { valveEngage, c.loaded }, { engageCh2, 1.0 } });

        for (auto value : c.switchedTo)
            pm.setAutomatableValue (&control, valveEngage, value);

        pm.setAutomatableValue (&control, engageCh2, 0.0f);

        const auto setStateAndEcho = [&]
        {
            setState (*p, state.bytes());
            hostSets (*p, engageCh2, 0.0f);
        };

        onAHostThread (setStateAndEcho);
        EXPECT_EQ (p->getParameters()[engageCh2]->getValue(), 1.0f) << "the echo leaves the state's value";
        pumpMessages (4);

        if (c.hostSavesMeanwhile)
            saveOnAHostThread (*p);

        HostEars ears (*p);
        const auto switchBack = [&]
        { hostSets (*p, valveEngage, c.later); };
        onAHostThread (switchBack);
        pumpMessages (2);

        EXPECT_EQ (pm.getAutomatableValue (valveEngage), c.later);
        EXPECT_EQ (p->getParameters()[valveEngage]->getValue(), c.later);
        EXPECT_TRUE (ears.heardOf (valveEngage).empty()) << "the host is not told the state's value again";
        EXPECT_EQ (pm.getAutomatableValue (engageCh2), 1.0f);
    }
}

TEST_F (PluginStateHandOverTest, aSaveRightAfterAPartialStateFromTheHostThreadHoldsWhatTheLoadKeeps)
{
    // The plug-in is at row 5 with GAIN (CH1) 3 dB, the window at 150 % and unit 1234
    // remembered. The host sets a state that holds row 0 only and, of the settings, only
    // another unit: row 5 and the window keep theirs, the remembered unit stays (a state's
    // unit is taken only while none is remembered), and row 0, which the state names, is
    // applied. The host saves at once, before the message thread has run, on its own thread or
    // on the message thread, with or without a change of its own still on its way.
    struct Case
    {
        const char* what;
        bool onHostThread;
        bool hostChangeOnItsWay;
    };

    const Case cases[] = {
        { "saved on the host's thread", true, false },
        { "saved on the host's thread, a host change on its way", true, true },
        { "saved on the message thread", false, false },
        { "saved on the message thread, a host change on its way", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = makeProcessor();
        auto& pm = p->getParamsManager();
        p->getStateHandOver().setSettleTime (0); // the message thread is not running meanwhile
        Control control;

        pm.setAutomatableValue (nullptr, snapshot, 5.0f);
        pumpMessages (2);
        pm.setAutomatableValue (&control, gainCh1, 3.0f);
        pm.setNonAutomatableValue (nullptr, scaleFactor, 1.5);
        pm.setNonAutomatableValue (nullptr, connectedDevSn, (juce::int64) 1234);
        pm.setNonAutomatableValue (nullptr, connectedDevChannel, 2);
        pumpMessages (2); // the link repeats the gain on CH2

        testing::StateBuilder state;
        state.addDefaultRow (0, { { gainCh1, -2.0 } });
        state.setting (connectedDevSn, (juce::int64) 5678).setting (connectedDevChannel, 1);

        juce::MemoryBlock saved;

        const auto host = [&]
        {
            setState (*p, state.bytes());

            if (c.hostChangeOnItsWay)
                hostSets (*p, gainCh2, 0.25f); // -4 dB

            if (c.onHostThread)
                saved = getState (*p);
        };

        onAHostThread (host);

        if (!c.onHostThread)
            saved = getState (*p);

        pumpMessages (4);
        const Restored atOnce (saved), afterwards (getState (*p));
        expectSame (atOnce, afterwards);

        // Worked out from the setup: what the load keeps, and what it applies.
        EXPECT_EQ (atOnce.current, 0);
        EXPECT_EQ (atOnce.at (5, gainCh1), 3.0f);
        EXPECT_EQ (atOnce.at (0, gainCh1), -2.0f);
        EXPECT_EQ (atOnce.at (0, gainCh2), c.hostChangeOnItsWay ? -4.0f : 0.0f);
        EXPECT_EQ ((double) atOnce.setting ("SCALE FACTOR"), 1.5);
        EXPECT_EQ ((juce::int64) atOnce.setting ("CONNECTED DEV SN"), 1234);
        EXPECT_EQ ((int) atOnce.setting ("CONNECTED DEV CHANNEL"), 2);
        EXPECT_EQ (pm.getAutomatableValue (gainCh1), -2.0f);
        EXPECT_EQ ((juce::int64) pm.getNonAutomatableValue (connectedDevSn), 1234);
    }
}

TEST_F (PluginStateHandOverTest, aPartialStateKeepsTheHostsChangeMadeJustBeforeItOfWhatItDoesNotSet)
{
    // The host sets GAIN (CH1) to -4 dB, or chooses snapshot 3, whose row holds GAIN (CH1) 5 dB,
    // and at once sets a state that holds only LO BOOST (CH1) 4 in row 0, or in row 3. What the
    // state does not set keeps the host's change, set on either thread, whenever the message
    // thread runs: GAIN (CH1) -4 dB, or row 3 with its 5 dB.
    struct Case
    {
        const char* what;
        bool chooseSnapshot;
        bool stateOnHostThread;
        int row;
        float gain;
    };

    const Case cases[] = {
        { "a value, the state set on the host's thread", false, true, 0, -4.0f },
        { "a value, the state set on the message thread", false, false, 0, -4.0f },
        { "a snapshot, the state set on the host's thread", true, true, 3, 5.0f },
        { "a snapshot, the state set on the message thread", true, false, 3, 5.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = makeProcessor();
        auto& pm = p->getParamsManager();
        p->getStateHandOver().setSettleTime (0);
        pm.getSnapshotBank().setValue (gainCh1, 5.0f, 3);

        testing::StateBuilder state;
        testing::StateBuilder::addParam (state.addSnapshot (c.row), loBoostCh1, 4.0);
        float readRightAfter = -1.0f;

        const auto hostChanges = [&]
        {
            if (c.chooseSnapshot)
                hostSets (*p, snapshot, 3.0f / 31.0f);
            else
                hostSets (*p, gainCh1, 0.25f);
        };

        onAHostThread ([&]
        {
            hostChanges();

            if (c.stateOnHostThread)
            {
                setState (*p, state.bytes());
                readRightAfter = p->getParameters()[gainCh1]->getValue();
            }
        });

        if (! c.stateOnHostThread)
            setState (*p, state.bytes());

        pumpMessages (6);

        // GAIN's host range is -8..8 dB: the host reads (dB + 8) / 16.
        const auto hostGain = (c.gain + 8.0f) / 16.0f;

        if (c.stateOnHostThread)
            EXPECT_EQ (readRightAfter, hostGain);

        EXPECT_EQ (p->getParameters()[gainCh1]->getValue(), hostGain);
        EXPECT_EQ (pm.getAutomatableValue (gainCh1), c.gain);
        EXPECT_EQ (pm.getAutomatableValue (loBoostCh1), 4.0f);
        EXPECT_EQ (pm.getSnapshotBank().getCurrentSnapshot(), c.row);
    }
}

TEST_F (PluginStateHandOverTest, aLoadThatThrowsKeepsWhatItAppliedLeavesNoHoldAndTheNextSaveIsTheWholeState)
{
    // A listener of GAIN (CH1) throws while a state is applied. The state is applied in id
    // order after the snapshot number and the link: what came before GAIN (CH1) is applied,
    // what comes after it and the settings are not, and the state is not tried again.
    struct Throwing : WfParamsManager::AutomatableParamListener
    {
        bool armed = false;

        void automatableParamChanged (int, float) override
        {
            if (std::exchange (armed, false))
                throw std::runtime_error ("a listener failed");
        }
    };

    for (const bool fromHostThread : { true, false })
    {
        SCOPED_TRACE (fromHostThread ? "set on the host's thread" : "set on the message thread");
        auto p = makeProcessor();
        auto& pm = p->getParamsManager();
        p->getStateHandOver().setSettleTime (0);
        Control control;
        Throwing throwing;
        pm.addAutomatableParamListener (&throwing, gainCh1, true);

        testing::StateBuilder state;
        state.addDefaultRow (0, { { engageCh1, 0.0 }, { loBoostCh1, 4.0 }, { gainCh1, 5.0 }, { valveEngage, 1.0 }, { dspHpfFrequencyCh1, 300.0 } });
        state.setting (scaleFactor, 1.25);

        HostEars ears (*p);
        testing::Vst3HostModel host (*p);
        throwing.armed = true;
        const auto load = [&]
        { host.setState (state.bytes()); };

        if (fromHostThread)
            onAHostThread (load);
        else
            EXPECT_NO_THROW (load());

        pumpMessages (4);
        EXPECT_FALSE (throwing.armed) << "the load reached GAIN (CH1)";

        EXPECT_EQ (pm.getAutomatableValue (engageCh1), 0.0f);
        EXPECT_EQ (pm.getAutomatableValue (loBoostCh1), 4.0f);
        EXPECT_EQ (pm.getAutomatableValue (valveEngage), 0.0f);
        EXPECT_EQ (pm.getAutomatableValue (dspHpfFrequencyCh1), 20.0f);
        EXPECT_EQ ((double) pm.getNonAutomatableValue (scaleFactor), 1.0);

        // The host reads what the plug-in holds, not what the state would have set: ENGAGE
        // (CH1) off, GAIN (CH1) 5 dB of -8..8, VALVE ENGAGE off, DSP HPF FREQUENCY (CH1) 20 Hz.
        const std::pair<int, float> held[] = { { engageCh1, 0.0f }, { gainCh1, 13.0f / 16.0f }, { valveEngage, 0.0f }, { dspHpfFrequencyCh1, 0.0f } };

        for (const auto& [id, value] : held)
        {
            EXPECT_EQ (p->getParameters()[id]->getValue(), value) << "id " << id;
            EXPECT_EQ (host.hostReads (id), value) << "id " << id << ", the host's copy";
        }

        // Every gesture the load opened with the host was closed.
        int open = 0;

        for (const auto& [index, starting] : ears.gestures)
            open += starting ? 1 : -1;

        EXPECT_EQ (open, 0);

        // No hold is left: the registry's news reach the host, and the host's reach the registry.
        pm.setAutomatableValue (&control, valveEngage, 1.0f);
        EXPECT_EQ (p->getParameters()[valveEngage]->getValue(), 1.0f);
        const auto unlink = [&]
        { hostSets (*p, channelLinked, 0.0f); };
        onAHostThread (unlink);
        pumpMessages (2);
        EXPECT_EQ (pm.getAutomatableValue (channelLinked), 0.0f);

        // The next save, on either thread, is the whole state as it stands.
        const auto asItStands = testing::toBytes (pm.createStateTree());
        EXPECT_EQ (getState (*p), asItStands);
        EXPECT_EQ (saveOnAHostThread (*p), asItStands);
        EXPECT_EQ (p->getStateHandOver().getNumWaitingStates(), 0);

        pm.removeAutomatableParamListener (&throwing, gainCh1);
    }
}

TEST_F (PluginStateHandOverTest, aBurstOfPartialStatesFromTheHostThreadWaitsAsOneAndEndsAsIfAppliedInOrder)
{
    // Partial states, each with a few rows, a row number or none (some naming no row), and a
    // few settings and units, set back to back from the host's thread while the message thread
    // does not run. They wait as one, and the plug-in ends as one that applies them in order.
    juce::Random random (44);
    std::vector<juce::MemoryBlock> states;

    for (int i = 0; i < 300; ++i)
    {
        testing::StateBuilder state;

        for (int n = random.nextInt ({ 1, 4 }); --n >= 0;)
        {
            auto node = state.addSnapshot (random.nextInt (32));

            for (int id = 0; id < numAutomatableParams; ++id)
            {
                if (random.nextInt (3) != 0)
                    continue;

                if (id == snapshot)
                {
                    const double rows[] = { -1.0, 3.0, 7.0, 12.0, 31.0, 40.0 };
                    testing::StateBuilder::addParam (node, id, rows[random.nextInt (6)]);
                }
                else
                {
                    testing::StateBuilder::addParam (node, id, getAutomatableRange (id, false).convertFrom0to1 (random.nextDouble()));
                }
            }
        }

        if (random.nextBool())
            state.setting (scaleFactor, 0.5 + 1.5 * random.nextDouble());

        if (random.nextBool())
            state.setting (hintsVisible, random.nextBool());

        if (random.nextInt (4) == 0)
            state.setting (connectedDevSn, (juce::int64) (random.nextBool() ? 0 : random.nextInt ({ 1, 100000 })));

        if (random.nextInt (4) == 0)
            state.setting (connectedDevChannel, random.nextInt (3));

        states.push_back (state.bytes());
    }

    const auto reference = makeProcessor();

    for (const auto& state : states)
        setState (*reference, state);

    auto p = makeProcessor();
    p->getStateHandOver().setSettleTime (0);
    int mostWaiting = 0;

    const auto host = [&]
    {
        for (const auto& state : states)
        {
            setState (*p, state);
            mostWaiting = std::max (mostWaiting, p->getStateHandOver().getNumWaitingStates());
        }
    };

    onAHostThread (host);
    EXPECT_EQ (mostWaiting, 1);

    // What a save on the host's thread holds before the message thread runs, and after.
    const Restored atOnce (saveOnAHostThread (*p));
    pumpMessages (4);
    const Restored applied (getState (*p)), inOrder (getState (*reference));

    expectSame (applied, inOrder);
    expectSame (atOnce, inOrder);

    for (int id = 0; id < numAutomatableParams; ++id)
        EXPECT_EQ (p->getParamsManager().getAutomatableValue (id), reference->getParamsManager().getAutomatableValue (id)) << "id " << id;
}

//==============================================================================
// The host's changes of several ids reach the registry in the order it made them, whatever
// order their updates were posted in; a save made while they are on their way holds where
// they will end.

TEST_F (PluginStateHandOverTest, aSnapshotTheHostChoosesRecallsItsRowOverItsEarlierChangesOnly)
{
    auto p = makeProcessor();
    auto& pm = p->getParamsManager();
    p->getStateHandOver().setSettleTime (0);
    auto& bank = pm.getSnapshotBank();
    bank.setValue (engageCh1, 0.0f, 3);
    bank.setValue (loBoostCh1, 6.0f, 3);
    bank.setValue (engageCh1, 1.0f, 7);
    bank.setValue (gainCh1, 5.0f, 7);

    juce::MemoryBlock saved;

    const auto host = [&]
    {
        hostSets (*p, snapshot, 3.0f / 31.0f);
        hostSets (*p, engageCh1, 0.0f);
        hostSets (*p, snapshot, 7.0f / 31.0f);
        hostSets (*p, gainCh1, 0.25f); // -4 dB
        saved = getState (*p);
    };

    onAHostThread (host);
    pumpMessages (6);

    // In the order of the host's latest changes (its first choice of snapshot is replaced by
    // the second before the registry sees it): ENGAGE (CH1) lands in the row in use, GAIN
    // (CH1) in row 7, and row 7's recall brings back its ENGAGE (CH1).
    EXPECT_EQ (bank.getCurrentSnapshot(), 7);
    EXPECT_EQ (bank.getValue (engageCh1, 0), 0.0f);
    EXPECT_EQ (pm.getAutomatableValue (engageCh1), 1.0f);
    EXPECT_EQ (pm.getAutomatableValue (gainCh1), -4.0f);
    expectSame (Restored (saved), Restored (getState (*p)));

    // A host change made after the snapshot's choice reached the registry, before its recall
    // ran, is newer than the recall: it stays, and the host never hears the row's value.
    const auto chooseRow3 = [&]
    { hostSets (*p, snapshot, 3.0f / 31.0f); };
    const auto setGain = [&]
    { hostSets (*p, gainCh1, 0.75f); }; // 4 dB; row 3 holds 0 dB
    onAHostThread (chooseRow3);
    pumpMessages (1); // the choice is taken, its recall scheduled
    onAHostThread (setGain);

    HostEars ears (*p);
    pumpMessages (4);

    EXPECT_EQ (pm.getAutomatableValue (gainCh1), 4.0f);
    EXPECT_EQ (p->getParameters()[gainCh1]->getValue(), 0.75f);
    EXPECT_TRUE (ears.heardOf (gainCh1).empty());
    EXPECT_EQ (pm.getAutomatableValue (engageCh1), 0.0f) << "the rest is row 3's";
    EXPECT_EQ (pm.getAutomatableValue (loBoostCh1), 6.0f) << "the rest is row 3's";
}

TEST_F (PluginStateHandOverTest, whatTheHostReadsRightAfterSavingOnItsThreadIsWhatItSaved)
{
    // The host chooses a snapshot and sets switches between their steps, then saves at once
    // and reads its parameters, while the message thread runs as it does in a host: the save
    // lets the message thread take what is on its way first (the settle time here only bounds
    // that wait), so what the host reads agrees with what it saved.
    auto p = makeProcessor();
    p->getStateHandOver().setSettleTime (60000);
    auto& bank = p->getParamsManager().getSnapshotBank();
    bank.setValue (engageCh1, 0.0f, 9);
    bank.setValue (loHzCh2, 100.0f, 9);

    std::atomic<bool> finished { false };
    juce::MemoryBlock saved;
    std::vector<float> read;

    const auto host = [&]
    {
        hostSets (*p, snapshot, 9.0f / 31.0f);
        hostSets (*p, valveEngage, 0.7f);
        hostSets (*p, engageCh2, 0.3f);
        saved = getState (*p);
        read = readBack (*p);
        finished = true;
    };

    std::thread hostThread (host);
    testing::pumpUntil ([&]
                        { return finished.load(); },
                        60000);
    hostThread.join();

    // What the host reads once that state is loaded into another instance.
    const auto reference = makeProcessor();
    setState (*reference, saved);
    const auto expected = readBack (*reference);

    EXPECT_EQ (read, expected);
    EXPECT_EQ (expected[engageCh1], 0.0f);
    EXPECT_EQ (expected[loHzCh2], 1.0f);
    EXPECT_EQ (expected[valveEngage], 1.0f);
    EXPECT_EQ (expected[engageCh2], 0.0f);
}

TEST_F (PluginStateHandOverTest, aSaveTheMessageThreadWasTooBusyForHoldsTheRowTheHostChose)
{
    // As above, but the message thread stays busy for longer than a save on the host's thread
    // waits for it (here it does not run at all, and the save does not wait): the row the host
    // chose is still to be recalled when the host saves, changes a parameter and loads what it
    // saved. The save holds that row, the host reads it once it is loaded, and once the message
    // thread has caught up the plug-in holds what was saved.
    struct Case
    {
        const char* what;
        int changed;
        float changedTo;
    };

    const Case cases[] = {
        { "a switch the row recalls", engageCh1, 1.0f },
        { "a frequency the row recalls", loHzCh2, 0.0f },
        { "a switch the row leaves", engageCh2, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = makeProcessor();
        p->getStateHandOver().setSettleTime (0);
        auto& bank = p->getParamsManager().getSnapshotBank();
        bank.setValue (engageCh1, 0.0f, 9);
        bank.setValue (loHzCh2, 100.0f, 9);

        juce::MemoryBlock saved;
        std::vector<float> readAfter;

        const auto host = [&]
        {
            hostSets (*p, snapshot, 9.0f / 31.0f);
            saved = getState (*p);
            hostSets (*p, c.changed, c.changedTo);
            setState (*p, saved);
            readAfter = readBack (*p);
        };

        onAHostThread (host);

        // What the host reads once that state is loaded into another instance.
        const auto reference = makeProcessor();
        setState (*reference, saved);
        const auto expected = readBack (*reference);
        EXPECT_EQ (expected[engageCh1], 0.0f) << "row 9 is saved";
        EXPECT_EQ (expected[loHzCh2], 1.0f) << "row 9 is saved";
        EXPECT_EQ (readAfter, expected) << "read right after the load";

        pumpMessages (6);
        EXPECT_EQ (readBack (*p), expected) << "once the message thread has caught up";
        expectSame (Restored (saved), Restored (getState (*p)));
    }

    // Without a load after the save, the host is told the row's values by the recall once the
    // message thread has caught up; nothing else.
    auto p = makeProcessor();
    p->getStateHandOver().setSettleTime (0);
    auto& bank = p->getParamsManager().getSnapshotBank();
    bank.setValue (engageCh1, 0.0f, 9);
    bank.setValue (loHzCh2, 100.0f, 9);
    HostEars ears (*p);

    const auto chooseAndSave = [&]
    {
        hostSets (*p, snapshot, 9.0f / 31.0f);
        getState (*p);
    };

    onAHostThread (chooseAndSave);
    EXPECT_TRUE (ears.heard.empty()) << "the save tells the host nothing";
    pumpMessages (6);

    EXPECT_EQ (ears.last().at (engageCh1), 0.0f);
    EXPECT_EQ (ears.last().at (loHzCh2), 1.0f);
    EXPECT_EQ (p->getParamsManager().getAutomatableValue (engageCh1), 0.0f);
    EXPECT_EQ (p->getParamsManager().getAutomatableValue (loHzCh2), 100.0f);
}
