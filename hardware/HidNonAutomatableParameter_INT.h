#pragma once

#include "hardware/HidTypedNonAutomatableParameter.h"

/** The hardware-mirrored value with a 32-bit raw report value. */
class HidNonAutomatableParameter_INT : public HidTypedNonAutomatableParameter<int>
{
public:
    using HidTypedNonAutomatableParameter<int>::HidTypedNonAutomatableParameter;

    /** The plain conversions: var from int and int from var. */
    HidNonAutomatableParameter_INT (WfParamsManager& manager, int id, FieldWriter writer);
};
