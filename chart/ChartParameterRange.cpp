/*
 * Finds the legal range of an automatable id, snaps values to it and picks the channel to follow.
 */
#include "chart/ChartParameterRange.h"

#include "core/ORNqParamCatalogue.h"
#include "core/ORNqParamsManager.h"

juce::NormalisableRange<double> getChartParameterRange (const WfParamsManager& params, int id)
{
    // The product's registry answers for its own ranges; another registry gets the catalogue's
    // range for its current quantize setting.
    if (auto* product = dynamic_cast<const ORNqParamsManager*> (&params))
        return product->getRange (id);

    return getAutomatableRange (id, (bool) params.getNonAutomatableValue (NonAutomatableParamId::quantizeKnobs));
}

float snapToParameterRange (const WfParamsManager& params, int id, float v)
{
    return (float) getChartParameterRange (params, id).snapToLegalValue ((double) v);
}

int getFollowedChannel (const WfParamsManager& params, const juce::var& selectedChannelValue)
{
    if ((int) params.getNonAutomatableValue (NonAutomatableParamId::processorBusCount) == 1)
        return 0;

    return selectedChannelValue.isVoid() ? -1 : (int) selectedChannelValue;
}
