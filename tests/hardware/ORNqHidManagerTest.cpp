/*
 * Runs the unit manager against simulated units on a simulated bus, with recording listeners in
 * the role of bridges. A test plugs units, starts the manager, and then pumps messages until a
 * condition holds, because the manager's HID thread works alongside the message thread that the
 * test runs on. Results are read from the manager's lists and counts, from the events a bridge
 * recorded, and from the unit's own counters of opens, ports and writes. At teardown the fixture
 * destroys the manager and then checks each unit it plugged for violations. The singleton test at
 * the end uses no fixture and installs its own platform factory instead.
 */
#include "hardware/ORNqHidManager.h"

#include "support/MessagePump.h"
#include "support/RecordingHidListener.h"
#include "support/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <deque>
#include <thread>
#include <mutex>
#include <condition_variable>

namespace
{
using testing::RecordingHidListener;
using testing::SimulatedUnit;
using Event = RecordingHidListener::Event;

// Waits are for conditions, with room for a loaded machine running sanitizers.
constexpr int generousMs = 20000;

// Messages are pumped during the wait, so callbacks bound for the message thread can arrive
// meanwhile. A timeout is reported only through the result, so callers need to assert on it.
bool waitFor (const std::function<bool()>& condition) { return testing::pumpUntil (condition, generousMs); }

SimulatedUnit::Options withSerial (juce::uint32 serial)
{
    SimulatedUnit::Options options;
    options.serialNumber = serial;
    return options;
}

// The plain int needs no lock because calls are expected on the message thread alone, which is
// also where the tests read it.
struct CountingListListener : ORNqHidManager::ConnectionListListener
{
    void connectionListChanged() override
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        ++calls;
    }

    int calls = 0;
};

/** The unit manager on a simulated bus, its HID thread running. */
struct UnitManager : ::testing::Test
{
    ~UnitManager() override
    {
        // The manager goes first, so its HID thread has ended before the violations are read. The
        // units themselves live in the bus, which is destroyed only after this body.
        manager.reset();

        for (auto* unit : units)
            EXPECT_EQ (unit->getViolations(), std::vector<std::string>()) << unit->getPath();
    }

    // Kept apart from construction so that a test can plug units and set up failures before the
    // HID thread first looks at the bus.
    void startManager() { manager = std::make_unique<ORNqHidManager> (bus.createPlatform()); }

    SimulatedUnit& plug (juce::uint32 serial)
    {
        units.push_back (&bus.plug (withSerial (serial)));
        return *units.back();
    }

    // Matches by path, since a unit has no usable serial until it is identified. The lock keeps
    // the device list from changing during the walk.
    HidDevice* findDevice (const SimulatedUnit& unit)
    {
        const juce::ScopedLock sl (manager->getLock());

        for (auto* device : manager->getDevices())
            if (device->getPath() == juce::String (unit.getPath()))
                return device;

        return nullptr;
    }

    // Two negative results differ: -2 means that no device has this path, -1 that the device is
    // known but not yet identified. Waiting for a value >= 0 therefore covers both discovery and
    // identification.
    juce::int64 serialOf (const SimulatedUnit& unit)
    {
        auto* device = findDevice (unit);
        return device != nullptr ? device->getSerialNumber() : -2;
    }

    /** Identified and closed again, so free for binding. */
    bool isFree (const SimulatedUnit& unit)
    {
        // Entries are matched by serial, so an unidentified unit looks for -1 and can match an
        // entry that reads "available". Tests with units that fail to open wait for the serial
        // first.
        for (const auto& info : manager->getConnectionList())
            if (info.serialNumber == serialOf (unit))
                return info.availability == UnitAvailability::available;

        return false;
    }

    // A fatal assertion returns only from this helper: after a timeout the test is marked as
    // failed, but the calling test body carries on.
    void waitUntilFree (std::initializer_list<const SimulatedUnit*> list)
    {
        for (auto* unit : list)
            ASSERT_TRUE (waitFor ([&]
                                  { return isFree (*unit); }))
                << unit->getPath();
    }

    // The result points into the list passed in, so the caller must keep that list in a variable
    // for as long as it uses the pointer. Null means that no entry has the serial.
    const ORNqHidManager::ConnectionInfo* infoFor (const ORNqHidManager::ConnectionList& list, juce::int64 serial)
    {
        for (const auto& info : list)
            if (info.serialNumber == serial)
                return &info;

        return nullptr;
    }

    // A deque keeps references to its elements valid when it grows at the end, so bridges already
    // attached stay where they are while further ones are made.
    RecordingHidListener& newBridge()
    {
        bridges.emplace_back();
        return bridges.back();
    }

    std::deque<RecordingHidListener> bridges; // outlive the manager, as the processors' bridges do
    testing::SimulatedUnitBus bus;
    std::vector<SimulatedUnit*> units;
    std::unique_ptr<ORNqHidManager> manager;
};
} // namespace

//==============================================================================
TEST_F (UnitManager, IdentifiesEveryUnitFromItsFirstReportWithoutAnsweringIt)
{
    // A serial with the top bit set must not turn negative (negative means "not identified").
    constexpr juce::uint32 highSerial = 0x80000001u;
    auto& a = plug (highSerial);
    auto& b = plug (77);
    startManager();

    waitUntilFree ({ &a, &b });

    // 0x80000001 is 2^31 + 1 = 2147483649; squeezed through a signed 32-bit value it would read
    // -2147483647.
    EXPECT_EQ (serialOf (a), (juce::int64) 2147483649LL);
    EXPECT_EQ (serialOf (b), 77);

    for (auto* unit : { &a, &b })
    {
        EXPECT_TRUE (unit->getWrites().empty()) << "identification reports are not answered";
        EXPECT_EQ (unit->getNumOpens(), 1);
        EXPECT_TRUE (waitFor ([&]
                              { return unit->getNumOpenPorts() == 0; }));
    }

    EXPECT_EQ (manager->getNumFreeUnits(), 2);
    // Two channels for each free unit: 2 x 2 = 4.
    EXPECT_EQ (manager->getNumFreeChannels(), 4);
}

TEST_F (UnitManager, ASerialReadWhileAnotherUnitIsBeingIdentifiedStaysWithTheUnitThatSentIt)
{
    // The first unit cannot be opened for now, so it stays "being identified" while the second
    // arrives in a later rescan and is identified first.
    auto& slow = plug (1001);
    // A count far beyond the retries a test can see, so each open fails until the test lifts it.
    slow.failOpens (1000000);
    startManager();
    // One attempt proves that the manager already knows the slow unit, so the fast one can only
    // turn up in a later rescan.
    ASSERT_TRUE (waitFor ([&]
                          { return slow.getNumOpenAttempts() > 0; }));

    auto& fast = plug (2002);
    ASSERT_TRUE (waitFor ([&]
                          { return serialOf (fast) >= 0; }));
    EXPECT_EQ (serialOf (fast), 2002);
    // Had the serial gone to the unit that was waiting longest, this would read 2002.
    EXPECT_EQ (serialOf (slow), -1);

    slow.failOpens (-1000000); // it opens from now on
    ASSERT_TRUE (waitFor ([&]
                          { return serialOf (slow) >= 0; }));
    EXPECT_EQ (serialOf (slow), 1001);
    // Read once more, to show that the later identification did not overwrite the earlier one.
    EXPECT_EQ (serialOf (fast), 2002);
}

TEST_F (UnitManager, UnitsNotYetIdentifiedAreNeitherCountedNorBoundAsTheFreeOne)
{
    auto& unit = plug (5);
    unit.failOpens (1000000);
    startManager();

    // The open failed: the unit is set aside, owned by nobody, until its retry.
    ASSERT_TRUE (waitFor ([&]
                          {
                              // The size is tested before list[0] is read, as the list is empty
                              // until the unit is discovered.
                              const auto list = manager->getConnectionList();
                              return unit.getNumOpenAttempts() > 0 && list.size() == 1
                                     && list[0].availability == UnitAvailability::available;
                          }));

    juce::int64 serial = 0;
    // The list says "available" here, yet the counts and the binding below must also require a
    // known serial.
    EXPECT_EQ (manager->getNumFreeUnits(), 0);
    EXPECT_EQ (manager->getNumFreeChannels(), 0);
    EXPECT_FALSE (manager->attachStereoBridgeToFreeUnit (&newBridge(), serial));

    const auto list = manager->getConnectionList();
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].serialNumber, -1);
    EXPECT_EQ (list[0].ownerCh1, nullptr);
    EXPECT_EQ (list[0].ownerCh2, nullptr);
}

TEST_F (UnitManager, AUnitThatCannotBeOpenedDoesNotKeepTheUnitsBehindItFromBeingIdentifiedAndBound)
{
    auto& locked = plug (5); // first on the bus, as a node without the udev rule would be
    locked.failOpens (1000000);
    auto& first = plug (6);
    auto& second = plug (7);
    // Taken before the manager starts, so the elapsed time covers every open attempt.
    const auto started = juce::Time::getMillisecondCounter();
    startManager();

    // Identified first: the unidentified unit set aside reads "available" too.
    ASSERT_TRUE (waitFor ([&]
                          { return serialOf (first) >= 0 && serialOf (second) >= 0; }));
    waitUntilFree ({ &first, &second });
    EXPECT_EQ (serialOf (locked), -1);
    EXPECT_EQ (manager->getNumFreeUnits(), 2);

    auto& bridge = newBridge();
    ASSERT_TRUE (manager->attachStereoBridge (7, &bridge));
    ASSERT_TRUE (waitFor ([&]
                          { return bridge.count (Event::report) >= 3; }));
    EXPECT_EQ (bridge.count (Event::connected), 1);

    // Retried about once a second, never on every pass.
    const auto elapsedSeconds = (int) ((juce::Time::getMillisecondCounter() - started) / 1000);
    // The division drops the fraction, and the first attempt comes at once: after 3.4 s, attempts
    // at about 0, 1, 2 and 3 s make 4, within the limit of 3 + 2 = 5.
    EXPECT_LE (locked.getNumOpenAttempts(), elapsedSeconds + 2);

    // Once it may be opened, it is identified at its next retry.
    locked.failOpens (-1000000);
    ASSERT_TRUE (waitFor ([&]
                          { return serialOf (locked) == 5; }));
    waitUntilFree ({ &locked });
    manager->detachStereoBridge (&bridge);
}

TEST_F (UnitManager, AUnitWhoseWritesStallDoesNotHoldUpTheMessageThread)
{
    auto& stalling = plug (11);
    auto& other = plug (12);
    startManager();
    waitUntilFree ({ &stalling, &other });

    auto& bridge = newBridge();
    // The bridge has to answer reports, since without an answer there would be no write to stall.
    bridge.answerWith ([] (const juce::uint8*, juce::uint8* answer)
                       {
                           std::fill (answer, answer + 64, 0);
                           return 64; });
    ASSERT_TRUE (manager->attachStereoBridge (11, &bridge));
    ASSERT_TRUE (waitFor ([&]
                          { return bridge.count (Event::report) >= 3; }));

    stalling.stallWrites (true);
    // The calls below prove something only once a write is really stuck.
    ASSERT_TRUE (waitFor ([&]
                          { return stalling.getNumStalledWrites() > 0; }));

    // If anything here waited for the stalled write, the watchdog ends the stall and says so.
    std::mutex watchdogMutex;
    std::condition_variable watchdogWake;
    bool finished = false;
    bool stallBroken = false;
    // Without this thread, a call that blocked on the stalled write would hang the test for good.
    // The predicate makes wait_for ignore spurious wakeups and also notice a finish that came
    // before the wait began.
    std::thread watchdog ([&]
                          {
                              std::unique_lock<std::mutex> lock (watchdogMutex);

                              if (! watchdogWake.wait_for (lock, std::chrono::milliseconds (generousMs), [&] { return finished; }))
                              {
                                  stallBroken = true;
                                  stalling.stallWrites (false);
                              } });

    auto& second = newBridge();
    // Results are stored and checked after the join, so no assertion can leave the function while
    // the watchdog is still joinable, which would terminate the program.
    const bool attached = manager->attachStereoBridge (12, &second);
    const auto list = manager->getConnectionList();
    const auto freeUnits = manager->getNumFreeUnits();
    manager->detachStereoBridge (&second);
    const auto freeAfterDetach = manager->getNumFreeUnits();

    {
        const std::lock_guard<std::mutex> lock (watchdogMutex);
        // Set under the mutex, so the change cannot slip in between the watchdog's test of the
        // flag and its going to sleep.
        finished = true;
    }

    watchdogWake.notify_one();
    watchdog.join();

    // The join above makes this read of the flag free of a race with the watchdog.
    EXPECT_FALSE (stallBroken) << "the message thread waited for a write";
    EXPECT_TRUE (attached);
    EXPECT_EQ (list.size(), 2u);
    // Unit 11 is bound to the first bridge and 12 has just been attached, so none is left.
    EXPECT_EQ (freeUnits, 0);
    EXPECT_EQ (freeAfterDetach, 0) << "the unit just left is still closing";

    // The stall has to end before the wait below, as both units still need the HID thread to close
    // them.
    stalling.stallWrites (false);
    manager->detachStereoBridge (&bridge);
    waitUntilFree ({ &stalling, &other });
}

TEST_F (UnitManager, AFailedReadOnAUnitThatStaysReconnectsItsBridge)
{
    auto& unit = plug (21);
    startManager();
    waitUntilFree ({ &unit });

    auto& bridge = newBridge();
    ASSERT_TRUE (manager->attachStereoBridge (21, &bridge));
    ASSERT_TRUE (waitFor ([&]
                          { return bridge.count (Event::report) >= 3; }));

    unit.failReads (1);
    // The second "connected" is the reconnection; the first came from the attach.
    ASSERT_TRUE (waitFor ([&]
                          { return bridge.count (Event::connected) == 2; }));
    EXPECT_EQ (bridge.count (Event::disconnected), 1);

    // A fresh baseline, so that only reports arriving after the reconnection count.
    const auto reports = bridge.count (Event::report);
    ASSERT_TRUE (waitFor ([&]
                          { return bridge.count (Event::report) >= reports + 3; }));

    const auto list = manager->getConnectionList();
    const auto* info = infoFor (list, 21);
    ASSERT_NE (info, nullptr);
    // The binding survives the failed read: the same bridge still owns the unit without attaching
    // again.
    EXPECT_EQ (info->availability, UnitAvailability::inUse);
    EXPECT_EQ (info->ownerCh1, &bridge);
    manager->detachStereoBridge (&bridge);
}

TEST_F (UnitManager, StereoBridgeBindsByItsSerialRunsAndIsReleased)
{
    auto& a = plug (10);
    auto& b = plug (20);
    startManager();
    waitUntilFree ({ &a, &b });

    auto& bridge = newBridge();
    EXPECT_FALSE (manager->attachStereoBridge (30, &bridge)) << "no such unit";
    ASSERT_TRUE (manager->attachStereoBridge (20, &bridge));
    EXPECT_FALSE (manager->attachStereoBridge (20, &newBridge())) << "taken";

    ASSERT_TRUE (waitFor ([&]
                          { return bridge.count (Event::report) >= 3; }));
    EXPECT_EQ (bridge.count (Event::connected), 1);
    // The single open is the one for identification.
    EXPECT_EQ (a.getNumOpens(), 1) << "the other unit is left alone";

    auto list = manager->getConnectionList();
    const auto* info = infoFor (list, 20);
    ASSERT_NE (info, nullptr);
    EXPECT_EQ (info->availability, UnitAvailability::inUse);
    EXPECT_EQ (info->ownerCh1, &bridge);
    EXPECT_EQ (info->ownerCh2, &bridge);
    EXPECT_EQ (manager->getNumFreeUnits(), 1);
    EXPECT_EQ (manager->getNumFreeChannels(), 2) << "an open unit owned whole has no free half";

    manager->detachStereoBridge (&bridge);
    // Checked without pumping: the bridge has been told by the time the detach returns.
    EXPECT_EQ (bridge.count (Event::disconnected), 1);
    EXPECT_TRUE (waitFor ([&]
                          { return isFree (b); }));
    const auto reportsAfterDetach = bridge.count (Event::report);
    EXPECT_TRUE (waitFor ([&]
                          { return b.getNumOpenPorts() == 0; }));
    EXPECT_EQ (bridge.count (Event::report), reportsAfterDetach);
}

TEST_F (UnitManager, TheFreeUnitIsBoundOnlyWhenItIsTheOnlyOne)
{
    auto& a = plug (10);
    auto& b = plug (20);
    startManager();
    waitUntilFree ({ &a, &b });

    juce::int64 serial = 0;
    EXPECT_FALSE (manager->attachStereoBridgeToFreeUnit (&newBridge(), serial));
    // A refused call leaves the caller's serial untouched.
    EXPECT_EQ (serial, 0);

    // Binding unit 10 leaves 20 as the only free one, so the next call has no choice to make.
    ASSERT_TRUE (manager->attachStereoBridge (10, &newBridge()));
    auto& second = newBridge();
    ASSERT_TRUE (manager->attachStereoBridgeToFreeUnit (&second, serial));
    EXPECT_EQ (serial, 20);
    EXPECT_TRUE (waitFor ([&]
                          { return second.count (Event::connected) == 1; }));
}

TEST_F (UnitManager, ABridgeDetachedBeforeTheUnitOpenedLeavesItClosedWithoutOpeningIt)
{
    auto& unit = plug (10);
    startManager();
    waitUntilFree ({ &unit });
    // Identification has already opened the unit, so the later check compares with this count, not
    // with zero.
    const auto opens = unit.getNumOpens();

    auto& bridge = newBridge();
    {
        // Held, the lock keeps the HID thread from opening the unit in between.
        const juce::ScopedLock sl (manager->getLock());
        ASSERT_TRUE (manager->attachStereoBridge (10, &bridge));
        manager->detachStereoBridge (&bridge);
    }

    EXPECT_TRUE (waitFor ([&]
                          { return isFree (unit); }));
    EXPECT_EQ (unit.getNumOpens(), opens);
    EXPECT_EQ (bridge.count (Event::connected), 0);
}

TEST_F (UnitManager, AUnitGivenUpAndChosenAgainAtOnceStaysOpenAndReportsToTheNewBridge)
{
    auto& unit = plug (10);
    startManager();
    waitUntilFree ({ &unit });

    auto& first = newBridge();
    ASSERT_TRUE (manager->attachStereoBridge (10, &first));
    // A report proves that the port is open, which the handover below depends on.
    ASSERT_TRUE (waitFor ([&]
                          { return first.count (Event::report) > 0; }));

    auto& second = newBridge();
    {
        // Holding the lock across both calls keeps the HID thread from closing the port between
        // them. JUCE's CriticalSection is re-entrant, so locking it again on this thread does not
        // deadlock.
        const juce::ScopedLock sl (manager->getLock());
        manager->detachStereoBridge (&first);
        ASSERT_TRUE (manager->attachStereoBridge (10, &second)) << "its close had not run yet";
        EXPECT_EQ (second.count (Event::connected), 1) << "the port stays open: nobody else will say so";
    }

    ASSERT_TRUE (waitFor ([&]
                          { return second.count (Event::report) >= 3; }));
    EXPECT_EQ (unit.getNumOpens(), 2) << "identification, then the first bridge; never reopened";
    EXPECT_EQ (unit.getNumOpenPorts(), 1);
}

TEST_F (UnitManager, AnUnpluggedUnitTellsItsBridgeOnTheMessageThreadAndLeavesTheList)
{
    auto& unit = plug (10);
    startManager();
    waitUntilFree ({ &unit });

    CountingListListener view;
    manager->addConnectionListListener (&view);

    auto& bridge = newBridge();
    ASSERT_TRUE (manager->attachStereoBridge (10, &bridge));
    ASSERT_TRUE (waitFor ([&]
                          { return bridge.count (Event::report) > 0; }));
    // The attach changes the list too, so only calls beyond this count can be due to the
    // unplugging.
    const auto callsBefore = view.calls;

    bus.unplug (unit);
    ASSERT_TRUE (waitFor ([&]
                          { return manager->getConnectionList().empty(); }));

    const auto events = bridge.getEvents();
    // No further wait: the bridge must have been told by the time the unit is gone from the list.
    ASSERT_EQ (bridge.count (Event::disconnected), 1);
    for (const auto& e : events)
        if (e.kind == Event::disconnected)
            EXPECT_TRUE (e.onMessageThread);

    EXPECT_TRUE (waitFor ([&]
                          { return view.calls > callsBefore; }));
    manager->removeConnectionListListener (&view);
}

TEST_F (UnitManager, ViewsHearOfChangesOncePerMessageLoopTurnAndNeverFromInsideACall)
{
    auto& a = plug (10);
    startManager();
    waitUntilFree ({ &a });

    CountingListListener view, twice;
    manager->addConnectionListListener (&view);
    manager->addConnectionListListener (&twice);
    manager->addConnectionListListener (&twice);
    // Delivers notifications still pending from identification, so that the counters start from
    // zero with nothing on its way.
    testing::pumpMessages (2);
    view.calls = twice.calls = 0;

    auto& bridge = newBridge();
    ASSERT_TRUE (manager->attachStereoBridge (10, &bridge));
    manager->detachStereoBridge (&bridge);
    // Two changes were made, but the view hears nothing until the message loop runs.
    EXPECT_EQ (view.calls, 0);

    testing::pumpMessages();
    // The attach and the detach are merged into one notification.
    EXPECT_EQ (view.calls, 1);
    EXPECT_EQ (twice.calls, 2) << "a listener added twice is called twice";

    manager->removeConnectionListListener (&twice);
    // Makes another change, which would raise the count if one of the two registrations had
    // remained.
    ASSERT_TRUE (manager->attachStereoBridge (10, &bridge));
    testing::pumpMessages();
    EXPECT_EQ (twice.calls, 2) << "removed with every occurrence";
    // The view is a local that dies before the fixture destroys the manager, so it must be
    // unregistered here.
    manager->removeConnectionListListener (&view);
    manager->detachStereoBridge (&bridge);
}

//==============================================================================
TEST (UnitManagerSingleton, IsSharedByItsHoldersAndMadeAnewAfterTheLastRelease)
{
    testing::SimulatedUnitBus bus;
    auto& unit = bus.plug (withSerial (4242));
    // Set before the first getInstance(), so that the shared manager is built on the simulated
    // bus.
    ORNqHidManager::setPlatformFactory ([&bus]
                                        { return bus.createPlatform(); });

    auto* first = ORNqHidManager::getInstance();
    ASSERT_NE (first, nullptr);
    // Holders are counted by addRef() and release(); two of each are paired here, although
    // getInstance() is called more often.
    first->addRef();
    EXPECT_EQ (ORNqHidManager::getInstance(), first);
    first->addRef();

    ASSERT_TRUE (waitFor ([&]
                          { return first->getNumFreeUnits() == 1; }));
    first->release();
    EXPECT_EQ (ORNqHidManager::getInstance(), first) << "one holder is left";
    first->release();
    // Read without waiting, so the last release() must return only after the ports are closed.
    EXPECT_EQ (unit.getNumOpenPorts(), 0) << "the HID thread stopped and closed every unit";

    // A later holder gets a new manager, which finds and identifies the unit again.
    auto* second = ORNqHidManager::getInstance();
    ASSERT_NE (second, nullptr);
    second->addRef();
    ASSERT_TRUE (waitFor ([&]
                          { return second->getNumFreeUnits() == 1; }));
    // One identification under each of the two managers.
    EXPECT_EQ (unit.getNumOpens(), 2);
    second->release();

    // The factory holds a reference to the local bus, so it is replaced before the bus goes out of
    // scope.
    ORNqHidManager::setPlatformFactory ({});
}
