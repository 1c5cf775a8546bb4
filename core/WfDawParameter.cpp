#include "core/WfDawParameter.h"

#include <cmath>

namespace
{
int roundHalfToEven (double x) noexcept
{
    return (int) std::nearbyint (x);
}
} // namespace

//==============================================================================
WfDawParameter::WfDawParameter (WfParamsManager* r, int i, const juce::String& n,
                                juce::NormalisableRange<double> rg, float def, const juce::String& l)
    : registry (r), id (i), range (std::move (rg)), value (0.0f), defaultValue (normalise (def)), label (l)
{
    value.store (defaultValue);
    setName (n);
}

WfDawParameter::~WfDawParameter()
{
    cancelPendingUpdate();
}

float WfDawParameter::normalise (double plainValue) const
{
    return (float) range.convertTo0to1 (range.snapToLegalValue (plainValue));
}

void WfDawParameter::setName (const juce::String& newName)
{
    const juce::SpinLock::ScopedLockType lock (renameLock);

    for (auto* existing : names)
    {
        if (*existing == newName)
        {
            name.store (existing);
            return;
        }
    }

    name.store (names.add (new juce::String (newName)));
}

void WfDawParameter::showValueAhead (float plainValue)
{
    value.store (normalise (plainValue));
}

juce::String WfDawParameter::getName (int) const
{
    return *name.load();
}

void WfDawParameter::setValue (float newValue)
{
    const auto old = value.exchange (newValue);

    if (old != newValue)
        triggerAsyncUpdate();
}

void WfDawParameter::handleAsyncUpdate()
{
    registry->setAutomatableValue (this, id, (float) range.convertFrom0to1 (value.load()));
}

void WfDawParameter::automatableParamChanged (int, float plainValue)
{
    const auto n = normalise (plainValue);
    value.store (n);
    setValueNotifyingHost (n);
}

void WfDawParameter::automatableParamGestureChanged (int, bool starting)
{
    if (starting)
        beginChangeGesture();
    else
        endChangeGesture();
}

juce::String WfDawParameter::getText (float normalisedValue, int) const
{
    return juce::String (range.snapToLegalValue (range.convertFrom0to1 (normalisedValue)), decimals);
}

float WfDawParameter::getValueForText (const juce::String& text) const
{
    auto t = text.trim();

    if (label.isNotEmpty() && t.endsWith (label))
        t = t.dropLastCharacters (label.length()).trim();

    while (t.startsWithChar ('+'))
        t = t.substring (1).trim();

    t = t.retainCharacters ("0123456789.,-").replaceCharacter (',', '.');

    return (float) range.convertTo0to1 (juce::jlimit (range.start, range.end, t.getDoubleValue()));
}

//==============================================================================
WfDawParameterChoice::WfDawParameterChoice (WfParamsManager* r, int i, const juce::String& n,
                                            const juce::StringArray& l, float defaultIndex, const juce::String& unit)
    : WfDawParameter (r, i, n, juce::NormalisableRange<double> (0.0, (double) juce::jmax (1, l.size()) - 1.0, 1.0), defaultIndex, unit),
      labels (l)
{
}

juce::String WfDawParameterChoice::getText (float normalisedValue, int) const
{
    const auto position = (int) range.snapToLegalValue (range.convertFrom0to1 (normalisedValue));
    return labels[position];
}

float WfDawParameterChoice::getValueForText (const juce::String& text) const
{
    const auto position = labels.indexOf (text);
    return position < 0 ? 0.0f : (float) range.convertTo0to1 (position);
}

//==============================================================================
WfDawParameterBool::WfDawParameterBool (WfParamsManager* r, int i, const juce::String& n, bool def, const juce::String& unit)
    : WfDawParameterChoice (r, i, n, { "OFF", "ON" }, def ? 1.0f : 0.0f, unit)
{
}

//==============================================================================
WfDawParameterRangedChoice::WfDawParameterRangedChoice (WfParamsManager* r, int i, const juce::String& n,
                                                        juce::NormalisableRange<double> rg, float def,
                                                        const juce::StringArray& l, const juce::String& unit)
    : WfDawParameter (r, i, n, std::move (rg), def, unit), labels (l)
{
}

juce::String WfDawParameterRangedChoice::getText (float normalisedValue, int) const
{
    if (labels.isEmpty())
        return {};

    const auto last = labels.size() - 1;
    return labels[juce::jlimit (0, last, roundHalfToEven (last * (double) normalisedValue))];
}

float WfDawParameterRangedChoice::getValueForText (const juce::String& text) const
{
    const auto position = labels.indexOf (text);

    if (position < 0 || labels.size() < 2)
        return 0.0f;

    return (float) position / (float) (labels.size() - 1);
}

std::unique_ptr<WfDawParameterRangedChoice> makeRangedChoiceParameter (WfParamsManager* registry, int id, const juce::String& name,
                                                                       juce::NormalisableRange<double> range, float defaultValue,
                                                                       const juce::StringArray& labels, const juce::String& label)
{
    return std::make_unique<WfDawParameterRangedChoice> (registry, id, name, std::move (range), defaultValue, labels, label);
}
