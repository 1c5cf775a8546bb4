// A save changes nothing: nothing is applied, no gesture opened, no undo step made, nothing
// pushed to the unit and nothing reported to the host, whatever the message thread is doing; it
// holds what the plug-in will hold once what it was handed is applied. A host that saves many
// instances while the message thread is busy is not held up by each of them.
#include "support/PluginStateFixture.h"
#include "support/RecordingListeners.h"

#include "core/PluginStateTree.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <thread>
#include <vector>

using testing::pumpMessages;

namespace
{
class PluginStateSaveTest : public testing::PluginStateTest
{
protected:
    /** Runs the host's thread to its end; the message thread (this one) is held meanwhile. */
    static void whileTheMessageThreadIsHeld (const std::function<void()>& host) { std::thread (host).join(); }

    static float savedRowValue (const juce::MemoryBlock& saved, int id)
    {
        float value = -1000.0f;
        const auto tree = PluginStateTree::read (saved.getData(), saved.getSize());
        PluginStateTree::forEachRowValue (tree, [&] (int row, int valueId, float v)
                                          {
                                              if (row == 0 && valueId == id)
                                                  value = v;
                                          });
        return value;
    }

    WfParamsManager::AutomatableParamListener control;
};
} // namespace

//==============================================================================
TEST_F (PluginStateSaveTest, aSaveWhoseWaitForTheMessageThreadRunsOutChangesNothing)
{
    // The host sets LO BOOST (CH2) between two detents (0.35) just before it saves, a control has
    // set HI BOOST (CH1) between two and GAIN (CH1) to 6 dB, whose repeat on the linked CH2 is
    // still queued; the message thread stays busy for longer than the save waits for it.
    auto p = makeProcessor();
    auto& pm = p->getParamsManager();
    p->getStateHandOver().setSettleTime (20);

    pm.setAutomatableValue (&control, hiBoostCh1, 3.3f);
    pumpMessages (2);
    pm.setAutomatableValue (&control, gainCh1, 6.0f);
    const auto undoStates = pm.getUndoHistory().getNumStates();

    testing::RecordingAutomatableListener registry;

    for (int id = 0; id < numAutomatableParams; ++id)
        pm.addAutomatableParamListener (&registry, id, true);

    testing::HostEars host (*p);
    juce::MemoryBlock saved;
    float readAfterTheSave = -1.0f;

    whileTheMessageThreadIsHeld ([&]
    {
        p->getParameters()[loBoostCh2]->setValue (0.35f);
        p->getStateInformation (saved);
        readAfterTheSave = p->getParameters()[loBoostCh2]->getValue();
    });

    EXPECT_EQ (p->getStateHandOver().getNumSavesThatWaited(), 1) << "the save waited, in vain";
    EXPECT_EQ (readAfterTheSave, 0.35f) << "the host reads what it set";
    pumpMessages (6);

    // What was on its way arrives, and nothing else: the host's change and the link's repeat,
    // without a gesture, an undo step or a report of anything else to the host.
    std::vector<std::pair<int, float>> changes;

    for (const auto& event : registry.events)
    {
        EXPECT_EQ (event.kind, testing::AutomatableEvent::change) << event;
        changes.push_back ({ event.id, event.value });
    }

    const auto loBoost = pm.getAutomatableValue (loBoostCh2);
    std::sort (changes.begin(), changes.end());
    EXPECT_EQ (changes, (std::vector<std::pair<int, float>> { { loBoostCh2, loBoost }, { gainCh2, 6.0f } }));

    for (const auto& event : registry.events)
        if (event.id == loBoostCh2)
            EXPECT_EQ (event.source, pm.getDawParameter (loBoostCh2)) << "the host's own change";
    EXPECT_TRUE (host.gestures.empty());
    EXPECT_EQ (host.heard, (std::vector<std::pair<int, float>> { { gainCh2, 14.0f / 16.0f } })) << "only the link's repeat is reported";
    EXPECT_EQ (pm.getUndoHistory().getNumStates(), undoStates);

    EXPECT_EQ (pm.getAutomatableValue (gainCh1), 6.0f) << "the queued change is not reverted";
    EXPECT_EQ (pm.getAutomatableValue (gainCh2), 6.0f) << "the queued change is not reverted";
    EXPECT_EQ (pm.getAutomatableValue (hiBoostCh1), 3.3f);
    EXPECT_EQ (p->getParameters()[loBoostCh2]->getValue(), 0.35f);

    // The save holds what was handed to the plug-in: the host's change and the control's.
    EXPECT_EQ (savedRowValue (saved, loBoostCh2), loBoost);
    EXPECT_EQ (savedRowValue (saved, hiBoostCh1), 3.3f);
    EXPECT_EQ (savedRowValue (saved, gainCh1), 6.0f);

    for (int id = 0; id < numAutomatableParams; ++id)
        pm.removeAutomatableParamListener (&registry, id);
}

TEST_F (PluginStateSaveTest, aHostSavingManyInstancesIsNotHeldUpByEachOfThem)
{
    // Four instances, each with a host change on its way, saved one after another from the host's
    // thread while the message thread is held: once one save has waited for it in vain, the
    // others do not wait. Once the message thread has caught up, a save waits for it again.
    std::array<std::unique_ptr<ORNqPluginInstance>, 4> instances;

    for (auto& instance : instances)
    {
        instance = makeProcessor();
        instance->getStateHandOver().setSettleTime (50);
    }

    std::array<juce::MemoryBlock, 4> saved;

    whileTheMessageThreadIsHeld ([&]
    {
        for (size_t i = 0; i < instances.size(); ++i)
        {
            instances[i]->getParameters()[gainCh1]->setValue (0.25f); // -4 dB
            instances[i]->getStateInformation (saved[i]);
        }
    });

    int waited = 0;

    for (size_t i = 0; i < instances.size(); ++i)
    {
        waited += instances[i]->getStateHandOver().getNumSavesThatWaited();
        EXPECT_EQ (savedRowValue (saved[i], gainCh1), -4.0f) << "instance " << i;
    }

    EXPECT_EQ (waited, 1);

    pumpMessages (4);
    auto& first = *instances[0];

    whileTheMessageThreadIsHeld ([&]
    {
        first.getParameters()[gainCh1]->setValue (0.75f); // 4 dB
        first.getStateInformation (saved[0]);
    });

    EXPECT_EQ (first.getStateHandOver().getNumSavesThatWaited(), 2);
    EXPECT_EQ (savedRowValue (saved[0], gainCh1), 4.0f);
}

TEST_F (PluginStateSaveTest, aSaveWaitsForTheMessageThreadWhileItIsStillTakingWhatTheHostHandedIt)
{
    // The message thread has begun, but not finished, the recall of a snapshot the host chose,
    // or telling the host a loaded value again after the host's call, when the host saves on its
    // own thread: what the host reads does not hold the save yet, so the save waits for the
    // message thread (which here does not come back while the save waits: the wait runs out).
    for (const bool recall : { true, false })
    {
        SCOPED_TRACE (recall ? "a recall under way" : "a loaded value being told again");
        auto p = makeProcessor();
        auto& pm = p->getParamsManager();
        p->getStateHandOver().setSettleTime (20);
        pm.getSnapshotBank().setValue (gainCh1, 5.0f, 3);

        const auto saveOnTheHostsThread = [&]
        {
            juce::MemoryBlock saved;
            whileTheMessageThreadIsHeld ([&] { p->getStateInformation (saved); });
        };

        testing::OnceOnChange duringTheRecall;

        if (recall)
        {
            pm.addAutomatableParamListener (&duringTheRecall, gainCh1, true);
            duringTheRecall.action = saveOnTheHostsThread;
            whileTheMessageThreadIsHeld ([&] { p->getParameters()[snapshot]->setValue (3.0f / 31.0f); });
        }
        else
        {
            // A control's report of 12 dB may still come back from the host after a state with
            // 24 dB: the host is told 24 dB again once its call is over.
            pm.setAutomatableValue (&control, dspHpfSlopeCh1, 12.0f);
            testing::StateBuilder state;
            state.addDefaultRow (0, { { dspHpfSlopeCh1, 24.0 } });
            whileTheMessageThreadIsHeld ([&] { setState (*p, state.bytes()); });

            pm.getDawParameter (dspHpfSlopeCh1)->setBeforeReportHook ([&, once = true] (float) mutable
                                                                      {
                                                                          if (std::exchange (once, false))
                                                                              saveOnTheHostsThread();
                                                                      });
        }

        pumpMessages (4);
        EXPECT_EQ (p->getStateHandOver().getNumSavesThatWaited(), 1);
        EXPECT_EQ (pm.getAutomatableValue (gainCh1), recall ? 5.0f : 0.0f);
        EXPECT_EQ (pm.getAutomatableValue (dspHpfSlopeCh1), recall ? 0.0f : 24.0f);

        pm.removeAutomatableParamListener (&duringTheRecall, gainCh1);
        pm.getDawParameter (dspHpfSlopeCh1)->setBeforeReportHook (nullptr);
        pumpMessages (2);
    }
}
