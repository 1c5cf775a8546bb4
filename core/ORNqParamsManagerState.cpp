// State and bulk operations of the product parameter set: what a state holds, how one is applied
// and what the host reads meanwhile. The format itself lives in PluginStateTree.

#include "core/ORNqParamsManager.h"
#include "core/PluginStateTree.h"

#include <algorithm>
#include <map>
#include <vector>

namespace
{
/** The row a loaded state applies: the one its row 0 names at "SNAPSHOT", else the current one. */
int getRowToApply (float savedSnapshot, int currentSnapshot) noexcept
{
    return (savedSnapshot > -1.0f && savedSnapshot < (float) PluginStateTree::numSnapshots) ? (int) savedSnapshot
                                                                                           : currentSnapshot;
}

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

ORNqParamsManager::HostChanges ORNqParamsManager::getHostChangesOnTheirWay() const
{
    HostChanges changes;

    for (int id = 0; id < numAutomatableParams; ++id)
        if (auto* parameter = hostParameters[(size_t) id])
            changes[(size_t) id] = parameter->getHostChangeOnItsWay();

    return changes;
}

bool ORNqParamsManager::hasHostChangesOnTheirWay() const
{
    const auto changes = getHostChangesOnTheirWay();
    return std::any_of (changes.begin(), changes.end(), [] (const auto& change) { return change.has_value(); });
}

void ORNqParamsManager::addHostChanges (StateRows& rows, const HostChanges& changes)
{
    // Each lands where the registry will put it: in the row in use. A snapshot chosen with them
    // comes last, as its recall would follow them and replace them with that row's values.
    for (int id = 0; id < numAutomatableParams; ++id)
        if (id != snapshot && changes[(size_t) id].has_value())
            rows.values[(size_t) rows.current][(size_t) id] = *changes[(size_t) id];

    if (const auto& chosen = changes[snapshot])
    {
        rows.current = toRow (*chosen);

        for (auto& row : rows.values)
            row[snapshot] = *chosen;
    }
}

juce::ValueTree ORNqParamsManager::writeStateTree (const StateRows& rows, const juce::ValueTree& settings)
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
            param.setProperty (valueProperty, (double) rows.values[(size_t) row][(size_t) id], nullptr);
            snapshotNode.appendChild (param, nullptr);
        }

        root.appendChild (snapshotNode, nullptr);
    }

    root.appendChild (settings, nullptr);
    return root;
}

juce::ValueTree ORNqParamsManager::createStateTree() const
{
    using namespace PluginStateTree;

    // Asked before the rows are copied: a change the registry takes in between is then in the
    // copy or on its way, never in neither.
    const auto hostChanges = getHostChangesOnTheirWay();

    // The host may ask on any thread while the message thread changes values: everything is
    // copied in one go under the value lock, so the state is one moment's, and no text is read
    // while it is being replaced. The tree is built after the lock is given back.
    StateRows rows;
    const auto& writtenIds = getWrittenNonAutomatableIds();
    std::vector<juce::var> settingValues;
    settingValues.reserve ((size_t) writtenIds.size());

    {
        const juce::ScopedLock sl (getValueLock());
        rows = copyStateRows();

        for (auto id : writtenIds)
            settingValues.push_back (getNonAutomatableValue (id));
    }

    addHostChanges (rows, hostChanges);

    juce::ValueTree settings (settingsType);

    for (int i = 0; i < writtenIds.size(); ++i)
    {
        const auto id = writtenIds.getUnchecked (i);
        juce::ValueTree setting (nonAutomatableType);
        setting.setProperty (nameProperty, getNonAutomatableParamName (id), nullptr);
        setting.setProperty (paramIdProperty, id, nullptr);
        setting.setProperty (valueProperty, settingValues[(size_t) i].clone(), nullptr);
        settings.appendChild (setting, nullptr);
    }

    return writeStateTree (rows, settings);
}

juce::ValueTree ORNqParamsManager::createStateTreeAfter (const juce::ValueTree& waitingState) const
{
    using namespace PluginStateTree;

    const auto hostChanges = getHostChangesOnTheirWay();
    auto rows = copyStateRows();

    // The rows as the load will leave them: it selects its row and writes its number in all.
    forEachRowValue (waitingState, [&rows] (int row, int id, float value) { rows.values[(size_t) row][(size_t) id] = value; });
    rows.current = getRowToApply (rows.values[0][snapshot], rows.current);

    for (auto& row : rows.values)
        row[snapshot] = (float) rows.current;

    addHostChanges (rows, hostChanges);

    juce::ValueTree settings (settingsType);

    for (const auto& child : waitingState)
        if (child.hasType (settingsType))
            for (const auto& setting : child)
                settings.appendChild (setting.createCopy(), nullptr);

    return writeStateTree (rows, settings);
}

void ORNqParamsManager::setStateFromData (const void* data, int size, bool fromPresetFile)
{
    if (size > 0)
        setStateFromTree (PluginStateTree::read (data, (size_t) size), fromPresetFile);
}

void ORNqParamsManager::setStateFromTree (const juce::ValueTree& tree, bool fromPresetFile)
{
    using namespace PluginStateTree;

    if (getLayout (tree) == Layout::unknown)
        return;

    // Whether a unit is remembered is decided once, before anything of this state is applied:
    // the serial number and the channel are taken together or not at all.
    const auto noUnitRemembered = (juce::int64) getNonAutomatableValue (connectedDevSn) == 0;
    std::map<int, juce::var> settings;

    forEachRowValue (tree, [this] (int row, int id, float value) { snapshots.setValue (id, value, row); });

    for (const auto& child : tree)
    {
        if (child.hasType (settingsType))
        {
            for (const auto& setting : child)
            {
                int id = -1;

                if (! findNonAutomatableIdByName (setting, id) || ! isRestoredNonAutomatable (id, fromPresetFile))
                    continue;

                if ((id == connectedDevSn || id == connectedDevChannel) && ! noUnitRemembered)
                    continue;

                if (! setting.hasProperty (valueProperty))
                    continue;

                if (auto value = toNonAutomatableValue (id, setting[valueProperty]))
                    settings[id] = *value;
            }
        }
    }

    // Apply the row named by the saved "SNAPSHOT": its number first, with the recall that it
    // schedules cancelled, then the link, then the rest. With the loading flag set, switching
    // the link on does not copy one channel over the other; the bulk guard keeps the linkers
    // from mirroring the two channels onto each other.
    const auto row = getRowToApply (snapshots.getValue (snapshot, 0), snapshots.getCurrentSnapshot());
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
        cancelPendingUpdate();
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

bool ORNqParamsManager::getValuesStateWouldApply (const juce::ValueTree& tree, std::array<float, numAutomatableParams>& values) const
{
    using namespace PluginStateTree;

    if (getLayout (tree) == Layout::unknown)
        return false;

    // The bank as it would stand after the load: rows the state lacks keep their values.
    auto rows = copyStateRows();
    forEachRowValue (tree, [&rows] (int row, int id, float value) { rows.values[(size_t) row][(size_t) id] = value; });

    const auto row = getRowToApply (rows.values[0][snapshot], rows.current);
    values = rows.values[(size_t) row];
    values[(size_t) snapshot] = (float) row;
    return true;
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
