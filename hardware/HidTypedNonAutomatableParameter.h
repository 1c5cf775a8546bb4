#pragma once

#include "core/WfParamsManager.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

/** How a raw value of a typed mirror crosses threads: a plain atomic for numbers, a shared
    var swapped atomically for the var form. */
template <typename Raw>
class HidAtomicRaw
{
public:
    void store (const Raw& raw) noexcept { value.store (raw); }
    Raw load() const noexcept { return value.load(); }

private:
    std::atomic<Raw> value { Raw() };
};

template <>
class HidAtomicRaw<juce::var>
{
public:
    void store (const juce::var& raw) { std::atomic_store (&value, std::make_shared<const juce::var> (raw)); }
    juce::var load() const { return *std::atomic_load (&value); }

private:
    std::shared_ptr<const juce::var> value = std::make_shared<const juce::var>();
};

/** A hardware-mirrored non-automatable value whose raw report value has its own type (int,
    64-bit int or var): a plug-in change is converted and flagged for the next answer, a value
    from the unit is converted back and set in the registry on the message thread, and a sent
    value stays pending until the unit echoes it (sent again after 1000 ms without echo).
    "Nothing pending" and "nothing received yet" are flags of their own, so every raw value,
    -1 included, can be sent and received. Message thread, except where noted. */
template <typename Raw>
class HidTypedNonAutomatableParameter : public WfParamsManager::NonAutomatableParamListener,
                                        public juce::AsyncUpdater,
                                        public juce::Timer
{
public:
    using FromRaw = std::function<juce::var (const Raw&)>;
    using ToRaw = std::function<Raw (const juce::var&)>;
    using FieldWriter = std::function<void (juce::uint8* payload, const Raw& raw)>;

    static constexpr int echoTimeoutMs = 1000;

    /** Takes the registry's current value of id (flagged for sending) and listens to the id. */
    HidTypedNonAutomatableParameter (WfParamsManager& manager, int id, FromRaw fromRawToUse, ToRaw toRawToUse,
                                     FieldWriter writer)
        : paramsManager (manager), paramId (id), fromRaw (std::move (fromRawToUse)), toRaw (std::move (toRawToUse)),
          writeField (std::move (writer))
    {
        value = paramsManager.getNonAutomatableValue (paramId);
        rawToSend.store (toRaw (value));
        sendFlag = true;
        paramsManager.addNonAutomatableParamListener (this, paramId, true);
    }

    ~HidTypedNonAutomatableParameter() override
    {
        // Nothing may fire into a half-destroyed object: stop the callbacks first.
        paramsManager.removeNonAutomatableParamListener (this, paramId);
        stopTimer();
        cancelPendingUpdate();
    }

    /** HID thread: writes a flagged value into the answer and waits for its echo. */
    bool writeToReportIfChanged (juce::uint8* payload)
    {
        if (! sendFlag.exchange (false))
            return false;

        const auto raw = rawToSend.load();
        pendingRaw.store (raw);
        pending = true;
        writeField (payload, raw);
        startTimer (echoTimeoutMs);
        return true;
    }

    /** HID thread: a raw value reported by the unit. */
    void setRawFromHardware (const Raw& raw)
    {
        if (received.load() && raw == lastReceivedRaw.load())
            return; // unchanged on the unit

        if (! pending.load())
        {
            lastReceivedRaw.store (raw);
            receivedRaw.store (raw);
            received = true;
            triggerAsyncUpdate();
            return;
        }

        if (! (raw == pendingRaw.load()))
            return; // the plug-in's value wins until its echo

        lastReceivedRaw.store (raw);
        received = true;
        pending = false;
        stopTimer();
    }

    void nonAutomatableParamChanged (int, juce::var newValue) override
    {
        // A value of another type counts as a change even when it compares equal.
        if (newValue.hasSameTypeAs (value) && newValue == value)
            return;

        value = newValue;
        rawToSend.store (toRaw (newValue));
        sendFlag = true;
    }

    void handleAsyncUpdate() override
    {
        value = fromRaw (receivedRaw.load());
        paramsManager.setNonAutomatableValue (this, paramId, value);
    }

    void timerCallback() override
    {
        if (! pending.load() || (received.load() && pendingRaw.load() == lastReceivedRaw.load()))
        {
            // Already on the unit before it was sent: its echo passed as "no change".
            stopTimer();
            pending = false;
            sendFlag = false;
            return;
        }

        if (! sendFlag.load())
        {
            rawToSend.store (pendingRaw.load());
            sendFlag = true;
        }
    }

    bool isFlagged() const noexcept { return sendFlag.load(); }
    bool hasPending() const noexcept { return pending.load(); }
    Raw getPendingRaw() const { return pendingRaw.load(); }
    Raw getLastReceivedRaw() const { return lastReceivedRaw.load(); }
    const juce::var& getValue() const noexcept { return value; }

private:
    WfParamsManager& paramsManager;
    const int paramId;
    HidAtomicRaw<Raw> lastReceivedRaw, receivedRaw, rawToSend, pendingRaw;
    std::atomic<bool> received { false }, pending { false };
    juce::var value;
    std::atomic<bool> sendFlag { false };
    FromRaw fromRaw;
    ToRaw toRaw;
    FieldWriter writeField;

    JUCE_DECLARE_NON_COPYABLE (HidTypedNonAutomatableParameter)
};
