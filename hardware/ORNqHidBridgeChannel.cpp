#include "hardware/ORNqHidBridgeChannel.h"

#include "core/ORNqParamCatalogue.h"
#include "hardware/ORNqHidBridgeHeader.h"

namespace
{
// The ids a one-channel instance reads from its half of the report, in the order applied.
constexpr int fieldIds[] = { engageCh1, loBoostCh1, loCutCh1, loHzCh1, hiBoostCurveCh1,
                             hiBoostCh1, hiBoostKHzCh1, hiCutCh1, hiCutKHzCh1, gainCh1 };

// An id with no field of its own: converts to -1 and writes nothing, but still makes the
// bridge answer when it changes.
constexpr int noField = -1;
} // namespace

ORNqHidBridgeChannel::ORNqHidBridgeChannel (ORNqProcessorServices* p, WfParamsManager& r, HidClock c)
    : HidBridgeShared (p, r)
    , clock (orMonotonicClock (std::move (c)))
{
}

ORNqHidBridgeChannel::~ORNqHidBridgeChannel()
{
    unbindParameters();

    infoSetter.reset();
    outLevelSetter.reset();
    inLevelSetter.reset();
    isConnectedSetter.reset();
    quantizeMirror.reset();
    selectedChannelMirror.reset();
    parameters.clear();
}

void ORNqHidBridgeChannel::unbindParameters()
{
    for (auto& parameter : parameters)
        registry.removeAutomatableParamListener (parameter.get(), parameter->getId());

    if (quantizeMirror != nullptr)
        registry.removeNonAutomatableParamListener (quantizeMirror.get(), quantizeKnobs);

    if (selectedChannelMirror != nullptr)
        registry.removeNonAutomatableParamListener (selectedChannelMirror.get(), selectedChannel);
}

void ORNqHidBridgeChannel::setChannel (int newChannel)
{
    if (newChannel != 0 && newChannel != 1)
        return;

    unbindParameters();
    channel = newChannel;
    parameters.clear();

    for (int id = 0; id < numAutomatableParams; ++id)
    {
        const auto name = getAutomatableParamName (id, false);

        if (name.contains ("CH2"))
        {
            parameters.push_back (std::make_unique<HidAutomatableParameterDummy> (registry, id));
            continue;
        }

        // On CH2 a CH1-named id reads and writes its CH2 partner's field. CHANNEL LINKED has no
        // field here: the header clears the bit on a shared unit, so a mirror of it would never
        // see its value echoed and would answer again every second.
        const auto fieldId = name.contains ("CH1") ? id + channel : id == channelLinked ? noField
                                                                                        : id;
        auto parameter = makeHidAutomatableParameter (registry, id, makeFromRawConverter (fieldId),
                                                      makeToRawConverter (fieldId), makeReportFieldWriter (fieldId), clock);
        registry.addAutomatableParamListener (parameter.get(), id, true);
        parameter->setValue (registry.getAutomatableValue (id));
        parameters.push_back (std::move (parameter));
    }

    isConnectedSetter = std::make_unique<ThreadBarierNonAutomatableParameter> (&registry, isConnected);

    quantizeMirror = makeBoundHidNonAutomatableParameter (registry, quantizeKnobs, clock);
    selectedChannelMirror = makeBoundHidNonAutomatableParameter (registry, selectedChannel, clock);

    inLevelSetter = std::make_unique<ThreadBarierNonAutomatableParameter> (&registry, hardwareInLevelL);
    outLevelSetter = std::make_unique<ThreadBarierNonAutomatableParameter> (&registry, hardwareOutLevelL);
    infoSetter = std::make_unique<ThreadBarierNonAutomatableParameter> (&registry, connectedDeviceInfo);
}

bool ORNqHidBridgeChannel::collectOutputChanges (juce::uint8* payload)
{
    // Every mirror is asked, whatever the others answer: each takes its own flag.
    bool wrote = false;

    for (auto& parameter : parameters)
        wrote = parameter->writeToReportIfChanged (payload) || wrote;

    if (quantizeMirror != nullptr)
        wrote = quantizeMirror->writeToReportIfChanged (payload) || wrote;

    if (selectedChannelMirror != nullptr)
        wrote = selectedChannelMirror->writeToReportIfChanged (payload) || wrote;

    return wrote;
}

void ORNqHidBridgeChannel::applyInputReport (const juce::uint8* payload)
{
    if (channel < 0 || !takeIfNotApplied (payload))
        return;

    parameters[(size_t) valveEngage]->setRawFromHardware (payload[UnitReport::switchesByte] & 0x10);

    for (auto id : fieldIds)
        parameters[(size_t) id]->setRawFromHardware (readChannelField (payload, id, channel));

    const auto o = channel * 2;
    inLevelSetter->setValue ((double) UnitReport::readLevel (payload, UnitReport::inputLevelLeftByte + o));
    outLevelSetter->setValue ((double) UnitReport::readLevel (payload, UnitReport::outputLevelLeftByte + o));

    quantizeMirror->setRawFromHardware (payload[UnitReport::flagsByte] & 0x04);
    selectedChannelMirror->setRawFromHardware (payload[UnitReport::flagsByte] & 0x01);
}

void ORNqHidBridgeChannel::applyRecall (const juce::uint8* payload)
{
    if (channel < 0)
        return;

    for (auto& parameter : parameters)
        parameter->giveWayToRecall();

    quantizeMirror->giveWayToRecall();
    selectedChannelMirror->giveWayToRecall();
    forgetLastApplied();
    applyInputReport (payload);
}

void ORNqHidBridgeChannel::startConnection()
{
    for (auto& parameter : parameters)
        parameter->startConnection();

    if (quantizeMirror != nullptr)
        quantizeMirror->startConnection();

    if (selectedChannelMirror != nullptr)
        selectedChannelMirror->startConnection();

    // The mirrors forgot what the unit showed: its next report is read whole even when its
    // bytes are those of the last report before a reopening, or no echo would ever be seen.
    forgetLastApplied();
}

void ORNqHidBridgeChannel::sharedFlagsSent (const juce::uint8* answer)
{
    if (channel < 0)
        return;

    auto gaveUp = parameters[(size_t) valveEngage]->answerCarries (answer[UnitReport::switchesByte] & 0x10);
    gaveUp = quantizeMirror->answerCarries (answer[UnitReport::flagsByte] & 0x04) || gaveUp;
    gaveUp = selectedChannelMirror->answerCarries (answer[UnitReport::flagsByte] & 0x01) || gaveUp;

    // The unit may already show the value that won, and its reports are then the bytes this
    // half last read, which are not read again.
    if (gaveUp)
        forgetLastApplied();
}

void ORNqHidBridgeChannel::handleReport (const juce::uint8* data, int length, juce::uint8** answer, int* answerSize)
{
    if (header == nullptr || channel < 0 || data == nullptr || length < UnitReport::size
        || answer == nullptr || *answer == nullptr || answerSize == nullptr)
        return;

    // The second half adds its changes to the first half's answer, if there is one, so that
    // one answer carries both; what both write, the shared flags, is the second half's.
    const auto answerWithChanges = [&] (bool evenIfNothingChanged)
    {
        const auto* base = *answerSize >= UnitReport::size ? *answer : data;
        std::array<juce::uint8, UnitReport::size> payload;
        std::copy (base, base + UnitReport::size, payload.begin());

        if (!collectOutputChanges (payload.data()) && !evenIfNothingChanged)
            return;

        payload[UnitReport::commandByte] = UnitReport::commandSetValues;
        std::copy (payload.begin(), payload.end(), *answer);
        *answerSize = UnitReport::size;
    };

    const auto state = header->getState();

    if (HidBridgeState::isPush (state))
        answerWithChanges (true);
    else if (state == HidBridgeState::running)
    {
        // The first running report after a connection still shows the unit's old settings,
        // the ones just overwritten by the push. The shared flags (SELECTED CHANNEL, VALVE
        // ENGAGE, QUANTIZE KNOBS) are no exception: a joining instance sends its own, as it
        // sends all of its settings, and the other instance follows the unit.
        if (firstRunningReportSeen.exchange (true))
            applyInputReport (data);

        answerWithChanges (false);
    }

    const auto now = clock();
    const auto last = lastInfoTime.load();

    if (last == never || now - last > infoIntervalMs)
    {
        lastInfoTime.store (now);
        infoSetter->setValue (UnitReport::makeInfoText (data));
    }
}

void ORNqHidBridgeChannel::connectionStateChanged (bool connected)
{
    if (isConnectedSetter != nullptr)
        isConnectedSetter->setValue (connected);

    if (connected)
        return;

    // No report will time the end of a gesture from the unit any more.
    for (auto& parameter : parameters)
        parameter->endGesture();

    notifyProcessorDisconnected();
    firstRunningReportSeen.store (false);
    lastInfoTime.store (never);
}

void ORNqHidBridgeChannel::requestRecall()
{
    if (header != nullptr)
        header->requestRecall();
}

void ORNqHidBridgeChannel::requestPush()
{
    if (header != nullptr)
        header->requestPush();
}

void ORNqHidBridgeChannel::holdAndDiscardChanges()
{
    // Before the connection's push nothing is held: that push sends every field. The values
    // flagged before the hold stay flagged: the push after the bulk change carries them with
    // it, so that a linked unit gets them in the same answer (taken out of the flags here,
    // they went out a second later, alone, and a linked unit copied them to the other side).
    if (header != nullptr)
        header->hold();
}
