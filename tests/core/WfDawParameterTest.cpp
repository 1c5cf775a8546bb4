#include "core/WfDawParameter.h"

#include "core/ORNqParamCatalogue.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace testing
{
namespace
{
using Listener = WfParamsManager::AutomatableParamListener;

/** Just enough of a processor to own host parameters and give them their host index. */
class BareProcessor : public juce::AudioProcessor
{
public:
    const juce::String getName() const override { return "bare"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

/** What the host hears from one parameter. */
class HostRecorder : public juce::AudioProcessorParameter::Listener
{
public:
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    void parameterGestureChanged (int, bool starting) override { gestures.push_back (starting); }

    std::vector<float> values;
    std::vector<bool> gestures;
};

/** Sees every automatable set, so that what arrives through the virtual setter is visible. */
class CountingRegistry : public WfParamsManager
{
public:
    explicit CountingRegistry (juce::AudioProcessor* p) : WfParamsManager (p) {}

    void setAutomatableValue (Listener* source, int id, float value) override
    {
        sets.push_back ({ source, id, value });
        WfParamsManager::setAutomatableValue (source, id, value);
    }

    struct Set
    {
        Listener* source;
        int id;
        float value;
    };

    std::vector<Set> sets;
};

class HostParameterTest : public ::testing::Test
{
protected:
    int nextId() const { return registry.getNumAutomatableParameters(); }

    /** Hands the parameter to the processor and the registry, as the product's set does. */
    template <typename Parameter>
    Parameter* attach (std::unique_ptr<Parameter> parameter)
    {
        auto* p = parameter.release();
        processor.addParameter (p);
        registry.addAutomatableParameter (p);
        p->addListener (&host);
        return p;
    }

    WfDawParameter* attachPlain (juce::NormalisableRange<double> range, float defaultValue)
    {
        return attach (std::make_unique<WfDawParameter> (&registry, nextId(), "PLAIN", std::move (range), defaultValue, ""));
    }

    HostRecorder host;
    BareProcessor processor;
    CountingRegistry registry { &processor };
};

Listener* asListener (WfDawParameter* p) { return p; }
} // namespace
} // namespace testing

using testing::HostParameterTest;

//==============================================================================
TEST_F (HostParameterTest, registeringStartsTheRecordAtTheDefaultAndMakesTheParameterTheFirstListener)
{
    auto* knob = attachPlain (getAutomatableRange (loBoostCh1, false), 3.3f);
    auto* engage = attach (std::make_unique<WfDawParameterBool> (&registry, nextId(), "ENGAGE", true, ""));

    EXPECT_EQ (processor.getParameters()[knob->getId()], knob); // host index = id
    EXPECT_NEAR (knob->getDefaultValue(), 0.33f, 1.0e-6f);
    EXPECT_NEAR (registry.getAutomatableValue (knob->getId()), 3.3f, 1.0e-5f);
    EXPECT_EQ (registry.getAutomatableValue (engage->getId()), 1.0f);

    // By the time a later listener hears the change, the host has already been told.
    float hostValueSeenByLaterListener = -1.0f;
    struct Later : WfParamsManager::AutomatableParamListener
    {
        std::function<void()> onChange;
        void automatableParamChanged (int, float) override { onChange(); }
    } later;
    later.onChange = [&] { hostValueSeenByLaterListener = knob->getValue(); };

    registry.addAutomatableParamListener (&later, knob->getId(), true);
    registry.setAutomatableValue (nullptr, knob->getId(), 5.0f);

    EXPECT_EQ (hostValueSeenByLaterListener, 0.5f);
    EXPECT_EQ (host.values, std::vector<float> { 0.5f });
}

TEST_F (HostParameterTest, hostChangesCoalesceIntoOneRegistryChangeWithTheParameterAsSource)
{
    auto* hpf = attachPlain (getAutomatableRange (dspHpfFrequencyCh1, false), 20.0f);
    const int id = hpf->getId();

    // The host's automation thread, ahead of the message thread.
    std::thread automation ([hpf] {
        hpf->setValue (0.2f);
        hpf->setValue (0.3f);
    });
    automation.join();

    EXPECT_TRUE (registry.sets.empty());
    EXPECT_EQ (hpf->getValue(), 0.3f);

    testing::pumpMessages (2);

    ASSERT_EQ (registry.sets.size(), 1u);
    EXPECT_EQ (registry.sets[0].source, testing::asListener (hpf));
    EXPECT_EQ (registry.sets[0].id, id);
    EXPECT_NEAR (registry.sets[0].value, 20.0 + 0.3 * (500.0 - 20.0), 1.0e-3);

    // The host parameter was the source, so it did not report its own change back to the host.
    EXPECT_TRUE (host.values.empty());
    EXPECT_EQ (hpf->getValue(), 0.3f);

    // The same value again is no change.
    hpf->setValue (0.3f);
    testing::pumpMessages (2);
    EXPECT_EQ (registry.sets.size(), 1u);
}

TEST_F (HostParameterTest, registryChangesReachTheHostSnappedWhileTheRegistryKeepsItsValue)
{
    struct Case
    {
        const char* what;
        juce::NormalisableRange<double> range;
        float plain;
        double hostValue; // derived by hand from the detents or the interval
        const char* text;
    };

    const Case cases[] = {
        { "gain between detents", getAutomatableRange (gainCh1, true), 0.4f, (0.0 + 8.0) / 16.0, "0.00" },
        { "gain beyond its range", getAutomatableRange (gainCh1, true), -8.7f, 0.0, "-8.00" },
        { "knob between detents", getAutomatableRange (loBoostCh1, true), 3.3f, 3.2 / 10.0, "3.20" },
        { "frequency between steps", getAutomatableRange (dspHpfFrequencyCh1, false), 123.456f, (123.46 - 20.0) / 480.0, "123.46" },
    };

    WfParamsManager::AutomatableParamListener control;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        host.values.clear();
        registry.sets.clear();

        auto* parameter = attachPlain (c.range, 0.0f);
        registry.setAutomatableValue (&control, parameter->getId(), c.plain);

        ASSERT_EQ (host.values.size(), 1u);
        EXPECT_NEAR (host.values[0], c.hostValue, 1.0e-6);
        EXPECT_EQ (parameter->getValue(), host.values[0]);
        EXPECT_EQ (parameter->getText (parameter->getValue(), 16), c.text);
        EXPECT_EQ (registry.getAutomatableValue (parameter->getId()), c.plain);

        // Telling the host must not come back into the registry as a host change.
        testing::pumpMessages (2);
        EXPECT_EQ (registry.sets.size(), 1u);
        EXPECT_EQ (registry.getAutomatableValue (parameter->getId()), c.plain);
    }
}

TEST_F (HostParameterTest, aControlEditIsExactlyOneHostGestureHoweverManySourcesNestInside)
{
    auto* knob = attachPlain (getAutomatableRange (hiBoostCh1, false), 0.0f);
    const int id = knob->getId();
    WfParamsManager::AutomatableParamListener control, linker, bulk;

    for (int edit = 0; edit < 2; ++edit)
    {
        registry.beginChangeGesture (&control, id);
        registry.setAutomatableValue (&control, id, 2.0f);
        registry.beginChangeGesture (&linker, id);
        registry.beginChangeGesture (&bulk, id);
        registry.setAutomatableValue (&linker, id, 3.0f);
        registry.endChangeGesture (&bulk, id);
        registry.endChangeGesture (&linker, id);
        registry.endChangeGesture (&control, id);
    }

    EXPECT_EQ (host.gestures, (std::vector<bool> { true, false, true, false }));
    EXPECT_EQ (host.values.size(), 4u);
}

TEST_F (HostParameterTest, hostAutomationOpensNoGesture)
{
    auto* knob = attachPlain (getAutomatableRange (loCutCh1, false), 0.0f);

    struct GestureListener : WfParamsManager::AutomatableParamListener
    {
        int gestures = 0;
        void automatableParamGestureChanged (int, bool) override { ++gestures; }
    } undoHistory;

    registry.addAutomatableParamListener (&undoHistory, knob->getId(), true);
    knob->setValue (0.7f);
    testing::pumpMessages (2);

    EXPECT_NEAR (registry.getAutomatableValue (knob->getId()), 7.0f, 1.0e-5f);
    EXPECT_EQ (undoHistory.gestures, 0);
    EXPECT_TRUE (host.gestures.empty());
}

TEST_F (HostParameterTest, theLoadOfAStateTheHostSetOpensNoGestureWithTheHost)
{
    auto* knob = attachPlain (getAutomatableRange (hiBoostCh1, false), 0.0f);
    const int id = knob->getId();
    WfParamsManager::AutomatableParamListener load, control;

    // A gesture the load opens while the host's state is held stays here, and so does its end,
    // even when the hold is over by the time the load closes it.
    knob->showValueAhead (4.0f);
    registry.beginChangeGesture (&load, id);
    registry.setAutomatableValue (&load, id, 4.0f);
    knob->finishStateLoad();
    registry.endChangeGesture (&load, id);
    EXPECT_TRUE (host.gestures.empty());

    // A gesture opened before the host's state arrives is closed with the host as it was opened.
    registry.beginChangeGesture (&control, id);
    knob->showValueAhead (6.0f);
    registry.endChangeGesture (&control, id);
    knob->finishStateLoad();
    EXPECT_EQ (host.gestures, (std::vector<bool> { true, false }));

    // After the load, edits are gestures with the host again.
    registry.beginChangeGesture (&control, id);
    registry.endChangeGesture (&control, id);
    EXPECT_EQ (host.gestures, (std::vector<bool> { true, false, true, false }));
}

TEST_F (HostParameterTest, aValueShownAheadOfALoadHoldsUntilTheLoadAndLosesOnlyToTheHost)
{
    // The HPF range is linear over 20..500 Hz, so a plain value p is (p - 20) / 480 to the host.
    auto* hpfCh1 = attachPlain (getAutomatableRange (dspHpfFrequencyCh1, false), 20.0f);
    auto* hpfCh2 = attachPlain (getAutomatableRange (dspHpfFrequencyCh1, false), 20.0f);
    WfParamsManager::AutomatableParamListener control;

    // A host change still queued when a state's values are shown goes with the state.
    hpfCh1->setValue (0.9f);
    EXPECT_TRUE (hpfCh1->takeHostChangeOnItsWay().has_value());
    hpfCh1->showValueAhead (260.0f);
    hpfCh2->showValueAhead (140.0f);
    EXPECT_EQ (hpfCh1->getValue(), 0.5f);
    EXPECT_EQ (hpfCh2->getValue(), 0.25f);

    // News older than the load reach neither the host's value nor the host.
    registry.setAutomatableValue (&control, hpfCh1->getId(), 500.0f);
    testing::pumpMessages (2);
    EXPECT_EQ (hpfCh1->getValue(), 0.5f);
    EXPECT_TRUE (host.values.empty());
    ASSERT_EQ (registry.sets.size(), 1u);

    // The host sets hpfCh2 after the show: the load's own change of it gives way, and the host's
    // value reaches the registry once the load is done.
    std::thread hostThread ([hpfCh2] { hpfCh2->setValue (0.75f); });
    hostThread.join();
    testing::pumpMessages (2);
    EXPECT_EQ (registry.sets.size(), 1u);

    // The load tells the host nothing: it reads the state's values already, and a report now
    // could overtake a change the host makes meanwhile.
    registry.setAutomatableValue (&control, hpfCh1->getId(), 260.0f);
    registry.setAutomatableValue (&control, hpfCh2->getId(), 140.0f);
    hpfCh1->finishStateLoad();
    hpfCh2->finishStateLoad();

    EXPECT_TRUE (host.values.empty());
    EXPECT_EQ (hpfCh1->getValue(), 0.5f);
    EXPECT_EQ (hpfCh2->getValue(), 0.75f);

    testing::pumpMessages (2);
    ASSERT_EQ (registry.sets.size(), 4u);
    EXPECT_EQ (registry.sets[3].source, testing::asListener (hpfCh2));
    EXPECT_EQ (registry.sets[3].value, 380.0f);
    EXPECT_EQ (registry.getAutomatableValue (hpfCh2->getId()), 380.0f);

    // After the load everything is as before: the registry's news reach the host.
    registry.setAutomatableValue (&control, hpfCh2->getId(), 20.0f);
    EXPECT_EQ (hpfCh2->getValue(), 0.0f);
    EXPECT_EQ (host.values, std::vector<float> { 0.0f });
}

TEST_F (HostParameterTest, theHostHandingBackAReportFromBeforeAStateNeverReplacesTheState)
{
    // JUCE's VST3 host sends what the plug-in reported off the host's message thread back to it
    // later, as a change of its own. The HPF range is linear over 20..500 Hz: p is (p - 20) / 480.
    const auto range = getAutomatableRange (dspHpfFrequencyCh1, false);
    auto* early = attachPlain (range, 20.0f); // the echo comes while the state is shown
    auto* late = attachPlain (range, 20.0f);  // the echo comes once the state has been applied
    WfParamsManager::AutomatableParamListener control;

    for (auto* parameter : { early, late })
        registry.setAutomatableValue (&control, parameter->getId(), 500.0f);

    EXPECT_EQ (host.values, (std::vector<float> { 1.0f, 1.0f }));

    // A state with 260 Hz and 140 Hz is shown, and the echo of 500 Hz arrives on a host thread.
    early->showValueAhead (260.0f);
    late->showValueAhead (140.0f);
    std::thread echo ([early] { early->setValue (1.0f); });
    echo.join();
    EXPECT_EQ (early->getValue(), 0.5f);

    // The host's copy, just replaced by the echo, is given the state's value again.
    testing::pumpMessages (2);
    EXPECT_EQ (host.values, (std::vector<float> { 1.0f, 1.0f, 0.5f }));

    // The load; the second echo only comes now.
    registry.setAutomatableValue (&control, early->getId(), 260.0f);
    registry.setAutomatableValue (&control, late->getId(), 140.0f);

    for (auto* parameter : { early, late })
        parameter->finishStateLoad();

    std::thread lateEcho ([late] { late->setValue (1.0f); });
    lateEcho.join();
    testing::pumpMessages (2);
    EXPECT_EQ (late->getValue(), 0.25f);
    EXPECT_EQ (registry.getAutomatableValue (early->getId()), 260.0f);
    EXPECT_EQ (registry.getAutomatableValue (late->getId()), 140.0f);
    EXPECT_EQ (host.values.back(), 0.25f);

    for (const auto& set : registry.sets)
        EXPECT_EQ (set.source, &control) << "no echo reached the registry";

    // Only one echo per report: a host setting the old value again means it.
    late->setValue (1.0f);
    testing::pumpMessages (2);
    EXPECT_EQ (late->getValue(), 1.0f);
    EXPECT_EQ (registry.getAutomatableValue (late->getId()), 500.0f);
    EXPECT_EQ (registry.sets.back().source, testing::asListener (late));
}

TEST_F (HostParameterTest, aReportTheHostsStateCallDroppedDoesNotHideTheOneItHandsBack)
{
    // JUCE's VST3 wrapper drops what the plug-in reports while the host sets a state; the host
    // then hands back the report before, which is older than the state, not a dropped one.
    // The HPF range is linear over 20..500 Hz: p is (p - 20) / 480.
    const auto range = getAutomatableRange (dspHpfFrequencyCh1, false);
    auto* rightBefore = attachPlain (range, 20.0f); // the dropped report came just before the call
    auto* during = attachPlain (range, 20.0f);      // it came while the call was under way
    auto* twiceDuring = attachPlain (range, 20.0f); // two came while the call was under way
    WfParamsManager::AutomatableParamListener control;

    for (auto* parameter : { rightBefore, during, twiceDuring })
        registry.setAutomatableValue (&control, parameter->getId(), 500.0f); // reaches the host

    registry.setAutomatableValue (&control, rightBefore->getId(), 260.0f); // dropped

    for (auto* parameter : { rightBefore, during, twiceDuring })
        parameter->noteStateCallStarted (true);

    registry.setAutomatableValue (&control, during->getId(), 260.0f);      // dropped
    registry.setAutomatableValue (&control, twiceDuring->getId(), 140.0f); // dropped
    registry.setAutomatableValue (&control, twiceDuring->getId(), 260.0f); // dropped

    // The state holds 260 Hz for all; the host hands back its 500 Hz.
    for (auto* parameter : { rightBefore, during, twiceDuring })
        parameter->showValueAhead (260.0f);

    std::thread echoes ([rightBefore, during, twiceDuring]
                        {
                            for (auto* parameter : { rightBefore, during, twiceDuring })
                                parameter->setValue (1.0f);
                        });
    echoes.join();

    for (auto* parameter : { rightBefore, during, twiceDuring })
        parameter->finishStateLoad();

    testing::pumpMessages (2);

    for (auto* parameter : { rightBefore, during, twiceDuring })
    {
        EXPECT_EQ (parameter->getValue(), 0.5f);
        EXPECT_EQ (registry.getAutomatableValue (parameter->getId()), 260.0f);
        EXPECT_EQ (registry.sets.back().source, &control) << "no echo reached the registry";
    }

    // And each is told the state's value again.
    EXPECT_EQ (std::vector<float> (host.values.end() - 3, host.values.end()), (std::vector<float> { 0.5f, 0.5f, 0.5f }));
}

TEST_F (HostParameterTest, aReportCanOnlyComeBackUntilTheHostHasSynchronisedItsCopy)
{
    // JUCE's VST3 host hands its copy of a report over before each of its state calls, and after
    // a load the plug-in tells it the state's value, which replaces that copy: a report cannot
    // come back as an echo once either has happened, and a host change of the same value is
    // then the host's own, whenever it comes. Here the reported value is 500 Hz (normalised 1),
    // the state's 260 Hz (0.5): the HPF range is linear over 20..500 Hz.
    struct Case
    {
        const char* what;
        bool stateCallBeforeTheState; // the host saved between the report and the state
        bool toldAfterTheCall; // the message thread has told the host the state's value
        bool stateCallAfterTheState; // the host saved between the state and its change
        bool dropped; // the host's change is taken for the echo
    };

    const Case cases[] = {
        { "the host hands the report back before it is told the state's value", false, false, false, true },
        { "the report reached the host before its previous state call", true, false, false, false },
        { "the host has been told the state's value since its call", false, true, false, false },
        { "the host has made a state call since the state", false, false, true, false },
    };

    const auto range = getAutomatableRange (dspHpfFrequencyCh1, false);
    WfParamsManager::AutomatableParamListener control;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto* hpf = attachPlain (range, 20.0f);
        const auto id = hpf->getId();

        registry.setAutomatableValue (&control, id, 500.0f);

        if (c.stateCallBeforeTheState)
        {
            hpf->noteStateCallStarted (false);
            hpf->noteStateCallEnded();
        }

        hpf->noteStateCallStarted (true);
        hpf->showValueAhead (260.0f);
        hpf->noteStateCallEnded();
        registry.setAutomatableValue (&control, id, 260.0f); // the load
        hpf->finishStateLoad();

        if (c.toldAfterTheCall)
            testing::pumpMessages (2);

        if (c.stateCallAfterTheState)
        {
            hpf->noteStateCallStarted (false);
            hpf->noteStateCallEnded();
        }

        host.values.clear();
        const auto handBack = [hpf]
        { hpf->setValue (1.0f); };
        std::thread (handBack).join();
        testing::pumpMessages (2);

        EXPECT_EQ (hpf->getValue(), c.dropped ? 0.5f : 1.0f);
        EXPECT_EQ (registry.getAutomatableValue (id), c.dropped ? 260.0f : 500.0f);

        // An echo is answered with the state's value; the host's own change never is.
        if (c.dropped)
            EXPECT_EQ (host.values, std::vector<float> { 0.5f });
        else
            EXPECT_EQ (std::count (host.values.begin(), host.values.end(), 0.5f), 0);
    }
}

TEST_F (HostParameterTest, hostChangesOfSeveralIdsReachTheRegistryInTheOrderTheHostMadeThem)
{
    // Each host parameter posts its update when its first change since the last one arrives,
    // so the updates may be delivered in another order than the host's latest changes. The
    // registry takes them in the host's order: a snapshot the host chose among them recalls its
    // row over the earlier changes only.
    const auto range = getAutomatableRange (dspHpfFrequencyCh1, false);
    auto* first = attachPlain (range, 20.0f);
    auto* second = attachPlain (range, 20.0f);
    auto* third = attachPlain (range, 20.0f);

    const auto host = [&]
    {
        first->setValue (0.1f);
        second->setValue (0.2f);
        third->setValue (0.3f);
        first->setValue (0.4f); // its update is already posted, ahead of the others
        second->setValue (0.5f);
    };

    std::thread (host).join();

    testing::pumpMessages (2);

    std::vector<int> order;

    for (const auto& set : registry.sets)
        order.push_back (set.id);

    EXPECT_EQ (order, (std::vector<int> { third->getId(), first->getId(), second->getId() }));
    EXPECT_NEAR (registry.getAutomatableValue (first->getId()), 20.0 + 0.4 * 480.0, 1.0e-3);
    EXPECT_NEAR (registry.getAutomatableValue (second->getId()), 20.0 + 0.5 * 480.0, 1.0e-3);
    EXPECT_NEAR (registry.getAutomatableValue (third->getId()), 20.0 + 0.3 * 480.0, 1.0e-3);
}

TEST_F (HostParameterTest, aSteppedParameterReadsAtOnceTheStepTheHostsNumberLandsOn)
{
    // What the registry keeps, a save writes and a load restores is the step: the host reads it
    // from the moment it sets a number between two steps, and is told it where its own copy
    // holds the number. Steps and plain values worked out from the labels, by hand.
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<WfDawParameter> (WfParamsManager*, int)> make;
        float hostNumber;
        float step;
        float plain;
    };

    const auto onOff = [] (WfParamsManager* r, int id) { return std::make_unique<WfDawParameterBool> (r, id, "ENGAGE", true, ""); };
    const auto snapshotChoice = [] (WfParamsManager* r, int id)
    { return std::make_unique<WfSnapshotParameter> (r, id, "SNAPSHOT", getChoiceLabels (snapshot), 0.0f, ""); };
    const auto hiCutKHz = [] (WfParamsManager* r, int id)
    { return makeRangedChoiceParameter (r, id, "HI CUT KHz", getAutomatableRange (hiCutKHzCh1, false), 5000.0f, getChoiceLabels (hiCutKHzCh1), ""); };
    const auto knob = [] (WfParamsManager* r, int id)
    { return std::make_unique<WfDawParameter> (r, id, "LO BOOST", getAutomatableRange (loBoostCh1, true), 0.0f, ""); };

    const Case cases[] = {
        { "on/off above the middle", onOff, 0.64f, 1.0f, 1.0f },
        { "on/off near off", onOff, 0.04f, 0.0f, 0.0f },
        { "on/off on a step", onOff, 0.0f, 0.0f, 0.0f },
        { "snapshot half way: 15.5 rounds up to the 17th", snapshotChoice, 0.5f, 16.0f / 31.0f, 16.0f },
        { "HI CUT KHz just past 10k", hiCutKHz, 0.3f, 0.5f, 10000.0f },
        { "HI CUT KHz near 20k", hiCutKHz, 0.9f, 1.0f, 20000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        host.values.clear();
        registry.sets.clear();

        auto* parameter = attach (c.make (&registry, nextId()));
        parameter->setValue (c.hostNumber);
        EXPECT_EQ (parameter->getValue(), c.step);

        testing::pumpMessages (2);

        // The registry has the step, as the host parameter's own change.
        const auto changed = c.step != parameter->getDefaultValue();
        ASSERT_EQ (registry.sets.size(), changed ? 1u : 0u);
        EXPECT_EQ (registry.getAutomatableValue (parameter->getId()), c.plain);

        // Told only where the host's number was not a step.
        EXPECT_EQ (host.values, c.step != c.hostNumber ? std::vector<float> { c.step } : std::vector<float> {});
        EXPECT_EQ (parameter->getValue(), c.step);
    }

    // A knob is no stepped parameter to the host: its number stays as the host set it.
    host.values.clear();
    auto* loBoost = attach (knob (&registry, nextId()));
    loBoost->setValue (0.55f);
    testing::pumpMessages (2);
    EXPECT_EQ (loBoost->getValue(), 0.55f);
    EXPECT_TRUE (host.values.empty());
}

TEST_F (HostParameterTest, aHostChangeIsOnItsWayUntilTheRegistryHasIt)
{
    // A save on another thread must hold what the host reads: the HPF range is linear over
    // 20..500 Hz, so the host's 0.5 is 260 Hz.
    auto* hpf = attachPlain (getAutomatableRange (dspHpfFrequencyCh1, false), 20.0f);
    const int id = hpf->getId();
    EXPECT_FALSE (hpf->getHostChangeOnItsWay().has_value());

    std::thread ([hpf] { hpf->setValue (0.5f); }).join();
    ASSERT_TRUE (hpf->getHostChangeOnItsWay().has_value());
    EXPECT_FLOAT_EQ (*hpf->getHostChangeOnItsWay(), 260.0f);

    testing::pumpMessages (2);
    EXPECT_FALSE (hpf->getHostChangeOnItsWay().has_value());
    EXPECT_FLOAT_EQ (registry.getAutomatableValue (id), 260.0f);

    // A state takes an older change with it; one made after the show waits for the load, and
    // reaches the registry once it is done.
    std::optional<float> taken;
    std::thread ([hpf, &taken] { hpf->setValue (0.25f); taken = hpf->takeHostChangeOnItsWay(); hpf->showValueAhead (500.0f); }).join();
    ASSERT_TRUE (taken.has_value());
    EXPECT_FLOAT_EQ (*taken, 140.0f);
    EXPECT_FALSE (hpf->getHostChangeOnItsWay().has_value());

    std::thread ([hpf] { hpf->setValue (0.75f); }).join();
    testing::pumpMessages (2);
    ASSERT_TRUE (hpf->getHostChangeOnItsWay().has_value());
    EXPECT_FLOAT_EQ (*hpf->getHostChangeOnItsWay(), 380.0f);

    registry.setAutomatableValue (nullptr, id, 500.0f); // the load
    hpf->finishStateLoad();
    EXPECT_TRUE (hpf->getHostChangeOnItsWay().has_value());

    testing::pumpMessages (2);
    EXPECT_FALSE (hpf->getHostChangeOnItsWay().has_value());
    EXPECT_FLOAT_EQ (registry.getAutomatableValue (id), 380.0f);
    EXPECT_EQ (hpf->getValue(), 0.75f);
}

//==============================================================================
class HostTextTest : public ::testing::Test
{
protected:
    WfParamsManager registry { nullptr };

    WfDawParameter hpf { &registry, dspHpfFrequencyCh1, "DSP HPF (CH1)", getAutomatableRange (dspHpfFrequencyCh1, false), 20.0f, "" };
    WfDawParameter gainFine { &registry, gainCh1, "GAIN (CH1)", getAutomatableRange (gainCh1, false), 0.0f, "" };
    WfDawParameter gainDetents { &registry, gainCh1, "GAIN (CH1)", getAutomatableRange (gainCh1, true), 0.0f, "" };
    WfDawParameterRangedChoice loHz { &registry, loHzCh1, "LO Hz (CH1)", getAutomatableRange (loHzCh1, false), 20.0f, getChoiceLabels (loHzCh1), "" };
    WfDawParameterRangedChoice slope { &registry, dspHpfSlopeCh1, "DSP HPF SLOPE (CH1)", getAutomatableRange (dspHpfSlopeCh1, false), 0.0f, getChoiceLabels (dspHpfSlopeCh1), "" };
    WfSnapshotParameter snapshotChoice { &registry, snapshot, "SNAPSHOT", getChoiceLabels (snapshot), 0.0f, "" };
    WfDawParameterBool engage { &registry, engageCh1, "ENGAGE (CH1)", true, "" };
};

TEST_F (HostTextTest, valueToText)
{
    struct Case
    {
        const juce::AudioProcessorParameter& parameter;
        float normalised;
        const char* text;
    };

    const Case cases[] = {
        { hpf, 0.5f, "260.00" },
        { hpf, 0.0f, "20.00" },
        { gainFine, 0.25f, "-4.00" },
        { gainFine, 0.6f, "1.60" },
        { gainDetents, 0.6f, "2.00" }, // 1.6 dB lies nearer the 2 dB detent
        { loHz, 0.5f, "60" },          // position 1.5 goes to the even 2
        { loHz, 0.84f, "100" },
        { loHz, 1.2f, "100" },
        { loHz, -0.2f, "20" },
        { slope, 0.5f, "12" },
        { slope, 0.25f, "OFF" },        // position 0.5 goes to the even 0
        { slope, 0.75f, "24" },
        { snapshotChoice, 0.5f, "17" }, // 15.5 snaps up to position 16
        { snapshotChoice, 0.0f, "1" },
        { snapshotChoice, 1.0f, "32" },
        { engage, 0.0f, "OFF" },
        { engage, 0.4f, "OFF" },
        { engage, 0.6f, "ON" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.parameter.getText (c.normalised, 2), c.text)
            << c.parameter.getName (64) << " at " << c.normalised;
}

TEST_F (HostTextTest, textToValue)
{
    struct Case
    {
        const juce::AudioProcessorParameter& parameter;
        const char* text;
        double normalised;
    };

    const Case cases[] = {
        { hpf, "+ 125,5Hz", (125.5 - 20.0) / 480.0 },
        { hpf, "  250.0 ", (250.0 - 20.0) / 480.0 },
        { hpf, "+ + 44", (44.0 - 20.0) / 480.0 },
        { hpf, "no number", 0.0 },
        { hpf, "900", 1.0 },
        { gainFine, "-4 dB", 0.25 },
        { loHz, "60", 2.0 / 3.0 },
        { loHz, "61", 0.0 },
        { loHz, "100", 1.0 },
        { slope, "12", 0.5 },
        { slope, "24", 1.0 },
        { slope, "OFF", 0.0 },
        { snapshotChoice, "17", 16.0 / 31.0 },
        { snapshotChoice, "33", 0.0 },
        { engage, "ON", 1.0 },
        { engage, "on", 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.parameter.getValueForText (c.text), c.normalised, 1.0e-6)
            << c.parameter.getName (64) << " from \"" << c.text << "\"";
}

TEST_F (HostTextTest, aRenameIsSafeWhileTheHostReadsTheName)
{
    const juce::String twoChannels ("GAIN (CH1)"), oneChannel ("GAIN");
    std::atomic<bool> stop { false };
    std::atomic<int> badReads { 0 };

    std::thread hostThread ([&] {
        while (! stop)
        {
            const auto name = gainFine.getName (4); // the length limit is not applied
            if (name != twoChannels && name != oneChannel)
                ++badReads;
        }
    });

    for (int i = 0; i < 2000; ++i)
        gainFine.setName (i % 2 == 0 ? oneChannel : twoChannels);

    stop = true;
    hostThread.join();

    EXPECT_EQ (badReads, 0);
    EXPECT_EQ (gainFine.getName (4), twoChannels);
}
