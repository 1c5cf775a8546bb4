#pragma once

#include "controls/WfTimerService.h"
#include "editor/WfSnapshots.h"

#include <functional>

/** The container of the snapshot strip: clips it and slides it down out of the menu bar to show
    it and back up to hide it. A show first pauses 200 ms (the window makes room), then slides
    350 ms; a hide slides 350 ms, then pauses 100 ms before the room is taken back. Asking for
    the other way during a slide reverses it from where it is. */
class WfSnapshotsAnimated : public juce::Component,
                            public juce::ChangeListener,
                            public juce::Timer
{
public:
    enum SlideState
    {
        shown = 0,
        hidden = 1,
        showing = 2,
        hiding = 3
    };

    /** The animator defaults to the desktop's; the timer service to the message loop's. */
    explicit WfSnapshotsAnimated (juce::ComponentAnimator* animator = nullptr,
                                  WfTimerService* timerService = nullptr);
    ~WfSnapshotsAnimated() override;

    /** Called when a show starts, when the strip has become hidden, and after every jump. */
    std::function<void()> onSlideChanged;

    void slide (bool show, bool animate);

    bool isShown() const noexcept { return state != hidden; }
    int getSlideState() const noexcept { return state; }
    WfSnapshots& getSnapshots() noexcept { return snapshots; }

    /** The duration of the slide animation started last, in ms (0 before the first). */
    int getLastSlideDurationMs() const noexcept { return lastSlideDurationMs; }

    static constexpr int slideDurationMs = 350;
    static constexpr int showDelayMs = 200;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

private:
    void animateTo (int y, int durationMs, double startSpeed, double endSpeed);
    void hideAtOnce();
    bool isTimerOn() const { return timers.isTimerRunning (*this); }

    juce::ComponentAnimator& animator;
    WfTimerService& timers;
    WfSnapshots snapshots;
    int state = shown;
    bool reversePending = false;
    bool slideAnimating = false;
    int lastSlideDurationMs = 0;

    JUCE_DECLARE_NON_COPYABLE (WfSnapshotsAnimated)
};
