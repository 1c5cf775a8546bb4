/*
 * Turns the registry's listener call-backs into plain values that a test can compare and print.
 * The automatable recorder builds its entries with the same helper functions a test can use for
 * the expected ones, so both sides agree on the zero value of a gesture. Entries are appended in
 * call order, and nothing here removes them.
 */
#pragma once

#include "core/WfParamsManager.h"

#include <ostream>
#include <vector>

namespace testing
{
/** One call the registry made on a listener. */
struct AutomatableEvent
{
    // The order matters: the stream operator uses these values as indices into its table of names,
    // so a new kind needs a name at the same position.
    enum Kind
    {
        change,
        gestureBegin,
        gestureEnd
    };

    Kind kind;
    // Only the address is compared and printed; nothing here calls through it.
    WfParamsManager::AutomatableParamListener* source;
    int id;
    float value; // 0 for gestures

    // Values must match exactly, without a tolerance, so an expected value that differs by one
    // rounding step is unequal.
    bool operator== (const AutomatableEvent& other) const
    {
        return kind == other.kind && source == other.source && id == other.id && value == other.value;
    }
};

inline std::ostream& operator<< (std::ostream& os, const AutomatableEvent& e)
{
    static const char* const names[] = { "change", "begin", "end" };
    return os << "{" << names[e.kind] << " id " << e.id << " value " << e.value << " source " << (const void*) e.source << "}";
}

inline AutomatableEvent changeEvent (WfParamsManager::AutomatableParamListener* source, int id, float value) { return { AutomatableEvent::change, source, id, value }; }
inline AutomatableEvent beginEvent (WfParamsManager::AutomatableParamListener* source, int id) { return { AutomatableEvent::gestureBegin, source, id, 0.0f }; }
inline AutomatableEvent endEvent (WfParamsManager::AutomatableParamListener* source, int id) { return { AutomatableEvent::gestureEnd, source, id, 0.0f }; }

/** Records every change and gesture the registry reports, its own included, with the source. */
class RecordingAutomatableListener : public WfParamsManager::AutomatableParamListener
{
public:
    void automatableParamChangedWithSource (AutomatableParamListener* source, int id, float value) override
    {
        events.push_back (changeEvent (source, id, value));
    }

    void automatableParamGestureChangedWithSource (AutomatableParamListener* source, int id, bool starting) override
    {
        // With starting true and id 3, the entry is gestureBegin, id 3, value 0.
        events.push_back (starting ? beginEvent (source, id) : endEvent (source, id));
    }

    std::vector<AutomatableEvent> events;
};

/** Records every non-automatable change the registry reports. */
class RecordingNonAutomatableListener : public WfParamsManager::NonAutomatableParamListener
{
public:
    struct Event
    {
        int id;
        juce::var value;
    };

    void nonAutomatableParamChanged (int id, juce::var value) override { events.push_back ({ id, value }); }

    std::vector<Event> events;
};
} // namespace testing
