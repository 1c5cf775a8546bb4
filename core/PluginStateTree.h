#pragma once

#include "core/ORNqParamCatalogue.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <bitset>
#include <functional>
#include <map>
#include <optional>

/** The one saved form of an instance: the host's state and a preset file hold the same bytes, a
    juce::ValueTree in its binary stream form. ORNqParamsManager writes and applies it; what is
    here knows the tree's names and layouts and decides which loaded values may be used. */
namespace PluginStateTree
{
inline const juce::Identifier currentRootType { "vORN_WF_0_9_1_BUILD" };
/** The two layouts before it: the same nodes, with choice indices for the frequency selectors. */
inline const juce::Identifier previousRootType { "vORN_WF_0_9_0_BUILD" };
inline const juce::Identifier oldestRootType { "ORNq_WF_0_9_0_BUILD" };

inline const juce::Identifier snapshotType { "SNAPSHOT" };
inline const juce::Identifier paramType { "PARAM" };
inline const juce::Identifier settingsType { "SETTINGS" };
inline const juce::Identifier nonAutomatableType { "NA_PARAM" };

inline const juce::Identifier snapNoProperty { "SNAP_NO" };
inline const juce::Identifier nameProperty { "NAME" };
inline const juce::Identifier paramIdProperty { "PARAM_ID" };
inline const juce::Identifier valueProperty { "VALUE" };

constexpr int numSnapshots = 32;

enum class Layout
{
    unknown,
    old,     /**< "vORN_WF_0_9_0_BUILD" or "ORNq_WF_0_9_0_BUILD": choice values are indices */
    current
};

Layout getLayout (const juce::ValueTree& tree);

/** Any thread. Reads one tree from the start of the bytes; what follows it is ignored. Unlike
    juce::ValueTree::readFromStream it trusts no count in the data: nesting, the number of
    nodes, properties and array elements, and every length are checked against limits and
    against the bytes that remain, so hostile data cannot make it allocate without bound or
    recurse deeply. Data that is cut short or malformed anywhere gives an invalid tree. */
juce::ValueTree read (const void* data, size_t numBytes);

/** The non-automatable ids a state holds, in the order they are written. */
const juce::Array<int>& getWrittenNonAutomatableIds();

/** Whether a loaded value of this id is applied. Transient values (connection, undo and
    clipboard flags, levels, mouse state) are written for older readers but never restored;
    a preset file neither connects nor disconnects the unit. The remembered unit (ids 1 and
    2) has a further rule that depends on the registry: see ORNqParamsManager. */
bool isRestoredNonAutomatable (int id, bool fromPresetFile) noexcept;

/** A loaded automatable value as the registry may hold it, or nothing when it must not be
    used (not a number, not finite, a string or other non-numeric type). Values are clamped to
    the id's range and choices snap to their nearest legal value; in the old layout the
    frequency selectors hold a choice index, which is converted first. */
std::optional<float> toAutomatableValue (int id, const juce::var& loaded, bool oldLayout);

/** Calls back with (row, id, value) for every usable "PARAM" of the tree's "SNAPSHOT" nodes, in
    the tree's order, each value as toAutomatableValue gives it. */
void forEachRowValue (const juce::ValueTree& tree, const std::function<void (int row, int id, float value)>& callback);

/** A loaded non-automatable value converted to the type the id holds and limited to its range,
    or nothing when it cannot stand for such a value (wrong type, not finite, over-long text). */
std::optional<juce::var> toNonAutomatableValue (int id, const juce::var& loaded);

/** The row a load applies: the one named by row 0's "SNAPSHOT" once the state's rows are in,
    or, for a number that names no row, the current one. */
int getRowToApply (float savedSnapshot, int currentRow) noexcept;

/** What a state sets, read and checked in full before any of it is applied: the row values it
    holds (each usable one, converted from older layouts) and the settings it restores. */
struct Contents
{
    std::array<std::array<float, numAutomatableParams>, numSnapshots> rows {};
    std::array<std::bitset<numAutomatableParams>, numSnapshots> holds {};

    /** The settings it restores, but the remembered unit. */
    std::map<int, juce::var> settings;

    /** The unit it names ("CONNECTED DEV SN", "CONNECTED DEV CHANNEL"), taken only while no
        unit is remembered. */
    std::optional<juce::var> unitSerial, unitChannel;

    void setRowValue (size_t row, size_t id, float value) noexcept
    {
        rows[row][id] = value;
        holds[row].set (id);
    }

    /** Makes this what applying it and then the newer state does, whatever the plug-in holds
        meanwhile: the newer rows and settings win, rows neither holds stay as they are, a row
        number that names no row keeps the row this one selects, and once this one names a
        unit the newer one's is never taken. */
    void foldIn (const Contents& newer);
};

/** The contents of a tree of any known layout, or nothing for a tree that is no state of this
    plug-in. A preset file restores neither the connection nor the remembered unit. */
std::optional<Contents> readContents (const juce::ValueTree& tree, bool fromPresetFile);
} // namespace PluginStateTree
