/*
 * Animates bounds and alpha with one task per component, advanced by vertical blanks or by
 * advanceBy(). A task whose step is over clears its busy flag but stays listed until a 100 ms
 * timer collects it, which deletes it, runs its end callback and sends the messages. The same
 * timer drives the sequence queue: collecting the front step's task starts the next step.
 * Callbacks and component listeners may delete tasks in the middle of a call, so weak references
 * are checked before members are used again.
 */
#include "controls/WfVBlankComponentAnimator.h"

// Compares only the start of the text, so whatever follows the event name is ignored: "AnimEnd:
// knob" gives the end event. Text that matches no name gives none.
int parseAnimationEvent (const juce::String& message)
{
    // Longer names first where one is the prefix of another.
    static const std::pair<const char*, WfAnimationEvent> prefixes[] {
        { "AnimStart", WfAnimationEvent::start },
        { "AnimEnd", WfAnimationEvent::end },
        { "AnimCancelled", WfAnimationEvent::cancelled },
        { "AnimAllCancelled", WfAnimationEvent::allCancelled },
        { "AnimSequenceStart", WfAnimationEvent::sequenceStart },
        { "AnimSequenceEnd", WfAnimationEvent::sequenceEnd },
    };

    for (const auto& [prefix, event] : prefixes)
        if (message.startsWith (prefix))
            return (int) event;

    return (int) WfAnimationEvent::none;
}

//==============================================================================
/** One component's animation, advanced on the vertical blank of the display showing it. */
class WfVBlankComponentAnimator::InternalAnimationTask : private juce::ComponentListener
{
public:
    InternalAnimationTask (WfVBlankComponentAnimator& ownerIn, juce::Component* c, std::function<void()> start,
                           std::function<void()> end)
        : owner (ownerIn), component (c), onStart (std::move (start)), onEnd (std::move (end))
    {
        // Runs before the clock is read, so time spent in the callback does not count towards the
        // first frame. The task is not in the owner's list yet, so isAnimating() is still false
        // here.
        if (onStart)
            onStart();

        lastBlankMs = owner.clock();
        vBlank = std::make_unique<juce::VBlankAttachment> (c, [this] { vBlankCallback(); });
        c->addComponentListener (this);
    }

    ~InternalAnimationTask() override
    {
        // The end callback runs on every deletion, so a cancelled animation calls it too. It comes
        // first, while the proxy and the other members still exist.
        if (onEnd)
            onEnd();

        if (component != nullptr)
            component->removeComponentListener (this);

        vBlank.reset();
        deleteProxy();
        onStart = nullptr;
        onEnd = nullptr;
    }

    // Gives a new or a running task its target, starting from the component's present bounds and
    // alpha.
    void reset (juce::Rectangle<int> bounds, float alpha, int durationMs, bool useProxy, double startSpeed,
                double endSpeed, bool movingAllowed, bool visibilityStep)
    {
        elapsedMs = 0;
        // At least 1 ms, because advance() divides by it.
        totalMs = juce::jmax (1, durationMs);
        // A finished task that is given a new target before the timer collects it runs again.
        busy = true;
        lastProgress = 0.0;
        destination = bounds;
        destinationAlpha = alpha;

        moving = bounds != component->getBounds() && movingAllowed;
        changingAlpha = alpha != component->getAlpha();

        // The edges are kept as doubles so that rounding to whole pixels does not add up from
        // frame to frame.
        left = component->getX();
        top = component->getY();
        right = component->getRight();
        bottom = component->getBottom();
        currentAlpha = component->getAlpha();

        // Scales the speeds so that the whole way is covered at t = 1, where progressAt() gives
        // (start + 2 * middle + end) / 4. Start and end speeds of 0 give k = 2, an ease in and
        // out; speeds of 1 give k = 1, a steady pace.
        const auto k = 4.0 / (startSpeed + endSpeed + 2.0);
        startSpeedScaled = juce::jmax (0.0, startSpeed * k);
        midSpeed = k;
        endSpeedScaled = juce::jmax (0.0, endSpeed * k);

        // The old proxy has to go before a new one is made: its destructor shows the component
        // again, and a new proxy swaps places only with a visible component.
        deleteProxy();

        if (useProxy)
            proxy = new WfProxyComponent (*component);

        if (visibilityStep)
            component->setVisible (! useProxy);
    }

    // The vertical-blank attachment keeps a plain pointer to its component: let it go while
    // the component still exists, or its destructor would touch a deleted one.
    void componentBeingDeleted (juce::Component& c) override
    {
        vBlank.reset();
        c.removeComponentListener (this);
    }

    /** The speed profile: the share of the way covered after t (0..1) of the time. */
    static double progressAt (double t, double start, double middle, double end)
    {
        // Speed changes linearly from start to middle in the first half and from middle to end in
        // the second. With speeds 0, 2 and 0, a quarter of the time covers 0.125 of the way and
        // half the time covers 0.5.
        if (t < 0.5)
            return t * (start + t * (middle - start));

        const auto u = t - 0.5;
        return 0.5 * (start + 0.5 * (middle - start)) + u * (middle + u * (end - middle));
    }

    // Moves the step on by ms and returns true while there is more to do. Once the time is up, or
    // nothing is left to change, it applies the destination through finish() and returns false.
    bool advance (int ms)
    {
        // While a proxy exists, only the proxy moves; the real component gets its final state in
        // finish().
        auto* target = proxy != nullptr ? static_cast<juce::Component*> (proxy.getComponent()) : component.getComponent();

        if (target == nullptr)
        {
            finish();
            return false;
        }

        elapsedMs += ms;
        const auto t = elapsedMs / (double) totalMs;

        if (t >= 0.0 && t < 1.0)
        {
            const auto p = progressAt (t, startSpeedScaled, midSpeed, endSpeedScaled);
            // Turns overall progress into a share of the way still left, since the values below
            // start from their current position. Going from 0.5 to 0.75 means covering half of the
            // rest.
            const auto delta = (p - lastProgress) / (1.0 - lastProgress);
            lastProgress = p;

            if (delta < 1.0)
            {
                // This local hides the member of the same name; the member is set by the callers
                // from the return value.
                bool busy = false;
                const juce::WeakReference<InternalAnimationTask> self (this);

                if (moving)
                {
                    left += (destination.getX() - left) * delta;
                    top += (destination.getY() - top) * delta;
                    right += (destination.getRight() - right) * delta;
                    bottom += (destination.getBottom() - bottom) * delta;

                    const juce::Rectangle<int> bounds (juce::roundToInt (left), juce::roundToInt (top),
                                                       juce::roundToInt (right - left), juce::roundToInt (bottom - top));

                    // If rounding reaches the destination early and alpha is not changing, nothing
                    // marks the step as busy and it finishes before its time is up.
                    if (bounds != destination)
                    {
                        target->setBounds (bounds);
                        busy = true;
                    }
                }

                // A listener of the bounds change may have ended this animation.
                if (self == nullptr)
                    return false;

                if (changingAlpha)
                {
                    currentAlpha += (destinationAlpha - currentAlpha) * delta;
                    target->setAlpha ((float) currentAlpha);
                    busy = true;
                }

                if (busy)
                    return true;
            }
        }

        finish();
        return false;
    }

    // Keeps running after the step is over, until the timer collects the task; each further blank
    // then goes through finish() again.
    void vBlankCallback()
    {
        const juce::WeakReference<InternalAnimationTask> self (this);
        const auto now = owner.clock();
        const auto result = advance ((int) (now - lastBlankMs));

        // Listeners called during advance() may have deleted this task, so no member may be
        // touched before this check.
        if (self == nullptr)
            return;

        lastBlankMs = now;
        busy = result;

        if (component != nullptr)
            component->repaint();
    }

    void finish()
    {
        if (component == nullptr)
            return;

        const juce::WeakReference<InternalAnimationTask> self (this);
        component->setAlpha (destinationAlpha);

        if (moving)
            component->setBounds (destination);

        // Setting the bounds can run listeners that delete the task, so self is tested before the
        // members that follow it.
        if (self != nullptr && proxy != nullptr && component != nullptr)
            component->setVisible (destinationAlpha > 0.0f);
    }

    void deleteProxy()
    {
        // The task owns the proxy although it holds it by a safe pointer, which turns null if
        // something else deletes it. The pointer is cleared before the proxy's destructor runs at
        // the end of the scope.
        std::unique_ptr<WfProxyComponent> toDelete (proxy.getComponent());
        proxy = nullptr;
    }

    WfVBlankComponentAnimator& owner;
    std::unique_ptr<juce::VBlankAttachment> vBlank;
    juce::Component::SafePointer<juce::Component> component;
    juce::Component::SafePointer<WfProxyComponent> proxy;
    juce::Rectangle<int> destination;
    float destinationAlpha = 1.0f;
    int elapsedMs = 0, totalMs = 1;
    double startSpeedScaled = 0.0, midSpeed = 0.0, endSpeedScaled = 0.0;
    double lastProgress = 0.0;
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0, currentAlpha = 1.0;
    bool moving = false, changingAlpha = false;
    juce::uint32 lastBlankMs = 0;
    std::atomic<bool> busy { true };
    std::function<void()> onStart, onEnd;

    JUCE_DECLARE_WEAK_REFERENCEABLE (InternalAnimationTask)
};

//==============================================================================
WfVBlankComponentAnimator::WfVBlankComponentAnimator (Clock c, WfTimerService* timers)
    : clock (std::move (c)), timerService (timers != nullptr ? *timers : WfTimerService::getMessageLoopService())
{
    if (! clock)
        clock = [] { return juce::Time::getMillisecondCounter(); };
}

WfVBlankComponentAnimator::~WfVBlankComponentAnimator()
{
    // The queue is emptied before the tasks, so end callbacks run by clear() find no steps
    // waiting.
    sequenceName = {};
    sequenceQueue.clear();
    tasks.clear();
    timerService.stopTimer (*this);
}

WfVBlankComponentAnimator::InternalAnimationTask* WfVBlankComponentAnimator::findTask (juce::Component* component) const
{
    for (int i = tasks.size(); --i >= 0;)
        if (tasks.getUnchecked (i)->component == component)
            return tasks.getUnchecked (i);

    return nullptr;
}

bool WfVBlankComponentAnimator::isQueued (juce::Component* component) const
{
    for (const auto& step : sequenceQueue)
        if (step.component == component)
            return true;

    return false;
}

void WfVBlankComponentAnimator::animateComponent (juce::Component* component, std::optional<juce::Rectangle<int>> finalBounds,
                                                  float finalAlpha, int durationMs, bool useProxy, double startSpeed,
                                                  double endSpeed, std::function<void()> onStart, std::function<void()> onEnd)
{
    if (component == nullptr)
        return;

    auto* task = findTask (component);
    const auto existed = task != nullptr;

    if (existed)
    {
        // A running task is reused: its earlier end callback is replaced without being run, and
        // the new start callback is not called.
        task->onEnd = std::move (onEnd);
    }
    else
    {
        const juce::WeakReference<juce::Component> alive (component);
        const auto hasStart = static_cast<bool> (onStart);
        task = tasks.add (new InternalAnimationTask (*this, component, std::move (onStart), std::move (onEnd)));
        juce::ignoreUnused (hasStart, alive);

        // The sequence is announced once, when the task for its first step is created.
        if (sequenceStartPending && ! sequenceQueue.isEmpty() && sequenceQueue.getReference (0).component == component)
        {
            sequenceStartPending = false;
            sendActionMessage ("AnimSequenceStart: " + sequenceName);
        }

        // Components waiting in the queue send no start message of their own.
        if (! isQueued (component))
            sendActionMessage ("AnimStart: " + component->getComponentID());
    }

    // False only when a running task is given a start callback and no bounds; reset() then leaves
    // the component's visibility alone.
    const auto visibilityStep = ! (! finalBounds.has_value() && existed && static_cast<bool> (onStart));
    // Without final bounds the current ones are passed and movement is ruled out, so only alpha
    // changes.
    task->reset (finalBounds.value_or (component->getBounds()), finalAlpha, durationMs, useProxy, startSpeed, endSpeed,
                 finalBounds.has_value(), visibilityStep);

    if (! timerService.isTimerRunning (*this))
        timerService.startTimer (*this, 100);
}

void WfVBlankComponentAnimator::animateComponentWithoutCallbacks (juce::Component* component, juce::Rectangle<int> finalBounds,
                                                                  float finalAlpha, int durationMs, bool useProxy,
                                                                  double startSpeed, double endSpeed)
{
    animateComponent (component, finalBounds, finalAlpha, durationMs, useProxy, startSpeed, endSpeed, {}, {});
}

bool WfVBlankComponentAnimator::isAnimating (juce::Component* component) const
{
    return findTask (component) != nullptr;
}

int WfVBlankComponentAnimator::getElapsedMs (juce::Component* component) const
{
    if (auto* task = findTask (component))
        return task->elapsedMs;

    return 0;
}

void WfVBlankComponentAnimator::cancelAllAnimations()
{
    if (tasks.isEmpty())
        return;

    // Deleting the tasks runs their end callbacks. No messages are sent, and the sequence queue is
    // left as it is.
    tasks.clear();
    timerService.stopTimer (*this);
}

// Advances by a given time instead of the clock. The result is false when the component has no
// task or its step is over; the task itself stays until the timer collects it.
bool WfVBlankComponentAnimator::advanceBy (juce::Component* component, int ms)
{
    auto* task = findTask (component);

    if (task == nullptr)
        return false;

    const juce::WeakReference<InternalAnimationTask> self (task);
    const auto result = task->advance (ms);

    if (self != nullptr)
        task->busy = result;

    return result;
}

void WfVBlankComponentAnimator::removeTask (InternalAnimationTask* task)
{
    tasks.removeObject (task, true);
}

void WfVBlankComponentAnimator::timerCallback()
{
    // Works on a weak copy, because removing tasks and sending messages can change the list during
    // the loop.
    juce::Array<juce::WeakReference<InternalAnimationTask>> snapshot;

    for (auto* task : tasks)
        snapshot.add (task);

    for (auto& weak : snapshot)
    {
        auto* task = weak.get();

        if (task == nullptr || ! tasks.contains (task) || task->busy)
            continue;

        juce::Component* component = task->component.getComponent();

        if (! sequenceQueue.isEmpty() && component != nullptr && sequenceQueue.getReference (0).component == component)
        {
            // The finished step and its task are removed first. Otherwise a next step for the same
            // component would reuse the old task instead of getting a new one.
            sequenceQueue.remove (0);
            removeTask (task);

            if (! sequenceQueue.isEmpty())
            {
                // Copied, since starting the step can run code that changes the queue.
                const auto next = sequenceQueue.getReference (0);
                animateComponentWithoutCallbacks (next.component, next.finalBounds, next.finalAlpha, next.durationMs,
                                                  next.useProxy, next.startSpeed, next.endSpeed);
                // Leaves the timer running; other finished tasks wait for its next tick.
                return;
            }

            sendActionMessage ("AnimSequenceEnd: " + sequenceName);
        }
        else
        {
            // Built before the removal, because the end callback run there may delete the
            // component.
            const auto message = juce::String ("AnimEnd: ") + (component != nullptr ? component->getComponentID() : juce::String());
            removeTask (task);
            sendActionMessage (message);
        }
    }

    // animateComponent() starts the timer again when the next animation begins.
    if (tasks.isEmpty())
        timerService.stopTimer (*this);
}
