#include "hardware/HidAutomatableParameter.h"

HidAutomatableParameter::HidAutomatableParameter (WfParamsManager& m, int i, UnitFieldFromRaw from,
                                                  UnitFieldToRaw to, UnitFieldWriter w, HidClock c)
    : manager (m)
    , id (i)
    , fromRaw (std::move (from))
    , toRaw (std::move (to))
    , writer (std::move (w))
    , clock (orMonotonicClock (std::move (c)))
{
}

HidAutomatableParameter::~HidAutomatableParameter()
{
    cancelPendingUpdate();

    if (gestureOpen)
    {
        gestureOpen = false;
        manager.endChangeGesture (this, id);
    }
}

void HidAutomatableParameter::setRawFromHardware (int raw)
{
    // An echo settles the field by itself; only a change made on the unit goes further.
    if (field.fromUnit (raw) == HidMirroredField::FromUnit::received)
    {
        receivedDue.store (true);
        triggerAsyncUpdate();
    }
}

void HidAutomatableParameter::checkTimeOuts()
{
    // The echo time-out and the end of a front-panel gesture are timed by the unit's reports,
    // on the bridge's clock: every report is answered through here, and a unit that reports
    // nothing could not be answered anyway (when it goes, endGesture closes what is open).
    auto gesture = gestureDeadline.load();

    if (!field.isAwaitingEcho() && gesture == noDeadline)
        return; // the clock is read only when something is timed

    const auto now = clock();

    if (field.echoDeadlinePassed (now))
    {
        echoTimeoutDue.store (true);
        triggerAsyncUpdate();
    }

    if (gesture != noDeadline && now >= gesture && gestureDeadline.compare_exchange_strong (gesture, noDeadline))
    {
        gestureEndDue.store (true);
        triggerAsyncUpdate();
    }
}

void HidAutomatableParameter::endGesture()
{
    gestureDeadline.store (noDeadline);
    gestureEndDue.store (true);
    triggerAsyncUpdate();
}

void HidAutomatableParameter::giveWayToRecall()
{
    field.giveWayToRecall();
}

void HidAutomatableParameter::startConnection()
{
    field.startConnection();
}

bool HidAutomatableParameter::write (juce::uint8* payload, bool always)
{
    checkTimeOuts();
    int raw = HidMirroredField::none;

    if (!field.take (raw, always))
        return false;

    writer (payload, raw);
    field.awaitEchoUntil (clock() + echoTimeoutMs);
    return true;
}

bool HidAutomatableParameter::writeToReportIfChanged (juce::uint8* payload)
{
    return write (payload, false);
}

void HidAutomatableParameter::writeToReport (juce::uint8* payload)
{
    write (payload, true);
}

void HidAutomatableParameter::setValue (float value)
{
    current = value;
    field.flag (toRaw (value));
}

float HidAutomatableParameter::getValue() const
{
    return current;
}

void HidAutomatableParameter::automatableParamChanged (int, float value)
{
    if (value == current)
        return;

    current = value;
    field.flag (toRaw (value));
}

void HidAutomatableParameter::handleAsyncUpdate()
{
    // A value still not echoed goes out again with the next answer (unless a newer one is
    // flagged already); that answer's write restarts the time-out.
    if (echoTimeoutDue.exchange (false))
        field.echoTimedOut();

    // The gesture rested past its end (a later change would have moved the end on).
    if (gestureEndDue.exchange (false) && gestureOpen && gestureDeadline.load() == noDeadline)
    {
        gestureOpen = false;
        manager.endChangeGesture (this, id);
    }

    if (!receivedDue.exchange (false))
        return;

    // A plug-in change made since the unit's value was queued is newer: the unit's value is
    // dropped, and no gesture is opened for it.
    int raw = HidMirroredField::none;

    if (!field.adoptReceived (raw))
        return;

    // A recall also hands over the settings the plug-in already holds: no gesture for those.
    const auto value = fromRaw (raw);

    if (!gestureOpen && value == manager.getAutomatableValue (id))
    {
        current = value;
        return;
    }

    // While linked, the unit's own copy of the other side is followed without a gesture.
    if (!gestureOpen && followedQuietly && followedQuietly (value))
    {
        current = value;
        manager.setAutomatableValue (this, id, value);
        return;
    }

    const auto now = clock();
    int interval = singleChangeGestureMs;

    if (!gestureOpen)
    {
        manager.beginChangeGesture (this, id);
        gestureOpen = true;
    }
    else
    {
        // A knob turned on and on keeps its gesture until it rests for three of its steps.
        interval = (int) juce::jlimit ((juce::int64) 100, (juce::int64) 1000, 3 * (now - lastChangeTime));
    }

    lastChangeTime = now;
    gestureDeadline.store (now + interval);

    current = value;
    manager.setAutomatableValue (this, id, value);
}

//==============================================================================
HidAutomatableParameterDummy::HidAutomatableParameterDummy (WfParamsManager& m, int i)
    : HidAutomatableParameter (
        m, i, [] (int)
        { return 0.0f; },
        [] (float)
        { return -1; },
        [] (juce::uint8*, int) {})
{
}

//==============================================================================
std::unique_ptr<HidAutomatableParameter> makeHidAutomatableParameter (WfParamsManager& manager, int id,
                                                                      UnitFieldFromRaw fromRaw,
                                                                      UnitFieldToRaw toRaw,
                                                                      UnitFieldWriter writer,
                                                                      HidClock clock)
{
    return std::make_unique<HidAutomatableParameter> (manager, id, std::move (fromRaw), std::move (toRaw),
                                                      std::move (writer), std::move (clock));
}

std::unique_ptr<HidAutomatableParameter> makeHidAutomatableParameter (WfParamsManager& manager, int id, HidClock clock)
{
    return makeHidAutomatableParameter (manager, id, makeFromRawConverter (id), makeToRawConverter (id),
                                        makeReportFieldWriter (id), std::move (clock));
}
