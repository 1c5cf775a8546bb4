/*
 * Supplies the plain int conversions, leaving change flags, echo matching and thread crossing to
 * the typed base class.
 */
#include "hardware/HidNonAutomatableParameter_INT.h"

HidNonAutomatableParameter_INT::HidNonAutomatableParameter_INT (WfParamsManager& manager, int id, FieldWriter writer)
    : HidTypedNonAutomatableParameter<int> (
        manager, id, [] (const int& raw) { return juce::var (raw); }, [] (const juce::var& v) { return (int) v; },
        std::move (writer))
{
}
