/*
 * Supplies defaults for the per-channel entry points: audio is ignored, no work is reported.
 */
#include "dsp/WF_DspProcessor.h"

WF_DspProcessor::WF_DspProcessor() = default;

WF_DspProcessor::~WF_DspProcessor() = default;

void WF_DspProcessor::pushChannel (const juce::AudioBuffer<float>&, int) {}

bool WF_DspProcessor::processPendingChannel (int)
{
    return false;
}
