#include "hardware/ORNqHidBridgeStereo.h"

#include "core/ORNqParamCatalogue.h"

#include <algorithm>

namespace
{
constexpr int levelIds[] = { hardwareInLevelL, hardwareInLevelR, hardwareOutLevelL, hardwareOutLevelR };
constexpr int levelBytes[] = { UnitReport::inputLevelLeftByte, UnitReport::inputLevelRightByte,
                               UnitReport::outputLevelLeftByte, UnitReport::outputLevelRightByte };
} // namespace

ORNqHidBridgeStereo::ORNqHidBridgeStereo (ORNqProcessorServices* p, WfParamsManager& r, HidClock c)
    : HidBridgeShared (p, r)
    , clock (orMonotonicClock (std::move (c)))
{
    valveMirror = makeHidAutomatableParameter (registry, valveEngage, clock);
    registry.addAutomatableParamListener (valveMirror.get(), valveEngage, true);
    valveMirror->setValue (registry.getAutomatableValue (valveEngage));

    linkMirror = makeHidAutomatableParameter (registry, channelLinked, clock);
    registry.addAutomatableParamListener (linkMirror.get(), channelLinked, true);
    linkMirror->setValue (registry.getAutomatableValue (channelLinked));

    for (size_t pair = 0; pair < linkers.size(); ++pair)
    {
        const auto leftId = (int) pair * 2;
        const auto rightId = leftId + 1;
        linkers[pair] = makeHidStereoLinker (registry, channelLinked, leftId, rightId,
                                             makeHidAutomatableParameter (registry, leftId, clock),
                                             makeHidAutomatableParameter (registry, rightId, clock));
        linkers[pair]->pushCurrentValues();
    }

    isConnectedSetter = std::make_unique<ThreadBarierNonAutomatableParameter> (&registry, isConnected);

    quantizeMirror = makeBoundHidNonAutomatableParameter (registry, quantizeKnobs, clock);
    selectedChannelMirror = makeBoundHidNonAutomatableParameter (registry, selectedChannel, clock);

    for (size_t i = 0; i < levelSetters.size(); ++i)
        levelSetters[i] = std::make_unique<ThreadBarierNonAutomatableParameter> (&registry, levelIds[i]);

    infoSetter = std::make_unique<ThreadBarierNonAutomatableParameter> (&registry, connectedDeviceInfo);
}

ORNqHidBridgeStereo::~ORNqHidBridgeStereo()
{
    registry.removeAutomatableParamListener (valveMirror.get(), valveEngage);
    registry.removeAutomatableParamListener (linkMirror.get(), channelLinked);
    registry.removeNonAutomatableParamListener (quantizeMirror.get(), quantizeKnobs);
    registry.removeNonAutomatableParamListener (selectedChannelMirror.get(), selectedChannel);

    infoSetter.reset();

    for (auto& setter : levelSetters)
        setter.reset();

    isConnectedSetter.reset();
    quantizeMirror.reset();
    selectedChannelMirror.reset();

    for (auto& linker : linkers)
        linker.reset();

    linkMirror.reset();
    valveMirror.reset();
}

void ORNqHidBridgeStereo::handleReport (const juce::uint8* data, int length, juce::uint8** answer, int* answerSize)
{
    if (data == nullptr || length < UnitReport::size || answer == nullptr || *answer == nullptr || answerSize == nullptr)
        return;

    // Read once: the state of this report. A request made while it is handled is kept.
    const auto current = state.get();
    auto next = current;
    auto* out = *answer;
    bool answered = false;

    // An answer starts as a copy of the report, so every byte and bit the plug-in does not
    // drive goes back to the unit as the unit sent it.
    const auto answerWithChanges = [&] (bool evenIfNothingChanged)
    {
        std::array<juce::uint8, UnitReport::size> payload;
        std::copy (data, data + UnitReport::size, payload.begin());

        if (!collectOutputChanges (payload.data()) && !evenIfNothingChanged)
            return false;

        payload[UnitReport::commandByte] = UnitReport::commandSetValues;
        std::copy (payload.begin(), payload.end(), out);
        return true;
    };

    switch (current)
    {
        case HidBridgeState::captureUnitState:
            // A reopening of the same unit keeps the settings of the first connection: they
            // are the ones a recall gives back.
            if (!hasCapturedReport)
                std::copy (data, data + UnitReport::size, capturedReport.begin());

            hasCapturedReport = true;
            next = HidBridgeState::pushPluginState;
            break;

        case HidBridgeState::pushPluginState:
            // Every connection, a reopening included, sends the whole plug-in state: what was
            // sent to the unit before says nothing about what it holds now.
            startConnection();
            answered = answerWithChanges (true);
            next = HidBridgeState::running;
            break;

        case HidBridgeState::pushChanges:
            answered = answerWithChanges (true);
            next = HidBridgeState::running;
            break;

        case HidBridgeState::running:
            applyInputReport (data);
            answered = answerWithChanges (false);
            break;

        case HidBridgeState::recallUnitState:
            // The kept settings win over whatever the plug-in flagged or awaits the echo of.
            giveWayToRecall();
            applyInputReport (capturedReport.data());
            std::copy (capturedReport.begin(), capturedReport.end(), out);
            out[UnitReport::commandByte] = UnitReport::commandSetValues;
            answered = true;
            next = HidBridgeState::recallSent;
            break;

        case HidBridgeState::recallSent:
            next = HidBridgeState::running;
            break;

        case HidBridgeState::hold:
            break;
    }

    if (answered)
        *answerSize = UnitReport::size;

    const auto now = clock();
    state.advance (current, next);

    if (answered)
        lastAnswerTime.store (now);
    else if (isDue (now, lastAnswerTime.load(), keepAliveAfterMs))
    {
        UnitReport::makeKeepAlive (out);
        *answerSize = UnitReport::size;
        lastAnswerTime.store (now);
    }

    if (isDue (now, lastInfoTime.load(), infoIntervalMs))
    {
        lastInfoTime.store (now);
        infoSetter->setValue (UnitReport::makeInfoText (data));
    }
}

void ORNqHidBridgeStereo::connectionStateChanged (bool connected)
{
    isConnectedSetter->setValue (connected);

    if (connected)
        return;

    state.request (HidBridgeState::captureUnitState);

    // Should the same unit come back to this bridge, it is a new connection: it is told who
    // it is, and kept alive, from its first report.
    lastAnswerTime.store (never);
    lastInfoTime.store (never);

    // No report will time the end of a gesture from the unit any more.
    valveMirror->endGesture();
    linkMirror->endGesture();

    for (auto& linker : linkers)
        linker->endGestures();

    notifyProcessorDisconnected();
}

bool ORNqHidBridgeStereo::collectOutputChanges (juce::uint8* payload)
{
    // Every mirror is asked, whatever the others answer: each takes its own flag.
    bool wrote = valveMirror->writeToReportIfChanged (payload);
    wrote = linkMirror->writeToReportIfChanged (payload) || wrote;

    for (auto& linker : linkers)
        wrote = linker->writeToReportIfChanged (payload) || wrote;

    wrote = quantizeMirror->writeToReportIfChanged (payload) || wrote;
    wrote = selectedChannelMirror->writeToReportIfChanged (payload) || wrote;
    return wrote;
}

void ORNqHidBridgeStereo::startConnection()
{
    valveMirror->startConnection();
    linkMirror->startConnection();

    for (auto& linker : linkers)
        linker->startConnection();

    quantizeMirror->startConnection();
    selectedChannelMirror->startConnection();

    // The mirrors forgot what the unit showed: its next report is read whole even when its
    // bytes are those of the last report before a reopening, or no echo would ever be seen.
    forgetLastApplied();
}

void ORNqHidBridgeStereo::giveWayToRecall()
{
    valveMirror->giveWayToRecall();
    linkMirror->giveWayToRecall();

    for (auto& linker : linkers)
        linker->giveWayToRecall();

    quantizeMirror->giveWayToRecall();
    selectedChannelMirror->giveWayToRecall();
    forgetLastApplied();
}

void ORNqHidBridgeStereo::applyInputReport (const juce::uint8* payload)
{
    if (!takeIfNotApplied (payload))
        return;

    valveMirror->setRawFromHardware (payload[UnitReport::switchesByte] & 0x10);

    for (size_t pair = 0; pair < linkers.size(); ++pair)
    {
        const auto leftId = (int) pair * 2;
        linkers[pair]->setRawFromHardware (leftId, readChannelField (payload, leftId, 0));
        linkers[pair]->setRawFromHardware (leftId + 1, readChannelField (payload, leftId, 1));
    }

    // The link after the channels: the plug-in takes the link with the channels it links.
    linkMirror->setRawFromHardware (payload[UnitReport::flagsByte] & 0x02);

    quantizeMirror->setRawFromHardware (payload[UnitReport::flagsByte] & 0x04);
    selectedChannelMirror->setRawFromHardware (payload[UnitReport::flagsByte] & 0x01);

    for (size_t i = 0; i < levelSetters.size(); ++i)
        levelSetters[i]->setValue ((double) UnitReport::readLevel (payload, levelBytes[i]));
}

void ORNqHidBridgeStereo::requestRecall()
{
    state.request (HidBridgeState::recallUnitState);
}

void ORNqHidBridgeStereo::requestPush()
{
    state.requestAroundBulkChange (HidBridgeState::pushChanges);
}

void ORNqHidBridgeStereo::holdAndDiscardChanges()
{
    // Before the connection's push nothing is held: that push sends every field. The values
    // flagged before the hold stay flagged: the push after the bulk change carries them with
    // it, so that a linked unit gets them in the same answer (taken out of the flags here,
    // they went out a second later, alone, and the unit copied them to the other side).
    state.requestAroundBulkChange (HidBridgeState::hold);
}
