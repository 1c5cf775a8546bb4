#include "core/PluginStateHandOver.h"

#include "core/ORNqParamsManager.h"

#include <vector>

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

        showWaitingStateAhead();
    }

    triggerAsyncUpdate();
}

void PluginStateHandOver::showWaitingStateAhead()
{
    // A host reads its parameters back as soon as its call returns: they show the waiting
    // values at once, and the registry follows when the message thread applies the state.
    // Until then nothing older than this state replaces them, the host's changes still on
    // their way included.
    const auto shown = params.captureState (applying.get(), waiting.get(), false).rows;

    for (int id = 0; id < numAutomatableParams; ++id)
        if (auto* parameter = params.getDawParameter (id))
            parameter->showValueAhead (id == snapshot ? (float) shown.current : shown.values[(size_t) shown.current][(size_t) id]);
}

bool PluginStateHandOver::showSavedRowAhead (const ORNqParamsManager::StateRows& saved)
{
    const auto row = (size_t) saved.current;
    std::vector<WfDawParameter*> behind;

    for (int id = 0; id < numAutomatableParams; ++id)
        if (auto* parameter = params.getDawParameter (id))
            if (!parameter->reads (id == snapshot ? (float) saved.current : saved.values[row][(size_t) id]))
                behind.push_back (parameter);

    if (behind.empty())
        return false;

    // The rows as saved (the host's changes on their way land in the rows in use when each
    // was made) and the number of the one in use wait to be applied like a state of the host's:
    // the message thread, once it gets there, ends where it was heading anyway.
    PluginStateTree::Contents contents;

    for (size_t r = 0; r < saved.values.size(); ++r)
        for (size_t id = 0; id < (size_t) numAutomatableParams; ++id)
            if ((int) id != snapshot)
                contents.setRowValue (r, id, saved.values[r][id]);

    contents.setRowValue (0, (size_t) snapshot, (float) saved.current);

    if (waiting != nullptr)
        waiting->foldIn (contents);
    else
        waiting = std::make_unique<PluginStateTree::Contents> (std::move (contents));

    showWaitingStateAhead();

    // Unlike after a load, nothing of the host's own brings its copies up to date: the
    // values the host did not read yet are reported to it.
    for (auto* parameter : behind)
        parameter->reportShownValue();

    return true;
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

    const auto caughtUp = waitForMessageThread();

    ORNqParamsManager::SavedState state;
    bool shownAhead = false;

    {
        // With the lock: the hold on the host's later changes ends under it, once the message
        // thread has applied the states, so those changes are not in the rows while the states
        // still count here.
        const std::lock_guard<std::mutex> guard (pendingLock);
        state = params.captureState (applying.get(), waiting.get(), true);

        // A busy message thread has not caught up within the settle time: what it still has to
        // do (the recall of a row the host chose, say) is in the save, but not yet in what the
        // host reads. From now on the host reads what it saved, as after a load of it.
        if (!caughtUp)
            shownAhead = showSavedRowAhead (state.rows);
    }

    if (shownAhead)
        triggerAsyncUpdate();

    write (ORNqParamsManager::writeStateTree (state), destination);
}

bool PluginStateHandOver::waitForMessageThread()
{
    // The save holds what the plug-in will hold either way; this lets the host's copies catch
    // up with it too. Each round lets the message thread take what was posted before it, which
    // may post more (a snapshot chosen by the host schedules its recall).
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, settleTimeMs.load());

    for (int round = 0; round < 4; ++round)
    {
        const auto statesWaiting = getNumWaitingStates() > 0;

        if (!statesWaiting && !params.hasWorkOnItsWay())
            return true;

        const auto now = juce::Time::getMillisecondCounter();

        if ((int) (deadline - now) <= 0)
            return false;

        auto taken = std::make_shared<juce::WaitableEvent>();

        if (!juce::MessageManager::callAsync ([taken]
                                              { taken->signal(); }))
            return false;

        if (!taken->wait ((double) (int) (deadline - now)))
            return false;
    }

    return getNumWaitingStates() == 0 && !params.hasWorkOnItsWay();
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
            forEachHostParameter (params, [] (WfDawParameter& p)
                                  { p.finishStateLoad(); });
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
