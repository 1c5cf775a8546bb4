#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <deque>
#include <mutex>

class ORNqParamsManager;

/** Brings the host's state calls onto the message thread, where the registry and every
    listener of it (the editor's controls among them) live. A state set on another thread waits
    here until the message thread applies it; a get-state asked for meanwhile answers with the
    newest waiting state rather than the one it is about to replace. */
class PluginStateHandOver : private juce::AsyncUpdater
{
public:
    explicit PluginStateHandOver (ORNqParamsManager& params);
    ~PluginStateHandOver() override;

    /** Any thread. Bytes that do not form a state of this plug-in are dropped at once. */
    void setState (const void* data, int size);

    /** Any thread. Replaces the block's contents: the state as the host sees it, the values it
        has set that are still on their way included. */
    void getState (juce::MemoryBlock& destination);

    /** Applies the states still waiting, oldest first. */
    void applyPendingStates();

private:
    void handleAsyncUpdate() override;
    static bool isOnMessageThread();

    // The bytes as the host gave them, and the tree read from them once, on the host's thread.
    struct WaitingState
    {
        juce::MemoryBlock bytes;
        juce::ValueTree tree;
    };

    ORNqParamsManager& params;
    std::mutex pendingLock;
    std::deque<WaitingState> pending;
    bool applying = false; // message thread only

    JUCE_DECLARE_NON_COPYABLE (PluginStateHandOver)
};
