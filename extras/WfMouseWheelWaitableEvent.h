#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

/** Waits for the mouse wheel to pause: armed with a countdown of timer ticks (re-arming
    restarts it, e.g. on every wheel step), it runs its second callback once the countdown
    runs out, then goes idle (countdown -1). The first callback runs when it is armed from
    idle. */
class WfMouseWheelWaitableEvent : public juce::Timer
{
public:
    WfMouseWheelWaitableEvent (std::function<void()> onFirst, std::function<void()> onPause);
    ~WfMouseWheelWaitableEvent() override;

    /** Any thread may re-arm; the timer runs on the message thread. */
    void arm (int ticks, int intervalMs);
    void timerCallback() override;

    int getCountdown() const noexcept { return countdown.load(); }

private:
    std::function<void()> firstCallback, secondCallback;
    std::atomic<int> countdown { -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WfMouseWheelWaitableEvent)
};
