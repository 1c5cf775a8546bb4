#pragma once

#include "core/WfParamsManager.h"
#include "hardware/HidClock.h"
#include "hardware/HidMirroredField.h"
#include "hardware/UnitReport.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

/** Keeps one non-automatable value (QUANTIZE KNOBS, SELECTED CHANNEL) and its flag bit of the
    unit report in step, as HidAutomatableParameter does, without gestures. It listens to its
    id from construction to destruction. Message thread, except where noted. */
class HidNonAutomatableParameter : public WfParamsManager::NonAutomatableParamListener,
                                   public juce::AsyncUpdater
{
public:
    static constexpr int echoTimeoutMs = 1000;

    /** Flags the registry's current value of id and starts listening to it. */
    HidNonAutomatableParameter (WfParamsManager& manager, int id, UnitFlagFromRaw fromRaw,
                                UnitFlagToRaw toRaw, UnitFieldWriter writer, HidClock clock = {});
    ~HidNonAutomatableParameter() override;

    /** Flags value for the next answer. */
    void setValue (const juce::var& value);
    /** HID thread. Checks the echo time-out first (see checkTimeOuts). */
    bool writeToReportIfChanged (juce::uint8* payload);
    /** HID thread, before each answer: a value sent a time-out ago on the clock and still not
        shown by the unit is flagged again on the message thread, for a later answer. */
    void checkTimeOuts();
    /** HID thread. */
    void setRawFromHardware (int raw);
    /** HID thread: a recall's value follows and replaces any plug-in value flagged or
        awaiting its echo. */
    void giveWayToRecall();
    /** Any thread: a new connection; the plug-in's value goes into the next answer. */
    void startConnection() { field.startConnection(); }
    /** HID thread: the answer about to go out carries raw in this flag, whoever wrote it; a
        different value awaiting its echo is given up and the unit's next value taken. */
    bool answerCarries (int raw) { return field.answerCarries (raw); }

    void nonAutomatableParamChanged (int id, juce::var value) override;
    void handleAsyncUpdate() override;

    const HidMirroredField& getField() const noexcept { return field; }
    /** True while a value sent awaits its echo and the time-out is counting. */
    bool isAwaitingEcho() const noexcept { return field.isAwaitingEcho(); }

private:
    WfParamsManager& manager;
    const int id;
    HidMirroredField field;
    juce::var current { -1.0 };
    std::function<float (int)> fromRaw;
    std::function<int (float)> toRaw;
    UnitFieldWriter writer;
    HidClock clock;
    // Set on the HID thread, taken on the message thread: what the next async update handles.
    std::atomic<bool> receivedDue { false }, echoTimeoutDue { false };

    JUCE_DECLARE_NON_COPYABLE (HidNonAutomatableParameter)
};

std::unique_ptr<HidNonAutomatableParameter> makeHidNonAutomatableParameter (WfParamsManager& manager, int id,
                                                                            UnitFlagFromRaw fromRaw,
                                                                            UnitFlagToRaw toRaw,
                                                                            UnitFieldWriter writer,
                                                                            HidClock clock = {});

/** A mirror with the conversions of its own id's flag. */
std::unique_ptr<HidNonAutomatableParameter> makeHidNonAutomatableParameter (WfParamsManager& manager, int id, HidClock clock = {});

/** The same mirror, holding the registry's current value and listening to its id (without an
    initial call-back); its owner removes the listener before destroying it. */
std::unique_ptr<HidNonAutomatableParameter> makeBoundHidNonAutomatableParameter (WfParamsManager& manager, int id, HidClock clock = {});
