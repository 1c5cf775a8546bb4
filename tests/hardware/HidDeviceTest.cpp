#include "hardware/HidDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
/** Appends its name to a shared log on every report and runs an optional action afterwards. */
struct LoggingListener : public HidDevice::Listener
{
    LoggingListener (std::string n, std::vector<std::string>& l)
        : name (std::move (n))
        , log (l)
    {
    }

    void handleReport (const juce::uint8*, int, juce::uint8**, int*) override
    {
        log.push_back (name);

        if (action)
            action();
    }

    void connectionStateChanged (bool connected) override { log.push_back (name + (connected ? "+" : "-")); }

    std::string name;
    std::vector<std::string>& log;
    std::function<void()> action;
};

struct ThreeListenersRig
{
    ThreeListenersRig()
    {
        for (auto* l : { &a, &b, &c })
            device.addListener (l);
    }

    void report()
    {
        juce::uint8 payload[64] {};
        juce::uint8 answerBuffer[64];
        juce::uint8* answer = answerBuffer;
        int answerSize = -1;
        device.notifyReport (payload, 64, &answer, &answerSize);
    }

    HidDevice device { std::make_unique<HidDeviceConnection> ("path") };
    std::vector<std::string> log;
    LoggingListener a { "a", log }, b { "b", log }, c { "c", log };
};

struct DeviceWithThreeListeners : ::testing::Test, ThreeListenersRig
{
};
} // namespace

TEST_F (DeviceWithThreeListeners, StartsClosedUnidentifiedAndCallsListenersInOrderOnce)
{
    EXPECT_EQ (device.getState(), HidDeviceState::closed);
    EXPECT_EQ (device.getSerialNumber(), -1);

    device.addListener (&a); // already there
    report();
    device.notifyConnected();
    device.notifyDisconnected();

    EXPECT_EQ (log, (std::vector<std::string> { "a", "b", "c", "a+", "b+", "c+", "a-", "b-", "c-" }));
}

TEST (HidDevice, ListenersMayRemoveThemselvesOrOthersDuringAReport)
{
    struct Case
    {
        const char* name;
        std::function<void (ThreeListenersRig&)> arrange;
        std::vector<std::string> firstReport;
        std::vector<std::string> secondReport;
    };

    const Case cases[] = {
        { "b removes itself", [] (ThreeListenersRig& f)
          { f.b.action = [&f]
            { f.device.removeListener (&f.b); }; },
          { "a", "b", "c" },
          { "a", "c" } },
        { "a removes itself", [] (ThreeListenersRig& f)
          { f.a.action = [&f]
            { f.device.removeListener (&f.a); }; },
          { "a", "b", "c" },
          { "b", "c" } },
        { "b removes a, before it", [] (ThreeListenersRig& f)
          { f.b.action = [&f]
            { f.device.removeListener (&f.a); }; },
          { "a", "b", "c" },
          { "b", "c" } },
        { "a removes c, after it", [] (ThreeListenersRig& f)
          { f.a.action = [&f]
            { f.device.removeListener (&f.c); }; },
          { "a", "b" },
          { "a", "b" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ThreeListenersRig f;
        c.arrange (f);

        f.report();
        EXPECT_EQ (f.log, c.firstReport);

        f.log.clear();
        f.report();
        EXPECT_EQ (f.log, c.secondReport);
    }
}

TEST_F (DeviceWithThreeListeners, RemoveTakesEveryOccurrenceAndStateIsExchanged)
{
    device.removeListener (&b);
    device.removeListener (&b);
    EXPECT_EQ (device.getNumListeners(), 2);

    EXPECT_EQ (device.setState (HidDeviceState::openRequested), HidDeviceState::closed);
    EXPECT_FALSE (device.compareAndSetState (HidDeviceState::closed, HidDeviceState::open));
    EXPECT_TRUE (device.compareAndSetState (HidDeviceState::openRequested, HidDeviceState::open));
    EXPECT_EQ (device.getState(), HidDeviceState::open);
}
