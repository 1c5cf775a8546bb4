#pragma once

#include <juce_core/juce_core.h>

namespace testing
{
/** Holds a JUCE thread of a given name before the first line of its entry, as a busy machine
    does that has not run it yet, until the test lets it go. Only the thread-stop test executable
    has the gate: it is linked with pthread_create and pthread_cancel wrapped, and in it any
    thread killed by force (JUCE's stopThread giving up on a thread) ends the process at once
    with a message saying so, before the killer can free what the thread still uses. */
class ThreadStartGate
{
public:
    /** The next JUCE thread started with this name is held; one at a time. */
    explicit ThreadStartGate (const juce::String& threadName);

    /** Lets a held thread go if the test has not. */
    ~ThreadStartGate();

    /** Whether the thread has been started and is held (waits up to timeoutMs for it). */
    bool waitUntilHeld (int timeoutMs);

    /** Lets the held thread run its entry. */
    void release();

    /** Whether the released thread's entry has run to its end (waits up to timeoutMs). */
    bool waitUntilEnded (int timeoutMs);

    ThreadStartGate (const ThreadStartGate&) = delete;
    ThreadStartGate& operator= (const ThreadStartGate&) = delete;
};
} // namespace testing
