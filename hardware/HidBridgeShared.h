#pragma once

#include "core/WfParamsManager.h"
#include "hardware/UnitReport.h"

#include <array>
#include <functional>

class ORNqProcessorServices;

/** What every bridge between an instance and a unit holds: its processor, the registry, and
    the last report applied to the parameters. */
class HidBridgeShared
{
public:
    /** processor may be null (a bridge bound by a test). */
    HidBridgeShared (ORNqProcessorServices* processor, WfParamsManager& registry);

    ORNqProcessorServices* getProcessor() const noexcept { return processor; }
    WfParamsManager& getRegistry() const noexcept { return registry; }

    /** What the processor does when the unit goes away (mark itself disconnected, start its
        connect timer). Set before the bridge is attached; called on the HID thread or the
        message thread. */
    void setDisconnectionHandler (std::function<void()> handler) { disconnectionHandler = std::move (handler); }

protected:
    /** True, and remembers it, if payload differs from the last one applied. HID thread. */
    bool takeIfNotApplied (const juce::uint8* payload) noexcept;
    /** The next payload is taken whatever it holds. HID thread. */
    void forgetLastApplied() noexcept { anyApplied = false; }
    void notifyProcessorDisconnected() const;

    ORNqProcessorServices* const processor;
    WfParamsManager& registry;
    std::array<juce::uint8, UnitReport::size> lastApplied {};
    bool anyApplied = false;

private:
    std::function<void()> disconnectionHandler;
};
