#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace testing
{
/** Runs the message loop until everything posted before this call has been delivered:
    "one message-loop turn later" in the product's terms. */
inline void pumpMessages (int turns = 1)
{
    for (int i = 0; i < turns; ++i)
    {
        std::atomic<bool> done { false };
        juce::MessageManager::callAsync ([&done] { done = true; });

        while (! done)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
}

/** Runs the message loop until the predicate holds or the time-out (ms) passes. */
inline bool pumpUntil (const std::function<bool()>& predicate, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! predicate())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return true;
}
} // namespace testing
