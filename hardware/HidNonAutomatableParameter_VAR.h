#pragma once

#include "hardware/HidTypedNonAutomatableParameter.h"

/** The hardware-mirrored value whose raw report value is itself a var (compared by value). */
class HidNonAutomatableParameter_VAR : public HidTypedNonAutomatableParameter<juce::var>
{
public:
    using HidTypedNonAutomatableParameter<juce::var>::HidTypedNonAutomatableParameter;

    /** The var passed through unchanged both ways. */
    HidNonAutomatableParameter_VAR (WfParamsManager& manager, int id, FieldWriter writer);
};
