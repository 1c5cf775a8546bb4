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
    /** The saved form of this instance: every snapshot row and the saved settings. */
    juce::ValueTree createStateTree() const;
    /** Applies saved bytes; unreadable data changes nothing. */
    void setStateFromData (const void* data, int size, bool fromPresetFile);
    /** Any thread: the automatable values that applying these bytes now would set, computed
        without changing anything. False for bytes that are no state of this plug-in. */
    bool getValuesStateWouldApply (const void* data, int size, std::array<float, numAutomatableParams>& values) const;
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
