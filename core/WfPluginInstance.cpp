/*
 * Connects a registry that must already hold its parameters, and frees it before the JUCE base
 * deletes the host parameters.
 */
#include "core/WfPluginInstance.h"

WfPluginInstance::WfPluginInstance (std::unique_ptr<WfParamsManager> r, const BusesProperties& buses)
    : juce::AudioProcessor (buses), registry (std::move (r))
{
    registry->setProcessor (this);

    for (int id = 0; id < registry->getNumAutomatableParameters(); ++id)
        addParameter (registry->getHostParameter (id));
}

WfPluginInstance::~WfPluginInstance()
{
    registry.reset();
}
