#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

/** The send-and-echo bookkeeping of one report field, shared by the HID thread (answers and
    reports) and the message thread (plug-in changes, echo time-outs). Every step reads and
    writes the atomics one at a time, without a lock. */
class HidMirroredField
{
public:
    static constexpr int none = -1;
    static constexpr std::int64_t noDeadline = std::numeric_limits<std::int64_t>::min();

    /** What a raw value reported by the unit did. */
    enum class FromUnit
    {
        ignored, // unchanged on the unit, or not the value still awaiting its echo
        received, // a change made on the unit: apply it to the registry
        echoed // the unit took the value sent: stop the echo time-out
    };

    /** Any thread: raw goes into the next answer. */
    void flag (int raw) noexcept
    {
        rawToSend.store (raw);
        sendFlag.store (true);
    }

    /** HID thread: takes the flag (unless always), and returns in raw the value to write, which
        then stays pending until the unit shows it, unless it shows it already. The flag is taken before the value is read,
        so a change flagged meanwhile stays flagged for the next answer. */
    bool take (int& raw, bool always) noexcept
    {
        if (!sendFlag.exchange (false) && !always)
            return false;

        raw = rawToSend.load();

        // A value the unit already shows has no echo to wait for: the unit's next report may be
        // the same bytes, which are not even read again, and a change the unit then makes
        // itself (a linked unit's copy of its other side) must be taken, not held back.
        pendingRaw.store (raw == lastHardwareRaw.load() ? none : raw);
        return true;
    }

    /** HID thread. */
    FromUnit fromUnit (int raw) noexcept
    {
        if (raw == lastHardwareRaw.load())
            return FromUnit::ignored;

        const auto pending = pendingRaw.load();

        if (pending == none)
        {
            lastHardwareRaw.store (raw);

            // A plug-in value flagged and not yet sent is newer than anything the unit shows.
            if (sendFlag.load())
                return FromUnit::ignored;

            receivedRaw.store (raw);
            return FromUnit::received;
        }

        // The plug-in's value wins until its echo. What the unit shows is still noted: a
        // value flagged later that equals it awaits no echo, since the unit's report of it may
        // already have been read and the same bytes are not read again.
        if (raw != pending)
        {
            lastHardwareRaw.store (raw);
            return FromUnit::ignored;
        }

        lastHardwareRaw.store (raw);
        pendingRaw.store (none);
        echoDeadline.store (noDeadline);
        return FromUnit::echoed;
    }

    /** HID thread, before the unit's kept settings are applied by a recall: they win over
        whatever the plug-in flagged or still awaits the echo of, and the next value from the
        unit is taken as a change. */
    void giveWayToRecall() noexcept
    {
        sendFlag.store (false);
        pendingRaw.store (none);
        lastHardwareRaw.store (none);
        echoDeadline.store (noDeadline);
    }

    /** HID thread, once take's value is in an answer: its echo is awaited until deadline (on
        the caller's clock), unless the unit already shows it. */
    void awaitEchoUntil (std::int64_t deadline) noexcept
    {
        echoDeadline.store (pendingRaw.load() == none ? noDeadline : deadline);
    }

    /** HID thread: true once, when the echo awaited has not come by now; echoTimedOut then
        follows on the message thread. */
    bool echoDeadlinePassed (std::int64_t now) noexcept
    {
        auto deadline = echoDeadline.load();
        return deadline != noDeadline && now >= deadline && echoDeadline.compare_exchange_strong (deadline, noDeadline);
    }

    bool isAwaitingEcho() const noexcept { return echoDeadline.load() != noDeadline; }

    /** HID thread: the answer about to go out carries raw in this field, written by another
        writer of it (the other instance on a shared unit) or left there by it. A different
        value awaiting its echo will never be shown by the unit: it is no longer awaited, and
        the unit's next value of the field is taken, so that the last writer's value ends in
        the unit and in every instance. A value flagged meanwhile still goes out. True if a
        pending value was given up. */
    bool answerCarries (int raw) noexcept
    {
        auto pending = pendingRaw.load();

        if (pending == none || pending == raw || !pendingRaw.compare_exchange_strong (pending, none))
            return false;

        lastHardwareRaw.store (none);
        return true;
    }

    /** Message thread, when a received value is about to reach the registry: false, and the
        value is dropped, if a plug-in value waits to be sent or echoed, since that one is newer.
        Otherwise raw is the received value, which is now the plug-in's too. */
    bool adoptReceived (int& raw) noexcept
    {
        if (sendFlag.load() || pendingRaw.load() != none)
            return false;

        raw = receivedRaw.load();
        rawToSend.store (raw);
        return true;
    }

    /** Any thread, when a connection starts: nothing the unit showed or was sent before counts,
        and the plug-in's value (the last one flagged or adopted) goes into the next answer. */
    void startConnection() noexcept
    {
        lastHardwareRaw.store (none);
        pendingRaw.store (none);

        if (rawToSend.load() != none)
            sendFlag.store (true);
    }

    /** Message thread, when the echo time-out fires: the pending value is flagged again, unless
        it has settled or a newer one is flagged already. */
    void echoTimedOut() noexcept
    {
        auto pending = pendingRaw.load();

        if (pending == none)
            return;

        // The unit already showed this value before it was sent, so its echo passed as "no
        // change". Only the pending value is settled: a newer change flagged meanwhile must
        // still go out, or plug-in and unit would disagree for good.
        if (pending == lastHardwareRaw.load())
        {
            pendingRaw.compare_exchange_strong (pending, none);
            return;
        }

        if (sendFlag.load())
            return;

        rawToSend.store (pending);
        sendFlag.store (true);
    }

    int getReceivedRaw() const noexcept { return receivedRaw.load(); }
    int getPendingRaw() const noexcept { return pendingRaw.load(); }
    int getLastHardwareRaw() const noexcept { return lastHardwareRaw.load(); }
    bool isFlagged() const noexcept { return sendFlag.load(); }

private:
    std::atomic<int> lastHardwareRaw { none };
    std::atomic<int> receivedRaw { none };
    std::atomic<int> rawToSend { none };
    std::atomic<int> pendingRaw { none };
    std::atomic<bool> sendFlag { false };
    std::atomic<std::int64_t> echoDeadline { noDeadline };
};
