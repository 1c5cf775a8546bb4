#include "core/PluginStateHandOver.h"

#include "core/ORNqParamsManager.h"
#include "core/PluginStateTree.h"

#include <array>

namespace
{
template <typename Function>
void forEachHostParameter (ORNqParamsManager& params, Function&& function)
{
    for (int id = 0; id < numAutomatableParams; ++id)
        if (auto* parameter = params.getDawParameter (id))
            function (*parameter);
}
} // namespace

PluginStateHandOver::PluginStateHandOver (ORNqParamsManager& p) : params (p) {}

PluginStateHandOver::~PluginStateHandOver()
{
    cancelPendingUpdate();
}

bool PluginStateHandOver::isOnMessageThread()
{
    // Without a message manager there is no other thread to hand over to.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->isThisTheMessageThread();
}

void PluginStateHandOver::setState (const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return;

    if (isOnMessageThread())
    {
        // Earlier states first: they were set before this one.
        applyPendingStates();
        params.setStateFromData (data, size, false);
        return;
    }

    // Before anything else: what the plug-in reports from now on may never reach the host.
    forEachHostParameter (params, [] (WfDawParameter& p) { p.noteStateCallStarted(); });

    // Checked here rather than when applied: bytes that would change nothing must not stand
    // in for the current state in a get-state that comes before the message thread.
    auto tree = PluginStateTree::read (data, (size_t) size);
    std::array<float, numAutomatableParams> values;

    if (! params.getValuesStateWouldApply (tree, values))
        return;

    {
        const std::lock_guard<std::mutex> guard (pendingLock);
        pending.push_back ({ juce::MemoryBlock (data, (size_t) size), std::move (tree) });

        // A host reads its parameters back as soon as this returns: they show the loaded
        // values at once, and the registry follows when the message thread applies the state.
        // Until then nothing older than this state replaces them.
        for (int id = 0; id < numAutomatableParams; ++id)
            if (auto* parameter = params.getDawParameter (id))
                parameter->showValueAhead (values[(size_t) id]);
    }

    triggerAsyncUpdate();
}

void PluginStateHandOver::getState (juce::MemoryBlock& destination)
{
    juce::ValueTree state;

    if (isOnMessageThread())
    {
        applyPendingStates();
    }
    else
    {
        const std::lock_guard<std::mutex> guard (pendingLock);

        if (! pending.empty())
        {
            // Built under the lock: once the message thread has applied the waiting state, the
            // rows would no longer show which values are the state's and which the host's.
            if (! params.hasHostChangesOnTheirWay())
            {
                destination = pending.back().bytes;
                return;
            }

            state = params.createStateTreeAfter (pending.back().tree);
        }
    }

    if (! state.isValid())
        state = params.createStateTree();

    destination.reset();
    juce::MemoryOutputStream out (destination, false);
    state.writeToStream (out);
}

void PluginStateHandOver::applyPendingStates()
{
    // A listener that asks for the state while one is being applied gets the state as it
    // stands; the waiting states are not applied a second time from inside the first.
    if (applying)
        return;

    const juce::ScopedValueSetter<bool> applyingNow (applying, true);

    for (;;)
    {
        juce::ValueTree state;

        {
            const std::lock_guard<std::mutex> guard (pendingLock);

            if (pending.empty())
                return;

            state = pending.front().tree;
        }

        params.setStateFromTree (state, false);

        // Taken off the queue only once applied, so that a get-state on another thread never
        // sees neither the waiting state nor its result. The newest state's values are what
        // the host reads from then on; an older one's are only ever on their way to them. A
        // state set from now on shows its values again, under this lock.
        const std::lock_guard<std::mutex> guard (pendingLock);
        pending.pop_front();

        if (pending.empty())
            forEachHostParameter (params, [] (WfDawParameter& p) { p.finishStateLoad(); });
    }
}

void PluginStateHandOver::handleAsyncUpdate()
{
    applyPendingStates();
}
