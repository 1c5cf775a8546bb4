#pragma once

#include "hardware/ORNqHidManager.h"
#include "plugin/ORNqPluginInstance.h"
#include "support/SimulatedUnit.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace testing
{
/** Plug-in instances and simulated units that move only when the test moves them: a unit sends
    a report when the rig steps it, and the rig waits until its answer has been written; the
    device list's debounce is taken at once; the unit manager's retry clock is the rig's. What
    still runs on its own (the HID thread's passes, the message loop) is waited for until it has
    nothing left to do, so a sequence of steps ends the same way every time it is run.

    Not a gtest fixture: a test makes one per sequence, and a failing sequence is run again,
    shorter, in a new rig. */
class LockstepRig
{
public:
    LockstepRig();
    ~LockstepRig();

    /** A new unit; prepare sets its front panel before its first report. */
    SimulatedUnit& plug (juce::uint32 serial, const std::function<void (SimulatedUnit&)>& prepare = {});
    /** Pulls the unit out and lets the device layer see it gone. */
    void unplug (SimulatedUnit& unit);
    bool isPresent (const SimulatedUnit& unit) const;

    /** A new instance; with one channel, its bus count is settled before this returns. */
    ORNqPluginInstance& newInstance (int channels);
    const std::vector<std::unique_ptr<ORNqPluginInstance>>& getInstances() const noexcept { return instances; }

    /** The module's unit manager, once an instance exists. */
    ORNqHidManager* manager() const;

    /** The message loop and the device layer run until neither has anything to do, with a
        binding pass of every instance on the way. False if the device layer did not come to
        rest in generous time. */
    bool turn();

    /** One report from every unit with an armed read, each handled with its answer, then a turn.
        False if a report was not handled in generous time. */
    bool step();

    /** Moves the unit manager's clock (open retries). */
    void advanceClock (juce::uint32 ms) { nowMs += ms; }

    /** Every instance runs its binding pass. */
    void runConnectPasses();

    /** The unit whose serial number this is, if plugged. */
    SimulatedUnit* findUnit (juce::int64 serial) const;
    juce::uint32 serialOf (const SimulatedUnit& unit) const;

    SimulatedUnitBus bus;

private:
    bool waitForRestingDevices();

    std::atomic<juce::uint32> nowMs { 1000 };
    std::vector<std::pair<SimulatedUnit*, juce::uint32>> plugged;
    std::vector<std::unique_ptr<ORNqPluginInstance>> instances;
    bool clockInstalled = false;
};
} // namespace testing
