#include "core/ORNqParamsManager.h"

#include "core/ORNqPluginInstance.h"

// The processor is still being built: it is only remembered here, and the registry base
// learns its AudioProcessor part once that exists.
ORNqParamsManager::ORNqParamsManager (ORNqPluginInstance* p)
    : WfParamsManager (nullptr), processor (p)
{
    for (int id = 0; id < numAutomatableParams; ++id)
    {
        const auto name = getAutomatableParamName (id, false);
        const auto def = (float) getParamDefaultValue (id);
        std::unique_ptr<WfDawParameter> parameter;

        switch (getParamKind (id))
        {
            case AutomatableParamKind::snapshot:
                parameter = std::make_unique<WfSnapshotParameter> (this, id, name, getChoiceLabels (id), def, juce::String());
                break;
            case AutomatableParamKind::continuous:
                parameter = std::make_unique<WfDawParameter> (this, id, name, getRange (id), def, juce::String());
                break;
            case AutomatableParamKind::rangedChoice:
                parameter = makeRangedChoiceParameter (this, id, name, getRange (id), def, getChoiceLabels (id), juce::String());
                break;
            case AutomatableParamKind::plainChoice:
                parameter = std::make_unique<WfDawParameterChoice> (this, id, name, getChoiceLabels (id), def, juce::String());
                break;
            case AutomatableParamKind::boolean:
                parameter = std::make_unique<WfDawParameterBool> (this, id, name, def > 0.5f, juce::String());
                break;
        }

        // The processor's parameter list takes ownership when the processor base is built.
        hostParameters[(size_t) id] = parameter.get();
        addAutomatableParameter (parameter.release());
    }

    for (int id = 0; id < numNonAutomatableParams; ++id)
    {
        addNonAutomatableParameter (getNonAutomatableDefault (id));
        setters.push_back (std::make_unique<ThreadBarierNonAutomatableParameter> (this, id));
    }
}

ORNqParamsManager::~ORNqParamsManager()
{
    cancelPendingUpdate();
    hostParameters.fill (nullptr);
}

juce::NormalisableRange<double> ORNqParamsManager::getRange (int id) const
{
    // Before the non-automatable records exist this reads the int -1, i.e. true: the host
    // parameters of the knobs are built with the detent ranges.
    return getAutomatableRange (id, (bool) getNonAutomatableValue (quantizeKnobs));
}

WfDawParameter* ORNqParamsManager::getDawParameter (int id) const noexcept
{
    return juce::isPositiveAndBelow (id, numAutomatableParams) ? hostParameters[(size_t) id] : nullptr;
}

ThreadBarierNonAutomatableParameter* ORNqParamsManager::getSetter (int id) const noexcept
{
    return juce::isPositiveAndBelow (id, (int) setters.size()) ? setters[(size_t) id].get() : nullptr;
}

void ORNqParamsManager::setAutomatableValue (AutomatableParamListener* source, int id, float value)
{
    WfParamsManager::setAutomatableValue (source, id, value);
}

void ORNqParamsManager::beginChangeGesture (AutomatableParamListener* source, int id)
{
    WfParamsManager::beginChangeGesture (source, id);
}

void ORNqParamsManager::endChangeGesture (AutomatableParamListener* source, int id)
{
    WfParamsManager::endChangeGesture (source, id);
}

void ORNqParamsManager::setNonAutomatableValue (NonAutomatableParamListener* source, int id, juce::var value)
{
    WfParamsManager::setNonAutomatableValue (source, id, value);
}

bool ORNqParamsManager::commandReceived (const WfCommand&)
{
    return false;
}

void ORNqParamsManager::applyChannelNames (int busCount)
{
    for (int id = 0; id < numAutomatableParams; ++id)
        if (auto* parameter = hostParameters[(size_t) id])
            parameter->setName (getAutomatableParamName (id, busCount == 1));
}

void ORNqParamsManager::handleAsyncUpdate() {}
