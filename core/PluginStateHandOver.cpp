#include "core/PluginStateHandOver.h"

#include "core/ORNqParamsManager.h"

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

void PluginStateHandOver::noteStateCall()
{
    forEachHostParameter (params, [] (WfDawParameter& p)
                          { p.noteStateCallStarted(); });
}

void PluginStateHandOver::setState (const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return;

    // Before anything else: what the plug-in reports from now on may never reach the host.
    noteStateCall();

    // Read and checked in full before any of it is applied: bytes that would change nothing
    // never stand in for the current state, and a state cannot fail half way through reading.
    auto contents = PluginStateTree::readContents (PluginStateTree::read (data, (size_t) size), false);

    if (!contents.has_value())
        return;

    if (isOnMessageThread())
    {
        // Earlier states first: they were set before this one.
        applyPendingStates();
        applySafely (*contents);
        return;
    }

    {
        const std::lock_guard<std::mutex> guard (pendingLock);

        // One state waits at most: a newer one is folded into it, which has the effect of
        // applying both in order (rows and settings the newer one lacks stay the older one's).
        if (waiting != nullptr)
            waiting->foldIn (*contents);
        else
            waiting = std::make_unique<PluginStateTree::Contents> (std::move (*contents));

        // A host reads its parameters back as soon as this returns: they show the loaded
        // values at once, and the registry follows when the message thread applies the state.
        // Until then nothing older than this state replaces them, the host's changes still on
        // their way included.
        const auto shown = params.captureState (applying.get(), waiting.get(), false).rows;

        for (int id = 0; id < numAutomatableParams; ++id)
            if (auto* parameter = params.getDawParameter (id))
                parameter->showValueAhead (id == snapshot ? (float) shown.current : shown.values[(size_t) shown.current][(size_t) id]);
    }

    triggerAsyncUpdate();
}

void PluginStateHandOver::getState (juce::MemoryBlock& destination)
{
    noteStateCall();

    if (isOnMessageThread())
    {
        applyPendingStates();

        // What the host has handed over is taken now rather than a turn later: the host reads
        // its parameters right after the save, and they must agree with it. (A listener that
        // asks while a state is being applied gets the state as it stands.)
        if (!applyingNow)
            params.settleOnMessageThread();

        write (ORNqParamsManager::writeStateTree (params.captureState (nullptr, nullptr, true)), destination);
        return;
    }

    waitForMessageThread();

    ORNqParamsManager::SavedState state;

    {
        // With the lock: the hold on the host's later changes ends under it, once the message
        // thread has applied the states, so those changes are not in the rows while the states
        // still count here.
        const std::lock_guard<std::mutex> guard (pendingLock);
        state = params.captureState (applying.get(), waiting.get(), true);
    }

    write (ORNqParamsManager::writeStateTree (state), destination);
}

void PluginStateHandOver::waitForMessageThread()
{
    // The save holds what the plug-in will hold either way; this lets the host's copies catch
    // up with it too. Each round lets the message thread take what was posted before it, which
    // may post more (a snapshot chosen by the host schedules its recall).
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, settleTimeMs.load());

    for (int round = 0; round < 4; ++round)
    {
        const auto statesWaiting = getNumWaitingStates() > 0;

        if (!statesWaiting && !params.hasWorkOnItsWay())
            return;

        const auto now = juce::Time::getMillisecondCounter();

        if ((int) (deadline - now) <= 0)
            return;

        auto taken = std::make_shared<juce::WaitableEvent>();

        if (!juce::MessageManager::callAsync ([taken]
                                              { taken->signal(); }))
            return;

        if (!taken->wait ((double) (int) (deadline - now)))
            return;
    }
}

void PluginStateHandOver::write (const juce::ValueTree& state, juce::MemoryBlock& destination)
{
    destination.reset();
    juce::MemoryOutputStream out (destination, false);
    state.writeToStream (out);
}

void PluginStateHandOver::applySafely (const PluginStateTree::Contents& contents)
{
    // Nothing may be thrown into the host, and a state that fails while it is applied (a
    // listener that throws) is not tried again: what it applied until then stays.
    try
    {
        params.applyState (contents);
    }
    catch (...)
    {
    }
}

void PluginStateHandOver::applyPendingStates()
{
    // A listener that asks for the state while one is being applied gets the state as it
    // stands; the waiting states are not applied a second time from inside the first.
    if (applyingNow)
        return;

    const juce::ScopedValueSetter<bool> applyingWhileHere (applyingNow, true);

    for (;;)
    {
        {
            const std::lock_guard<std::mutex> guard (pendingLock);

            if (waiting == nullptr)
                return;

            applying = std::move (waiting);
        }

        applySafely (*applying);

        // Counted for a save until applied, so that a save on another thread never sees neither
        // the state nor its result. The newest state's values are what the host reads from then
        // on; an older one's are only ever on their way to them. A state set from now on shows
        // its values again, under this lock.
        const std::lock_guard<std::mutex> guard (pendingLock);
        applying.reset();

        if (waiting == nullptr)
            forEachHostParameter (params, [] (WfDawParameter& p) { p.finishStateLoad(); });
    }
}

int PluginStateHandOver::getNumWaitingStates() const
{
    const std::lock_guard<std::mutex> guard (pendingLock);
    return (applying != nullptr ? 1 : 0) + (waiting != nullptr ? 1 : 0);
}

void PluginStateHandOver::handleAsyncUpdate()
{
    applyPendingStates();
}
