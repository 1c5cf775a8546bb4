#pragma once

#include "core/WfParamsManager.h"
#include "hardware/HidClock.h"
#include "hardware/HidMirroredField.h"
#include "hardware/HwParameter.h"
#include "hardware/UnitReport.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <limits>
#include <memory>

/** Keeps one automatable parameter and its field of the unit report in step. Plug-in changes
    are flagged for the next answer and stay pending until the unit reports them back (sent
    again when a report comes a second or more after the answer, on the given clock); changes
    made on the unit reach the registry on the message thread as host change gestures. Built
    and destroyed on the message thread. */
class HidAutomatableParameter : public HwParameter,
                                public WfParamsManager::AutomatableParamListener,
                                public juce::AsyncUpdater
{
public:
    static constexpr int echoTimeoutMs = 1000;
    static constexpr int singleChangeGestureMs = 300;

    HidAutomatableParameter (WfParamsManager& manager, int id, UnitFieldFromRaw fromRaw,
                             UnitFieldToRaw toRaw, UnitFieldWriter writer, HidClock clock = {});

    /** Ends a gesture still open: nothing else would, and the host would hold it for good. */
    ~HidAutomatableParameter() override;

    /** HID thread: the field's raw value in a report being applied. */
    virtual void setRawFromHardware (int raw);
    /** HID thread: a recall's value follows and replaces any plug-in value flagged or
        awaiting its echo. */
    virtual void giveWayToRecall();
    /** Any thread: a new connection; the plug-in's value goes into the next answer. */
    virtual void startConnection();
    /** HID thread: the answer about to go out carries raw in this field, whoever wrote it; a
        different value awaiting its echo is given up and the unit's next value taken. */
    bool answerCarries (int raw) { return field.answerCarries (raw); }
    /** HID thread: writes the flagged value into an answer; false if nothing was flagged.
        Checks the time-outs first (see checkTimeOuts). */
    virtual bool writeToReportIfChanged (juce::uint8* payload);
    /** HID thread, before each answer: a value sent a time-out ago on the clock and still not
        shown by the unit is flagged again, and a gesture from the unit that rested to its end
        is closed, both on the message thread. */
    void checkTimeOuts();
    /** Any thread, when the unit goes: a gesture from it still open is closed on the message
        thread, since no report will time its end. */
    void endGesture();
    /** HID thread: writes the last flagged value whether flagged or not. */
    virtual void writeToReport (juce::uint8* payload);
    /** Flags the parameter's own value for the next answer and takes it as the known value,
        so that a later change of the parameter is sent whatever value it goes to. */
    virtual void setValue (float value);
    virtual float getValue() const;

    void automatableParamChanged (int id, float value) override;
    void handleAsyncUpdate() override;

    /** Message thread: a value from the unit for which isQuiet is true reaches the registry
        without a gesture of its own (unless one is already open). */
    void setFollowedQuietlyWhen (std::function<bool (float)> isQuiet) { followedQuietly = std::move (isQuiet); }

    int getId() const noexcept { return id; }
    bool isGestureOpen() const noexcept { return gestureOpen; }
    /** True while a value sent awaits its echo and the time-out is counting. */
    bool isAwaitingEcho() const noexcept { return field.isAwaitingEcho(); }
    /** When an open gesture from the unit ends unless the unit moves the value again, on the
        clock; the lowest int64 when none is timed. */
    juce::int64 getGestureEnd() const noexcept { return gestureDeadline.load(); }
    const HidMirroredField& getField() const noexcept { return field; }

private:
    static constexpr juce::int64 noDeadline = HidMirroredField::noDeadline;

    bool write (juce::uint8* payload, bool always);

    WfParamsManager& manager;
    const int id;
    HidMirroredField field;
    // Not a number until a value is known, so that the first value the registry reports counts
    // as a change whatever it is (-1 is a GAIN setting).
    float current = std::numeric_limits<float>::quiet_NaN();
    bool gestureOpen = false;
    juce::int64 lastChangeTime = 0;
    UnitFieldFromRaw fromRaw;
    UnitFieldToRaw toRaw;
    UnitFieldWriter writer;
    HidClock clock;
    std::function<bool (float)> followedQuietly;
    // Set on the HID thread, taken on the message thread: what the next async update handles.
    std::atomic<bool> receivedDue { false }, echoTimeoutDue { false }, gestureEndDue { false };
    // When a gesture from the unit ends unless the unit changes the value again.
    std::atomic<juce::int64> gestureDeadline { noDeadline };

    JUCE_DECLARE_NON_COPYABLE (HidAutomatableParameter)
};

/** Stands in for an id that an instance does not drive: never flagged, never writes, ignores
    the unit, reads 0. Never registered as a listener. */
class HidAutomatableParameterDummy : public HidAutomatableParameter
{
public:
    HidAutomatableParameterDummy (WfParamsManager& manager, int id);

    void setRawFromHardware (int) override { }
    void giveWayToRecall() override { }
    void startConnection() override { }
    bool writeToReportIfChanged (juce::uint8*) override { return false; }
    void writeToReport (juce::uint8*) override { }
    void setValue (float) override { }
    float getValue() const override { return 0.0f; }
    void automatableParamChanged (int, float) override { }
};

std::unique_ptr<HidAutomatableParameter> makeHidAutomatableParameter (WfParamsManager& manager, int id,
                                                                      UnitFieldFromRaw fromRaw,
                                                                      UnitFieldToRaw toRaw,
                                                                      UnitFieldWriter writer,
                                                                      HidClock clock = {});

/** A mirror with the conversions of its own id's field. */
std::unique_ptr<HidAutomatableParameter> makeHidAutomatableParameter (WfParamsManager& manager, int id, HidClock clock = {});
