/*
 * Holds the current plain values of two separately numbered sets of parameters and tells the
 * listeners registered for an id when its value is set. A host change reaches an automatable
 * record through applyHostChangesInOrder, which has each due host parameter call back into
 * setAutomatableValue with itself as the source. Gestures are counted per id, so overlapping ones
 * appear to listeners as one. Non-automatable values are juce::var, read and replaced under
 * valueLock, while listeners are called outside it. ThreadBarierNonAutomatableParameter lets
 * another thread set such a value by parking it until the message thread passes it on.
 */
#include "core/WfParamsManager.h"

#include "core/WfDawParameter.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

//==============================================================================
void WfParamsManager::AutomatableParamListener::automatableParamChanged (int, float) {}

// Notification passes call the source too, and this default filters it out: a host parameter
// handing in the host's change is not made to report that change back. An override of this method
// hears its own changes as well.
void WfParamsManager::AutomatableParamListener::automatableParamChangedWithSource (AutomatableParamListener* source, int id, float value)
{
    if (source != this)
        automatableParamChanged (id, value);
}

void WfParamsManager::AutomatableParamListener::automatableParamGestureChanged (int, bool) {}

void WfParamsManager::AutomatableParamListener::automatableParamGestureChangedWithSource (AutomatableParamListener* source, int id, bool gestureIsStarting)
{
    if (source != this)
        automatableParamGestureChanged (id, gestureIsStarting);
}

//==============================================================================
WfParamsManager::AutomatableParameter::AutomatableParameter (WfParamsManager& o, int i, juce::AudioProcessorParameter* p)
    : hostParameter (p), owner (o), id (i)
{
}

// The flag is cleared before the end goes out, so code run by the listeners finds the timed
// gesture closed already. With a null source, no listener is filtered out.
void WfParamsManager::AutomatableParameter::timerCallback()
{
    stopTimer();
    timedGestureOpen = false;
    owner.endChangeGesture (nullptr, id);
}

//==============================================================================
WfParamsManager::WfParamsManager (juce::AudioProcessor* p) : processor (p) {}

WfParamsManager::~WfParamsManager() = default;

void WfParamsManager::addAutomatableParameter (juce::AudioProcessorParameter* hostParameter)
{
    if (hostParameter == nullptr)
        return;

    // The id is the list's size before the add, so ids run 0, 1, 2 in order of registration. A
    // WfDawParameter must be added in the position matching the id it was built with, since it
    // uses that id when it calls back.
    auto* record = automatableParams.add (new AutomatableParameter (*this, automatableParams.size(), hostParameter));

    if (auto* daw = dynamic_cast<WfDawParameter*> (hostParameter))
        record->value = (float) daw->getRange().convertFrom0to1 (daw->getValue());

    // Registered here, the host parameter stands first in the list and hears of a change before
    // listeners added later.
    if (auto* listener = dynamic_cast<AutomatableParamListener*> (hostParameter))
        record->listeners.add (listener);
}

void WfParamsManager::addNonAutomatableParameter (juce::var initialValue)
{
    auto* record = nonAutomatableParams.add (new NonAutomatableParameter());
    record->value = initialValue.clone();
}

juce::AudioProcessorParameter* WfParamsManager::getHostParameter (int id) const noexcept
{
    return isAutomatableId (id) ? automatableParams.getUnchecked (id)->hostParameter : nullptr;
}

void WfParamsManager::applyHostChangesInOrder()
{
    // Sorted by their orders as read once here: the host may change them while they are sorted.
    std::vector<std::pair<uint64_t, WfDawParameter*>> due;

    // If the host sets id 5 (order 11) and then id 2 (order 12), this walk finds 2 before 5; the
    // sort puts 5 first again.
    for (auto* record : automatableParams)
        if (auto* parameter = dynamic_cast<WfDawParameter*> (record->hostParameter); parameter != nullptr && parameter->isHostChangeDue())
            due.emplace_back (parameter->getHostChangeOrder(), parameter);

    std::sort (due.begin(), due.end(), [] (const auto& a, const auto& b)
               { return a.first < b.first; });

    // applyHostChange checks again that the change is due, so one settled by a listener during an
    // earlier turn of this loop is not applied twice.
    for (auto& [order, parameter] : due)
        parameter->applyHostChange();
}

float WfParamsManager::getAutomatableValue (int id) const noexcept
{
    return isAutomatableId (id) ? automatableParams.getUnchecked (id)->value.load() : 0.0f;
}

juce::var WfParamsManager::getNonAutomatableValue (int id) const
{
    if (! isNonAutomatableId (id))
        return juce::var (-1);

    // The lock covers the copying of the var only. An array or object inside is shared with the
    // record, so callers must not alter it in place.
    const juce::ScopedLock sl (valueLock);
    return nonAutomatableParams.getUnchecked (id)->value;
}

void WfParamsManager::setAutomatableValue (AutomatableParamListener* source, int id, float value)
{
    if (! isAutomatableId (id))
        return;

    auto* record = automatableParams.getUnchecked (id);
    // Stored before the pass, so a listener that reads the id back gets the new value. Setting an
    // equal value still notifies.
    record->value = value;

    // The list is walked by position with its length re-read, so a listener added during
    // the pass is called in the same pass and nested passes run to their end first.
    for (int i = 0; i < record->listeners.size(); ++i)
        record->listeners.getUnchecked (i)->automatableParamChangedWithSource (source, id, value);
}

void WfParamsManager::beginChangeGesture (AutomatableParamListener* source, int id)
{
    if (! isAutomatableId (id))
        return;

    if (automatableParams.getUnchecked (id)->gestureCount++ == 0)
        notifyGesture (source, id, true);
}

void WfParamsManager::endChangeGesture (AutomatableParamListener* source, int id)
{
    if (! isAutomatableId (id))
        return;

    auto& count = automatableParams.getUnchecked (id)->gestureCount;

    // A stray end must not leave the count below zero, or every later gesture of this id
    // would be swallowed for the host and the undo history.
    if (count <= 0)
        return;

    // Two begins and two ends take the count 1, 2, 1, 0, and only the last end notifies. The count
    // is already 0 by then, so a listener that begins a new gesture from its callback opens a real
    // one.
    if (count-- == 1)
        notifyGesture (source, id, false);
}

void WfParamsManager::notifyGesture (AutomatableParamListener* source, int id, bool starting)
{
    auto& listeners = automatableParams.getUnchecked (id)->listeners;

    for (int i = 0; i < listeners.size(); ++i)
        listeners.getUnchecked (i)->automatableParamGestureChangedWithSource (source, id, starting);
}

void WfParamsManager::setNonAutomatableValue (NonAutomatableParamListener* source, int id, juce::var value)
{
    if (! isNonAutomatableId (id))
        return;

    auto* record = nonAutomatableParams.getUnchecked (id);
    auto stored = value.clone();

    {
        // The value replaced is released under the lock too: a state writer on another
        // thread may be copying it.
        const juce::ScopedLock sl (valueLock);
        std::swap (record->value, stored);
        // After the swap, stored holds the old value; this assignment releases it and leaves
        // stored as the new value for the pass below.
        stored = record->value;
    }

    // A nested set of this id stores its value at once, but the rest of this pass is still
    // told the value it started with.

    for (int i = 0; i < record->listeners.size(); ++i)
        if (auto* listener = record->listeners.getUnchecked (i); listener != source)
            listener->nonAutomatableParamChanged (id, stored);
}

void WfParamsManager::addAutomatableParamListener (AutomatableParamListener* listener, int id, bool skipInitialCallback)
{
    if (listener == nullptr || ! isAutomatableId (id))
        return;

    auto* record = automatableParams.getUnchecked (id);
    record->listeners.addIfNotAlreadyThere (listener);

    // This runs even if the listener was already registered. The null source keeps the default
    // filter from swallowing the initial value.
    if (! skipInitialCallback)
        listener->automatableParamChangedWithSource (nullptr, id, record->value.load());
}

void WfParamsManager::removeAutomatableParamListener (AutomatableParamListener* listener, int id)
{
    if (isAutomatableId (id))
        automatableParams.getUnchecked (id)->listeners.removeAllInstancesOf (listener);
}

void WfParamsManager::addNonAutomatableParamListener (NonAutomatableParamListener* listener, int id, bool skipInitialCallback)
{
    if (listener == nullptr || ! isNonAutomatableId (id))
        return;

    auto* record = nonAutomatableParams.getUnchecked (id);
    record->listeners.addIfNotAlreadyThere (listener);

    if (! skipInitialCallback)
        listener->nonAutomatableParamChanged (id, getNonAutomatableValue (id));
}

void WfParamsManager::removeNonAutomatableParamListener (NonAutomatableParamListener* listener, int id)
{
    if (isNonAutomatableId (id))
        nonAutomatableParams.getUnchecked (id)->listeners.removeAllInstancesOf (listener);
}

//==============================================================================
ThreadBarierNonAutomatableParameter::ThreadBarierNonAutomatableParameter (WfParamsManager* m, int i)
    : manager (m), id (i)
{
}

ThreadBarierNonAutomatableParameter::~ThreadBarierNonAutomatableParameter()
{
    cancelPendingUpdate();
}

void ThreadBarierNonAutomatableParameter::lock() noexcept
{
    for (;;)
    {
        // A failed exchange overwrites expected with the value found, so it must be reset on every
        // turn.
        uint8_t expected = 0;
        if (spin.compare_exchange_weak (expected, 1, std::memory_order_acquire))
            return;
    }
}

void ThreadBarierNonAutomatableParameter::unlock() noexcept
{
    spin.exchange (0, std::memory_order_release);
}

// Only the latest value counts: 1, 2 and 3 set before the message thread gets round to it arrive
// as a single 3. The update is triggered after the swap, since a callback running before it would
// deliver the old value and leave the new one waiting. The replaced value is released on return,
// outside the spin lock.
void ThreadBarierNonAutomatableParameter::setValue (juce::var value)
{
    cancelPendingUpdate();

    auto copy = value.clone();
    lock();
    std::swap (pending, copy);
    unlock();

    triggerAsyncUpdate();
}

void ThreadBarierNonAutomatableParameter::handleAsyncUpdate()
{
    lock();
    auto value = pending;
    unlock();

    // The spin lock is free again here, so a listener may call setValue on this object without
    // deadlock. A value equal to the held one causes no notification.
    if (manager->getNonAutomatableValue (id) != value)
        manager->setNonAutomatableValue (nullptr, id, value);
}
