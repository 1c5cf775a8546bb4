/*
 * Turns a stream of arm calls into one callback at the start and one after the calls stop, using
 * an atomic countdown.
 */
#include "extras/WfMouseWheelWaitableEvent.h"

WfMouseWheelWaitableEvent::WfMouseWheelWaitableEvent (std::function<void()> onFirst, std::function<void()> onPause)
    : firstCallback (std::move (onFirst)), secondCallback (std::move (onPause))
{
}

WfMouseWheelWaitableEvent::~WfMouseWheelWaitableEvent()
{
    stopTimer();
}

void WfMouseWheelWaitableEvent::arm (int ticks, int intervalMs)
{
    // The exchange returns the previous count, so only an arm that finds -1 runs the first
    // callback.
    const auto wasIdle = countdown.exchange (juce::jmax (1, ticks)) < 0;

    if (wasIdle && firstCallback != nullptr)
        firstCallback();

    startTimer (juce::jmax (1, intervalMs));
}

void WfMouseWheelWaitableEvent::timerCallback()
{
    // fetch_sub returns the old value: armed with 3, the ticks see 3, 2 and 1, and the third
    // fires.
    if (countdown.fetch_sub (1) != 1)
    {
        // Idle or still counting: an idle countdown stays at -1.
        auto value = countdown.load();

        while (value < -1 && ! countdown.compare_exchange_weak (value, -1))
        {
        }

        return;
    }

    stopTimer();

    if (secondCallback != nullptr)
        secondCallback();

    countdown = -1;
}
