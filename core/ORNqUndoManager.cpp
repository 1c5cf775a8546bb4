#include "core/ORNqUndoManager.h"

ORNqUndoManager::ORNqUndoManager (WfParamsManager* o)
    : owner (o)
{
    // One spare slot: a step appends before the oldest state is dropped.
    states.reserve ((size_t) maxStates + 1);
    states.emplace_back();
    lastEventTime = clock();
}

void ORNqUndoManager::setClock (Clock newClock)
{
    clock = std::move (newClock);
    lastEventTime = clock();
}

void ORNqUndoManager::automatableParamChanged (int id, float value)
{
    if (juce::isPositiveAndBelow (id, numAutomatableParams))
        states[(size_t) index][(size_t) id] = value;
}

float ORNqUndoManager::getCurrentStateValue (int id) const noexcept
{
    return juce::isPositiveAndBelow (id, numAutomatableParams) ? states[(size_t) index][(size_t) id] : 0.0f;
}

void ORNqUndoManager::automatableParamGestureChanged (int, bool gestureIsStarting)
{
    // The gestures made while a state is applied belong to that state, not to a new step.
    if (applying)
        return;

    const auto now = clock();

    // Unsigned difference: stays right when the millisecond counter wraps (every ~49 days).
    if (gestureIsStarting && openGestures == 0 && (juce::uint32) (now - lastEventTime) > (juce::uint32) minInterval)
        beginStep();

    lastEventTime = now;

    if (gestureIsStarting)
        ++openGestures;
    else if (openGestures > 0) // an unmatched end must not block every later step
        --openGestures;

    publish();
}

void ORNqUndoManager::beginStep()
{
    states.erase (states.begin() + index + 1, states.end());

    // The state left behind keeps the values from before this gesture; the new live state
    // starts from them and follows the changes to come.
    states.push_back (states[(size_t) index]);
    ++index;

    if (getNumStates() > maxStates)
    {
        states.erase (states.begin());
        --index;
    }
}

void ORNqUndoManager::stepUndo() noexcept
{
    applying = true;
    index = juce::jmax (index - 1, 0);
}

void ORNqUndoManager::stepRedo() noexcept
{
    applying = true;
    index = juce::jmin (index + 1, getNumStates() - 1);
}

void ORNqUndoManager::finishApplying()
{
    applying = false;
    publish();
}

void ORNqUndoManager::publish()
{
    if (owner == nullptr)
        return;

    // Sent after every event even when unchanged: the menus only listen, they never ask.
    owner->setNonAutomatableValue (nullptr, NonAutomatableParamId::canUndo, juce::var (canUndo()));
    owner->setNonAutomatableValue (nullptr, NonAutomatableParamId::canRedo, juce::var (canRedo()));
}
