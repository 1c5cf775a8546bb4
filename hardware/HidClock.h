#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>

/** Milliseconds on a clock that only moves forward. The hardware link times keep-alives, the
    unit information and front-panel gestures with it: a wall clock stepped back by the system
    would silence the keep-alive until it caught up again. Tests inject their own. */
using HidClock = std::function<juce::int64()>;

inline juce::int64 getHidMonotonicMilliseconds()
{
    using namespace std::chrono;
    return (juce::int64) duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
}

/** The given clock, or the monotonic one when none is given. */
inline HidClock orMonotonicClock (HidClock clock)
{
    return clock ? std::move (clock) : HidClock (&getHidMonotonicMilliseconds);
}
