#include "hardware/LinuxHidPlatform.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX

#include "hardware/HidManager.h"
#include "support/MessagePump.h"
#include "support/RecordingHidListener.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
using testing::RecordingHidListener;
using Event = RecordingHidListener::Event;
using Bytes = std::vector<juce::uint8>;

constexpr int generousMs = 20000;

const char* const unitHidId = "0003:000004D8:0000F080";

// 64-byte input and output reports without report ids, as the unit declares them.
const Bytes unitDescriptor = { 0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x19, 0x01, 0x29, 0x40, 0x15, 0x00,
                               0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x40, 0x81, 0x02, 0x19, 0x01, 0x29, 0x40,
                               0x91, 0x02, 0xC0 };

// Report 7 of 16 bytes in, report 8 of 64 bytes out: numbered reports.
const Bytes numberedDescriptor = { 0x85, 0x07, 0x75, 0x08, 0x95, 0x10, 0x81, 0x02, 0x85, 0x08, 0x95, 0x40, 0x91, 0x02 };

// 32-byte reports: some other device with the unit's ids.
const Bytes shortReportsDescriptor = { 0x75, 0x08, 0x95, 0x20, 0x81, 0x02, 0x91, 0x02 };

/** A sysfs tree and a device directory of its own, whose hidraw nodes are one end of a
    SOCK_SEQPACKET pair: one report per read, as hidraw gives them. The test holds the other end. */
struct FakeHidrawTree
{
    FakeHidrawTree()
    {
        root.getChildFile ("sys/class/hidraw").createDirectory();
        root.getChildFile ("dev").createDirectory();
    }

    ~FakeHidrawTree()
    {
        for (auto& node : nodes)
            ::close (node.second);

        for (int fd : peers)
            ::close (fd);

        root.deleteRecursively();
    }

    LinuxHidPlatformOptions options()
    {
        LinuxHidPlatformOptions o;
        o.sysfsRoot = root.getChildFile ("sys").getFullPathName().toStdString();
        o.deviceDirectory = root.getChildFile ("dev").getFullPathName().toStdString();
        o.openNode = [this] (const std::string& path)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++openCalls[path];
            auto found = nodes.find (path);
            return found == nodes.end() ? -1 : ::dup (found->second);
        };
        return o;
    }

    /** Adds the node's sysfs entry, then its device node; returns the test's end. */
    int addNode (const std::string& name, const char* hidId = unitHidId, const Bytes& descriptor = unitDescriptor,
                 bool withDeviceNode = true)
    {
        int pair[2];
        EXPECT_EQ (::socketpair (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);

        {
            const std::lock_guard<std::mutex> lock (mutex);
            nodes[path (name)] = pair[0];
        }

        peers.push_back (pair[1]);

        auto entry = root.getChildFile ("sys/class/hidraw").getChildFile (name);
        entry.getChildFile ("device").createDirectory();
        entry.getChildFile ("uevent").replaceWithText ("MAJOR=241\nMINOR=2\nDEVNAME=" + juce::String (name) + "\n");
        entry.getChildFile ("device/uevent").replaceWithText (juce::String ("DRIVER=hid-generic\nHID_ID=") + hidId + "\nHID_NAME=Wrenfold vORN\nHID_PHYS=usb-0000:00:14.0-2/input0\n");
        entry.getChildFile ("device/report_descriptor").replaceWithData (descriptor.data(), descriptor.size());

        if (withDeviceNode)
            root.getChildFile ("dev").getChildFile (name).create();

        return pair[1];
    }

    void removeNode (const std::string& name)
    {
        root.getChildFile ("dev").getChildFile (name).deleteFile();
        root.getChildFile ("sys/class/hidraw").getChildFile (name).deleteRecursively();
    }

    std::string path (const std::string& name) const
    {
        return root.getChildFile ("dev").getChildFile (name).getFullPathName().toStdString();
    }

    /** The layer's end of the node (every descriptor the layer opens shares its file status). */
    int layerEnd (const std::string& name)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return nodes[path (name)];
    }

    int getOpenCalls (const std::string& name)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return openCalls[path (name)];
    }

    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("wfvorn-hidraw", "");
    std::mutex mutex;
    std::map<std::string, int> nodes; // path -> the layer's end
    std::map<std::string, int> openCalls;
    std::vector<int> peers;
};

void send (int peer, const Bytes& bytes)
{
    ASSERT_EQ (::send (peer, bytes.data(), bytes.size(), 0), (ssize_t) bytes.size());
}

/** The next transfer the layer wrote to this node, or nothing within the time-out. */
Bytes receive (int peer, int timeoutMs = generousMs)
{
    pollfd p { peer, POLLIN, 0 };

    if (::poll (&p, 1, timeoutMs) <= 0)
        return {};

    Bytes bytes (4096);
    const auto got = ::recv (peer, bytes.data(), bytes.size(), 0);
    bytes.resize ((size_t) std::max<ssize_t> (got, 0));
    return bytes;
}

Bytes payloadOf (juce::uint8 first, size_t size = 64)
{
    Bytes bytes (size);

    for (size_t i = 0; i < size; ++i)
        bytes[i] = (juce::uint8) (first + i);

    return bytes;
}

/** Collects a port's completions, standing in for the device layer. */
struct CollectingHandler : public HidReadHandler
{
    void readCompleted (const uint8_t* data, int size) override { transfers.emplace_back (data, data + size); }
    void readFailed() override { ++failures; }

    std::vector<Bytes> transfers;
    int failures = 0;
};

/** Whether a thread of this process is inside write(2) of this many bytes, as a write that
    the other end does not take leaves it. */
bool aThreadIsWriting (int size)
{
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        std::ifstream in (task.getChildFile ("syscall").getFullPathName().toStdString());
        std::string number, fd, buffer, count;

        if (in >> number >> fd >> buffer >> count && number == "1" && std::stoul (count, nullptr, 16) == (unsigned long) size)
            return true;
    }

    return false;
}

/** Runs the platform's waits on this thread, as the HID thread would, until the condition holds. */
bool waitForIoUntil (HidPlatform& platform, std::function<bool()> condition)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) generousMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        platform.waitForIo (50);
    }

    return true;
}
} // namespace

//==============================================================================
TEST (LinuxHidPlatform, FindsTheUnitsNodesInNumericOrder)
{
    FakeHidrawTree tree;
    tree.addNode ("hidraw0", "0003:0000046D:0000C52B"); // another maker's device
    tree.addNode ("hidraw1", "0005:000004D8:0000F080"); // the unit's ids over another bus
    tree.addNode ("hidraw10");
    tree.addNode ("hidraw2");
    tree.addNode ("hidraw3", unitHidId, unitDescriptor, false); // known to sysfs, no node yet
    tree.addNode ("hidraw4", "0003:000004d8:0000f080"); // hexadecimal in lower case

    auto platform = createLinuxHidPlatform (tree.options());
    ASSERT_NE (platform, nullptr);

    EXPECT_EQ (platform->enumerateDevices (0x04D8, 0xF080),
               (std::vector<std::string> { tree.path ("hidraw2"), tree.path ("hidraw4"), tree.path ("hidraw10") }));
    EXPECT_EQ (platform->enumerateDevices (0x046D, 0xC52B), (std::vector<std::string> { tree.path ("hidraw0") }));
    EXPECT_TRUE (platform->enumerateDevices (0x1234, 0x5678).empty());
}

TEST (LinuxHidPlatform, ANodeThisUserMayNotOpenIsNotListedAndTheLogSaysWhy)
{
    struct Capture : juce::Logger
    {
        Capture() { juce::Logger::setCurrentLogger (this); }
        ~Capture() override { juce::Logger::setCurrentLogger (nullptr); }
        void logMessage (const juce::String& message) override { lines.add (message); }
        juce::StringArray lines;
    } log;

    FakeHidrawTree tree;
    tree.addNode ("hidraw2");
    tree.addNode ("hidraw3");
    bool denied = true;
    auto options = tree.options();
    options.checkAccess = [&] (const std::string& path)
    { return denied && path == tree.path ("hidraw3") ? EACCES : 0; };

    auto platform = createLinuxHidPlatform (options);
    ASSERT_NE (platform, nullptr);

    // Every rescan leaves it out; the log names the node and the reason once.
    for (int scan = 0; scan < 2; ++scan)
        EXPECT_EQ (platform->enumerateDevices (0x04D8, 0xF080), (std::vector<std::string> { tree.path ("hidraw2") }));

    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_TRUE (log.lines[0].contains (tree.path ("hidraw3"))) << log.lines[0];
    EXPECT_TRUE (log.lines[0].contains (std::strerror (EACCES))) << log.lines[0];

    // Once the user may open it (the udev rule took effect), it is listed.
    denied = false;
    EXPECT_EQ (platform->enumerateDevices (0x04D8, 0xF080),
               (std::vector<std::string> { tree.path ("hidraw2"), tree.path ("hidraw3") }));
    EXPECT_EQ (log.lines.size(), 1);
}

TEST (LinuxHidPlatform, APortReadsOneReportPerArmedReadWithTheReportIdFirst)
{
    FakeHidrawTree tree;
    const int unit = tree.addNode ("hidraw2");
    const int numbered = tree.addNode ("hidraw3", unitHidId, numberedDescriptor);
    auto platform = createLinuxHidPlatform (tree.options());

    auto port = platform->openPort (tree.path ("hidraw2"));
    ASSERT_NE (port, nullptr);
    EXPECT_EQ (port->getInputReportLength(), 65);
    EXPECT_EQ (port->getOutputReportLength(), 65);

    CollectingHandler handler;
    send (unit, payloadOf (1));
    send (unit, payloadOf (2));

    // Nothing is read while no read is armed; one armed read takes one report.
    platform->waitForIo (20);
    EXPECT_TRUE (handler.transfers.empty());

    ASSERT_TRUE (port->armRead (handler));
    ASSERT_TRUE (waitForIoUntil (*platform, [&]
                                 { return handler.transfers.size() == 1; }));
    platform->waitForIo (20);
    ASSERT_EQ (handler.transfers.size(), 1u);

    Bytes expected { 0 };
    const auto first = payloadOf (1);
    expected.insert (expected.end(), first.begin(), first.end());
    EXPECT_EQ (handler.transfers[0], expected);

    ASSERT_TRUE (port->armRead (handler));
    ASSERT_TRUE (waitForIoUntil (*platform, [&]
                                 { return handler.transfers.size() == 2; }));
    EXPECT_EQ (handler.transfers[1][1], 2);

    // Writes go out whole, report id first.
    Bytes answer { 0 };
    const auto payload = payloadOf (9);
    answer.insert (answer.end(), payload.begin(), payload.end());
    ASSERT_TRUE (port->write (answer.data(), (int) answer.size()));
    EXPECT_EQ (receive (unit), answer);

    // A device that numbers its reports reads with its own id in front.
    auto numberedPort = platform->openPort (tree.path ("hidraw3"));
    ASSERT_NE (numberedPort, nullptr);
    EXPECT_EQ (numberedPort->getInputReportLength(), 17);
    EXPECT_EQ (numberedPort->getOutputReportLength(), 65);

    CollectingHandler numberedHandler;
    Bytes report { 7 };
    const auto data = payloadOf (40, 16);
    report.insert (report.end(), data.begin(), data.end());
    send (numbered, report);
    ASSERT_TRUE (numberedPort->armRead (numberedHandler));
    ASSERT_TRUE (waitForIoUntil (*platform, [&]
                                 { return numberedHandler.transfers.size() == 1; }));
    EXPECT_EQ (numberedHandler.transfers[0], report);

    // The other end hanging up ends the read with a failure.
    ::shutdown (unit, SHUT_RDWR);
    ASSERT_TRUE (port->armRead (handler));
    ASSERT_TRUE (waitForIoUntil (*platform, [&]
                                 { return handler.failures == 1; }));
    EXPECT_EQ (handler.transfers.size(), 2u);

    platform->closePort (std::move (port));
    platform->closePort (std::move (numberedPort));
    EXPECT_TRUE (platform->isIdle());
}

TEST (LinuxHidPlatform, WakeEndsAWaitFromAnotherThread)
{
    FakeHidrawTree tree;
    auto platform = createLinuxHidPlatform (tree.options());
    const auto start = juce::Time::getMillisecondCounter();

    std::thread waker ([&]
                       { platform->wake(); });
    platform->waitForIo (120000);
    waker.join();

    // Far below the wait asked for; no finer claim is made.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 60000u);
}

//==============================================================================
namespace
{
/** The device layer on the fake tree. */
struct HidrawLayer : ::testing::Test
{
    ~HidrawLayer() override { manager.reset(); }

    void startManager()
    {
        manager = std::make_unique<HidManager> ("vORNHidThread", createLinuxHidPlatform (tree.options()));
        manager->setDeviceListChangedCallback ([this]
                                               { ++listChanges; });
        ASSERT_TRUE (manager->start());
    }

    HidDevice* findDevice (const std::string& name)
    {
        const juce::ScopedLock sl (manager->getLock());

        for (auto* device : manager->getDevices())
            if (device->getPath() == juce::String (tree.path (name)))
                return device;

        return nullptr;
    }

    void attachAndOpen (HidDevice& device, HidDevice::Listener& listener)
    {
        const juce::ScopedLock sl (manager->getLock());
        device.addListener (&listener);
        device.setState (HidDeviceState::openRequested);
    }

    static bool waitFor (std::function<bool()> condition) { return testing::pumpUntil (condition, generousMs); }

    /** Opens the device with a listener that answers every report with command 8 and the
        report's bytes, and waits until it is open and the listener has been told. */
    RecordingHidListener& openAnswering (HidDevice& device)
    {
        auto& listener = listeners.emplace_back();
        listener.answerWith ([] (const juce::uint8* report, juce::uint8* answer)
                             {
                                 std::copy (report, report + 64, answer);
                                 answer[0] = 8;
                                 return 64; });
        attachAndOpen (device, listener);

        // The HID thread sets the state before it tells the listener: wait for both.
        EXPECT_TRUE (waitFor ([&]
                              { return device.getState() == HidDeviceState::open && listener.count (Event::connected) > 0; }));
        return listener;
    }

    std::deque<RecordingHidListener> listeners; // outlive the manager
    FakeHidrawTree tree;
    std::unique_ptr<HidManager> manager;
    int listChanges = 0;
};
} // namespace

TEST_F (HidrawLayer, ReportsAndAnswersTravelThroughTheNode)
{
    const int unit = tree.addNode ("hidraw2");
    startManager();

    auto* device = findDevice ("hidraw2");
    ASSERT_NE (device, nullptr);

    auto& listener = openAnswering (*device);
    EXPECT_EQ (listener.count (Event::connected), 1);

    // A 64-byte report arrives as 64 payload bytes; its answer leaves as 65 bytes, id 0 first.
    const auto sent = payloadOf (1);
    send (unit, sent);
    auto answer = receive (unit);
    ASSERT_EQ (answer.size(), 65u);
    EXPECT_EQ (answer[0], 0);
    EXPECT_EQ (answer[1], 8);
    EXPECT_EQ (Bytes (answer.begin() + 2, answer.end()), Bytes (sent.begin() + 1, sent.end()));

    // Transfers of other lengths are dropped and not answered; the next good one is.
    send (unit, payloadOf (10, 10));
    send (unit, payloadOf (20, 80));
    send (unit, payloadOf (3));
    answer = receive (unit);
    ASSERT_EQ (answer.size(), 65u);
    EXPECT_EQ (answer[2], 4);

    const auto events = listener.getEvents();
    ASSERT_EQ (listener.count (Event::report), 2);

    for (auto& e : events)
        if (e.kind == Event::report)
            EXPECT_EQ (e.length, 64);

    // Closing tells the listener on the HID thread and closes the node.
    {
        const juce::ScopedLock sl (manager->getLock());
        device->setState (HidDeviceState::closeRequested);
    }

    ASSERT_TRUE (waitFor ([&]
                          { return device->getState() == HidDeviceState::closed; }));
    EXPECT_EQ (listener.count (Event::disconnected), 1);
    EXPECT_FALSE (listener.getEvents().back().onMessageThread);
}

TEST_F (HidrawLayer, NodesComingAndGoingAreFollowed)
{
    startManager();
    ASSERT_EQ (findDevice ("hidraw5"), nullptr);

    tree.addNode ("hidraw5");
    ASSERT_TRUE (waitFor ([&]
                          { return findDevice ("hidraw5") != nullptr && listChanges == 1; }));

    auto& listener = listeners.emplace_back();
    attachAndOpen (*findDevice ("hidraw5"), listener);
    ASSERT_TRUE (waitFor ([&]
                          { return listener.count (Event::connected) == 1; }));

    tree.removeNode ("hidraw5");
    ASSERT_TRUE (waitFor ([&]
                          { return findDevice ("hidraw5") == nullptr && listChanges == 2; }));

    EXPECT_EQ (listener.count (Event::disconnected), 1);
    EXPECT_TRUE (listener.getEvents().back().onMessageThread);
}

TEST_F (HidrawLayer, ANodeWithOtherReportSizesIsNeverOpened)
{
    tree.addNode ("hidraw6", unitHidId, shortReportsDescriptor);
    startManager();

    auto& listener = listeners.emplace_back();
    auto* device = findDevice ("hidraw6");
    ASSERT_NE (device, nullptr);
    attachAndOpen (*device, listener);

    // Opened once to learn its report sizes, then left alone as no unit, never announced.
    ASSERT_TRUE (waitFor ([&]
                          { return device->isNotAUnit(); }));
    EXPECT_EQ (tree.getOpenCalls ("hidraw6"), 1);
    EXPECT_EQ (listener.count (Event::connected), 0);
}

// hidraw's write waits until the unit takes the report, whatever O_NONBLOCK says; a unit that
// stops taking output keeps it waiting. Closing such a unit must hold up neither the HID thread
// (which holds the device lock while it closes) nor the message thread waiting on that lock, and
// the answer being written still reaches the unit once it takes output again.
TEST_F (HidrawLayer, AUnitThatStopsTakingOutputIsClosedWithoutWaitingForItsWrite)
{
    const int unit = tree.addNode ("hidraw3");
    startManager();

    auto* device = findDevice ("hidraw3");
    ASSERT_NE (device, nullptr);

    auto& listener = openAnswering (*device);
    ASSERT_EQ (listener.count (Event::connected), 1);

    // The unit stops taking output: everything towards it is queued up, and the node's writes
    // block from now on, as hidraw's do.
    const int layerEnd = tree.layerEnd ("hidraw3");
    const Bytes filler (65, 0xEE);

    while (::send (layerEnd, filler.data(), filler.size(), MSG_DONTWAIT) > 0)
    {
    }

    ASSERT_EQ (::fcntl (layerEnd, F_SETFL, ::fcntl (layerEnd, F_GETFL) & ~O_NONBLOCK), 0);

    send (unit, payloadOf (1));
    ASSERT_TRUE (waitFor ([&]
                          { return listener.count (Event::report) == 1 && aThreadIsWriting (65); }));

    {
        const juce::ScopedLock sl (manager->getLock());
        device->setState (HidDeviceState::closeRequested);
    }

    const auto closed = waitFor ([&]
                                 {
                                     const juce::ScopedTryLock sl (manager->getLock());
                                     return sl.isLocked() && device->getState() == HidDeviceState::closed
                                            && listener.count (Event::disconnected) == 1; });

    // The unit takes output again: what was queued comes first, then the answer under way.
    Bytes answer;

    for (int i = 0; i < 10000 && answer.empty(); ++i)
    {
        auto got = receive (unit);

        if (got.empty())
            break;

        if (got != filler)
            answer = got;
    }

    EXPECT_TRUE (closed) << "the close waited for a write the unit did not take";
    ASSERT_EQ (answer.size(), 65u);
    EXPECT_EQ (answer[0], 0);
    EXPECT_EQ (answer[1], 8);
}

#endif // JUCE_LINUX
