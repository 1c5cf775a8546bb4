/*
 * Plays stored animation sequences and reports their start and end through callbacks registered by
 * name. playSequence loads the animator with a sequence and starts its first step; the animator's
 * messages come back to actionListenerCallback, which matches them to a sequence by the end of the
 * text.
 */
#include "extras/WfAnimatorComposer.h"

// A null argument is replaced by a default animator, so the other methods use the pointer
// unchecked.
WfAnimatorComposer::WfAnimatorComposer (std::unique_ptr<WfVBlankComponentAnimator> a)
    : animator (a != nullptr ? std::move (a) : std::make_unique<WfVBlankComponentAnimator>())
{
    animator->addActionListener (this);
}

WfAnimatorComposer::~WfAnimatorComposer()
{
    // Unregistered first, so no message can reach the maps while they are emptied.
    animator->removeActionListener (this);
    sequences.clear();
    startCallbacks.clear();
    endCallbacks.clear();
    animator.reset();
}

void WfAnimatorComposer::addSequence (juce::int64 key, Sequence sequence)
{
    sequences[key] = std::move (sequence);
}

void WfAnimatorComposer::setStartCallback (const juce::String& name, std::function<void()> callback)
{
    startCallbacks[name] = std::move (callback);
}

void WfAnimatorComposer::setEndCallback (const juce::String& name, std::function<void()> callback)
{
    endCallbacks[name] = std::move (callback);
}

bool WfAnimatorComposer::playSequence (juce::int64 key)
{
    const auto it = sequences.find (key);

    if (it == sequences.end() || it->second.steps.isEmpty())
        return false;

    animator->sequenceName = it->second.name;
    // The queue is a copy, so taking steps from it leaves the stored sequence complete for another
    // play.
    animator->sequenceQueue = it->second.steps;
    animator->sequenceStartPending = true;
    const auto first = animator->sequenceQueue.removeAndReturn (0);
    animator->animateComponentWithoutCallbacks (first.component, first.finalBounds, first.finalAlpha, first.durationMs,
                                                first.useProxy, first.startSpeed, first.endSpeed);
    return true;
}

void WfAnimatorComposer::actionListenerCallback (const juce::String& message)
{
    const auto event = animationEventFromMessage (message);

    if (event == (int) WfAnimationEvent::none)
        return;

    for (const auto& [key, sequence] : sequences)
    {
        // If one name ends another, the lower key wins: a message ending in "FadeIn" also matches
        // a sequence named "In".
        if (! message.endsWith (sequence.name))
            continue;

        const auto& callbacks = event == (int) WfAnimationEvent::sequenceStart ? startCallbacks : endCallbacks;

        if (event == (int) WfAnimationEvent::sequenceStart || event == (int) WfAnimationEvent::sequenceEnd)
        {
            const auto callback = callbacks.find (sequence.name);

            if (callback != callbacks.end() && callback->second != nullptr)
                callback->second();
        }

        // The first match ends the search, even when it has no callback.
        return;
    }
}
