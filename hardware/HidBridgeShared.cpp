/*
 * Drops a unit report that repeats the last one taken and passes the unit's loss on to an optional
 * handler.
 */
#include "hardware/HidBridgeShared.h"

#include <algorithm>

HidBridgeShared::HidBridgeShared (ORNqProcessorServices* p, WfParamsManager& r)
    : processor (p)
    , registry (r)
{
}

bool HidBridgeShared::takeIfNotApplied (const juce::uint8* payload) noexcept
{
    // lastApplied starts zero-filled, so without anyApplied a first payload of zeros would count
    // as a repeat.
    if (anyApplied && std::equal (lastApplied.begin(), lastApplied.end(), payload))
        return false;

    anyApplied = true;
    std::copy (payload, payload + UnitReport::size, lastApplied.begin());
    return true;
}

void HidBridgeShared::notifyProcessorDisconnected() const
{
    if (disconnectionHandler)
        disconnectionHandler();
}
