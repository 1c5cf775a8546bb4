#include "core/ORNqParamCatalogue.h"
#include "hardware/ORNqHidManager.h"
#include "plugin/ORNqPluginInstance.h"
#include "shutdown/HeldThreadShutdown.h"
#include "support/SimulatedBusFixture.h"
#include "support/ThreadStartGate.h"

#include <gtest/gtest.h>

namespace
{
constexpr int generousMs = testing::SimulatedBusFixture::generousMs;

/** What a module has when its last instance goes. */
enum class Instances
{
    none,          // the manager alone, as a host's scan of the module leaves it
    twoChannel,    // one instance driving a whole unit
    twoOneChannel, // two instances, one half of a unit each
};

std::string nameOf (const ::testing::TestParamInfo<Instances>& info)
{
    switch (info.param)
    {
        case Instances::none:          return "ManagerAlone";
        case Instances::twoChannel:    return "TwoChannelInstance";
        case Instances::twoOneChannel: return "TwoOneChannelInstances";
    }

    return "Unknown";
}

struct HidThreadShutdown : testing::SimulatedBusFixture, ::testing::WithParamInterface<Instances>
{
    static bool connected (ORNqPluginInstance& p) { return (bool) p.getParamsManager().getNonAutomatableValue (isConnected); }

    /** The module's instances as the case has them; their manager is made by the first. */
    void makeInstances()
    {
        switch (GetParam())
        {
            case Instances::none:
                break;

            case Instances::twoChannel:
                newInstance (2);
                break;

            case Instances::twoOneChannel:
                newInstance (1);
                newInstance (1);
                break;
        }
    }

    bool isFree (juce::int64 serial)
    {
        for (const auto& info : instances.front()->getHidManager()->getConnectionList())
            if (info.serialNumber == serial)
                return info.availability == UnitAvailability::available;

        return false;
    }

    /** Goes as the last instance of a module goes: the manager, and its HID thread, with it. */
    bool releaseModule (ORNqHidManager* alone)
    {
        if (alone != nullptr)
            alone->release();

        instances.clear();
        return false;
    }
};

/** The same with the module's instances bound to a unit. */
struct HidThreadHeldUp : HidThreadShutdown
{
};
} // namespace

// The module's first instance starts the HID thread, and a busy machine may not run it for
// seconds; the instances (a host's scan makes one and deletes it at once) and the manager go
// meanwhile. The manager waits for its thread however long it takes, and never kills it.
TEST_P (HidThreadShutdown, TheLastInstanceGoingBeforeTheHidThreadHasRunWaitsForIt)
{
    plug (5);
    testing::ThreadStartGate gate ("vORNHidThread");

    ORNqHidManager* alone = nullptr;

    if (GetParam() == Instances::none)
    {
        alone = ORNqHidManager::getInstance();
        alone->addRef();
    }

    makeInstances();
    auto* manager = alone != nullptr ? alone : instances.front()->getHidManager();
    ASSERT_NE (manager, nullptr);
    ASSERT_TRUE (gate.waitUntilHeld (generousMs));

    const auto seen = testing::stopWhileHeld (*manager, [&] { gate.release(); }, [&] { return releaseModule (alone); });

    EXPECT_TRUE (seen.exitAsked);
    EXPECT_FALSE (seen.ownerReturnedWhileHeld) << "the manager went without waiting for its HID thread";
    EXPECT_TRUE (gate.waitUntilEnded (generousMs)) << "the HID thread never ran its entry to the end";
}

// With a unit bound and the HID thread held up inside a write for seconds (the stall outlasts
// the exit request's wake), the last instance going waits for the thread.
TEST_P (HidThreadHeldUp, TheLastInstanceGoingWhileTheHidThreadIsHeldUpWaitsForIt)
{
    auto& unit = plug (9);
    makeInstances();

    if (GetParam() == Instances::twoOneChannel)
    {
        ASSERT_TRUE (waitFor ([&]
                              { return isFree (9); }));
        // One instance takes CH2 from the device menu; the other the only free half by itself.
        instances[1]->connectToDeviceChannel (9, 1);
    }

    ASSERT_TRUE (waitFor ([&]
                          {
                              for (auto& p : instances)
                                  if (! connected (*p))
                                      return false;
                              return true; }));

    unit.stallWrites (true, true);
    ASSERT_TRUE (waitFor ([&]
                          { return unit.getNumStalledWrites() > 0; }));

    auto* manager = instances.front()->getHidManager();
    const auto seen = testing::stopWhileHeld (*manager, [&] { unit.stallWrites (false); }, [&] { return releaseModule (nullptr); });

    EXPECT_TRUE (seen.exitAsked);
    EXPECT_FALSE (seen.ownerReturnedWhileHeld) << "the manager went without waiting for its HID thread";
}

INSTANTIATE_TEST_SUITE_P (Modules, HidThreadShutdown,
                          ::testing::Values (Instances::none, Instances::twoChannel, Instances::twoOneChannel), nameOf);
INSTANTIATE_TEST_SUITE_P (Modules, HidThreadHeldUp, ::testing::Values (Instances::twoChannel, Instances::twoOneChannel), nameOf);
