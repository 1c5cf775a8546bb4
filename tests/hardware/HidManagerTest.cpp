#include "hardware/HidManager.h"

#include "support/MessagePump.h"
#include "support/RecordingHidListener.h"
#include "support/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace
{
using testing::RecordingHidListener;
using testing::SimulatedUnit;
using Event = RecordingHidListener::Event;

// Waits are for conditions, with room for a loaded machine running sanitizers.
constexpr int generousMs = 20000;

/** The device layer on a simulated bus, its HID thread running. */
struct HidLayer : ::testing::Test
{
    ~HidLayer() override
    {
        manager.reset();

        for (auto* unit : units)
            EXPECT_EQ (unit->getViolations(), std::vector<std::string>()) << unit->getPath();
    }

    void startManager()
    {
        manager = std::make_unique<HidManager> ("vORNHidThread", bus.createPlatform());
        manager->setDeviceListChangedCallback ([this]
                                               { ++listChanges; });
        manager->setClock ([this] { return clockMs.load(); });
        ASSERT_TRUE (manager->start());
    }

    SimulatedUnit& plug (SimulatedUnit::Options options = {})
    {
        units.push_back (&bus.plug (options));
        return *units.back();
    }

    HidDevice* findDevice (const SimulatedUnit& unit)
    {
        const juce::ScopedLock sl (manager->getLock());

        for (auto* device : manager->getDevices())
            if (device->getPath() == juce::String (unit.getPath()))
                return device;

        return nullptr;
    }

    HidDevice& waitForDevice (const SimulatedUnit& unit)
    {
        EXPECT_TRUE (testing::pumpUntil ([&]
                                         { return findDevice (unit) != nullptr; },
                                         generousMs));
        return *findDevice (unit);
    }

    int numDevices()
    {
        const juce::ScopedLock sl (manager->getLock());
        return manager->getDevices().size();
    }

    /** What the unit manager does to bind a listener and open the unit. */
    void attachAndOpen (HidDevice& device, HidDevice::Listener& listener)
    {
        const juce::ScopedLock sl (manager->getLock());
        device.addListener (&listener);
        device.setState (HidDeviceState::openRequested);
    }

    void requestClose (HidDevice& device)
    {
        const juce::ScopedLock sl (manager->getLock());
        device.setState (HidDeviceState::closeRequested);
    }

    static bool waitFor (std::function<bool()> condition) { return testing::pumpUntil (condition, generousMs); }

    /** A listener that outlives the manager, as the unit manager's listeners do. */
    RecordingHidListener& newListener()
    {
        listenerPool.emplace_back();
        return listenerPool.back();
    }

    std::deque<RecordingHidListener> listenerPool;
    testing::SimulatedUnitBus bus;
    std::vector<SimulatedUnit*> units;
    std::unique_ptr<HidManager> manager;
    std::atomic<int> listChanges { 0 };
    std::atomic<juce::uint32> clockMs { 1000 }; // times the open retries only
};

/** Keeps what the layer writes to the log. Any thread. */
struct LogCapture : juce::Logger
{
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        lines.add (message);
    }

    int countContaining (const juce::String& text)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        int n = 0;

        for (auto& line : lines)
            n += line.contains (text) ? 1 : 0;

        return n;
    }

    std::mutex mutex;
    juce::StringArray lines;
};

int sequenceOf (const Event& e) { return (e.payload[62] << 8) | e.payload[63]; }

juce::uint32 serialOf (const Event& e)
{
    return ((juce::uint32) e.payload[1] << 24) | ((juce::uint32) e.payload[2] << 16) | ((juce::uint32) e.payload[3] << 8) | e.payload[4];
}

/** An answer of 64 bytes, command 8, every other byte the given fill. */
RecordingHidListener::Answerer answerFilledWith (juce::uint8 fill)
{
    return [fill] (const juce::uint8*, juce::uint8* answer)
    {
        std::fill (answer, answer + 64, fill);
        answer[0] = 8;
        return 64;
    };
}
} // namespace

//==============================================================================
TEST_F (HidLayer, UnitsPresentAtStartAreFoundByTheFirstScanInOrderAndAnnouncedOnce)
{
    auto& first = plug();
    auto& second = plug();
    startManager();

    // Found inside start() itself; the callback follows once, a little later.
    ASSERT_EQ (numDevices(), 2);
    EXPECT_EQ (manager->getDevices()[0]->getPath(), juce::String (first.getPath()));
    EXPECT_EQ (manager->getDevices()[1]->getPath(), juce::String (second.getPath()));
    EXPECT_EQ (manager->getDevices()[0]->getSerialNumber(), -1);

    ASSERT_TRUE (waitFor ([this]
                          { return listChanges >= 1; }));
    testing::pumpMessages (3);
    EXPECT_EQ (listChanges, 1);
    EXPECT_FALSE (manager->start());
}

TEST_F (HidLayer, ReportsReachEveryListenerInOrderOnTheHidThreadOnceOpen)
{
    SimulatedUnit::Options options;
    options.serialNumber = 0x89ABCDEF;
    options.reportIntervalMs = 2;
    options.stampSequence = true;
    auto& unit = plug (options);
    startManager();

    auto& first = newListener();
    auto& second = newListener();
    auto& device = waitForDevice (unit);
    device.addListener (&first);
    attachAndOpen (device, second);

    ASSERT_TRUE (waitFor ([&]
                          { return second.count (Event::report) >= 20; }));
    EXPECT_EQ (device.getState(), HidDeviceState::open);

    requestClose (device);
    ASSERT_TRUE (waitFor ([&]
                          { return device.getState() == HidDeviceState::closed; }));

    const auto events = first.getEvents();
    ASSERT_GE (events.size(), 22u);
    EXPECT_EQ (events.front().kind, Event::connected);
    EXPECT_EQ (events.back().kind, Event::disconnected);

    // Both listeners saw the same reports, each one once, in the order the unit sent them.
    auto reportsOf = [] (const std::vector<Event>& all)
    {
        std::vector<int> sequence;

        for (auto& e : all)
            if (e.kind == Event::report)
                sequence.push_back (sequenceOf (e));

        return sequence;
    };

    const auto seen = reportsOf (events);
    EXPECT_EQ (seen, reportsOf (second.getEvents()));

    for (size_t i = 1; i < seen.size(); ++i)
        ASSERT_EQ (seen[i], seen[i - 1] + 1) << i;

    for (auto& e : events)
    {
        EXPECT_FALSE (e.onMessageThread);

        if (e.kind == Event::report)
        {
            EXPECT_EQ (e.length, 64);
            EXPECT_EQ (serialOf (e), 0x89ABCDEFu); // the first report carries it already
        }
    }
}

TEST_F (HidLayer, TheLastListenerToAnswerDecidesAndEachReportIsAnsweredAtMostOnce)
{
    struct Case
    {
        const char* name;
        int firstFill; // -1: does not answer
        int secondFill;
        int expectedFill; // -1: nothing is written
    };

    const Case cases[] = {
        { "both answer", 0x11, 0x22, 0x22 },
        { "only the first answers", 0x11, -1, 0x11 },
        { "only the second answers", -1, 0x22, 0x22 },
        { "nobody answers", -1, -1, -1 },
    };

    startManager();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SimulatedUnit::Options options;
        options.reportIntervalMs = 2;
        auto& unit = plug (options);

        auto& first = newListener();
        auto& second = newListener();

        if (c.firstFill >= 0)
            first.answerWith (answerFilledWith ((juce::uint8) c.firstFill));

        if (c.secondFill >= 0)
            second.answerWith (answerFilledWith ((juce::uint8) c.secondFill));

        auto& device = waitForDevice (unit);
        device.addListener (&first);
        attachAndOpen (device, second);

        ASSERT_TRUE (waitFor ([&]
                              { return second.count (Event::report) >= 10; }));
        requestClose (device);
        ASSERT_TRUE (waitFor ([&]
                              { return device.getState() == HidDeviceState::closed; }));

        const auto writes = unit.getWrites();

        if (c.expectedFill < 0)
        {
            EXPECT_TRUE (writes.empty());
            continue;
        }

        // One answer per report handled (the unit counts any extra as a violation).
        EXPECT_EQ ((int) writes.size(), second.count (Event::report));

        for (auto& w : writes)
        {
            ASSERT_EQ (w.size(), 65u);
            EXPECT_EQ (w[0], 0); // report id
            EXPECT_EQ (w[1], 8);
            EXPECT_EQ (w[2], c.expectedFill);
            EXPECT_EQ (w[64], c.expectedFill);
        }
    }
}

TEST_F (HidLayer, AnAnswerLargerThanOnePayloadIsNotSent)
{
    auto& unit = plug ({ 123456, 2 });
    startManager();

    auto& listener = newListener();
    listener.answerWith ([] (const juce::uint8*, juce::uint8* answer)
                         {
                             std::fill (answer, answer + 64, (juce::uint8) 8);
                             return 65; });

    auto& device = waitForDevice (unit);
    attachAndOpen (device, listener);
    ASSERT_TRUE (waitFor ([&]
                          { return listener.count (Event::report) >= 5; }));

    // Reading goes on; nothing is written.
    EXPECT_TRUE (unit.getWrites().empty());
    EXPECT_EQ (device.getState(), HidDeviceState::open);
}

TEST_F (HidLayer, TransfersOfAnyOtherLengthAreDroppedAndReadingGoesOn)
{
    SimulatedUnit::Options options;
    options.reportIntervalMs = 2;
    auto& unit = plug (options);
    startManager();

    auto& listener = newListener();
    listener.answerWith (answerFilledWith (0x33));
    auto& device = waitForDevice (unit);
    attachAndOpen (device, listener);
    ASSERT_TRUE (waitFor ([&]
                          { return listener.count (Event::report) >= 3; }));

    for (int length : { 10, 64, 66, 200 })
    {
        const int before = listener.count (Event::report);
        unit.sendWrongLengthReports (2, length);
        ASSERT_TRUE (waitFor ([&]
                              { return listener.count (Event::report) >= before + 3; }))
            << length;
    }

    requestClose (device);
    ASSERT_TRUE (waitFor ([&]
                          { return device.getState() == HidDeviceState::closed; }));

    // Every report the unit sent reached the listener, except the eight of the wrong length,
    // which were not answered either.
    EXPECT_EQ (listener.count (Event::report), unit.getNumReportsSent() - 8);
    EXPECT_EQ ((int) unit.getWrites().size(), listener.count (Event::report));

    for (auto& e : listener.getEvents())
        if (e.kind == Event::report)
            EXPECT_EQ (e.length, 64);
}

TEST_F (HidLayer, AUnitThatFailsToOpenIsRetriedOncePerSecondWhileOthersAreServed)
{
    struct Case
    {
        const char* name;
        int failedOpens;
        int failedArms;
    };

    LogCapture log;
    startManager();

    for (auto c : { Case { "open fails", 3, 0 }, Case { "first read cannot be issued", 0, 3 }, Case { "both", 2, 2 } })
    {
        SCOPED_TRACE (c.name);
        auto& unit = plug ({ 123456, 2 });
        unit.failOpens (c.failedOpens);
        unit.failArms (c.failedArms);
        auto& healthy = plug ({ 654321, 2 });

        auto& listener = newListener();
        auto& healthyListener = newListener();
        auto& device = waitForDevice (unit);
        auto& healthyDevice = waitForDevice (healthy);
        attachAndOpen (device, listener);
        attachAndOpen (healthyDevice, healthyListener);

        const int failures = c.failedOpens + c.failedArms;

        for (int attempt = 1; attempt <= failures; ++attempt)
        {
            ASSERT_TRUE (waitFor ([&]
                                  { return unit.getNumOpenAttempts() == attempt; }));

            // 60 ms of reports from the healthy unit span several passes; a retry is due only
            // once the clock has moved on by a full second.
            for (juce::uint32 step : { 0u, 999u })
            {
                clockMs += step;
                const int reports = healthyListener.count (Event::report);
                ASSERT_TRUE (waitFor ([&]
                                      { return healthyListener.count (Event::report) >= reports + 30; }));
                EXPECT_EQ (unit.getNumOpenAttempts(), attempt);
                EXPECT_EQ (device.getState(), HidDeviceState::openRequested);
            }

            clockMs += 1;
        }

        ASSERT_TRUE (waitFor ([&]
                              { return listener.count (Event::report) >= 3; }));

        EXPECT_EQ (unit.getNumOpenAttempts(), failures + 1);
        EXPECT_EQ (listener.count (Event::connected), 1);
        EXPECT_EQ (listener.getEvents().front().kind, Event::connected);

        // A port whose read could not be armed was closed again at once.
        EXPECT_EQ (unit.getNumOpenPorts(), 1);
        EXPECT_EQ (unit.getNumCloses(), c.failedArms);

        // The failure reached the log once, naming the node.
        EXPECT_EQ (log.countContaining (juce::String (unit.getPath()) + ":"), 1);

        requestClose (device);
        requestClose (healthyDevice);
        ASSERT_TRUE (waitFor ([&]
                              { return device.getState() == HidDeviceState::closed
                                       && healthyDevice.getState() == HidDeviceState::closed; }));
    }
}

TEST_F (HidLayer, AnInterfaceWithOtherReportSizesIsNotTheUnitAndIsLeftAlone)
{
    struct Case
    {
        int input, output;
    };

    LogCapture log;
    startManager();

    for (auto c : { Case { 33, 65 }, Case { 65, 33 }, Case { 66, 65 }, Case { 65, 64 }, Case { 0, 0 } })
    {
        SCOPED_TRACE (std::to_string (c.input) + "/" + std::to_string (c.output));
        SimulatedUnit::Options options;
        options.inputReportLength = c.input;
        options.outputReportLength = c.output;
        auto& unit = plug (options);

        auto& listener = newListener();
        auto& device = waitForDevice (unit);
        attachAndOpen (device, listener);

        // Opened once, found wanting and closed, never announced and never tried again.
        ASSERT_TRUE (waitFor ([&]
                              { return device.isNotAUnit(); }));
        clockMs += 60000;
        ASSERT_TRUE (waitFor ([&]
                              { return unit.getNumCloses() == 1; }));
        EXPECT_EQ (unit.getNumOpenAttempts(), 1);
        EXPECT_EQ (log.countContaining (juce::String (unit.getPath()) + " is not a unit"), 1);

        requestClose (device);
        ASSERT_TRUE (waitFor ([&]
                              { return device.getState() == HidDeviceState::closed; }));

        EXPECT_EQ (unit.getNumOpenAttempts(), 1);
        EXPECT_EQ (listener.count (Event::connected), 0);
        EXPECT_EQ (listener.count (Event::report), 0);
        EXPECT_EQ (unit.getNumOpenPorts(), 0);
        EXPECT_EQ (unit.getNumReportsSent(), 0);
    }
}

TEST_F (HidLayer, AReadThatFailsWhileTheNodeStaysClosesTheDeviceAndTheNextPassReopensIt)
{
    auto& unit = plug ({ 123456, 2 });
    startManager();

    auto& listener = newListener();
    listener.answerWith (answerFilledWith (0x11));
    auto& device = waitForDevice (unit);
    attachAndOpen (device, listener);
    ASSERT_TRUE (waitFor ([&]
                          { return listener.count (Event::report) >= 3; }));

    unit.failReads (1);
    ASSERT_TRUE (waitFor ([&]
                          { return listener.count (Event::connected) == 2; }));

    // Told gone and back, in that order; the port was closed and a new one opened.
    const auto events = listener.getEvents();
    std::vector<Event::Kind> connections;

    for (auto& e : events)
        if (e.kind != Event::report)
            connections.push_back (e.kind);

    EXPECT_EQ (connections, (std::vector<Event::Kind> { Event::connected, Event::disconnected, Event::connected }));
    EXPECT_EQ (unit.getNumOpens(), 2);
    EXPECT_EQ (unit.getNumOpenPorts(), 1);
    EXPECT_EQ (device.getState(), HidDeviceState::open);

    // Reports and answers flow again.
    const auto answered = unit.getWrites().size();
    ASSERT_TRUE (waitFor ([&]
                          { return unit.getWrites().size() >= answered + 3; }));

    requestClose (device);
    ASSERT_TRUE (waitFor ([&]
                          { return device.getState() == HidDeviceState::closed; }));
}

TEST_F (HidLayer, ClosingTellsListenersOnceOnTheHidThreadAndNoReportFollows)
{
    SimulatedUnit::Options options;
    options.reportIntervalMs = 1;
    auto& unit = plug (options);
    startManager();

    auto& listener = newListener();
    auto& device = waitForDevice (unit);
    attachAndOpen (device, listener);
    ASSERT_TRUE (waitFor ([&]
                          { return listener.count (Event::report) >= 5; }));

    requestClose (device);
    ASSERT_TRUE (waitFor ([&]
                          { return device.getState() == HidDeviceState::closed; }));
    const auto reportsAtClose = unit.getNumReportsSent();
    testing::pumpMessages (5);

    const auto events = listener.getEvents();
    EXPECT_EQ (listener.count (Event::disconnected), 1);
    EXPECT_EQ (events.back().kind, Event::disconnected);
    EXPECT_FALSE (events.back().onMessageThread);
    EXPECT_EQ (unit.getNumOpenPorts(), 0);
    EXPECT_EQ (unit.getNumReportsSent(), reportsAtClose);

    // The record stays, and opens again.
    attachAndOpen (device, listener);
    ASSERT_TRUE (waitFor ([&]
                          { return listener.count (Event::connected) == 2 && device.getState() == HidDeviceState::open; }));
    EXPECT_EQ (unit.getNumOpens(), 2);
}

TEST_F (HidLayer, ACloseRequestedBeforeTheOpenHappenedTouchesNoPort)
{
    auto& unit = plug();
    startManager();
    auto& device = waitForDevice (unit);

    {
        // Held so that no pass runs between the two requests.
        const juce::ScopedLock sl (manager->getLock());
        device.setState (HidDeviceState::openRequested);
        device.setState (HidDeviceState::closeRequested);
    }

    ASSERT_TRUE (waitFor ([&]
                          { return device.getState() == HidDeviceState::closed; }));
    EXPECT_EQ (unit.getNumOpenAttempts(), 0);
}

TEST_F (HidLayer, PullingAnOpenUnitOutTellsItsListenersOnceOnTheMessageThreadAndForgetsThem)
{
    SimulatedUnit::Options options;
    options.reportIntervalMs = 1;
    auto& unit = plug (options);
    auto& other = plug (options);
    startManager();

    auto listener = std::make_unique<RecordingHidListener>();
    auto& otherListener = newListener();
    auto& device = waitForDevice (unit);
    attachAndOpen (device, *listener);
    attachAndOpen (waitForDevice (other), otherListener);
    ASSERT_TRUE (waitFor ([&]
                          { return listener->count (Event::report) >= 5 && otherListener.count (Event::report) >= 5; }));
    const int changesBefore = listChanges;

    bus.unplug (unit);

    ASSERT_TRUE (waitFor ([&]
                          { return listener->count (Event::disconnected) == 1; }));
    auto events = listener->getEvents();
    EXPECT_EQ (events.back().kind, Event::disconnected);
    EXPECT_TRUE (events.back().onMessageThread);

    // The listener may go at once: nothing refers to it any more, neither a report in flight nor
    // the HID thread's later close of the port.
    listener.reset();

    ASSERT_TRUE (waitFor ([&]
                          { return listChanges > changesBefore && findDevice (unit) == nullptr; }));
    ASSERT_TRUE (waitFor ([&]
                          { return unit.getNumOpenPorts() == 0; }));

    // The other unit is untouched.
    EXPECT_EQ (numDevices(), 1);
    const int otherReports = otherListener.count (Event::report);
    ASSERT_TRUE (waitFor ([&]
                          { return otherListener.count (Event::report) > otherReports; }));
    EXPECT_EQ (otherListener.count (Event::disconnected), 0);
}

TEST_F (HidLayer, UnitsPluggedInTogetherGiveOneCallbackAndRecordsInBusOrder)
{
    startManager();
    testing::pumpMessages (3);
    EXPECT_EQ (listChanges, 0); // an empty bus changes nothing

    auto& first = plug();
    auto& second = plug();

    ASSERT_TRUE (waitFor ([this]
                          { return numDevices() == 2 && listChanges > 0; }));
    testing::pumpMessages (3);
    EXPECT_EQ (listChanges, 1);

    EXPECT_EQ (manager->getDevices()[0]->getPath(), juce::String (first.getPath()));
    EXPECT_EQ (manager->getDevices()[1]->getPath(), juce::String (second.getPath()));
}

TEST_F (HidLayer, APathAlreadyListedIsNotAddedTwice)
{
    auto& unit = plug();
    startManager();
    ASSERT_EQ (numDevices(), 1);

    manager->deviceAdded (std::make_unique<HidDeviceConnection> (juce::String (unit.getPath())));
    EXPECT_EQ (numDevices(), 1);
}

TEST_F (HidLayer, DestroyingTheManagerClosesEveryOpenUnitAndTellsItsListenersOnTheHidThread)
{
    startManager();
    std::vector<std::unique_ptr<RecordingHidListener>> listeners;

    for (int i = 0; i < 3; ++i)
    {
        auto& unit = plug ({ (juce::uint32) i, 1 });
        listeners.push_back (std::make_unique<RecordingHidListener>());
        attachAndOpen (waitForDevice (unit), *listeners.back());
    }

    ASSERT_TRUE (waitFor ([&]
                          {
                              for (auto& l : listeners)
                                  if (l->count (Event::report) < 3)
                                      return false;
                              return true; }));

    manager.reset();

    for (size_t i = 0; i < listeners.size(); ++i)
    {
        const auto events = listeners[i]->getEvents();
        EXPECT_EQ (listeners[i]->count (Event::disconnected), 1) << i;
        EXPECT_EQ (events.back().kind, Event::disconnected) << i;
        EXPECT_FALSE (events.back().onMessageThread) << i;
        EXPECT_EQ (units[i]->getNumOpenPorts(), 0) << i;
    }
}

TEST_F (HidLayer, ShutdownWaitsUntilEveryCancelledTransferHasComeBack)
{
    // As on Windows: a closed port's cancelled read completes only in a later wait.
    bus.setLateCompletions (true);
    startManager();
    RecordingHidListener* listeners[2] = { &newListener(), &newListener() };

    for (auto* listener : listeners)
    {
        auto& unit = plug ({ 123456, 1 });
        attachAndOpen (waitForDevice (unit), *listener);
    }

    ASSERT_TRUE (waitFor ([&]
                          { return listeners[0]->count (Event::report) >= 3 && listeners[1]->count (Event::report) >= 3; }));

    manager.reset();
    EXPECT_EQ (bus.getNumPlatformsDestroyedWithIoInFlight(), 0);
}

TEST_F (HidLayer, ALaterManagerFindsAndOpensTheUnitsAgain)
{
    auto& unit = plug ({ 123456, 1 });

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        startManager();
        auto& listener = newListener();
        attachAndOpen (waitForDevice (unit), listener);
        ASSERT_TRUE (waitFor ([&]
                              { return listener.count (Event::report) >= 3; }));
        manager.reset();
        EXPECT_EQ (listener.count (Event::disconnected), 1);
    }

    EXPECT_EQ (unit.getNumOpens(), 3);
    EXPECT_EQ (unit.getNumOpenPorts(), 0);
}

//==============================================================================
namespace
{
/** A bus without units whose waits the test can count. */
struct CountingPlatform : HidPlatform
{
    std::vector<std::string> enumerateDevices (uint16_t, uint16_t) override { return {}; }
    void startWatching (std::function<void()>) override {}
    void stopWatching() override {}
    std::unique_ptr<HidPort> openPort (const std::string&) override { return {}; }
    void closePort (std::unique_ptr<HidPort>) override {}
    bool isIdle() override { return true; }

    void waitForIo (int timeoutMs) override
    {
        std::unique_lock<std::mutex> lock (mutex);
        woken.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return wakeRequested; });
        wakeRequested = false;
        ++waits;
    }

    void wake() override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        wakeRequested = true;
        woken.notify_all();
    }

    std::atomic<int> waits { 0 };
    std::mutex mutex;
    std::condition_variable woken;
    bool wakeRequested = false;
};

struct PassCounterWrap : ::testing::TestWithParam<juce::uint32>
{
};
} // namespace

// Passes are counted in 32 bits; one every 10 ms reaches 2^31 after about 248 days of a host
// running. Wherever the count stands, the thread keeps waiting between passes (a thread that
// stops waiting spins a core at full speed), and passes asked for are still run.
TEST_P (PassCounterWrap, TheThreadKeepsWaitingBetweenPassesWhereverTheCountStands)
{
    const auto start = GetParam();
    auto owned = std::make_unique<CountingPlatform>();
    auto& platform = *owned;
    HidManager manager ("vORNHidThread", std::move (owned));
    manager.startPassCountAt (start);
    ASSERT_TRUE (manager.start());

    const auto passesSince = [&] (juce::uint32 from) { return manager.getPassesRun() - from; };

    // Past the count's halfway mark for the row that starts just before it.
    ASSERT_TRUE (testing::pumpUntil ([&] { return passesSince (start) >= 8; }, generousMs));

    // A waiting thread has run a handful of passes by the time it has waited three more times;
    // a spinning one runs a thousand without a single wait.
    const auto waitsBefore = platform.waits.load();
    const auto passesBefore = manager.getPassesRun();
    ASSERT_TRUE (testing::pumpUntil ([&] { return platform.waits.load() >= waitsBefore + 3 || passesSince (passesBefore) >= 1000; },
                                     generousMs));
    EXPECT_GE (platform.waits.load(), waitsBefore + 3) << "the HID thread runs passes without waiting";
    EXPECT_LT (passesSince (passesBefore), 1000u);

    const auto wanted = manager.requestPasses();
    EXPECT_TRUE (testing::pumpUntil ([&] { return (juce::int32) (manager.getPassesRun() - wanted) >= 0; }, generousMs));
}

INSTANTIATE_TEST_SUITE_P (Counts, PassCounterWrap, ::testing::Values (0x7ffffffcu, 0x80000007u, 0xfffffffcu));
