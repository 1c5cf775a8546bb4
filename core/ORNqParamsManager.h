#pragma once

#include "core/CommandManager.h"
#include "core/ORNqParamCatalogue.h"
#include "core/ORNqSnapshotBank.h"
#include "core/ORNqUndoManager.h"
#include "core/PluginStateTree.h"
#include "core/WfDawParameter.h"
#include "core/WfParamsManager.h"
#include "core/WfStereoParameterLinker.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class ORNqProcessorServices;

/** The registry filled with this product's 31 automatable and 65 non-automatable parameters,
    with the product's rules on top of the registry's setters. */
class ORNqParamsManager : public WfParamsManager,
                          public CommandListener,
                          private juce::AsyncUpdater
{
public:
    /** Only keeps the processor: it is itself still being built. */
    explicit ORNqParamsManager (ORNqProcessorServices* processor);
    ~ORNqParamsManager() override;

    void setAutomatableValue (AutomatableParamListener* source, int id, float value) override;
    void beginChangeGesture (AutomatableParamListener* source, int id) override;
    void endChangeGesture (AutomatableParamListener* source, int id) override;
    void setNonAutomatableValue (NonAutomatableParamListener* source, int id, juce::var value) override;

    bool commandReceived (const WfCommand& command) override;

    /** Copies the selected channel's settings (every pair but "ENGAGE") to the other channel. */
    void copyChannelSettings (int sourceChannel);

    /** The range of an automatable id; knob ids follow "QUANTIZE KNOBS". */
    juce::NormalisableRange<double> getRange (int id) const;

    static AutomatableParamKind getParamKind (int id);
    static juce::NormalisableRange<double> getNonAutomatableRange (int id);
    static bool findNonAutomatableIdByName (const juce::ValueTree& tree, int& id);

    WfDawParameter* getDawParameter (int id) const noexcept;

    /** Any thread: the thread-safe setter of a non-automatable id. */
    ThreadBarierNonAutomatableParameter* getSetter (int id) const noexcept;

    ORNqSnapshotBank& getSnapshotBank() noexcept { return snapshots; }
    ORNqUndoManager& getUndoHistory() noexcept { return undoHistory; }

    bool isLoading() const noexcept { return loading.load(); }
    void setLoading (bool isLoadingNow) noexcept { loading.store (isLoadingNow); }

    // State and bulk operations
    /** Every snapshot row and the row in use, as a state holds them. */
    struct StateRows
    {
        std::array<std::array<float, numAutomatableParams>, ORNqSnapshotBank::numSnapshots> values;
        int current = 0;
    };

    /** What a saved state holds: the rows, and the written settings in the order they are
        written (PluginStateTree::getWrittenNonAutomatableIds). */
    struct SavedState
    {
        StateRows rows;
        std::vector<juce::var> settings;
    };

    /** Any thread: the saved form of this instance, every snapshot row and the saved settings,
        with the values the host has set that are still on their way to the registry. */
    juce::ValueTree createStateTree() const;
    /** Any thread: what the plug-in will hold once what has been handed to it is applied: the
        state being applied, then the one waiting (either may be null), then, with
        withHostChanges, the host's changes still on their way, in the order it made them. */
    SavedState captureState (const PluginStateTree::Contents* applying, const PluginStateTree::Contents* waiting,
                             bool withHostChanges) const;
    static juce::ValueTree writeStateTree (const SavedState& state);

    /** Any thread, as a state arrives from the host: the host's changes still on their way,
        which are older than it, as a state to apply before it (over what is applied and what
        waits), or nothing when there are none. They no longer go to the registry by themselves. */
    std::optional<PluginStateTree::Contents> takeHostChangesOnTheirWay (const PluginStateTree::Contents* applying,
                                                                        const PluginStateTree::Contents* waiting);

    /** Any thread: whether the message thread still has something of the host's to take: a
        host change, a step the host is still to be told, or a snapshot recall. */
    bool hasWorkOnItsWay() const;
    /** Message thread: takes at once what hasWorkOnItsWay reports, rather than a turn later. */
    void settleOnMessageThread();

    /** Applies saved bytes; unreadable data changes nothing. */
    void setStateFromData (const void* data, int size, bool fromPresetFile);
    /** Applies what a state holds, read by PluginStateTree::readContents. */
    void applyState (const PluginStateTree::Contents& contents);
    void resetToDefaults();
    void pasteFromClipboard();
    void pasteToAllSnapshots();

    /** The non-automatable gate that lets a snapshot recall an id, or -1 for ungated ids. */
    static int getRecallGate (int id) noexcept;

    /** Held around programmatic changes that set both channels of a pair (state load, paste,
        recall, undo): the linkers must not mirror either side onto the other meanwhile. */
    class ScopedBulkChange
    {
    public:
        explicit ScopedBulkChange (ORNqParamsManager& m);
        ~ScopedBulkChange();

    private:
        ORNqParamsManager& manager;
        JUCE_DECLARE_NON_COPYABLE (ScopedBulkChange)
    };

private:
    struct HostChange
    {
        int id;
        float value;
        uint64_t order;
    };

    StateRows copyStateRows() const;
    std::vector<HostChange> getHostChangesOnTheirWay() const;
    static void applyToRows (StateRows& rows, const PluginStateTree::Contents& contents);
    static void applyToSettings (std::map<int, juce::var>& settings, const PluginStateTree::Contents& contents);
    static void addHostChanges (StateRows& rows, const std::vector<HostChange>& changes);

    void handleAsyncUpdate() override;
    void cancelRecall();
    void applyChannelNames (int busCount);
    void applyUndoState();
    void setWithGesture (int id, float value);
    bool linkOnCopiesChannel (AutomatableParamListener* source) const;
    void beginHardwareHold();
    void endHardwareHold();

    ORNqProcessorServices* processor;
    ORNqUndoManager undoHistory { this };
    ORNqSnapshotBank snapshots { this };
    std::vector<std::unique_ptr<ThreadBarierNonAutomatableParameter>> setters;
    std::vector<std::unique_ptr<WfStereoParameterLinker>> linkers;
    std::array<WfDawParameter*, numAutomatableParams> hostParameters {};
    std::atomic<bool> loading { false };
    int bulkChangeDepth = 0;
    int hardwareHoldDepth = 0;
    bool recallingSnapshot = false;
    std::atomic<bool> recallOnItsWay { false }; // from the choice of a snapshot until its recall is done

    JUCE_DECLARE_NON_COPYABLE (ORNqParamsManager)
};
