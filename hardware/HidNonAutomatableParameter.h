#pragma once

#include "core/WfParamsManager.h"
#include "hardware/HidMirroredField.h"
#include "hardware/UnitReport.h"

#include <juce_events/juce_events.h>

#include <memory>

/** Keeps one non-automatable value (QUANTIZE KNOBS, SELECTED CHANNEL) and its flag bit of the
    unit report in step, as HidAutomatableParameter does, without gestures. It listens to its
    id from construction to destruction. Message thread, except where noted. */
class HidNonAutomatableParameter : public WfParamsManager::NonAutomatableParamListener,
                                   public juce::AsyncUpdater,
                                   public juce::Timer
{
public:
    static constexpr int echoTimeoutMs = 1000;

    /** Flags the registry's current value of id and starts listening to it. */
    HidNonAutomatableParameter (WfParamsManager& manager, int id, UnitFlagFromRaw fromRaw,
                                UnitFlagToRaw toRaw, UnitFieldWriter writer);
    ~HidNonAutomatableParameter() override;

    /** Flags value for the next answer. */
    void setValue (const juce::var& value);
    /** HID thread. */
    bool writeToReportIfChanged (juce::uint8* payload);
    /** HID thread. */
    void setRawFromHardware (int raw);
    /** HID thread: a recall's value follows and replaces any plug-in value flagged or
        awaiting its echo. */
    void giveWayToRecall();
    /** Any thread: a new connection; the plug-in's value goes into the next answer. */
    void startConnection() { field.startConnection(); }
    /** HID thread: raw, written into an answer, was replaced in it by another writer of the
        flag; the unit's next value is taken instead. */
    void overwrittenInAnswer (int raw) { field.overwrittenInAnswer (raw); }

    void nonAutomatableParamChanged (int id, juce::var value) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    const HidMirroredField& getField() const noexcept { return field; }

private:
    WfParamsManager& manager;
    const int id;
    HidMirroredField field;
    juce::var current { -1.0 };
    std::function<float (int)> fromRaw;
    std::function<int (float)> toRaw;
    UnitFieldWriter writer;

    JUCE_DECLARE_NON_COPYABLE (HidNonAutomatableParameter)
};

std::unique_ptr<HidNonAutomatableParameter> makeHidNonAutomatableParameter (WfParamsManager& manager, int id,
                                                                            UnitFlagFromRaw fromRaw,
                                                                            UnitFlagToRaw toRaw,
                                                                            UnitFieldWriter writer);

/** A mirror with the conversions of its own id's flag. */
std::unique_ptr<HidNonAutomatableParameter> makeHidNonAutomatableParameter (WfParamsManager& manager, int id);

/** The same mirror, holding the registry's current value and listening to its id (without an
    initial call-back); its owner removes the listener before destroying it. */
std::unique_ptr<HidNonAutomatableParameter> makeBoundHidNonAutomatableParameter (WfParamsManager& manager, int id);
