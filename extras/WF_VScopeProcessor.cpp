/*
 * Turns a stream of blocks into a sliding window of about 50 ms, renewed once per hop of 1/60 s.
 * pushBlock queues audio for all channels in one FIFO, and each processPending call moves one hop
 * into the staggered windows and copies the completed one to latestWindow. prepare sets the sizes
 * for both sides and must not run alongside them.
 */
#include "extras/WF_VScopeProcessor.h"

#include "extras/WF_MeterView.h"

WF_VScopeProcessor::WF_VScopeProcessor() = default;

WF_VScopeProcessor::~WF_VScopeProcessor()
{
    WF_MeterView::detachFromView (this, attachedView);
}

void WF_VScopeProcessor::prepare (double fs, int blockSize, int channels)
{
    sampleRate = juce::roundToInt (fs);
    numChannels = juce::jmax (0, channels);
    maxBlockSize = juce::jmax (0, blockSize);
    hop = juce::jmax (1, juce::roundToInt (fs / 60.0));
    // At 48000 Hz this is 2400 samples with a hop of 800, so three windows. The length may be
    // rounded to whole hops, which is why latestWindow takes its size from the windows.
    windows.prepare (1, numChannels, juce::roundToInt (fs * 50.0 / 1000.0), hop);

    const auto fifoSize = 16 * juce::jmax (maxBlockSize, hop);
    fifo.setTotalSize (fifoSize);
    fifo.reset();
    fifoStorage.setSize (numChannels, fifoSize);
    fifoStorage.clear();
    latestWindow.setSize (numChannels, windows.getWindowLength());
    latestWindow.clear();

    if (attachedView != nullptr)
        attachedView->processorPrepared (fs, blockSize, channels);
}

void WF_VScopeProcessor::pushBlock (const juce::AudioBuffer<float>& buffer)
{
    const auto regions = wf_meter::writeBlock (fifo, fifoStorage, numChannels, buffer);

    if (regions.total() > 0)
        fifo.finishedWrite (regions.total());
}

// Takes a single hop per call, so a caller that has fallen behind repeats it until it returns
// false.
bool WF_VScopeProcessor::processPending()
{
    if (fifo.getNumReady() < hop || windows.getNumWindows() == 0)
        return false;

    int start1, size1, start2, size2;
    fifo.prepareToRead (hop, start1, size1, start2, size2);
    windows.append (0, fifoStorage, start1, size1, start2, size2);
    const auto completed = windows.advance();

    if (completed >= 0)
        windows.copyWindow (0, completed, latestWindow);

    // Released only after the append, since the writer may reuse these slots from here on.
    fifo.finishedRead (size1 + size2);
    return true;
}
