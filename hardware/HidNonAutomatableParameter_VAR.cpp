/*
 * Binds the typed mirror to juce::var with identity conversions, so a value's own type survives
 * both ways.
 */
#include "hardware/HidNonAutomatableParameter_VAR.h"

HidNonAutomatableParameter_VAR::HidNonAutomatableParameter_VAR (WfParamsManager& manager, int id, FieldWriter writer)
    : HidTypedNonAutomatableParameter<juce::var> (
        manager, id, [] (const juce::var& raw) { return raw; }, [] (const juce::var& v) { return v; }, std::move (writer))
{
}
