#include "hardware/HidNonAutomatableParameter.h"

HidNonAutomatableParameter::HidNonAutomatableParameter (WfParamsManager& m, int i, UnitFlagFromRaw from,
                                                        UnitFlagToRaw to, UnitFieldWriter w)
    : manager (m)
    , id (i)
    , fromRaw ([from = std::move (from)] (int raw) { return (float) (double) from (raw); })
    , toRaw ([to = std::move (to)] (float value) { return to (juce::var ((double) value)); })
    , writer (std::move (w))
{
    setValue (manager.getNonAutomatableValue (id));
    manager.addNonAutomatableParamListener (this, id, true);
}

HidNonAutomatableParameter::~HidNonAutomatableParameter()
{
    manager.removeNonAutomatableParamListener (this, id);
    stopTimer();
    cancelPendingUpdate();
}

void HidNonAutomatableParameter::setValue (const juce::var& value)
{
    field.flag (toRaw ((float) (double) value));
}

bool HidNonAutomatableParameter::writeToReportIfChanged (juce::uint8* payload)
{
    int raw = HidMirroredField::none;

    if (! field.take (raw, false))
        return false;

    writer (payload, raw);
    startTimer (echoTimeoutMs);
    return true;
}

void HidNonAutomatableParameter::setRawFromHardware (int raw)
{
    switch (field.fromUnit (raw))
    {
        case HidMirroredField::FromUnit::received:
            triggerAsyncUpdate();
            break;
        case HidMirroredField::FromUnit::echoed:
            stopTimer();
            break;
        case HidMirroredField::FromUnit::ignored:
            break;
    }
}

void HidNonAutomatableParameter::giveWayToRecall()
{
    field.giveWayToRecall();
    stopTimer();
}

void HidNonAutomatableParameter::nonAutomatableParamChanged (int, juce::var value)
{
    // A value of another type counts as a change even when it compares equal.
    if (value.hasSameTypeAs (current) && value == current)
        return;

    current = value;
    field.flag (toRaw ((float) (double) value));
}

void HidNonAutomatableParameter::handleAsyncUpdate()
{
    // Dropped when a newer plug-in value waits to be sent or echoed.
    int raw = HidMirroredField::none;

    if (! field.adoptReceived (raw))
        return;

    current = juce::var ((double) fromRaw (raw));
    manager.setNonAutomatableValue (this, id, current);
}

void HidNonAutomatableParameter::timerCallback()
{
    if (field.echoTimedOut() == HidMirroredField::Timeout::settled)
        stopTimer();
}

//==============================================================================
std::unique_ptr<HidNonAutomatableParameter> makeHidNonAutomatableParameter (WfParamsManager& manager, int id,
                                                                            UnitFlagFromRaw fromRaw,
                                                                            UnitFlagToRaw toRaw,
                                                                            UnitFieldWriter writer)
{
    return std::make_unique<HidNonAutomatableParameter> (manager, id, std::move (fromRaw), std::move (toRaw), std::move (writer));
}

std::unique_ptr<HidNonAutomatableParameter> makeHidNonAutomatableParameter (WfParamsManager& manager, int id)
{
    return makeHidNonAutomatableParameter (manager, id, makeNonAutomatableFromRaw (id),
                                           makeNonAutomatableToRaw (id), makeNonAutomatableFieldWriter (id));
}

std::unique_ptr<HidNonAutomatableParameter> makeBoundHidNonAutomatableParameter (WfParamsManager& manager, int id)
{
    auto mirror = makeHidNonAutomatableParameter (manager, id);
    mirror->setValue (manager.getNonAutomatableValue (id));
    manager.addNonAutomatableParamListener (mirror.get(), id, true);
    return mirror;
}
