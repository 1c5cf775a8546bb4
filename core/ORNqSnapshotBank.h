#pragma once

#include "core/ORNqParamCatalogue.h"
#include "core/WfParamsManager.h"

#include <array>

/** The 32 snapshots of all automatable values and the one-row clipboard. A plain store: the
    parameter set decides when rows are written, selected and recalled. Message thread; the
    rows are written under the owner's value lock, so that a state writer on another thread
    holding that lock copies them whole. */
class ORNqSnapshotBank
{
public:
    static constexpr int numIds = numAutomatableParams;
    static constexpr int numSnapshots = 32;

    /** The rows start at 0; the parameter set fills them with the defaults. */
    explicit ORNqSnapshotBank (WfParamsManager* owner);

    /** Takes the registry's current values into the clipboard and publishes "CAN PASTE". */
    void copyCurrentValues();

    /** 0 for an id outside 0 to 30. */
    float getClipboardValue (int id) const noexcept;
    bool isClipboardValid() const noexcept { return clipboardValid; }
    int getCurrentSnapshot() const noexcept { return current; }

    /** A snapshot outside 0 to 31 reads the current row; an id outside 0 to 30 reads 0. */
    float getValue (int id, int snapshot) const noexcept;
    void setValue (int id, float value, int snapshot) noexcept;
    void setValueInAllSnapshots (int id, float value) noexcept;

    /** Records a change in the current row; for "SNAPSHOT" it selects the row (clamped to
        0 to 31) and writes the value into every row. */
    void setCurrentValue (int id, float value) noexcept;

private:
    static bool isId (int id) noexcept { return juce::isPositiveAndBelow (id, numIds); }
    static bool isSnapshot (int snapshot) noexcept { return juce::isPositiveAndBelow (snapshot, numSnapshots); }

    using Row = std::array<float, numIds>;

    const juce::CriticalSection& getRowLock() const noexcept { return owner != nullptr ? owner->getValueLock() : ownLock; }

    WfParamsManager* owner;
    juce::CriticalSection ownLock;
    Row clipboard {};
    std::array<Row, numSnapshots> rows {};
    bool clipboardValid = false;
    int current = 0;

    JUCE_DECLARE_NON_COPYABLE (ORNqSnapshotBank)
};
