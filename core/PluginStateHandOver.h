#pragma once

#include "core/ORNqParamsManager.h"
#include "core/PluginStateTree.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

/** Brings the host's state calls onto the message thread, where the registry and every
    listener of it (the editor's controls among them) live. A state set on another thread is
    read and checked there, then waits here until the message thread applies it; states that
    arrive meanwhile are folded into the one waiting, and so are the host's changes still on
    their way when one arrives. A state asked for at any moment, on any thread, holds what the
    plug-in holds once everything handed to it has been applied, and changes nothing. */
class PluginStateHandOver : private juce::AsyncUpdater
{
public:
    explicit PluginStateHandOver (ORNqParamsManager& params);
    ~PluginStateHandOver() override;

    /** Any thread. Bytes that do not form a state of this plug-in are dropped at once. */
    void setState (const void* data, int size);

    /** Any thread. Replaces the block's contents with the state the plug-in holds once what it
        has been handed is applied. Off the message thread it first lets the message thread take
        what is on its way (for at most the settle time), so that what the host reads right
        after the save agrees with it; while the message thread has not taken what an earlier
        save waited for, no save waits for it. */
    void getState (juce::MemoryBlock& destination);

    /** Message thread: applies the states still waiting. A state that fails while it is
        applied is dropped, and keeps what it applied until then, which the host then reads. */
    void applyPendingStates();

    /** Any thread: how many of the host's states wait for the message thread, the one it is
        applying included. */
    int getNumWaitingStates() const;

    /** How long a save off the message thread waits for it at most (ms); 0 never waits. */
    void setSettleTime (int milliseconds) noexcept { settleTimeMs = milliseconds; }

    /** How many saves have waited for the message thread (for tests). */
    int getNumSavesThatWaited() const noexcept { return savesThatWaited.load(); }

    /** For tests: called on the calling thread as a set state is entered, once its values are
        shown, and as the call is about to return to the host, so that a test can make other
        threads act at those moments. */
    enum class SetStep
    {
        entered,
        shown,
        leaving
    };

    void setSetStateHook (std::function<void (SetStep)> hook) { setStateHook = std::move (hook); }

    static constexpr int defaultSettleTimeMs = 500;

private:
    void handleAsyncUpdate() override;
    static bool isOnMessageThread();
    bool applySafely (const PluginStateTree::Contents& contents);

    /** True once nothing is left on its way to the message thread. */
    bool waitForMessageThread();

    /** With the pending lock: the host reads the waiting state's values from now on. */
    void showWaitingStateAhead();

    void noteStateCallStarted (bool settingState);
    void noteStateCallEnded();
    /** Last of all as a state call returns to the host. */
    void leaveStateCall (bool settingState);
    /** Any thread: a parameter's gesture waits for the host's state calls to return. */
    bool isGestureOwed();
    static void write (const juce::ValueTree& state, juce::MemoryBlock& destination);

    ORNqParamsManager& params;
    mutable std::mutex pendingLock;

    // The state the message thread is applying, and the newer ones folded into one; both count
    // for a save until the message thread is done with them.
    std::unique_ptr<PluginStateTree::Contents> applying, waiting;
    bool applyingNow = false; // message thread only
    std::atomic<int> settleTimeMs { defaultSettleTimeMs };
    std::atomic<int> savesThatWaited { 0 };
    // The host's state calls that have not returned yet, and whether a set is among those that
    // returned since the message thread was last asked to tell the host its values again.
    std::atomic<int> hostCallsUnderWay { 0 };
    std::atomic<bool> setCallLeft { false };
    std::function<void (SetStep)> setStateHook;

    JUCE_DECLARE_NON_COPYABLE (PluginStateHandOver)
};
