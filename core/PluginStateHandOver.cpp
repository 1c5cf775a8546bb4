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

    // Checked here rather than when applied: bytes that would change nothing must not stand
    // in for the current state in a get-state that comes before the message thread.
    std::array<float, numAutomatableParams> values;

    if (! params.getValuesStateWouldApply (data, size, values))
        return;

    {
        const std::lock_guard<std::mutex> guard (pendingLock);
        pending.emplace_back (data, (size_t) size);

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
    if (isOnMessageThread())
    {
        applyPendingStates();
    }
    else
    {
        const std::lock_guard<std::mutex> guard (pendingLock);

        if (! pending.empty())
        {
            destination = pending.back();
            return;
        }
    }

    destination.reset();
    juce::MemoryOutputStream out (destination, false);
    params.createStateTree().writeToStream (out);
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
        juce::MemoryBlock state;

        {
            const std::lock_guard<std::mutex> guard (pendingLock);

            if (pending.empty())
                return;

            state = pending.front();

            // The newest state's changes reach the host as it is applied; an older one's would
            // only replace the newer values the host already reads. A state set while this one
            // is applied shows its values again, under this lock.
            if (pending.size() == 1)
                forEachHostParameter (params, [] (WfDawParameter& p) { p.releaseShownValue(); });
        }

        params.setStateFromData (state.getData(), (int) state.getSize(), false);
        forEachHostParameter (params, [] (WfDawParameter& p) { p.finishStateLoad(); });

        // Taken off the queue only once applied, so that a get-state on another thread never
        // sees neither the waiting state nor its result.
        const std::lock_guard<std::mutex> guard (pendingLock);
        pending.pop_front();
    }
}

void PluginStateHandOver::handleAsyncUpdate()
{
    applyPendingStates();
}
