#pragma once

#include "core/CommandManager.h"
#include "core/ORNqParamCatalogue.h"
#include "core/ORNqSnapshotBank.h"
#include "core/ORNqUndoManager.h"
#include "core/WfDawParameter.h"
#include "core/WfParamsManager.h"
#include "core/WfStereoParameterLinker.h"

#include <array>
#include <atomic>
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
    /** Any thread: the saved form of this instance, every snapshot row and the saved settings,
        with the values the host has set that are still on their way to the registry. */
    juce::ValueTree createStateTree() const;
    /** Any thread: the saved form as it will stand once a state still waiting to be applied has
        been, with what the host has set since; the settings are the waiting state's own. */
    juce::ValueTree createStateTreeAfter (const juce::ValueTree& waitingState) const;
    /** Any thread: whether the host has set a value that the registry has not been given yet. */
    bool hasHostChangesOnTheirWay() const;
    /** Applies saved bytes; unreadable data changes nothing. */
    void setStateFromData (const void* data, int size, bool fromPresetFile);
    /** Applies a tree read by PluginStateTree::read; a tree of no known layout changes nothing. */
    void setStateFromTree (const juce::ValueTree& tree, bool fromPresetFile);
    /** Any thread: the automatable values that applying this tree now would set, computed
        without changing anything. False for a tree that is no state of this plug-in. */
    bool getValuesStateWouldApply (const juce::ValueTree& tree, std::array<float, numAutomatableParams>& values) const;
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
    /** Every snapshot row and the row in use, as a state holds them. */
    struct StateRows
    {
        std::array<std::array<float, numAutomatableParams>, ORNqSnapshotBank::numSnapshots> values;
        int current = 0;
    };

    using HostChanges = std::array<std::optional<float>, numAutomatableParams>;

    StateRows copyStateRows() const;
    HostChanges getHostChangesOnTheirWay() const;
    static void addHostChanges (StateRows& rows, const HostChanges& changes);
    static juce::ValueTree writeStateTree (const StateRows& rows, const juce::ValueTree& settings);

    void handleAsyncUpdate() override;
    void applyChannelNames (int busCount);
    void applyUndoState();
    void setWithGesture (int id, float value);

    ORNqProcessorServices* processor;
    ORNqUndoManager undoHistory { this };
    ORNqSnapshotBank snapshots { this };
    std::vector<std::unique_ptr<ThreadBarierNonAutomatableParameter>> setters;
    std::vector<std::unique_ptr<WfStereoParameterLinker>> linkers;
    std::array<WfDawParameter*, numAutomatableParams> hostParameters {};
    std::atomic<bool> loading { false };
    int bulkChangeDepth = 0;

    JUCE_DECLARE_NON_COPYABLE (ORNqParamsManager)
};
