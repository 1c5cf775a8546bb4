// State and bulk operations of the product parameter set: what a state holds, how one is applied
// and what the host reads meanwhile. The format itself lives in PluginStateTree.

#include "core/ORNqParamsManager.h"
#include "core/PluginStateTree.h"

#include <algorithm>
#include <map>
#include <vector>

namespace
{
/** The row a "SNAPSHOT" value selects, as the snapshot bank takes it. */
int toRow (float snapshotValue) noexcept
{
    if (! (snapshotValue > 0.0f))
        return 0;

    return snapshotValue >= (float) (PluginStateTree::numSnapshots - 1) ? PluginStateTree::numSnapshots - 1 : (int) snapshotValue;
}
} // namespace

//==============================================================================
ORNqParamsManager::StateRows ORNqParamsManager::copyStateRows() const
{
    StateRows rows;
    const juce::ScopedLock sl (getValueLock());

    for (int row = 0; row < ORNqSnapshotBank::numSnapshots; ++row)
        for (int id = 0; id < numAutomatableParams; ++id)
            rows.values[(size_t) row][(size_t) id] = snapshots.getValue (id, row);

    rows.current = snapshots.getCurrentSnapshot();
    return rows;
}

std::vector<ORNqParamsManager::HostChange> ORNqParamsManager::getHostChangesOnTheirWay() const
{
    std::vector<HostChange> changes;

    for (int id = 0; id < numAutomatableParams; ++id)
        if (auto* parameter = hostParameters[(size_t) id])
            if (const auto value = parameter->getHostChangeOnItsWay())
                changes.push_back ({ id, *value, parameter->getHostChangeOrder() });

    // The registry takes them in the order the host made them.
    std::sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b)
               { return a.order < b.order; });
    return changes;
}

std::optional<PluginStateTree::Contents> ORNqParamsManager::takeHostChangesOnTheirWay (const PluginStateTree::Contents* applying,
                                                                                   const PluginStateTree::Contents* waiting)
{
    std::vector<HostChange> changes;

    for (int id = 0; id < numAutomatableParams; ++id)
    {
        if (auto* parameter = hostParameters[(size_t) id])
        {
            const auto order = parameter->getHostChangeOrder();

            if (const auto value = parameter->takeHostChangeOnItsWay())
                changes.push_back ({ id, *value, order });
        }
    }

    if (changes.empty())
        return {};

    std::sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b)
               { return a.order < b.order; });

    // As the registry would have taken them: each in the row in use then, a snapshot chosen
    // among them selecting the row the later ones land in and the one the plug-in applies.
    auto row = captureState (applying, waiting, false).rows.current;
    PluginStateTree::Contents contents;

    for (const auto& change : changes)
    {
        if (change.id == snapshot)
        {
            row = toRow (change.value);
            contents.setRowValue (0, (size_t) snapshot, (float) row);
        }
        else
        {
            contents.setRowValue ((size_t) row, (size_t) change.id, change.value);
        }
    }

    return contents;
}

bool ORNqParamsManager::hasWorkOnItsWay() const
{
    for (auto* parameter : hostParameters)
        if (parameter != nullptr && (parameter->getHostChangeOnItsWay().has_value() || parameter->isReportOwed()))
            return true;

    return recallOnItsWay.load() || isUpdatePending();
}

void ORNqParamsManager::settleOnMessageThread()
{
    // Each pass can leave work for the next: a snapshot chosen by the host schedules its recall.
    for (int pass = 0; pass < 3 && hasWorkOnItsWay(); ++pass)
    {
        for (auto* parameter : hostParameters)
            if (parameter != nullptr)
                parameter->handOverNow();

        handleUpdateNowIfNeeded();
    }
}

void ORNqParamsManager::applyToRows (StateRows& rows, const PluginStateTree::Contents& contents)
{
    for (size_t row = 0; row < contents.rows.size(); ++row)
        for (size_t id = 0; id < (size_t) numAutomatableParams; ++id)
            if (contents.holds[row][id])
                rows.values[row][id] = contents.rows[row][id];

    // The load selects its row and writes its number into every row.
    rows.current = PluginStateTree::getRowToApply (rows.values[0][snapshot], rows.current);

    for (auto& row : rows.values)
        row[snapshot] = (float) rows.current;
}

void ORNqParamsManager::applyToSettings (std::map<int, juce::var>& settings, const PluginStateTree::Contents& contents)
{
    // Whether a unit is remembered is decided once, before anything of the state is applied.
    if ((juce::int64) settings[connectedDevSn] == 0)
    {
        if (contents.unitSerial.has_value())
            settings[connectedDevSn] = *contents.unitSerial;

        if (contents.unitChannel.has_value())
            settings[connectedDevChannel] = *contents.unitChannel;
    }

    for (const auto& [id, value] : contents.settings)
        settings[id] = value;
}

void ORNqParamsManager::addHostChanges (StateRows& rows, const std::vector<HostChange>& changes)
{
    // Each lands in the row in use when the registry takes it; a snapshot chosen among them
    // selects the row the later ones land in. Its recall leaves alone the ids whose host change
    // is still on its way, and sets the others to the row's values, which the rows hold already.
    for (const auto& change : changes)
    {
        if (change.id != snapshot)
        {
            rows.values[(size_t) rows.current][(size_t) change.id] = change.value;
            continue;
        }

        rows.current = toRow (change.value);

        for (auto& row : rows.values)
            row[snapshot] = change.value;
    }
}

ORNqParamsManager::SavedState ORNqParamsManager::captureState (const PluginStateTree::Contents* applying,
                                                               const PluginStateTree::Contents* waiting,
                                                               bool withHostChanges) const
{
    // Asked before the rows are copied: a change the registry takes in between is then in the
    // copy or on its way, never in neither (and, taken twice, lands where it did).
    const auto hostChanges = withHostChanges ? getHostChangesOnTheirWay() : std::vector<HostChange>();

    // The host may ask on any thread while the message thread changes values: everything is
    // copied in one go under the value lock, so the state is one moment's, and no text is read
    // while it is being replaced.
    SavedState state;
    const auto& writtenIds = PluginStateTree::getWrittenNonAutomatableIds();
    std::map<int, juce::var> settings;

    {
        const juce::ScopedLock sl (getValueLock());
        state.rows = copyStateRows();

        for (auto id : writtenIds)
            settings[id] = getNonAutomatableValue (id);
    }

    for (const auto* contents : { applying, waiting })
    {
        if (contents != nullptr)
        {
            applyToRows (state.rows, *contents);
            applyToSettings (settings, *contents);
        }
    }

    addHostChanges (state.rows, hostChanges);

    for (auto id : writtenIds)
        state.settings.push_back (settings[id].clone());

    return state;
}

juce::ValueTree ORNqParamsManager::writeStateTree (const SavedState& state)
{
    using namespace PluginStateTree;
    juce::ValueTree root (currentRootType);

    for (int row = 0; row < numSnapshots; ++row)
    {
        juce::ValueTree snapshotNode (snapshotType);
        snapshotNode.setProperty (snapNoProperty, row, nullptr);

        for (int id = 0; id < numAutomatableParams; ++id)
        {
            juce::ValueTree param (paramType);
            param.setProperty (nameProperty, getAutomatableParamName (id, false), nullptr);
            param.setProperty (paramIdProperty, id, nullptr);
            param.setProperty (valueProperty, (double) state.rows.values[(size_t) row][(size_t) id], nullptr);
            snapshotNode.appendChild (param, nullptr);
        }

        root.appendChild (snapshotNode, nullptr);
    }

    juce::ValueTree settings (settingsType);
    const auto& writtenIds = getWrittenNonAutomatableIds();

    for (int i = 0; i < writtenIds.size(); ++i)
    {
        const auto id = writtenIds.getUnchecked (i);
        juce::ValueTree setting (nonAutomatableType);
        setting.setProperty (nameProperty, getNonAutomatableParamName (id), nullptr);
        setting.setProperty (paramIdProperty, id, nullptr);
        setting.setProperty (valueProperty, state.settings[(size_t) i], nullptr);
        settings.appendChild (setting, nullptr);
    }

    root.appendChild (settings, nullptr);
    return root;
}

juce::ValueTree ORNqParamsManager::createStateTree() const
{
    return writeStateTree (captureState (nullptr, nullptr, true));
}

void ORNqParamsManager::setStateFromData (const void* data, int size, bool fromPresetFile)
{
    if (size <= 0)
        return;

    if (const auto contents = PluginStateTree::readContents (PluginStateTree::read (data, (size_t) size), fromPresetFile))
        applyState (*contents);
}

void ORNqParamsManager::applyState (const PluginStateTree::Contents& contents)
{
    // Whether a unit is remembered is decided once, before anything of this state is applied:
    // the serial number and the channel are taken together or not at all. (The remembered
    // serial number itself is set again only where it differs, which it does not.)
    std::map<int, juce::var> settings { { connectedDevSn, getNonAutomatableValue (connectedDevSn) } };
    applyToSettings (settings, contents);

    for (size_t row = 0; row < contents.rows.size(); ++row)
        for (int id = 0; id < numAutomatableParams; ++id)
            if (contents.holds[row][(size_t) id])
                snapshots.setValue (id, contents.rows[row][(size_t) id], (int) row);

    // Apply the row named by the saved "SNAPSHOT": its number first, with the recall that it
    // schedules cancelled, then the link, then the rest. With the loading flag set, switching
    // the link on does not copy one channel over the other; the bulk guard keeps the linkers
    // from mirroring the two channels onto each other.
    const auto row = PluginStateTree::getRowToApply (snapshots.getValue (snapshot, 0), snapshots.getCurrentSnapshot());
    std::array<float, numAutomatableParams> values {};

    for (int id = 0; id < numAutomatableParams; ++id)
        values[(size_t) id] = snapshots.getValue (id, row);

    {
        struct LoadingFlag
        {
            explicit LoadingFlag (ORNqParamsManager& m) : manager (m) { manager.setLoading (true); }
            ~LoadingFlag() { manager.setLoading (false); }
            ORNqParamsManager& manager;
        };

        const ScopedBulkChange bulk (*this);
        const LoadingFlag loadingFlag (*this);

        setWithGesture (snapshot, (float) row);
        cancelRecall();
        setWithGesture (channelLinked, values[channelLinked]);

        for (int id = 0; id < snapshot; ++id)
            setWithGesture (id, values[(size_t) id]);
    }

    // The settings follow the parameters. On the message thread they are applied at once, so
    // that a state written right after this one already holds them; from any other thread
    // they go through the setters, which hand them to the message thread.
    const auto onMessageThread = juce::MessageManager::existsAndIsCurrentThread();

    for (const auto& [id, value] : settings)
    {
        if (onMessageThread)
        {
            if (getNonAutomatableValue (id) != value)
                setNonAutomatableValue (nullptr, id, value);
        }
        else if (auto* setter = getSetter (id))
        {
            setter->setValue (value);
        }
    }
}

//==============================================================================
void ORNqParamsManager::resetToDefaults()
{
    {
        const ScopedBulkChange bulk (*this);

        for (int id = 0; id < numAutomatableParams; ++id)
            if (id != snapshot)
                setWithGesture (id, (float) getParamDefaultValue (id));
    }

    setNonAutomatableValue (nullptr, selectedChannel, 0);
    setNonAutomatableValue (nullptr, selectedPreset, juce::String ("Default"));
}

void ORNqParamsManager::pasteFromClipboard()
{
    if (! snapshots.isClipboardValid())
        return;

    const ScopedBulkChange bulk (*this);

    for (int id = 0; id < numAutomatableParams; ++id)
        if (id != snapshot)
            setWithGesture (id, snapshots.getClipboardValue (id));
}

void ORNqParamsManager::pasteToAllSnapshots()
{
    if (! snapshots.isClipboardValid())
        return;

    const ScopedBulkChange bulk (*this);

    for (int id = 0; id < numAutomatableParams; ++id)
    {
        if (id == snapshot)
            continue;

        const auto value = snapshots.getClipboardValue (id);
        beginChangeGesture (nullptr, id);
        snapshots.setValueInAllSnapshots (id, value);
        setAutomatableValue (nullptr, id, value);
        endChangeGesture (nullptr, id);
    }
}
