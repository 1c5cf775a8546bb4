#pragma once

#include "hardware/HidTypedNonAutomatableParameter.h"

/** The hardware-mirrored value with a 64-bit raw report value. */
class HidNonAutomatableParameter_INT64 : public HidTypedNonAutomatableParameter<juce::int64>
{
public:
    using HidTypedNonAutomatableParameter<juce::int64>::HidTypedNonAutomatableParameter;

    /** The plain conversions: var from 64-bit int and 64-bit int from var. */
    HidNonAutomatableParameter_INT64 (WfParamsManager& manager, int id, FieldWriter writer);
};
