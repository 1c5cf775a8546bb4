#pragma once

#include "hardware/HidDevice.h"

#include <juce_events/juce_events.h>

#include <array>
#include <functional>
#include <mutex>
#include <vector>

namespace testing
{
/** A device listener that records what it is told, and on which thread, and answers reports as
    a test tells it to. Safe to read from the test while the HID thread calls it. */
class RecordingHidListener : public HidDevice::Listener
{
public:
    struct Event
    {
        enum Kind
        {
            report,
            connected,
            disconnected
        };

        Kind kind;
        bool onMessageThread;
        int length; // reports only
        std::array<juce::uint8, 64> payload; // reports only
    };

    /** Writes an answer into answer and returns its size, or -1 to leave the report unanswered. */
    using Answerer = std::function<int (const juce::uint8* report, juce::uint8* answer)>;

    void answerWith (Answerer a)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        answerer = std::move (a);
    }

    void handleReport (const juce::uint8* data, int length, juce::uint8** answer, int* answerSize) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        Event e { Event::report, isMessageThread(), length, {} };
        std::copy (data, data + std::min (length, 64), e.payload.begin());
        events.push_back (e);

        if (answerer)
        {
            const auto size = answerer (data, *answer);

            if (size >= 0)
                *answerSize = size;
        }
    }

    void connectionStateChanged (bool connected) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        events.push_back ({ connected ? Event::connected : Event::disconnected, isMessageThread(), 0, {} });
    }

    std::vector<Event> getEvents() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return events;
    }

    int count (Event::Kind kind) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return (int) std::count_if (events.begin(), events.end(), [kind] (const Event& e)
                                    { return e.kind == kind; });
    }

private:
    static bool isMessageThread() { return juce::MessageManager::getInstance()->isThisTheMessageThread(); }

    mutable std::mutex mutex;
    std::vector<Event> events;
    Answerer answerer;
};
} // namespace testing
