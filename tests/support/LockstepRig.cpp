#include "support/LockstepRig.h"

#include "core/ORNqParamCatalogue.h"
#include "support/MessagePump.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace juce
{
// The message loop's own step (JUCE's, declared where JUCE uses it): dispatches what is
// pending and, asked to, returns false at once when nothing is.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace testing
{
namespace
{
/** Delivers every message already posted, and those they post, without waiting for more.

    JUCE's Linux queue wakes its loop with at most 128 bytes in a pipe, one message a byte:
    messages posted beyond that wait for later posts to carry them. A marker is posted and
    messages are delivered until it has run, with a further empty post whenever the loop finds
    nothing to wake it; what ran meanwhile may have posted more, so it goes round until a
    marker finds nothing left ahead of it. */
void drainMessages()
{
    for (;;)
    {
        std::atomic<bool> reached { false };
        juce::MessageManager::callAsync ([&reached]
                                         { reached = true; });
        int delivered = 0;

        while (!reached)
        {
            if (juce::dispatchNextMessageOnSystemQueue (true))
                ++delivered;
            else
                juce::MessageManager::callAsync ([] {});
        }

        if (delivered <= 1 && !juce::dispatchNextMessageOnSystemQueue (true))
            return;
    }
}

// Real time the device layer gets to come to rest, with room for a loaded machine running
// sanitizers. Only ever reached when something hangs.
constexpr int restingTimeoutMs = 20000;
} // namespace

LockstepRig::LockstepRig()
{
    bus.setLockstep (true);
    ORNqHidManager::setPlatformFactory ([this]
                                        { return bus.createPlatform(); });
}

LockstepRig::~LockstepRig()
{
    instances.clear(); // the last one takes the manager and its HID thread with it
    ORNqHidManager::setPlatformFactory ({});
    pumpMessages (2);
}

ORNqHidManager* LockstepRig::manager() const
{
    return instances.empty() ? nullptr : instances.front()->getHidManager();
}

SimulatedUnit& LockstepRig::plug (juce::uint32 serial, const std::function<void (SimulatedUnit&)>& prepare)
{
    SimulatedUnit::Options options;
    options.serialNumber = serial;
    auto& unit = bus.plug (options);

    // No report goes out before the rig steps the unit: its panel is set before anyone reads it.
    if (prepare)
        prepare (unit);

    plugged.emplace_back (&unit, serial);
    turn();
    return unit;
}

void LockstepRig::unplug (SimulatedUnit& unit)
{
    bus.unplug (unit);
    plugged.erase (std::remove_if (plugged.begin(), plugged.end(), [&] (const auto& p)
                                   { return p.first == &unit; }),
                   plugged.end());
    turn();
}

bool LockstepRig::isPresent (const SimulatedUnit& unit) const
{
    return std::any_of (plugged.begin(), plugged.end(), [&] (const auto& p)
                        { return p.first == &unit; });
}

SimulatedUnit* LockstepRig::findUnit (juce::int64 serial) const
{
    for (const auto& p : plugged)
        if ((juce::int64) p.second == serial)
            return p.first;

    return nullptr;
}

juce::uint32 LockstepRig::serialOf (const SimulatedUnit& unit) const
{
    for (const auto& p : plugged)
        if (p.first == &unit)
            return p.second;

    return 0;
}

ORNqPluginInstance& LockstepRig::newInstance (int channels)
{
    instances.push_back (std::make_unique<ORNqPluginInstance>());
    auto& p = *instances.back();

    if (!clockInstalled && manager() != nullptr)
    {
        // Read by the HID thread only under the device lock.
        const juce::ScopedLock sl (manager()->getLock());
        manager()->setClock ([this]
                             { return nowMs.load(); });
        clockInstalled = true;
    }

    // The bridges (echo time-outs, keep-alives) and the undo history's steps are timed by the
    // rig too.
    p.setHidClock ([this]
                   { return (juce::int64) nowMs.load(); });
    p.setConnectPassesByCaller (true);
    p.getParamsManager().getUndoHistory().setClock ([this]
                                                    { return nowMs.load(); });

    if (channels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        p.setBusesLayout (mono);
        pumpUntil ([&]
                   { return (int) p.getParamsManager().getNonAutomatableValue (processorBusCount) == 1; },
                   restingTimeoutMs);
    }

    turn();
    return p;
}

void LockstepRig::runConnectPasses()
{
    for (auto& p : instances)
        p->runConnectPass();
}

bool LockstepRig::waitForRestingDevices()
{
    auto* m = manager();

    if (m == nullptr)
        return true;

    // The HID thread's own beat decides when it takes up what is due (a unit set aside whose
    // retry time has come): the rig has it run two passes of its own first.
    const auto passesWanted = m->requestPasses();

    const auto resting = [&]
    {
        if ((juce::int32) (m->getPassesRun() - passesWanted) < 0)
            return false;

        // The bus's rescan and the device list's debounce are taken at once rather than 100 ms
        // later.
        if (m->rescanDevicesIfPending())
            return false;

        if (m->isTimerRunning())
        {
            m->stopTimer();
            static_cast<juce::Timer&> (*m).timerCallback();
            return false;
        }

        const juce::ScopedLock sl (m->getLock());

        for (auto* device : m->getDevices())
        {
            switch (device->getState())
            {
                case HidDeviceState::closed:
                    break;

                case HidDeviceState::closeRequested:
                    return false;

                case HidDeviceState::openRequested:
                {
                    // Set aside until the rig's clock reaches its retry time.
                    const auto retry = device->getOpenRetryTime();

                    if (retry == 0 || (juce::int32) (nowMs.load() - retry) >= 0)
                        return false;

                    break;
                }

                case HidDeviceState::open:
                {
                    const auto path = device->getPath().toStdString();
                    const auto found = std::find_if (plugged.begin(), plugged.end(), [&] (const auto& p)
                                                     { return p.first->getPath() == path; });

                    if (found != plugged.end() && !found->first->hasArmedRead())
                        return false;

                    break;
                }
            }
        }

        return true;
    };

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (restingTimeoutMs);

    for (;;)
    {
        drainMessages();

        if (resting())
            return true;

        if (std::chrono::steady_clock::now() > end)
            return false;

        // The HID thread passes every 10 ms; a short nap lets it.
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
}

bool LockstepRig::turn()
{
    auto rested = waitForRestingDevices();

    // Binding passes run here rather than on the instances' one-second timers, so that an
    // instance binds at the same point of a sequence every time.
    runConnectPasses();
    rested = waitForRestingDevices() && rested;
    drainMessages();
    return rested;
}

bool LockstepRig::step()
{
    bool handled = true;

    for (const auto& p : plugged)
        if (p.first->hasArmedRead())
            handled = p.first->deliverReport (restingTimeoutMs) && handled;

    return turn() && handled;
}
} // namespace testing
