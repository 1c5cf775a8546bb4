#include "extras/WfWaveformProcessor.h"

#include <algorithm>
#include <cmath>

WfWaveformProcessor::WfWaveformProcessor (int spc, int ringLength)
    : samplesPerColumn (std::max (1, spc))
{
    // The reader keeps at most 127 columns behind the accumulating one, so the rings hold more.
    firstRing.resize (std::max (maxPending + 2, ringLength), 0.0f);
    secondRing.resize (std::max (maxPending + 2, ringLength), 0.0f);
}

int WfWaveformProcessor::getPendingColumns() const noexcept
{
    const auto pending = completedColumns.load() - takenColumns.load();
    return (int) std::clamp<std::int64_t> (pending, 0, maxPending);
}

void WfWaveformProcessor::pushFrame (const float* frame) noexcept
{
    storePeaks (accumulatingCell(), frame);
    completeColumn();
}

void WfWaveformProcessor::storePeaks (int cell, const float* frame) noexcept
{
    auto& a = firstRing.at (cell);
    auto& b = secondRing.at (cell);
    a.store (std::max (a.load(), std::abs (frame[0])));
    b.store (std::max (b.load(), std::abs (frame[1])));
}

int WfWaveformProcessor::accumulatingCell() noexcept
{
    auto completed = completedColumns.load (std::memory_order_relaxed);

    if (takenColumns.load (std::memory_order_acquire) > completed)
    {
        // The reader was handed this column as it stood: it counts as complete and taken,
        // and what follows goes into a fresh cell rather than showing that peak again.
        freshCell (cellOf (completed + 1));
        completedColumns.store (++completed, std::memory_order_release);
    }

    return cellOf (completed);
}

void WfWaveformProcessor::completeColumn() noexcept
{
    if (++sampleCounter <= samplesPerColumn)
        return;

    sampleCounter = 1;

    // The fresh cell is made before it is counted, so the reader never sees it stale.
    const auto completed = completedColumns.load (std::memory_order_relaxed);
    freshCell (cellOf (completed + 1));
    completedColumns.store (completed + 1, std::memory_order_release);
}

int WfWaveformProcessor::cellOf (std::int64_t column) const noexcept
{
    return (int) (column % firstRing.size());
}

void WfWaveformProcessor::freshCell (int index) noexcept
{
    firstRing.at (index).store (0.0f);
    secondRing.at (index).store (0.0f);
}

void WfWaveformProcessor::setActive (bool shouldBeActive) noexcept
{
    if (shouldBeActive && ! active.load())
    {
        clearCells();
        // Catching up with the reader's count leaves nothing pending without writing its count.
        completedColumns.store (takenColumns.load (std::memory_order_acquire), std::memory_order_release);
        sampleCounter = 1;
    }

    active = shouldBeActive;
}

void WfWaveformProcessor::clearCells() noexcept
{
    firstRing.fillWith (0.0f);
    secondRing.fillWith (0.0f);
}

const WfWaveformProcessor::Column* WfWaveformProcessor::popColumn() noexcept
{
    const auto completed = completedColumns.load (std::memory_order_acquire);
    auto taken = takenColumns.load (std::memory_order_relaxed);

    // Handed the accumulating column last time and nothing came since: an empty column.
    if (taken > completed)
    {
        readColumn (-1);
        return &output;
    }

    if (completed - taken > maxPending)
    {
        // Fallen too far behind: the oldest columns are dropped, the latest 127 stay.
        taken = completed - maxPending;
        takenColumns.store (taken, std::memory_order_release);
    }

    readColumn (cellOf (taken));
    columnTaken();
    return &output;
}

void WfWaveformProcessor::readColumn (int cell) noexcept
{
    output.first = cell < 0 ? 0.0f : firstRing.at (cell).load();
    output.second = cell < 0 ? 0.0f : secondRing.at (cell).load();
}

void WfWaveformProcessor::columnTaken() noexcept
{
    // With no complete column this takes the accumulating one, one past the completed count.
    const auto taken = takenColumns.load (std::memory_order_relaxed);

    if (taken <= completedColumns.load (std::memory_order_acquire))
        takenColumns.store (taken + 1, std::memory_order_release);
}

//==============================================================================
WfWaveOutlineProcessor::WfWaveOutlineProcessor (int spc, int ringLength)
    : WfWaveformProcessor (spc, ringLength)
{
    thirdRing.resize (firstRing.size(), 1.0f);
}

void WfWaveOutlineProcessor::pushFrame (const float* frame) noexcept
{
    const auto cell = accumulatingCell();
    storePeaks (cell, frame);
    auto& c = thirdRing.at (cell);
    c.store (std::min (c.load(), std::abs (frame[2])));
    completeColumn();
}

void WfWaveOutlineProcessor::freshCell (int index) noexcept
{
    WfWaveformProcessor::freshCell (index);
    thirdRing.at (index).store (1.0f);
}

void WfWaveOutlineProcessor::readColumn (int cell) noexcept
{
    WfWaveformProcessor::readColumn (cell);
    output.third = cell < 0 ? 1.0f : thirdRing.at (cell).load();
}

void WfWaveOutlineProcessor::clearCells() noexcept
{
    WfWaveformProcessor::clearCells();
    thirdRing.fillWith (1.0f);
}
