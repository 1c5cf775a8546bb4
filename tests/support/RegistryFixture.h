#pragma once

#include "core/ORNqParamCatalogue.h"
#include "core/WfParamsManager.h"
#include "support/RecordingListeners.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace testing
{
/** The least a host parameter needs to be: the registry only requires a non-null pointer,
    and this one is neither a WfDawParameter nor a listener, so its record starts at 0. */
class DummyHostParameter : public juce::AudioProcessorParameter
{
public:
    float getValue() const override { return value; }
    void setValue (float newValue) override { value = newValue; }
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int) const override { return "DUMMY"; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }

private:
    float value = 0.0f;
};

/** A plain WfParamsManager with the product's id spaces and nothing else: 31 automatable
    records holding the catalogue defaults and 65 non-automatable records holding theirs, and
    no listeners. */
struct RegistryFixture
{
    RegistryFixture()
    {
        for (int id = 0; id < numAutomatableParams; ++id)
        {
            hostParameters.push_back (std::make_unique<DummyHostParameter>());
            registry.addAutomatableParameter (hostParameters.back().get());
            registry.setAutomatableValue (nullptr, id, (float) getParamDefaultValue (id));
        }

        for (int id = 0; id < numNonAutomatableParams; ++id)
            registry.addNonAutomatableParameter (getNonAutomatableDefault (id));
    }

    // Declared first so that they outlive the registry that points at them.
    std::vector<std::unique_ptr<DummyHostParameter>> hostParameters;
    WfParamsManager registry { nullptr };
};

/** A RecordingNonAutomatableListener that listens to the given ids for as long as it lives
    (without the initial call-back, so only changes after construction are recorded). */
class ScopedNonAutomatableRecorder
{
public:
    ScopedNonAutomatableRecorder (WfParamsManager& r, std::initializer_list<int> idsToWatch)
        : registry (r)
        , ids (idsToWatch)
    {
        for (auto id : ids)
            registry.addNonAutomatableParamListener (&listener, id, true);
    }

    ~ScopedNonAutomatableRecorder()
    {
        for (auto id : ids)
            registry.removeNonAutomatableParamListener (&listener, id);
    }

    int count (int id) const
    {
        int n = 0;

        for (auto& e : listener.events)
            n += e.id == id ? 1 : 0;

        return n;
    }

    /** The values that reached id, oldest first. */
    std::vector<juce::var> valuesOf (int id) const
    {
        std::vector<juce::var> values;

        for (auto& e : listener.events)
            if (e.id == id)
                values.push_back (e.value);

        return values;
    }

    bool isEmpty() const { return listener.events.empty(); }
    void clear() { listener.events.clear(); }

private:
    WfParamsManager& registry;
    std::vector<int> ids;
    RecordingNonAutomatableListener listener;

    JUCE_DECLARE_NON_COPYABLE (ScopedNonAutomatableRecorder)
};
} // namespace testing
