#pragma once

#include <atomic>
#include <cstdint>

/** Where a bridge is in talking to its unit, decided report by report on the HID thread and
    requested from the message thread for bulk changes. A report moves the state on only from
    the value it read at its start, so a hold, push or recall requested while a report is being
    handled is never overwritten by that report's own next state. */
class HidBridgeState
{
public:
    enum Value : int32_t
    {
        captureUnitState = 0, // store the next report as the unit's own settings
        pushPluginState = 1, // answer the next report with every flagged value of the plug-in
        running = 2, // apply the unit's changes, answer with the plug-in's changes
        hold = 3, // neither apply nor answer (only keep-alives)
        pushChanges = 4, // as pushPluginState, requested after a bulk change
        recallUnitState = 5, // apply the stored settings to the plug-in and send them to the unit
        recallSent = 6 // skip one report, then run
    };

    explicit HidBridgeState (Value initial = captureUnitState) noexcept
        : value (initial)
    {
    }

    Value get() const noexcept { return value.load(); }

    /** Any thread: a request (hold, push, recall, a disconnection) replaces any state but
        captureUnitState: the first report of a connection is always kept as the unit's own
        settings, and what was asked for meanwhile is covered by the push that follows it.
        True if the state is now newValue. */
    bool request (Value newValue) noexcept { return replaceUnless (newValue, captureUnitState); }

    /** Any thread: a hold or push around a bulk change. Neither replaces a connection's capture
        or its push, which sends every field of the plug-in anyway. True if it replaced. */
    bool requestAroundBulkChange (Value newValue) noexcept
    {
        auto v = value.load();

        while (v != captureUnitState && v != pushPluginState)
            if (value.compare_exchange_weak (v, newValue))
                return true;

        return false;
    }

    /** HID thread, at the end of a report handled in state from: moves to to unless a request
        replaced from meanwhile. True if it moved. */
    bool advance (Value from, Value to) noexcept
    {
        if (from == to)
            return true;

        return value.compare_exchange_strong (from, to);
    }

    static bool isPush (Value v) noexcept { return v == pushPluginState || v == pushChanges; }

private:
    bool replaceUnless (Value newValue, Value kept) noexcept
    {
        auto v = value.load();

        while (v != kept)
            if (value.compare_exchange_weak (v, newValue))
                return true;

        return v == newValue;
    }

    std::atomic<Value> value;
};
