#pragma once

#include "extras/WfColumnRing.h"

#include <atomic>

/** Reduces audio to one peak magnitude per channel per column for a waveform view: the
    audio side accumulates columns, the view's worker takes them. The writer and the reader
    each keep their own place in the rings (the count of complete columns between them is
    the only thing they share), so neither moves the other's position; when the reader falls
    127 columns behind, the newest column is started again. With no complete column the
    reader is shown the one being accumulated, which carries on. */
class WfWaveformProcessor
{
public:
    static constexpr int maxPending = 127;

    struct Column
    {
        float first = 0.0f, second = 0.0f, third = 1.0f;
    };

    explicit WfWaveformProcessor (int samplesPerColumn = 256, int ringLength = 256);
    virtual ~WfWaveformProcessor() = default;

    /** Audio thread: one sample frame (elements 0 and 1, the outline collector also 2). */
    virtual void pushFrame (const float* frame) noexcept;
    /** Switching on clears everything; switching off only stores the flag. */
    virtual void setActive (bool shouldBeActive) noexcept;
    /** Worker: a column was taken. */
    virtual void columnTaken() noexcept;
    /** Worker: the oldest column (the one being accumulated when none is complete). */
    virtual const Column* popColumn() noexcept;

    int getPendingColumns() const noexcept { return pendingColumns.load(); }
    bool isActive() const noexcept { return active.load(); }

protected:
    /** Audio thread: counts the sample; at a column's end moves to a fresh cell. Returns
        true when a column was completed. */
    bool completeColumn() noexcept;
    /** Audio thread: resets the cell at the write place for a new column. */
    virtual void freshCell (int index) noexcept;
    virtual void clearCells() noexcept;

    std::atomic<int> pendingColumns { 0 };
    std::atomic<bool> active { false };
    int writeIndex = 0; // audio side
    int readIndex = 0;  // reader
    int sampleCounter = 1;
    int samplesPerColumn;
    WfColumnRing firstRing, secondRing;
    Column output;
};

/** The same with a third value per column: the smallest magnitude of the frame's element 2. */
class WfWaveOutlineProcessor : public WfWaveformProcessor
{
public:
    explicit WfWaveOutlineProcessor (int samplesPerColumn = 256, int ringLength = 256);

    void pushFrame (const float* frame) noexcept override;
    const Column* popColumn() noexcept override;

protected:
    void clearCells() noexcept override;
    void freshCell (int index) noexcept override;

    WfColumnRing thirdRing;
};
