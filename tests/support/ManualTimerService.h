#pragma once

#include "controls/WfTimerService.h"

#include <algorithm>
#include <vector>

namespace testing
{
/** A timer clock that only moves when the test advances it. Timers started through it fire,
    in the order they fall due, from advance(); a timer that stops or restarts itself in its
    call-back is honoured. */
class ManualTimerService : public WfTimerService
{
public:
    void startTimer (juce::Timer& timer, int intervalMs) override
    {
        stopTimer (timer);
        entries.push_back ({ &timer, intervalMs, nowMs + intervalMs });
    }

    void stopTimer (juce::Timer& timer) override
    {
        entries.erase (std::remove_if (entries.begin(), entries.end(), [&] (const Entry& e) { return e.timer == &timer; }),
                       entries.end());
    }

    bool isTimerRunning (const juce::Timer& timer) const override
    {
        return std::any_of (entries.begin(), entries.end(), [&] (const Entry& e) { return e.timer == &timer; });
    }

    /** Moves the clock on by ms, firing every timer that falls due on the way. */
    void advance (int ms)
    {
        const auto end = nowMs + ms;

        for (;;)
        {
            auto due = std::min_element (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return a.dueMs < b.dueMs; });

            if (due == entries.end() || due->dueMs > end)
                break;

            nowMs = due->dueMs;
            auto* timer = due->timer;
            due->dueMs += due->intervalMs;
            timer->timerCallback();
        }

        nowMs = end;
    }

    int getNowMs() const noexcept { return nowMs; }

private:
    struct Entry
    {
        juce::Timer* timer;
        int intervalMs;
        int dueMs;
    };

    std::vector<Entry> entries;
    int nowMs = 0;
};
} // namespace testing
