#pragma once

#include "hardware/ORNqHidManager.h"
#include "plugin/ORNqPluginInstance.h"
#include "support/MessagePump.h"
#include "support/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace testing
{
/** Plug-in instances of one module on a simulated bus, with the module's unit manager and its
    HID thread running. A derived fixture removes the listeners it added in its own destructor,
    which runs before this one closes the instances. */
struct SimulatedBusFixture : ::testing::Test
{
    // Waits are for conditions, with room for a loaded machine running sanitizers: a binding
    // pass runs every second, and a bind by the timer may take a few of them.
    static constexpr int generousMs = 30000;

    static bool waitFor (const std::function<bool()>& condition) { return pumpUntil (condition, generousMs); }

    SimulatedBusFixture()
    {
        ORNqHidManager::setPlatformFactory ([this]
                                            { return bus.createPlatform(); });
    }

    ~SimulatedBusFixture() override
    {
        instances.clear(); // the last one takes the manager and its HID thread with it
        ORNqHidManager::setPlatformFactory ({});

        for (auto* unit : units)
            EXPECT_EQ (unit->getViolations(), std::vector<std::string>()) << unit->getPath();
    }

    SimulatedUnit& plug (juce::uint32 serial)
    {
        SimulatedUnit::Options options;
        options.serialNumber = serial;
        units.push_back (&bus.plug (options));
        return *units.back();
    }

    /** A new instance; with one channel it waits until the registry knows its bus count. */
    ORNqPluginInstance& newInstance (int channels)
    {
        instances.push_back (std::make_unique<ORNqPluginInstance>());
        auto& p = *instances.back();

        // The undo history tells steps apart by time: it reads the test's clock, so that what
        // makes one step does not depend on how busy the machine is.
        p.getParamsManager().getUndoHistory().setClock ([this]
                                                        { return undoClockMs.load(); });

        if (channels == 1)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            EXPECT_TRUE (p.setBusesLayout (mono));
            EXPECT_TRUE (waitFor ([&]
                                  { return (int) p.getParamsManager().getNonAutomatableValue (processorBusCount) == 1; }));
        }

        return p;
    }

    /** The command-8 answers the unit received from index from on, report id first. */
    static std::vector<std::vector<juce::uint8>> setCommandsSince (const SimulatedUnit& unit, size_t from)
    {
        std::vector<std::vector<juce::uint8>> found;
        const auto writes = unit.getWrites();

        for (size_t i = from; i < writes.size(); ++i)
            if (writes[i].size() == 65 && writes[i][1] == 8)
                found.push_back (writes[i]);

        return found;
    }

    /** Moves the undo history's clock on, e.g. past its 500 ms step interval. */
    void advanceUndoClock (juce::uint32 ms) noexcept { undoClockMs += ms; }

    SimulatedUnitBus bus; // outlives every platform made from it
    std::vector<SimulatedUnit*> units;
    std::vector<std::unique_ptr<ORNqPluginInstance>> instances;
    std::atomic<juce::uint32> undoClockMs { 1000 };
};
} // namespace testing
