#pragma once

#include "controls/WfTimerService.h"

#include <map>

namespace testing
{
/** Timers that run only when the test advances this clock: each started timer fires at every
    multiple of its interval after its start, in time order, while advance() passes them. */
class ManualTimerService : public WfTimerService
{
public:
    void startTimer (juce::Timer& timer, int intervalMs) override { timers[&timer] = { intervalMs, nowMs + intervalMs }; }
    void stopTimer (juce::Timer& timer) override { timers.erase (&timer); }
    bool isTimerRunning (const juce::Timer& timer) const override { return timers.count (const_cast<juce::Timer*> (&timer)) != 0; }

    /** Moves the clock on by ms, firing every timer that falls due on the way. */
    void advance (int ms)
    {
        const auto end = nowMs + ms;

        for (;;)
        {
            juce::Timer* next = nullptr;
            auto due = end + 1;

            for (auto& [timer, state] : timers)
                if (state.dueMs < due)
                {
                    due = state.dueMs;
                    next = timer;
                }

            if (next == nullptr)
                break;

            nowMs = due;
            timers[next].dueMs += timers[next].intervalMs;
            next->timerCallback();
        }

        nowMs = end;
    }

    int nowMs = 0;

private:
    struct State
    {
        int intervalMs;
        int dueMs;
    };

    std::map<juce::Timer*, State> timers;
};
} // namespace testing
