// A host on a thread of its own sets the state and reads its parameters straight back, while
// changes it made before are still queued on the message thread: those must never replace the
// state's values, and what the host sets after the state must win over it.
#include "support/PluginStateFixture.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

/** Everything the host hears from the processor's parameters, in order. */
struct HostEars : juce::AudioProcessorParameter::Listener
{
    explicit HostEars (ORNqPluginInstance& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~HostEars() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float value) override { heard.push_back ({ index, value }); }
    void parameterGestureChanged (int, bool) override {}

    std::map<int, float> last() const
    {
        std::map<int, float> values;

        for (const auto& [index, value] : heard)
            values[index] = value;

        return values;
    }

    ORNqPluginInstance& processor;
    std::vector<std::pair<int, float>> heard;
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

    struct HostMidLoad : WfParamsManager::AutomatableParamListener
    {
        std::function<void()> onEngage;
        void automatableParamChanged (int, float) override
        {
            if (onEngage != nullptr)
                std::exchange (onEngage, nullptr)();
        }
    } hostMidLoad;

    pm.addAutomatableParamListener (&hostMidLoad, engageCh1, true);
    hostMidLoad.onEngage = [&] { std::thread ([&] { p->getParameters()[gainCh1]->setValue (0.25f); }).join(); }; // -4 dB

    std::thread ([&] { setState (*p, state); }).join();
    pumpMessages (4);
    pm.removeAutomatableParamListener (&hostMidLoad, engageCh1);

    EXPECT_EQ (hostMidLoad.onEngage, nullptr) << "the load set ENGAGE (CH1)";
    EXPECT_EQ (p->getParameters()[gainCh1]->getValue(), 0.25f);
    EXPECT_EQ (pm.getAutomatableValue (gainCh1), -4.0f);

    // The rest is the state's.
    EXPECT_EQ (pm.getAutomatableValue (gainCh2), -4.0f);
    EXPECT_EQ (pm.getAutomatableValue (loHzCh1), 60.0f);
}
