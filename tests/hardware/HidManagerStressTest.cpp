#include "hardware/HidManager.h"

#include "support/MessagePump.h"
#include "support/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Meant to run under AddressSanitizer (and ThreadSanitizer in a build of its own): units that
// report every millisecond come and go on the message thread while another thread attaches,
// detaches and deletes listeners and requests opens and closes, all through the layer's lock as
// the unit manager does. A freed listener or device that is still called, or a lock taken in
// the wrong order, shows up here.

namespace
{
constexpr int generousMs = 20000;

/** Answers every report with a copy stamped with command 8, and checks what it is given. */
struct ChurnListener : public HidDevice::Listener
{
    void handleReport (const juce::uint8* data, int length, juce::uint8** answer, int* answerSize) override
    {
        if (length != 64)
            ++badReports;

        std::copy (data, data + 64, *answer);
        (*answer)[0] = 8;
        *answerSize = 64;
        ++reports;
    }

    std::atomic<int> reports { 0 };
    std::atomic<int> badReports { 0 };
};

/** Attaches, detaches and deletes listeners and requests opens and closes until told to stop. */
void churnListeners (HidManager& manager, std::atomic<bool>& stop, std::atomic<int>& badReports)
{
    struct Attachment
    {
        HidDevice* device;
        std::unique_ptr<ChurnListener> listener;
    };

    std::vector<Attachment> attached;
    juce::Random random (1234);

    auto detach = [&] (size_t index)
    {
        auto& a = attached[index];
        const auto& devices = manager.getDevices();

        // A device pulled out has already dropped its listeners.
        if (devices.contains (a.device))
            a.device->removeListener (a.listener.get());

        badReports += a.listener->badReports;
        attached.erase (attached.begin() + (std::ptrdiff_t) index); // deletes the listener
    };

    while (!stop)
    {
        {
            const juce::ScopedLock sl (manager.getLock());
            const auto& devices = manager.getDevices();

            switch (random.nextInt (4))
            {
                case 0:
                    if (!devices.isEmpty())
                    {
                        auto* device = devices[random.nextInt (devices.size())];
                        attached.push_back ({ device, std::make_unique<ChurnListener>() });
                        device->addListener (attached.back().listener.get());
                        device->compareAndSetState (HidDeviceState::closed, HidDeviceState::openRequested);
                    }
                    break;

                case 1:
                    if (!attached.empty())
                        detach ((size_t) random.nextInt ((int) attached.size()));
                    break;

                case 2:
                    if (!devices.isEmpty())
                    {
                        auto* device = devices[random.nextInt (devices.size())];

                        if (!device->compareAndSetState (HidDeviceState::open, HidDeviceState::closeRequested))
                            device->compareAndSetState (HidDeviceState::openRequested, HidDeviceState::closeRequested);
                    }
                    break;

                default:
                    break;
            }
        }

        std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (2000)));
    }

    const juce::ScopedLock sl (manager.getLock());

    while (!attached.empty())
        detach (attached.size() - 1);
}
} // namespace

TEST (HidManagerStress, UnitsComeAndGoWhileListenersChurnOnAnotherThread)
{
    testing::SimulatedUnitBus bus;
    std::vector<testing::SimulatedUnit*> units;
    std::atomic<int> badReports { 0 };

    {
        HidManager manager ("vORNHidThread", bus.createPlatform());
        ASSERT_TRUE (manager.start());

        std::atomic<bool> stop { false };
        std::thread churn ([&]
                           { churnListeners (manager, stop, badReports); });

        auto numDevices = [&]
        {
            const juce::ScopedLock sl (manager.getLock());
            return manager.getDevices().size();
        };

        std::vector<testing::SimulatedUnit*> present;
        juce::Random random (99);

        for (int round = 0; round < 30; ++round)
        {
            for (int i = random.nextInt (3); i >= 0; --i)
            {
                testing::SimulatedUnit::Options options;
                options.serialNumber = (juce::uint32) units.size();
                options.reportIntervalMs = 1;
                units.push_back (&bus.plug (options));
                present.push_back (units.back());
            }

            // Sometimes the list settles before units go; sometimes they go before it has seen them.
            if (round % 2 == 0)
                ASSERT_TRUE (testing::pumpUntil ([&]
                                                 { return numDevices() == (int) present.size(); },
                                                 generousMs));
            else
                testing::pumpMessages (1 + random.nextInt (3));

            for (int i = random.nextInt (3); i > 0 && !present.empty(); --i)
            {
                const auto index = (size_t) random.nextInt ((int) present.size());
                bus.unplug (*present[index]);
                present.erase (present.begin() + (std::ptrdiff_t) index);
            }

            testing::pumpMessages (1 + random.nextInt (3));
        }

        for (auto* unit : present)
            bus.unplug (*unit);

        ASSERT_TRUE (testing::pumpUntil ([&]
                                         { return numDevices() == 0; },
                                         generousMs));

        stop = true;
        churn.join();
    }

    EXPECT_EQ (badReports, 0);
    int reports = 0;

    for (auto* unit : units)
    {
        EXPECT_EQ (unit->getViolations(), std::vector<std::string>()) << unit->getPath();
        EXPECT_EQ (unit->getNumOpenPorts(), 0) << unit->getPath();
        reports += unit->getNumReportsSent();
    }

    // The run did carry reports, or it proved nothing.
    EXPECT_GT (reports, 0);
}
