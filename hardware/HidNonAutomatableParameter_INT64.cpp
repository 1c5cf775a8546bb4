/*
 * Binds the typed mirror to 64-bit integers; casting to juce::int64 keeps values beyond the 32-bit
 * range whole.
 */
#include "hardware/HidNonAutomatableParameter_INT64.h"

HidNonAutomatableParameter_INT64::HidNonAutomatableParameter_INT64 (WfParamsManager& manager, int id, FieldWriter writer)
    : HidTypedNonAutomatableParameter<juce::int64> (
        manager, id, [] (const juce::int64& raw) { return juce::var (raw); },
        [] (const juce::var& v) { return (juce::int64) v; }, std::move (writer))
{
}
