/*
 * Mirrors one registry value into a flag of the unit's report and back, across two threads. A
 * registry change is converted to a raw value and flagged in the mirrored field; the HID thread
 * takes it while building an answer, writes it to the payload and starts the echo time-out. Raw
 * values from the unit go into the same field, and only a real change, or a time-out, wakes the
 * message thread. Two atomic flags tell that update what is due, and the registry is written only
 * from there.
 */
#include "hardware/HidNonAutomatableParameter.h"

HidNonAutomatableParameter::HidNonAutomatableParameter (WfParamsManager& m, int i, UnitFlagFromRaw from,
                                                        UnitFlagToRaw to, UnitFieldWriter w, HidClock c)
    : manager (m)
    , id (i)
    , fromRaw ([from = std::move (from)] (int raw)
               { return (float) (double) from (raw); })
    , toRaw ([to = std::move (to)] (float value)
             { return to (juce::var ((double) value)); })
    , writer (std::move (w))
    , clock (orMonotonicClock (std::move (c)))
{
    setValue (manager.getNonAutomatableValue (id));
    manager.addNonAutomatableParamListener (this, id, true);
}

HidNonAutomatableParameter::~HidNonAutomatableParameter()
{
    // Leaving the registry first means no further change arrives from it; the cancel then drops an
    // update still queued for this object.
    manager.removeNonAutomatableParamListener (this, id);
    cancelPendingUpdate();
}

void HidNonAutomatableParameter::setValue (const juce::var& value)
{
    field.flag (toRaw ((float) (double) value));
}

bool HidNonAutomatableParameter::writeToReportIfChanged (juce::uint8* payload)
{
    // A time-out found here is flagged again only on the message thread, so the value normally
    // goes into a later answer than this one.
    checkTimeOuts();
    int raw = HidMirroredField::none;

    if (!field.take (raw, false))
        return false;

    writer (payload, raw);
    // Sent at clock 5000, the value times out at the first check at or after 6000. If the unit
    // already shows it, no deadline is set.
    field.awaitEchoUntil (clock() + echoTimeoutMs);
    return true;
}

void HidNonAutomatableParameter::setRawFromHardware (int raw)
{
    // An echo settles the field by itself; only a change made on the unit goes further.
    if (field.fromUnit (raw) == HidMirroredField::FromUnit::received)
    {
        // Set before the trigger so the update finds it. Triggers merge, so two changes before the
        // update runs deliver only the latest raw value.
        receivedDue.store (true);
        triggerAsyncUpdate();
    }
}

void HidNonAutomatableParameter::checkTimeOuts()
{
    // The echo time-out is timed by the unit's reports, on the bridge's clock: every report is
    // answered through here, and a unit that reports nothing could not be answered anyway.
    if (field.isAwaitingEcho() && field.echoDeadlinePassed (clock()))
    {
        echoTimeoutDue.store (true);
        triggerAsyncUpdate();
    }
}

void HidNonAutomatableParameter::giveWayToRecall()
{
    field.giveWayToRecall();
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
    // Runs before the received value is considered: it may settle the pending value, which would
    // otherwise make adoptReceived refuse.
    if (echoTimeoutDue.exchange (false))
        field.echoTimedOut();

    if (!receivedDue.exchange (false))
        return;

    // Dropped when a newer plug-in value waits to be sent or echoed.
    int raw = HidMirroredField::none;

    if (!field.adoptReceived (raw))
        return;

    // Stored before the registry is told, so a call-back carrying this same double counts as no
    // change and isn't flagged back to the unit.
    current = juce::var ((double) fromRaw (raw));
    manager.setNonAutomatableValue (this, id, current);
}

//==============================================================================
std::unique_ptr<HidNonAutomatableParameter> makeHidNonAutomatableParameter (WfParamsManager& manager, int id,
                                                                            UnitFlagFromRaw fromRaw,
                                                                            UnitFlagToRaw toRaw,
                                                                            UnitFieldWriter writer,
                                                                            HidClock clock)
{
    return std::make_unique<HidNonAutomatableParameter> (manager, id, std::move (fromRaw), std::move (toRaw), std::move (writer), std::move (clock));
}

std::unique_ptr<HidNonAutomatableParameter> makeHidNonAutomatableParameter (WfParamsManager& manager, int id, HidClock clock)
{
    return makeHidNonAutomatableParameter (manager, id, makeNonAutomatableFromRaw (id),
                                           makeNonAutomatableToRaw (id), makeNonAutomatableFieldWriter (id), std::move (clock));
}

std::unique_ptr<HidNonAutomatableParameter> makeBoundHidNonAutomatableParameter (WfParamsManager& manager, int id, HidClock clock)
{
    auto mirror = makeHidNonAutomatableParameter (manager, id, std::move (clock));
    mirror->setValue (manager.getNonAutomatableValue (id));
    manager.addNonAutomatableParamListener (mirror.get(), id, true);
    return mirror;
}
