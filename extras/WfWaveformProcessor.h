#pragma once

#include "extras/WfColumnRing.h"

#include <atomic>
#include <cstdint>

/** Reduces audio to one peak magnitude per channel per column for a waveform view: the
    audio side accumulates columns, the view's worker takes them. Each side counts only its
    own columns (completed by the writer, taken by the reader), so neither moves the other's
    place in the rings. A reader more than 127 columns behind skips the oldest, so the view
    always shows the latest audio; a reader that finds no complete column is handed the one
    being accumulated, and the writer goes on in a fresh cell. */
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
    /** Audio thread: switching on clears everything; switching off only stores the flag. */
    virtual void setActive (bool shouldBeActive) noexcept;
    /** Worker: a column was taken. */
    virtual void columnTaken() noexcept;
    /** Worker: the oldest column not yet taken, or the one being accumulated when none is
        complete (an empty column when nothing came since that was last handed out). */
    virtual const Column* popColumn() noexcept;

    /** Complete columns not yet taken, 0 to 127. */
    int getPendingColumns() const noexcept;
    bool isActive() const noexcept { return active.load(); }

protected:
    /** Audio thread: the cell the frame goes into, moving to a fresh one first when the
        reader was handed the column being accumulated. */
    int accumulatingCell() noexcept;
    /** Audio thread: the first two elements' magnitudes into a cell's peaks. */
    void storePeaks (int cell, const float* frame) noexcept;
    /** Audio thread: counts the sample; at a column's end moves to a fresh cell. */
    void completeColumn() noexcept;
    int cellOf (std::int64_t column) const noexcept;
    /** Worker: a cell into the output record (-1: an empty column). */
    virtual void readColumn (int cell) noexcept;
    /** Audio thread: resets a cell for a new column. */
    virtual void freshCell (int index) noexcept;
    virtual void clearCells() noexcept;

    std::atomic<bool> active { false };
    // Columns counted from the start; column k lives in cell k modulo the ring length. Taken
    // runs one past completed while the reader holds the column being accumulated.
    std::atomic<std::int64_t> completedColumns { 0 }; // written by the audio side only
    std::atomic<std::int64_t> takenColumns { 0 };     // written by the reader only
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

protected:
    void clearCells() noexcept override;
    void freshCell (int index) noexcept override;
    void readColumn (int cell) noexcept override;

    WfColumnRing thirdRing;
};
