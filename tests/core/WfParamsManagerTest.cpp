/*
 * Exercises a parameter registry through listeners that record their calls: a test sets a value or
 * opens a gesture, then compares the recorded calls, in order, with an expected list. The fixture
 * gives the registry 3 automatable and 65 non-automatable records, and logs the non-automatable
 * sets in an override of the virtual setter. Recorders for automatable ids keep what was delivered
 * apart from what passed the base class's source filter, so both steps can be checked. The last
 * tests hand values to a setter on a worker thread, and the message loop must be pumped before
 * their effect can be seen.
 */
#include "core/WfParamsManager.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace testing
{
namespace
{
using Listener = WfParamsManager::AutomatableParamListener;

/** One call that reached a listener: a value change or a gesture edge. */
struct Call
{
    // Compared by address only; null stands for a change that names no source.
    Listener* source;
    int id;
    float value;      // value changes only
    bool isGesture;
    bool starting;    // gestures only

    bool operator== (const Call& other) const
    {
        // Only the field that belongs to the kind of call is compared, and values must match
        // exactly, without a tolerance. Two gesture ends on one id from one source are equal
        // whatever their value fields hold.
        return source == other.source && id == other.id && isGesture == other.isGesture
               && (isGesture ? starting == other.starting : value == other.value);
    }
};

// The two helpers fill the field that does not apply with a constant, which operator== then
// ignores.
Call change (Listener* source, int id, float value) { return { source, id, value, false, false }; }
Call gesture (Listener* source, int id, bool starting) { return { source, id, 0.0f, true, starting }; }

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Call. Without it a failed comparison would print the raw bytes of the struct.
void PrintTo (const Call& c, std::ostream* os)
{
    *os << (c.isGesture ? (c.starting ? "begin" : "end") : "change") << " id " << c.id << " source " << c.source;

    if (! c.isGesture)
        *os << " value " << c.value;
}

/** Keeps the default source filtering, and records both what the registry delivered and what
    got past the filter. */
class RecordingListener : public Listener
{
public:
    // Several listeners can share one order log, which shows the sequence across them. The log is
    // not owned and has to outlive the calls.
    explicit RecordingListener (std::vector<const RecordingListener*>* orderLog = nullptr) : order (orderLog) {}

    void automatableParamChangedWithSource (Listener* source, int id, float value) override
    {
        // Recorded before the base class runs, because the base may go on to
        // automatableParamChanged, which has no source argument and takes the source from this
        // last entry.
        delivered.push_back (change (source, id, value));
        Listener::automatableParamChangedWithSource (source, id, value);
    }

    void automatableParamGestureChangedWithSource (Listener* source, int id, bool starting) override
    {
        delivered.push_back (gesture (source, id, starting));
        Listener::automatableParamGestureChangedWithSource (source, id, starting);
    }

    void automatableParamChanged (int id, float value) override
    {
        heard.push_back (change (lastSource(), id, value));

        // Logged in the filtered callback, so a listener that is itself the source of a change
        // leaves no trace in the order.
        if (order != nullptr)
            order->push_back (this);

        // Runs last because the callback may set a value and so re-enter the listeners. The outer
        // call is then already recorded ahead of the nested ones.
        if (onChange)
            onChange (id, value);
    }

    void automatableParamGestureChanged (int id, bool starting) override
    {
        heard.push_back (gesture (lastSource(), id, starting));
    }

    std::vector<Call> delivered; // every call of the registry, the own changes included
    std::vector<Call> heard;     // what passed the default filter
    std::function<void (int, float)> onChange;

private:
    // Needs at least one delivered call. Both WithSource overrides append one before the filtered
    // callbacks can run.
    Listener* lastSource() const { return delivered.back().source; }

    std::vector<const RecordingListener*>* order;
};

// The callback carries no source, because here the registry itself leaves the source out of the
// pass. ids and values grow together, so equal indices describe the same call.
class RecordingVarListener : public WfParamsManager::NonAutomatableParamListener
{
public:
    void nonAutomatableParamChanged (int id, juce::var value) override
    {
        ids.push_back (id);
        values.push_back (value);

        // Called after recording, so that a nested set made by the callback appears behind the
        // value that caused it.
        if (onChange)
            onChange (id, value);
    }

    std::vector<int> ids;
    std::vector<juce::var> values;
    std::function<void (int, const juce::var&)> onChange;
};

/** A host parameter that is nothing but a host parameter: the registry starts it at 0. */
class PlainHostParameter : public juce::AudioProcessorParameter
{
public:
    // Not zero on purpose of the check: a record that took its start value from this parameter
    // would read 0.75 instead of the expected 0.
    float getValue() const override { return 0.75f; }
    void setValue (float) override {}
    float getDefaultValue() const override { return 0.75f; }
    juce::String getName (int) const override { return "PLAIN"; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String&) const override { return 0.0f; }
};

/** Sees every non-automatable set, so that what arrives through the virtual setter is visible. */
class CountingRegistry : public WfParamsManager
{
public:
    CountingRegistry() : WfParamsManager (nullptr) {}

    void setNonAutomatableValue (NonAutomatableParamListener* source, int id, juce::var value) override
    {
        // Logged before the base class notifies, so a set made by a listener during the pass comes
        // after the set that triggered it.
        sets.push_back ({ source, id, value });
        WfParamsManager::setNonAutomatableValue (source, id, value);
    }

    struct Set
    {
        NonAutomatableParamListener* source;
        int id;
        juce::var value;
    };

    std::vector<Set> sets;
};

class RegistryTest : public ::testing::Test
{
protected:
    static constexpr int numAutomatable = 3;
    static constexpr int numNonAutomatable = 65;

    RegistryTest()
    {
        for (int i = 0; i < numAutomatable; ++i)
        {
            hostParameters.push_back (std::make_unique<PlainHostParameter>());
            // The registry is handed a plain pointer while the fixture keeps ownership. The
            // position in the vector equals the id of the record.
            registry.addAutomatableParameter (hostParameters.back().get());
        }

        // The argument is the start value, not an id. Record i gets id i from its position and
        // also starts with the value i, so record 5 holds 5 until it is set.
        for (int i = 0; i < numNonAutomatable; ++i)
            registry.addNonAutomatableParameter (i);
    }

    // Declared before the registry, so it is destroyed after it and the pointers held there stay
    // valid for the registry's whole life.
    std::vector<std::unique_ptr<PlainHostParameter>> hostParameters;
    CountingRegistry registry;
};
} // namespace
} // namespace testing

using testing::RecordingListener;
using testing::RecordingVarListener;
using testing::RegistryTest;
using testing::change;
using testing::gesture;

//==============================================================================
TEST_F (RegistryTest, recordsAreNumberedInOrderAndForeignHostParametersStartAtZero)
{
    EXPECT_EQ (registry.getNumAutomatableParameters(), numAutomatable);
    EXPECT_EQ (registry.getNumNonAutomatableParameters(), numNonAutomatable);

    for (int id = 0; id < numAutomatable; ++id)
    {
        EXPECT_EQ (registry.getHostParameter (id), hostParameters[(size_t) id].get());
        // Only a host parameter of the plug-in's own kind gives the record its start value.
        EXPECT_EQ (registry.getAutomatableValue (id), 0.0f);
    }

    // A null parameter takes up no id: the count stays at 3.
    registry.addAutomatableParameter (nullptr);
    EXPECT_EQ (registry.getNumAutomatableParameters(), numAutomatable);
}

TEST_F (RegistryTest, everyListenerIsCalledInRegistrationOrderWithTheSourceIncluded)
{
    std::vector<const RecordingListener*> order;
    RecordingListener first (&order), control (&order), last (&order);

    for (auto* l : { &first, &control, &last })
        registry.addAutomatableParamListener (l, 1, true);

    // The source is the middle one of the three, so a pass that stopped at the source would miss
    // the last listener.
    registry.setAutomatableValue (&control, 1, 4.0f);
    registry.setAutomatableValue (&control, 1, 4.0f); // unchanged: told again

    EXPECT_EQ (registry.getAutomatableValue (1), 4.0f);

    for (auto* l : { &first, &control, &last })
        EXPECT_EQ (l->delivered, (std::vector { change (&control, 1, 4.0f), change (&control, 1, 4.0f) }));

    EXPECT_TRUE (control.heard.empty());
    EXPECT_EQ (first.heard.size(), 2u);
    // Two passes with two unfiltered listeners each give four entries. The control is absent
    // because it filters its own changes, although both were delivered to it.
    EXPECT_EQ (order, (std::vector<const RecordingListener*> { &first, &last, &first, &last }));

    // Another id's listeners are not involved.
    RecordingListener other;
    registry.addAutomatableParamListener (&other, 2, true);
    registry.setAutomatableValue (nullptr, 1, 5.0f);
    EXPECT_TRUE (other.delivered.empty());
    EXPECT_EQ (first.heard.back(), change (nullptr, 1, 5.0f));
}

TEST_F (RegistryTest, aListenerAddedDuringAPassIsCalledInThatPass)
{
    RecordingListener adder, latecomer;
    // The registration skips the initial delivery, so the one call that the latecomer hears can
    // only come from the running pass. The pass therefore has to cope with a list that grows while
    // it is walked.
    adder.onChange = [&] (int id, float) { registry.addAutomatableParamListener (&latecomer, id, true); };

    registry.addAutomatableParamListener (&adder, 0, true);
    registry.setAutomatableValue (nullptr, 0, 2.0f);

    EXPECT_EQ (latecomer.heard, std::vector { change (nullptr, 0, 2.0f) });
}

TEST_F (RegistryTest, aSetFromInsideACallbackRunsItsWholePassBeforeTheOuterPassGoesOn)
{
    std::vector<const RecordingListener*> order;
    RecordingListener linker (&order), otherIdListener (&order), lastOfOuter (&order);

    linker.onChange = [&] (int id, float value)
    {
        // Limits the nested set to the outer change of id 0, as the same listener is registered on
        // id 2 as well.
        if (id == 0 && value == 1.0f)
            registry.setAutomatableValue (&linker, 2, 9.0f);
    };

    registry.addAutomatableParamListener (&linker, 0, true);
    registry.addAutomatableParamListener (&lastOfOuter, 0, true);
    registry.addAutomatableParamListener (&linker, 2, true);
    registry.addAutomatableParamListener (&otherIdListener, 2, true);

    registry.setAutomatableValue (nullptr, 0, 1.0f);

    // The outer pass calls the linker, whose set of id 2 reaches the other listener before it
    // returns. Only then does the outer pass go on to its last listener.
    EXPECT_EQ (order, (std::vector<const RecordingListener*> { &linker, &otherIdListener, &lastOfOuter }));
    EXPECT_EQ (linker.delivered.back(), change (&linker, 2, 9.0f)); // its own change reached it, unheard
    EXPECT_EQ (registry.getAutomatableValue (2), 9.0f);
}

TEST_F (RegistryTest, aSetOfTheSameIdInsideAPassIsStoredAtOnceWhileTheOuterPassTellsTheOuterValue)
{
    RecordingListener clamp, observer;
    clamp.onChange = [&] (int id, float value)
    {
        // With a null source the clamp hears its own 5 too. The recursion ends there, since 5 is
        // not greater than 5.
        if (value > 5.0f)
            registry.setAutomatableValue (nullptr, id, 5.0f);
    };

    registry.addAutomatableParamListener (&clamp, 0, true);
    registry.addAutomatableParamListener (&observer, 0, true);

    registry.setAutomatableValue (nullptr, 0, 8.0f);

    // Setting 8 calls the clamp first, which stores 5 and tells the observer 5. The outer pass
    // then still hands the observer its own 8. The last value heard is thus not the stored one,
    // and a listener that needs the current value has to read the registry.
    EXPECT_EQ (observer.heard, (std::vector { change (nullptr, 0, 5.0f), change (nullptr, 0, 8.0f) }));
    EXPECT_EQ (registry.getAutomatableValue (0), 5.0f);
}

//==============================================================================
TEST_F (RegistryTest, nestedGesturesFromSeveralSourcesAreOneGestureOpenedByTheFirstAndClosedByTheLast)
{
    RecordingListener knob, linker, host;

    for (auto* l : { &knob, &linker, &host })
        registry.addAutomatableParamListener (l, 0, true);

    // Only the edges of the nesting are reported. The knob's begin opens the gesture, the linker's
    // begin and the knob's end change only the depth, and the linker's end closes it.
    registry.beginChangeGesture (&knob, 0);
    registry.beginChangeGesture (&linker, 0);
    registry.setAutomatableValue (&knob, 0, 1.0f);
    registry.endChangeGesture (&knob, 0);

    EXPECT_EQ (host.heard, (std::vector { gesture (&knob, 0, true), change (&knob, 0, 1.0f) }));
    EXPECT_EQ (knob.delivered.front(), gesture (&knob, 0, true)); // delivered, but filtered as its own
    EXPECT_EQ (knob.heard.size(), 0u);

    // The closing call carries the linker as its source, although the knob opened the gesture. The
    // knob therefore hears an end whose begin was filtered as its own.
    registry.endChangeGesture (&linker, 0);

    EXPECT_EQ (host.heard.back(), gesture (&linker, 0, false));
    EXPECT_EQ (knob.heard, std::vector { gesture (&linker, 0, false) });
    // The linker heard the start and the knob's change, but not the end that it made itself.
    EXPECT_EQ (linker.heard, (std::vector { gesture (&knob, 0, true), change (&knob, 0, 1.0f) }));

    // The count is per id: a gesture on id 1 is its own.
    RecordingListener otherId;
    registry.addAutomatableParamListener (&otherId, 1, true);
    // Reported as a new begin, which also shows that the gesture before it was fully closed.
    registry.beginChangeGesture (&knob, 0);
    registry.beginChangeGesture (&knob, 1);
    EXPECT_EQ (otherId.heard, std::vector { gesture (&knob, 1, true) });
    EXPECT_EQ (host.heard.back(), gesture (&knob, 0, true));
}

TEST_F (RegistryTest, aStrayEndIsIgnoredSoTheNextGestureIsStillReported)
{
    RecordingListener host;
    registry.addAutomatableParamListener (&host, 0, true);

    // If stray ends were counted, two of them would leave the depth at -2, and the begin below
    // would raise it to -1 instead of opening a gesture.
    registry.endChangeGesture (nullptr, 0);
    registry.endChangeGesture (nullptr, 0);
    EXPECT_TRUE (host.delivered.empty());

    registry.beginChangeGesture (nullptr, 0);
    registry.endChangeGesture (nullptr, 0);
    EXPECT_EQ (host.heard, (std::vector { gesture (nullptr, 0, true), gesture (nullptr, 0, false) }));
}

//==============================================================================
TEST_F (RegistryTest, registeringDeliversTheCurrentValueUnlessSkippedAndNeverDuplicatesAnEntry)
{
    registry.setAutomatableValue (nullptr, 1, 3.5f);

    RecordingListener listener;
    registry.addAutomatableParamListener (&listener, 1, true);
    EXPECT_TRUE (listener.delivered.empty());

    // A second registration keeps one entry but still delivers the value.
    registry.addAutomatableParamListener (&listener, 1, false);
    // The value given at registration comes with a null source, so it passes the listener's own
    // filter.
    EXPECT_EQ (listener.delivered, std::vector { change (nullptr, 1, 3.5f) });

    registry.setAutomatableValue (nullptr, 1, 4.0f);
    // A duplicated entry would have raised this from 1 to 3.
    EXPECT_EQ (listener.delivered.size(), 2u);

    registry.removeAutomatableParamListener (&listener, 1);
    registry.setAutomatableValue (nullptr, 1, 5.0f);
    // Removal covers gestures as well as values, so this begin must not arrive either.
    registry.beginChangeGesture (nullptr, 1);
    EXPECT_EQ (listener.delivered.size(), 2u);

    RecordingVarListener varListener;
    registry.setNonAutomatableValue (nullptr, 7, "seven");
    registry.addNonAutomatableParamListener (&varListener, 7, false);
    registry.addNonAutomatableParamListener (&varListener, 7, false);
    // Both registrations deliver, although the second adds no entry; the next set therefore brings
    // one more call, not two.
    EXPECT_EQ (varListener.values, (std::vector<juce::var> { "seven", "seven" }));

    registry.setNonAutomatableValue (nullptr, 7, 8);
    EXPECT_EQ (varListener.values.size(), 3u);

    registry.removeNonAutomatableParamListener (&varListener, 7);
    registry.setNonAutomatableValue (nullptr, 7, 9);
    EXPECT_EQ (varListener.values.size(), 3u);
}

TEST_F (RegistryTest, aNonAutomatableSetSkipsItsSourceAndNotifiesEvenWhenUnchanged)
{
    RecordingVarListener editor, menu, view;

    for (auto* l : { &editor, &menu, &view })
        registry.addNonAutomatableParamListener (l, 3, true);

    registry.setNonAutomatableValue (&menu, 3, true);
    registry.setNonAutomatableValue (&menu, 3, true);

    EXPECT_EQ (registry.getNonAutomatableValue (3), juce::var (true));
    // Empty because the registry skips the source itself. With automatable values the source does
    // get the call and filters it on its own.
    EXPECT_TRUE (menu.values.empty());
    EXPECT_EQ (editor.values, (std::vector<juce::var> { true, true }));
    EXPECT_EQ (view.ids, (std::vector<int> { 3, 3 }));

    // A null source skips nobody, so the menu now hears the change too.
    registry.setNonAutomatableValue (nullptr, 3, false);
    EXPECT_EQ (menu.values, std::vector<juce::var> { false });
}

TEST_F (RegistryTest, aNonAutomatableListenerThatSetsItsOwnIdStartsANestedPass)
{
    RecordingVarListener normaliser, observer;
    normaliser.onChange = [&] (int id, const juce::var& value)
    {
        if ((int) value < 0)
            registry.setNonAutomatableValue (&normaliser, id, 0);
    };

    registry.addNonAutomatableParamListener (&normaliser, 4, true);
    registry.addNonAutomatableParamListener (&observer, 4, true);
    registry.setNonAutomatableValue (nullptr, 4, -3);

    // The inner pass skips its source and reaches the observer first; the rest of the outer
    // pass still tells the outer value, although the record already holds the inner one.
    EXPECT_EQ (normaliser.values, std::vector<juce::var> { -3 });
    EXPECT_EQ (observer.values, (std::vector<juce::var> { 0, -3 }));
    EXPECT_EQ (registry.getNonAutomatableValue (4), juce::var (0));
}

TEST_F (RegistryTest, arraysAreCopiedWhenStoredSoTheCallerMayChangeItsOwnAfterwards)
{
    // Copying a juce::var that holds an array shares the array by reference count. A registry that
    // stored a plain copy would see each later edit made by the caller.
    juce::var initial (juce::Array<juce::var> { 1, 2 });
    registry.addNonAutomatableParameter (initial);
    // The fixture uses ids 0 to 64, so the added record gets 65.
    const int id = numNonAutomatable;
    initial.append (3);

    EXPECT_EQ (registry.getNonAutomatableValue (id).size(), 2);

    juce::var handles (juce::Array<juce::var> { 10.0, 20.0 });
    registry.setNonAutomatableValue (nullptr, 5, handles);
    // Edits an element in place, while the append below changes the length; the stored array must
    // show neither.
    handles.getArray()->set (0, 99.0);
    handles.append (30.0);

    const auto stored = registry.getNonAutomatableValue (5);
    // Asserted rather than expected, because the element read below needs an array.
    ASSERT_TRUE (stored.isArray());
    EXPECT_EQ (stored.size(), 2);
    EXPECT_EQ (stored[0], juce::var (10.0));

    auto* object = new juce::DynamicObject();
    object->setProperty ("x", 1);
    // The var takes shared ownership of the object, so the raw pointer stays usable only as long
    // as something like info still refers to it.
    juce::var info (object);
    registry.setNonAutomatableValue (nullptr, 6, info);
    object->setProperty ("x", 2);
    EXPECT_EQ (registry.getNonAutomatableValue (6)["x"], juce::var (1));
}

//==============================================================================
TEST_F (RegistryTest, idsOutsideTheRecordsAreIgnored)
{
    RecordingListener listener;
    RecordingVarListener varListener;

    // One id below the range, the first one past the end and one far beyond it. The upper limit is
    // exclusive: with 3 records, id 3 is already missing.
    for (int id : { -1, numAutomatable, 1000 })
    {
        SCOPED_TRACE (id);
        // Asks for the current value on purpose: a missing id has none to deliver, so the listener
        // must stay silent.
        registry.addAutomatableParamListener (&listener, id, false);
        registry.setAutomatableValue (nullptr, id, 7.0f);
        registry.beginChangeGesture (nullptr, id);
        registry.endChangeGesture (nullptr, id);
        registry.removeAutomatableParamListener (&listener, id);

        EXPECT_EQ (registry.getAutomatableValue (id), 0.0f);
        EXPECT_EQ (registry.getHostParameter (id), nullptr);
    }

    EXPECT_TRUE (listener.delivered.empty());

    for (int id : { -1, numNonAutomatable, 1000 })
    {
        SCOPED_TRACE (id);
        registry.addNonAutomatableParamListener (&varListener, id, false);
        registry.setNonAutomatableValue (nullptr, id, "x");

        const auto value = registry.getNonAutomatableValue (id);
        EXPECT_TRUE (value.isInt());
        EXPECT_EQ ((int) value, -1);
        EXPECT_TRUE ((bool) value); // a flag read from a missing id reads as set
    }

    EXPECT_TRUE (varListener.ids.empty());
}

//==============================================================================
class ThreadBarierTest : public RegistryTest
{
protected:
    // This record starts with the value 5, so the 3 that the first test ends on counts as a
    // change.
    static constexpr int id = 5;

    /** Sets the values one after the other from a worker thread, before the message thread runs. */
    void setFromWorker (ThreadBarierNonAutomatableParameter& setter, std::vector<juce::var> values)
    {
        std::thread worker ([&] {
            for (auto& v : values)
                setter.setValue (v);
        });
        // The join returns after the last value was given, and the calling thread pumps no
        // messages meanwhile, so the values pile up before any update. It also keeps the captured
        // references valid for the worker.
        worker.join();
    }
};

TEST_F (ThreadBarierTest, severalSetsBeforeTheMessageThreadRunsApplyTheLastValueOnce)
{
    RecordingVarListener listener;

    // Puts the stored value back after every change, so that a second update would show up as
    // a second set instead of being hidden by the equality test.
    RecordingVarListener resetter;
    // Uses itself as the source, so its own 0 does not call it again and the reset cannot loop.
    resetter.onChange = [&] (int i, const juce::var&) { registry.setNonAutomatableValue (&resetter, i, 0); };

    registry.addNonAutomatableParamListener (&listener, id, true);
    registry.addNonAutomatableParamListener (&resetter, id, true);

    ThreadBarierNonAutomatableParameter setter (&registry, id);
    setFromWorker (setter, { 1, 2, 3 });

    EXPECT_TRUE (registry.sets.empty()); // nothing happens on the worker thread
    // Pumps more than once to give a wrongly queued second update the chance to show.
    testing::pumpMessages (3);

    ASSERT_EQ (registry.sets.size(), 2u); // the barrier's set and the resetter's
    EXPECT_EQ (registry.sets[0].source, nullptr);
    EXPECT_EQ (registry.sets[0].id, id);
    EXPECT_EQ (registry.sets[0].value, juce::var (3));
    // The values 1 and 2 are gone. The listener hears the 3 from the worker and then the 0 from
    // the resetter, which was registered after it.
    EXPECT_EQ (listener.values, (std::vector<juce::var> { 3, 0 }));
}

TEST_F (ThreadBarierTest, aValueEqualToTheStoredOneNotifiesNobody)
{
    registry.setNonAutomatableValue (nullptr, id, 2);
    // Drops the preparing set from the log, so that any entry left at the end comes from the
    // worker's values.
    registry.sets.clear();

    RecordingVarListener listener;
    registry.addNonAutomatableParamListener (&listener, id, true);

    ThreadBarierNonAutomatableParameter setter (&registry, id);
    setFromWorker (setter, { 7, 1, 2 });
    testing::pumpMessages (3);

    // The registry would notify even for an unchanged value, so the comparison has to come before
    // its setter is called. Only the last value counts: 7 and 1 differ from the stored 2 but are
    // overtaken.
    EXPECT_TRUE (registry.sets.empty());
    EXPECT_TRUE (listener.values.empty());
}

TEST_F (ThreadBarierTest, theValueIsCopiedWhenGivenAndASetterDestroyedEarlySetsNothing)
{
    juce::var levels (juce::Array<juce::var> { -6.0, -12.0 });
    {
        ThreadBarierNonAutomatableParameter setter (&registry, id);
        setter.setValue (levels);
        // Changed between giving the value and applying it. A size of 2 shows that the copy is
        // made in setValue and not when the message thread runs.
        levels.append (0.0);
        // Has to run inside the block, while the setter still exists; the second half leaves this
        // out and the pending 42 is dropped with its setter.
        testing::pumpMessages();
    }

    EXPECT_EQ (registry.getNonAutomatableValue (id).size(), 2);

    registry.sets.clear();
    {
        ThreadBarierNonAutomatableParameter setter (&registry, id);
        setter.setValue (42);
    }
    testing::pumpMessages();

    EXPECT_TRUE (registry.sets.empty());
}
