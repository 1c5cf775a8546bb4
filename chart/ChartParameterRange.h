#pragma once

#include "core/WfParamsManager.h"

/** The legal values of an automatable id as the registry defines them now (the knob ranges
    follow "QUANTIZE KNOBS" at the time of the call). */
juce::NormalisableRange<double> getChartParameterRange (const WfParamsManager& params, int id);

/** The value the parameter takes for v: switched frequencies to their step, knobs to their
    detents, continuous values clamped to their range. */
float snapToParameterRange (const WfParamsManager& params, int id, float v);

/** The chart channel whose parameters the curve nodes follow for a "SELECTED CHANNEL" value:
    a one-channel instance drives chart channel 0 with its CH1 ids whatever that value holds.
    -1 when the value is missing. */
int getFollowedChannel (const WfParamsManager& params, const juce::var& selectedChannelValue);
