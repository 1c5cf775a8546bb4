#pragma once

#include "controls/WfProxyComponent.h"
#include "controls/WfTimerService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <optional>

/** The events an animator reports, as the leading word of its action messages. */
enum class WfAnimationEvent
{
    start = 0,         // "AnimStart: <component ID>"
    end = 1,           // "AnimEnd: <component ID>"
    cancelled = 2,     // "AnimCancelled"
    allCancelled = 3,  // "AnimAllCancelled"
    sequenceStart = 4, // "AnimSequenceStart: <sequence name>"
    sequenceEnd = 5,   // "AnimSequenceEnd: <sequence name>"
    none = 6
};

/** The event number (0..5) of an animator message by its prefix, 6 for any other text. */
int parseAnimationEvent (const juce::String& message);

/** The same as parseAnimationEvent, under the name the framework's listeners use. */
inline int animationEventFromMessage (const juce::String& message)
{
    return parseAnimationEvent (message);
}

/** Moves and fades components, stepping each on its own display's vertical blank, and
    broadcasts "AnimStart: id" / "AnimEnd: id" (and the sequence messages) as action messages.
    Speed profile as JUCE's ComponentAnimator. Message thread only. */
class WfVBlankComponentAnimator : public juce::ActionBroadcaster, private juce::Timer
{
public:
    /** One queued call of animateComponent, played as part of a named sequence. */
    struct AnimationStep
    {
        juce::Component* component = nullptr;
        juce::Rectangle<int> finalBounds;
        float finalAlpha = 1.0f;
        int durationMs = 0;
        bool useProxy = false;
        double startSpeed = 0.0;
        double endSpeed = 0.0;
    };

    /** A millisecond counter; the default is JUCE's. */
    using Clock = std::function<juce::uint32()>;

    /** clock: the millisecond counter of the vertical blanks; timers: where the 100 ms
        collection timer runs. Both default to the real ones. */
    explicit WfVBlankComponentAnimator (Clock clock = {}, WfTimerService* timers = nullptr);
    ~WfVBlankComponentAnimator() override;

    /** Starts or retargets the component's animation. Without final bounds only the alpha
        changes. A retargeted animation keeps its on-start and replaces its on-end call-back. */
    void animateComponent (juce::Component* component, std::optional<juce::Rectangle<int>> finalBounds,
                           float finalAlpha, int durationMs, bool useProxy, double startSpeed, double endSpeed,
                           std::function<void()> onStart, std::function<void()> onEnd);

    void animateComponentWithoutCallbacks (juce::Component* component, juce::Rectangle<int> finalBounds,
                                           float finalAlpha, int durationMs, bool useProxy, double startSpeed,
                                           double endSpeed);

    bool isAnimating (juce::Component* component) const;
    int getElapsedMs (juce::Component* component) const;
    /** Drops every animation (their on-end call-backs run) without sending any message. */
    void cancelAllAnimations();

    /** Advances the component's animation by ms milliseconds, as its vertical blank does;
        returns whether it is still running. */
    bool advanceBy (juce::Component* component, int ms);

    /** Removes finished animations and reports them; runs every 100 ms while any exist. */
    void timerCallback() override;
    bool isCollecting() const { return timerService.isTimerRunning (*this); }

    /** Sequence play-back: the owner fills these and then starts the first step. */
    juce::Array<AnimationStep> sequenceQueue;
    juce::String sequenceName;
    std::atomic<bool> sequenceStartPending { false };

    class InternalAnimationTask;

private:
    InternalAnimationTask* findTask (juce::Component* component) const;
    bool isQueued (juce::Component* component) const;
    void removeTask (InternalAnimationTask* task);

    juce::OwnedArray<InternalAnimationTask> tasks;
    Clock clock;
    WfTimerService& timerService;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WfVBlankComponentAnimator)
};
