#pragma once

#include "core/ORNqParamCatalogue.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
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
} // namespace PluginStateTree
