#include "core/ORNqParamsManager.h"

#include "core/ORNqProcessorServices.h"
#include "core/SharedConstants.h"

#include <cmath>

namespace
{
constexpr std::pair<int, int> linkedPairs[] = {
    { engageCh1, engageCh2 },
    { loBoostCh1, loBoostCh2 },
    { loCutCh1, loCutCh2 },
    { loHzCh1, loHzCh2 },
    { hiBoostCurveCh1, hiBoostCurveCh2 },
    { hiBoostCh1, hiBoostCh2 },
    { hiBoostKHzCh1, hiBoostKHzCh2 },
    { hiCutCh1, hiCutCh2 },
    { hiCutKHzCh1, hiCutKHzCh2 },
    { gainCh1, gainCh2 },
    { dspHpfFrequencyCh1, dspHpfFrequencyCh2 },
    { dspHpfSlopeCh1, dspHpfSlopeCh2 },
    { dspLpfFrequencyCh1, dspLpfFrequencyCh2 },
    { dspLpfSlopeCh1, dspLpfSlopeCh2 },
};

int roundToInt (float x) noexcept
{
    return (int) std::nearbyint (x);
}
} // namespace

//==============================================================================
// The processor is still being built: it is only remembered here, and the registry base
// learns its AudioProcessor part once that exists.
ORNqParamsManager::ORNqParamsManager (ORNqProcessorServices* p)
    : WfParamsManager (nullptr), processor (p)
{
    for (int id = 0; id < numAutomatableParams; ++id)
    {
        const auto name = getAutomatableParamName (id, false);
        const auto def = (float) getParamDefaultValue (id);
        std::unique_ptr<WfDawParameter> parameter;

        switch (getParamKind (id))
        {
            case AutomatableParamKind::snapshot:
                parameter = std::make_unique<WfSnapshotParameter> (this, id, name, getChoiceLabels (id), def, juce::String());
                break;
            case AutomatableParamKind::continuous:
                parameter = std::make_unique<WfDawParameter> (this, id, name, getRange (id), def, juce::String());
                break;
            case AutomatableParamKind::rangedChoice:
                parameter = makeRangedChoiceParameter (this, id, name, getRange (id), def, getChoiceLabels (id), juce::String());
                break;
            case AutomatableParamKind::plainChoice:
                parameter = std::make_unique<WfDawParameterChoice> (this, id, name, getChoiceLabels (id), def, juce::String());
                break;
            case AutomatableParamKind::boolean:
                parameter = std::make_unique<WfDawParameterBool> (this, id, name, def > 0.5f, juce::String());
                break;
        }

        // The processor's parameter list takes ownership when the processor base is built.
        hostParameters[(size_t) id] = parameter.get();
        addAutomatableParameter (parameter.release());

        snapshots.setValueInAllSnapshots (id, def);
        undoHistory.automatableParamChanged (id, def);
        addAutomatableParamListener (&undoHistory, id, true);
    }

    for (int id = 0; id < numNonAutomatableParams; ++id)
    {
        addNonAutomatableParameter (getNonAutomatableDefault (id));
        setters.push_back (std::make_unique<ThreadBarierNonAutomatableParameter> (this, id));
    }

    for (auto [left, right] : linkedPairs)
        linkers.push_back (makeStereoParameterLinker (this, channelLinked, left, right));
}

ORNqParamsManager::~ORNqParamsManager()
{
    for (int id = 0; id < numAutomatableParams; ++id)
    {
        hostParameters[(size_t) id] = nullptr;
        removeAutomatableParamListener (&undoHistory, id);
    }

    linkers.clear();
    setters.clear();
    cancelPendingUpdate();
}

//==============================================================================
juce::NormalisableRange<double> ORNqParamsManager::getRange (int id) const
{
    // Before the non-automatable records exist this reads the int -1, i.e. true: the host
    // parameters of the knobs are built with the detent ranges.
    return getAutomatableRange (id, (bool) getNonAutomatableValue (quantizeKnobs));
}

WfDawParameter* ORNqParamsManager::getDawParameter (int id) const noexcept
{
    return juce::isPositiveAndBelow (id, numAutomatableParams) ? hostParameters[(size_t) id] : nullptr;
}

ThreadBarierNonAutomatableParameter* ORNqParamsManager::getSetter (int id) const noexcept
{
    return juce::isPositiveAndBelow (id, (int) setters.size()) ? setters[(size_t) id].get() : nullptr;
}

int ORNqParamsManager::getRecallGate (int id) noexcept
{
    // Each of the twelve gate values covers its own section on both channels. The valve
    // switch and the channel link have no gate: they are always recalled.
    switch (id)
    {
        case engageCh1: case engageCh2: return snapshotEngage;
        case loBoostCh1: case loBoostCh2: return snapshotLoBoost;
        case loCutCh1: case loCutCh2: return snapshotLoCut;
        case loHzCh1: case loHzCh2: return snapshotLoHz;
        case hiBoostCurveCh1: case hiBoostCurveCh2: return snapshotBandwidth;
        case hiBoostCh1: case hiBoostCh2: return snapshotHiBoost;
        case hiBoostKHzCh1: case hiBoostKHzCh2: return snapshotHiBoostKHz;
        case hiCutCh1: case hiCutCh2: return snapshotHiCut;
        case hiCutKHzCh1: case hiCutKHzCh2: return snapshotHiCutKHz;
        case gainCh1: case gainCh2: return snapshotGain;
        case dspHpfFrequencyCh1: case dspHpfFrequencyCh2:
        case dspLpfFrequencyCh1: case dspLpfFrequencyCh2: return snapshotHpfFreq;
        case dspHpfSlopeCh1: case dspHpfSlopeCh2:
        case dspLpfSlopeCh1: case dspLpfSlopeCh2: return snapshotHpfEngage;
        default: return -1;
    }
}

//==============================================================================
ORNqParamsManager::ScopedBulkChange::ScopedBulkChange (ORNqParamsManager& m) : manager (m)
{
    if (manager.bulkChangeDepth++ == 0)
        for (auto& linker : manager.linkers)
            linker->setMirroringSuspended (true);

    manager.beginHardwareHold();
}

ORNqParamsManager::ScopedBulkChange::~ScopedBulkChange()
{
    manager.endHardwareHold();

    if (--manager.bulkChangeDepth == 0)
        for (auto& linker : manager.linkers)
            linker->setMirroringSuspended (false);
}

void ORNqParamsManager::beginHardwareHold()
{
    // The unit hears nothing until the whole change is made, then gets it in one answer: a
    // linked unit given one channel of a pair at a time would copy it onto the other.
    if (hardwareHoldDepth++ == 0 && processor != nullptr)
        processor->pauseHardwareSync();
}

void ORNqParamsManager::endHardwareHold()
{
    if (--hardwareHoldDepth == 0 && processor != nullptr)
        processor->sendPluginStateToHardware();
}

bool ORNqParamsManager::linkOnCopiesChannel (AutomatableParamListener* source) const
{
    // Only the user links the channels by copying one over the other, and only where the
    // instance owns both: the host and the unit already hold both channels, a state, an undo
    // step or a paste brings back both as they were, and a one-channel instance's CH2 values
    // drive nothing. A snapshot recall that turns the link on counts as the user's.
    if (dynamic_cast<WfDawParameter*> (source) != nullptr || dynamic_cast<ExternalChangeSource*> (source) != nullptr)
        return false;

    if (loading.load() || (int) getNonAutomatableValue (processorBusCount) == 1)
        return false;

    return bulkChangeDepth == 0 || recallingSnapshot;
}

//==============================================================================
void ORNqParamsManager::setAutomatableValue (AutomatableParamListener* source, int id, float value)
{
    if (! isAutomatableId (id))
        return;

    // Switching the link on copies the selected channel first, while the stored link value
    // is still 0, so the linkers do not mirror the copy. The copy and the link reach the unit
    // together.
    const auto copies = id == channelLinked
                        && roundToInt (getAutomatableValue (channelLinked)) == 0
                        && roundToInt (value) == 1
                        && linkOnCopiesChannel (source);

    if (copies)
    {
        beginHardwareHold();

        try
        {
            copyChannelSettings ((int) getNonAutomatableValue (selectedChannel));
            WfParamsManager::setAutomatableValue (source, id, value);
        }
        catch (...)
        {
            endHardwareHold();
            throw;
        }

        endHardwareHold();
    }
    else
    {
        WfParamsManager::setAutomatableValue (source, id, value);
    }

    snapshots.setCurrentValue (id, value);

    if (id == snapshot)
    {
        recallOnItsWay = true;
        triggerAsyncUpdate();
    }
}

void ORNqParamsManager::beginChangeGesture (AutomatableParamListener* source, int id)
{
    WfParamsManager::beginChangeGesture (source, id);
}

void ORNqParamsManager::endChangeGesture (AutomatableParamListener* source, int id)
{
    WfParamsManager::endChangeGesture (source, id);
}

void ORNqParamsManager::setNonAutomatableValue (NonAutomatableParamListener* source, int id, juce::var value)
{
    if (id == isConnected && ! (bool) value)
    {
        for (auto levelId : { hardwareInLevelL, hardwareInLevelR, hardwareOutLevelL, hardwareOutLevelR })
            setters[(size_t) levelId]->setValue (-100.0);

        setters[(size_t) connectedDeviceInfo]->setValue (juce::String());
    }

    if (id == processorBusCount && isNonAutomatableId (id) && getNonAutomatableValue (id) != value)
    {
        applyChannelNames ((int) value);

        if (auto* p = getProcessor())
            p->updateHostDisplay (juce::AudioProcessor::ChangeDetails().withParameterInfoChanged (true));

        if (processor != nullptr)
            processor->disconnectHardware();
    }

    WfParamsManager::setNonAutomatableValue (source, id, value);
}

//==============================================================================
void ORNqParamsManager::setWithGesture (int id, float value)
{
    beginChangeGesture (nullptr, id);

    // A listener that throws must not leave the gesture open with the host and the undo
    // history for good.
    try
    {
        setAutomatableValue (nullptr, id, value);
    }
    catch (...)
    {
        endChangeGesture (nullptr, id);
        throw;
    }

    endChangeGesture (nullptr, id);
}

void ORNqParamsManager::copyChannelSettings (int sourceChannel)
{
    if (sourceChannel != 0 && sourceChannel != 1)
        return;

    for (auto [left, right] : linkedPairs)
    {
        if (left == engageCh1)
            continue;

        const auto from = sourceChannel == 0 ? left : right;
        const auto to = sourceChannel == 0 ? right : left;
        setWithGesture (to, getAutomatableValue (from));
    }
}

void ORNqParamsManager::handleAsyncUpdate()
{
    // On its way until it is done, not only until it has begun: a save on another thread waits
    // for the values the host is to be told.
    const struct RecallDone
    {
        ~RecallDone() { manager.recallOnItsWay = false; }
        ORNqParamsManager& manager;
    } recallDone { *this };

    const ScopedBulkChange bulk (*this);
    const juce::ScopedValueSetter<bool> recalling (recallingSnapshot, true);
    const auto row = snapshots.getCurrentSnapshot();

    for (int id = 0; id < numAutomatableParams; ++id)
    {
        if (id == snapshot)
            continue;

        // The host made a change still on its way after it chose the snapshot (its earlier
        // ones reached the registry with the choice): it is newer than the recall, and follows.
        if (auto* parameter = hostParameters[(size_t) id]; parameter != nullptr && parameter->getHostChangeOnItsWay().has_value())
            continue;

        const auto gate = getRecallGate (id);

        if (gate < 0 || (bool) getNonAutomatableValue (gate))
            setWithGesture (id, snapshots.getValue (id, row));
    }
}

void ORNqParamsManager::cancelRecall()
{
    cancelPendingUpdate();
    recallOnItsWay = false;
}

void ORNqParamsManager::applyUndoState()
{
    const ScopedBulkChange bulk (*this);

    const auto differs = [this] (int id)
    {
        const auto target = undoHistory.getCurrentStateValue (id);
        const auto current = getAutomatableValue (id);
        return ! (target == current); // NaN counts as different
    };

    // The snapshot number goes first, and its recall is cancelled: the state's own values
    // then land in the row they were recorded for, and no other row is overwritten.
    if (differs (snapshot))
    {
        setWithGesture (snapshot, undoHistory.getCurrentStateValue (snapshot));
        cancelRecall();
    }

    for (int id = 0; id < numAutomatableParams; ++id)
        if (id != snapshot && differs (id))
            setWithGesture (id, undoHistory.getCurrentStateValue (id));
}

bool ORNqParamsManager::commandReceived (const WfCommand& command)
{
    const auto& cmd = command.identifier;

    if (cmd == cmdChannelConfigChanged)
    {
        applyChannelNames ((int) getNonAutomatableValue (processorBusCount));
        return false;
    }

    if (cmd == cmdCopy)
    {
        snapshots.copyCurrentValues();
        return true;
    }

    if (cmd == cmdPaste)
    {
        pasteFromClipboard();
        return true;
    }

    if (cmd == cmdUndo || cmd == cmdRedo)
    {
        const auto undo = cmd == cmdUndo;

        if (undo ? ! undoHistory.canUndo() : ! undoHistory.canRedo())
            return true;

        if (undo)
            undoHistory.stepUndo();
        else
            undoHistory.stepRedo();

        applyUndoState();
        undoHistory.finishApplying();
        return true;
    }

    return false;
}

void ORNqParamsManager::applyChannelNames (int busCount)
{
    for (int id = 0; id < numAutomatableParams; ++id)
        if (auto* parameter = hostParameters[(size_t) id])
            parameter->setName (getAutomatableParamName (id, busCount == 1));
}
