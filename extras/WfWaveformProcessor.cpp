#include "extras/WfWaveformProcessor.h"

#include <algorithm>
#include <cmath>

WfWaveformProcessor::WfWaveformProcessor (int spc, int ringLength)
    : samplesPerColumn (std::max (1, spc))
{
    // The accumulating column is at most 127 ahead of the reader, so the rings hold more.
    firstRing.resize (std::max (maxPending + 2, ringLength), 0.0f);
    secondRing.resize (std::max (maxPending + 2, ringLength), 0.0f);
}

void WfWaveformProcessor::pushFrame (const float* frame) noexcept
{
    auto& a = firstRing.at (writeIndex);
    auto& b = secondRing.at (writeIndex);
    a.store (std::max (a.load(), std::abs (frame[0])));
    b.store (std::max (b.load(), std::abs (frame[1])));
    completeColumn();
}

bool WfWaveformProcessor::completeColumn() noexcept
{
    if (++sampleCounter <= samplesPerColumn)
        return false;

    sampleCounter = 1;

    if (pendingColumns.load() >= maxPending)
    {
        // The reader stopped: start the newest column again rather than overtake it.
        freshCell (writeIndex);
        return false;
    }

    // The fresh cell lies beyond every column the reader may still take.
    freshCell (writeIndex + 1);
    writeIndex = (writeIndex + 1) % firstRing.size();
    pendingColumns.fetch_add (1);
    return true;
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
        pendingColumns = 0;
        writeIndex = readIndex = 0;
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
    output.first = firstRing.at (readIndex).load();
    output.second = secondRing.at (readIndex).load();

    if (pendingColumns.load() > 0)
        columnTaken();

    return &output;
}

void WfWaveformProcessor::columnTaken() noexcept
{
    if (pendingColumns.load() <= 0)
        return;

    readIndex = (readIndex + 1) % firstRing.size();
    pendingColumns.fetch_sub (1);
}

//==============================================================================
WfWaveOutlineProcessor::WfWaveOutlineProcessor (int spc, int ringLength)
    : WfWaveformProcessor (spc, ringLength)
{
    thirdRing.resize (firstRing.size(), 1.0f);
}

void WfWaveOutlineProcessor::pushFrame (const float* frame) noexcept
{
    auto& c = thirdRing.at (writeIndex);
    c.store (std::min (c.load(), std::abs (frame[2])));
    WfWaveformProcessor::pushFrame (frame);
}

void WfWaveOutlineProcessor::freshCell (int index) noexcept
{
    WfWaveformProcessor::freshCell (index);
    thirdRing.at (index).store (1.0f);
}

const WfWaveformProcessor::Column* WfWaveOutlineProcessor::popColumn() noexcept
{
    output.third = thirdRing.at (readIndex).load();
    return WfWaveformProcessor::popColumn();
}

void WfWaveOutlineProcessor::clearCells() noexcept
{
    WfWaveformProcessor::clearCells();
    thirdRing.fillWith (1.0f);
}
