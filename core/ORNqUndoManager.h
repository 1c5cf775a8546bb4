#pragma once

#include "core/ORNqParamCatalogue.h"
#include "core/WfParamsManager.h"

#include <array>
#include <functional>
#include <vector>

/** A short history of whole automatable states. Change gestures decide when a step begins:
    a begin while no gesture is open, after more than 500 ms of quiet. Publishes "CAN UNDO"
    and "CAN REDO" after every gesture event. Message thread. */
class ORNqUndoManager : public WfParamsManager::AutomatableParamListener
{
public:
    using State = std::array<float, numAutomatableParams>;
    using Clock = std::function<juce::uint32()>;

    /** Starts with one state of zeros; the parameter set writes the defaults into it. */
    explicit ORNqUndoManager (WfParamsManager* owner);

    /** Replaces the millisecond counter (tests); the time of the last event restarts at its now. */
    void setClock (Clock newClock);

    /** Writes the value into the live state, whatever its source. */
    void automatableParamChanged (int id, float value) override;
    void automatableParamGestureChanged (int id, bool gestureIsStarting) override;

    bool canUndo() const noexcept { return index > 0; }
    bool canRedo() const noexcept { return index + 1 < getNumStates(); }
    /** The live state's value; 0 for an id outside 0 to 30. */
    float getCurrentStateValue (int id) const noexcept;

    int getIndex() const noexcept { return index; }
    int getNumStates() const noexcept { return (int) states.size(); }
    bool isApplying() const noexcept { return applying; }

    /** Moves to the previous state and ignores gestures until finishApplying. */
    void stepUndo() noexcept;
    /** Moves to the next state and ignores gestures until finishApplying. */
    void stepRedo() noexcept;
    /** Ends the application of a state and publishes "CAN UNDO" and "CAN REDO". */
    void finishApplying();

private:
    void beginStep();
    void publish();

    WfParamsManager* owner;
    int minInterval = 500;
    int maxStates = 33;
    int openGestures = 0;
    bool applying = false;
    int index = 0;
    juce::uint32 lastEventTime = 0;
    std::vector<State> states;
    Clock clock { &juce::Time::getApproximateMillisecondCounter };

    JUCE_DECLARE_NON_COPYABLE (ORNqUndoManager)
};
