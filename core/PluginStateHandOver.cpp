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

// Every instance of the module shares one message thread: once a save has found it too busy,
// the next saves (a host saving a project of many instances) do not wait for it again until it
// has caught up with what that save posted.
std::atomic<bool> messageThreadBehind { false };

void noteMessageThreadBehind()
{
    if (! messageThreadBehind.exchange (true))
        juce::MessageManager::callAsync ([]
                                         { messageThreadBehind = false; });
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

void PluginStateHandOver::noteStateCallStarted (bool settingState)
{
    // Every parameter looks at the count before it rises: a gesture the message thread ends
    // during the very first call waits for it like any other.
    forEachHostParameter (params, [this] (WfDawParameter& p)
                          { p.countHostCallsIn (hostCallsUnderWay); });
    ++hostCallsUnderWay;
    forEachHostParameter (params, [this, settingState] (WfDawParameter& p)
                          { p.noteStateCallStarted (settingState, &hostCallsUnderWay); });
}

void PluginStateHandOver::noteStateCallEnded()
{
    forEachHostParameter (params, [] (WfDawParameter& p)
                          { p.noteStateCallEnded(); });
}

void PluginStateHandOver::leaveStateCall (bool settingState)
{
    // What the message thread tells the host after a set must wait until the call has returned
    // in full: JUCE's VST3 wrapper drops it until then, and the host would still hand back its
    // copy of an older report as its own change. Nothing the plug-in can see tells when the
    // wrapper lowers its flag after this return, so this is the last thing done here.
    if (settingState)
        setCallLeft = true;

    if (--hostCallsUnderWay == 0 && (setCallLeft.exchange (false) || isGestureOwed()))
        triggerAsyncUpdate();
}

bool PluginStateHandOver::isGestureOwed()
{
    bool owed = false;
    forEachHostParameter (params, [&owed] (WfDawParameter& p)
                          { owed = owed || p.isGestureOwed(); });
    return owed;
}

void PluginStateHandOver::setState (const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return;

    // Before anything else: what the plug-in reports from now on may never reach the host.
    noteStateCallStarted (true);

    const struct Leaving
    {
        ~Leaving()
        {
            handOver.noteStateCallEnded();

            if (handOver.setStateHook != nullptr)
                handOver.setStateHook (SetStep::leaving);

            handOver.leaveStateCall (true);
        }

        PluginStateHandOver& handOver;
    } leaving { *this };

    if (setStateHook != nullptr)
        setStateHook (SetStep::entered);

    // Read and checked in full before any of it is applied: bytes that would change nothing
    // never stand in for the current state, and a state cannot fail half way through reading.
    auto contents = PluginStateTree::readContents (PluginStateTree::read (data, (size_t) size), false);

    if (! contents.has_value())
        return;

    if (isOnMessageThread())
    {
        // Earlier states first, then the host's changes made before this one: the state keeps
        // what it does not set, and what it sets wins over them.
        applyPendingStates();
        params.settleOnMessageThread();
        applySafely (*contents);
        return;
    }

    {
        const std::lock_guard<std::mutex> guard (pendingLock);

        // The host's changes still on their way are older than the state: they are applied
        // before it, so that it keeps those it does not set.
        if (auto changes = params.takeHostChangesOnTheirWay (applying.get(), waiting.get()))
        {
            if (waiting != nullptr)
                waiting->foldIn (*changes);
            else
                waiting = std::make_unique<PluginStateTree::Contents> (std::move (*changes));
        }

        // One state waits at most: a newer one is folded into it, which has the effect of
        // applying both in order (rows and settings the newer one lacks stay the older one's).
        if (waiting != nullptr)
            waiting->foldIn (*contents);
        else
            waiting = std::make_unique<PluginStateTree::Contents> (std::move (*contents));

        showWaitingStateAhead();
    }

    if (setStateHook != nullptr)
        setStateHook (SetStep::shown);

    triggerAsyncUpdate();
}

void PluginStateHandOver::showWaitingStateAhead()
{
    // A host reads its parameters back as soon as its call returns: they show the waiting
    // values at once, and the registry follows when the message thread applies the state.
    // Until then nothing older than this state replaces them.
    const auto shown = params.captureState (applying.get(), waiting.get(), false).rows;

    for (int id = 0; id < numAutomatableParams; ++id)
        if (auto* parameter = params.getDawParameter (id))
            parameter->showValueAhead (id == snapshot ? (float) shown.current : shown.values[(size_t) shown.current][(size_t) id]);
}

void PluginStateHandOver::getState (juce::MemoryBlock& destination)
{
    noteStateCallStarted (false);

    const struct Leaving
    {
        ~Leaving()
        {
            handOver.noteStateCallEnded();
            handOver.leaveStateCall (false);
        }

        PluginStateHandOver& handOver;
    } leaving { *this };

    // Nothing is applied, shown or reported here: the save is worked out from what is held and
    // what is on its way, and the message thread takes that in its own time. Off it, it is
    // first given the chance to, so that the host's copies catch up with the save too.
    if (! isOnMessageThread())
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

bool PluginStateHandOver::waitForMessageThread()
{
    // Each round lets the message thread take what was posted before it, which may post more
    // (a snapshot chosen by the host schedules its recall).
    const auto caughtUp = [this]
    { return getNumWaitingStates() == 0 && ! params.hasWorkOnItsWay(); };

    if (caughtUp())
        return true;

    const auto settleTime = juce::jmax (0, settleTimeMs.load());

    if (settleTime == 0 || messageThreadBehind.load())
        return false;

    ++savesThatWaited;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) settleTime;

    for (int round = 0; round < 4; ++round)
    {
        const auto left = (int) (deadline - juce::Time::getMillisecondCounter());
        auto taken = std::make_shared<juce::WaitableEvent>();

        if (left <= 0 || ! juce::MessageManager::callAsync ([taken]
                                                            { taken->signal(); }))
        {
            noteMessageThreadBehind();
            return false;
        }

        if (! taken->wait ((double) left))
        {
            noteMessageThreadBehind();
            return false;
        }

        if (caughtUp())
            return true;
    }

    return caughtUp();
}

void PluginStateHandOver::write (const juce::ValueTree& state, juce::MemoryBlock& destination)
{
    destination.reset();
    juce::MemoryOutputStream out (destination, false);
    state.writeToStream (out);
}

bool PluginStateHandOver::applySafely (const PluginStateTree::Contents& contents)
{
    // Nothing may be thrown into the host, and a state that fails while it is applied (a
    // listener that throws) is not tried again: what it applied until then stays.
    try
    {
        params.applyState (contents);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void PluginStateHandOver::applyPendingStates()
{
    // A listener that asks for the state while one is being applied gets the state as it
    // stands; the waiting states are not applied a second time from inside the first.
    if (applyingNow)
        return;

    const juce::ScopedValueSetter<bool> applyingWhileHere (applyingNow, true);
    bool failed = false;

    for (;;)
    {
        {
            const std::lock_guard<std::mutex> guard (pendingLock);

            if (waiting == nullptr)
                break;

            applying = std::move (waiting);
        }

        failed = ! applySafely (*applying) || failed;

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

    // A state that failed half way left values the host was shown but the plug-in never took:
    // the host reads what the plug-in holds instead.
    if (failed)
        for (int id = 0; id < numAutomatableParams; ++id)
            if (auto* parameter = params.getDawParameter (id))
                parameter->showHeldValue (params.getAutomatableValue (id));
}

int PluginStateHandOver::getNumWaitingStates() const
{
    const std::lock_guard<std::mutex> guard (pendingLock);
    return (applying != nullptr ? 1 : 0) + (waiting != nullptr ? 1 : 0);
}

void PluginStateHandOver::handleAsyncUpdate()
{
    applyPendingStates();

    if (hostCallsUnderWay.load() == 0)
        forEachHostParameter (params, [] (WfDawParameter& p)
                              { p.tellHostAfterStateCalls(); });
}
