#pragma once

#include <juce_events/juce_events.h>

/** Where a control's timers run. The default runs them on the message loop's timers; a
    control given another service (a clock that tests advance by hand) starts, stops and
    queries its timers through that one instead. */
class WfTimerService
{
public:
    virtual ~WfTimerService() = default;

    virtual void startTimer (juce::Timer& timer, int intervalMs) = 0;
    virtual void stopTimer (juce::Timer& timer) = 0;
    virtual bool isTimerRunning (const juce::Timer& timer) const = 0;

    /** The message loop's timers, shared by every control that is given no other service. */
    static WfTimerService& getMessageLoopService();
};
