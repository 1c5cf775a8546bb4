#include "hardware/LinuxHidPlatform.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX

#include "hardware/HidReportDescriptor.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <thread>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* nodePrefix = "hidraw";
constexpr uint32_t usbBus = 0x0003;

// Larger than any report a HID device may send, so that an over-long transfer shows as such
// instead of being cut to the expected length.
constexpr int readCapacity = 16384;

std::string readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

bool matchesHidId (const std::string& uevent, uint16_t vendorId, uint16_t productId)
{
    size_t lineStart = 0;

    while (lineStart < uevent.size())
    {
        auto lineEnd = uevent.find ('\n', lineStart);

        if (lineEnd == std::string::npos)
            lineEnd = uevent.size();

        const auto line = uevent.substr (lineStart, lineEnd - lineStart);
        unsigned int bus = 0, vendor = 0, product = 0;

        if (std::sscanf (line.c_str(), "HID_ID=%x:%x:%x", &bus, &vendor, &product) == 3)
            return bus == usbBus && vendor == vendorId && product == productId;

        lineStart = lineEnd + 1;
    }

    return false;
}

/** hidraw2 before hidraw10. */
int nodeNumber (const std::string& name)
{
    return std::atoi (name.c_str() + std::strlen (nodePrefix));
}

std::string baseName (const std::string& path)
{
    const auto slash = path.rfind ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

//==============================================================================
/** Sends a port's answers from a thread of its own. hidraw's write returns only once the unit
    has taken the report, whatever O_NONBLOCK says, which can take seconds for a unit that stops
    taking output; neither the read loop nor a close may wait for that. A newer answer replaces
    one still waiting, so the read loop never falls behind. The writer has its own descriptor of
    the node: a closed port's writer finishes the write under way, drops what still waits, closes
    its descriptor and ends, and the platform joins it once it has. */
class PortWriter
{
public:
    explicit PortWriter (int nodeFd)
        : fd (nodeFd)
        , thread ([this] { run(); })
    {
    }

    ~PortWriter()
    {
        stop();
        thread.join();
    }

    /** HID thread. */
    void post (const uint8_t* data, int size)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            waiting.assign (data, data + size);
            hasWaiting = true;
        }

        ready.notify_one();
    }

    /** Returns at once, whatever the write under way is doing. */
    void stop()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }

        ready.notify_one();
    }

    bool hasEnded() const noexcept { return ended.load(); }

private:
    void run()
    {
        std::vector<uint8_t> bytes;

        for (;;)
        {
            {
                std::unique_lock<std::mutex> lock (mutex);
                ready.wait (lock, [this] { return hasWaiting || stopping; });

                if (stopping)
                    break;

                bytes.swap (waiting);
                hasWaiting = false;
            }

            // hidraw takes the report id first whether or not the device numbers its reports.
            ssize_t written;

            do
                written = ::write (fd, bytes.data(), bytes.size());
            while (written < 0 && errno == EINTR);
        }

        if (fd >= 0)
            ::close (fd);

        ended = true;
    }

    const int fd;
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<uint8_t> waiting;
    bool hasWaiting = false;
    bool stopping = false;
    std::atomic<bool> ended { false };
    std::thread thread;
};

//==============================================================================
class LinuxHidPlatform;

class LinuxHidPort : public HidPort
{
public:
    LinuxHidPort (LinuxHidPlatform& owner, int fileDescriptor, HidReportLengths reportLengths);
    ~LinuxHidPort() override;

    int getInputReportLength() const override { return lengths.inputReportLength; }
    int getOutputReportLength() const override { return lengths.outputReportLength; }

    bool armRead (HidReadHandler& handler) override
    {
        armedHandler = &handler;
        return true;
    }

    bool write (const uint8_t* data, int size) override
    {
        if (data == nullptr || size <= 0)
            return false;

        writer->post (data, size);
        return true;
    }

    int getFileDescriptor() const noexcept { return fd; }
    HidReadHandler* getArmedHandler() const noexcept { return armedHandler; }

    /** Reads one transfer and disarms, then tells the handler. False if nothing was there yet. */
    bool completeRead()
    {
        // An unnumbered device's reads lack the id byte the layer expects first: put a 0 there.
        const int offset = lengths.usesReportIds ? 0 : 1;
        ssize_t got;

        do
            got = ::read (fd, buffer.data() + offset, buffer.size() - (size_t) offset);
        while (got < 0 && errno == EINTR);

        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;

        auto* handler = std::exchange (armedHandler, nullptr);

        if (got <= 0) // the node went away or the other end hung up
        {
            handler->readFailed();
            return true;
        }

        if (offset == 1)
            buffer[0] = 0;

        handler->readCompleted (buffer.data(), (int) got + offset);
        return true;
    }

private:
    LinuxHidPlatform& platform;
    const int fd;
    const HidReportLengths lengths;
    HidReadHandler* armedHandler = nullptr;
    std::vector<uint8_t> buffer = std::vector<uint8_t> (readCapacity + 1);
    std::unique_ptr<PortWriter> writer;
};

//==============================================================================
class LinuxHidPlatform : public HidPlatform
{
public:
    explicit LinuxHidPlatform (LinuxHidPlatformOptions o)
        : options (std::move (o))
        , wakeFd (::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        if (!options.openNode)
            options.openNode = [] (const std::string& path)
            { return ::open (path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC); };

        if (!options.checkAccess)
            options.checkAccess = [] (const std::string& path)
            { return ::access (path.c_str(), R_OK | W_OK) == 0 ? 0 : errno; };
    }

    ~LinuxHidPlatform() override
    {
        stopWatching();
        jassert (ports.empty());

        // A writer still inside a write to a unit that stopped taking output ends when the
        // system gives the write up; the module's code must not be unloaded under it.
        retiredWriters.clear();

        if (wakeFd >= 0)
            ::close (wakeFd);
    }

    std::vector<std::string> enumerateDevices (uint16_t vendorId, uint16_t productId) override
    {
        std::vector<std::string> names;
        const auto classDirectory = options.sysfsRoot + "/class/hidraw";

        if (auto* dir = ::opendir (classDirectory.c_str()))
        {
            while (auto* entry = ::readdir (dir))
            {
                const std::string name (entry->d_name);

                if (name.rfind (nodePrefix, 0) != 0)
                    continue;

                if (!matchesHidId (readFile (classDirectory + "/" + name + "/device/uevent"), vendorId, productId))
                    continue;

                // A node that sysfs knows but that is not (or not yet) in the device directory
                // cannot be opened: it is not listed, as on a system where it is not accessible.
                const auto node = options.deviceDirectory + "/" + name;
                struct stat info;

                if (::stat (node.c_str(), &info) != 0)
                    continue;

                // Nor is a node this process may not read and write (no udev rule gives the
                // user access): the log says which and why, since nothing else will.
                if (const auto error = options.checkAccess (node); error != 0)
                {
                    const auto reason = std::string (std::strerror (error));

                    if (refusedNodes.insert (node).second)
                        juce::Logger::writeToLog ("WF vORN: " + juce::String (node) + " is a unit this user may not open ("
                                                  + juce::String (reason) + "): a udev rule must give read and write access");
                    continue;
                }

                refusedNodes.erase (node);
                names.push_back (name);
            }

            ::closedir (dir);
        }

        std::sort (names.begin(), names.end(), [] (const std::string& a, const std::string& b)
                   { return nodeNumber (a) != nodeNumber (b) ? nodeNumber (a) < nodeNumber (b) : a < b; });

        std::vector<std::string> paths;

        for (auto& name : names)
            paths.push_back (options.deviceDirectory + "/" + name);

        return paths;
    }

    void startWatching (std::function<void()> devicesMayHaveChanged) override
    {
        stopWatching();
        watchCallback = std::move (devicesMayHaveChanged);
        watchFd = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);

        if (watchFd < 0)
            return;

        // The node appears on arrival and goes on removal; its permissions change when udev has
        // given the logged-in user access, which is when an open can first succeed.
        const auto mask = IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO;

        if (::inotify_add_watch (watchFd, options.deviceDirectory.c_str(), mask) < 0)
        {
            ::close (std::exchange (watchFd, -1));
            return;
        }

        juce::LinuxEventLoop::registerFdCallback (watchFd, [this] (int)
                                                  { handleWatchEvents(); });
    }

    void stopWatching() override
    {
        if (watchFd < 0)
            return;

        juce::LinuxEventLoop::unregisterFdCallback (watchFd);
        ::close (std::exchange (watchFd, -1));
        watchCallback = nullptr;
    }

    std::unique_ptr<HidPort> openPort (const std::string& path) override
    {
        errno = 0;
        const int fd = options.openNode (path);

        if (fd < 0)
        {
            lastOpenError = errno != 0 ? std::strerror (errno) : "the node could not be opened";
            return {};
        }

        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) | O_NONBLOCK);
        ::fcntl (fd, F_SETFD, FD_CLOEXEC);

        return std::make_unique<LinuxHidPort> (*this, fd, readReportLengths (path, fd));
    }

    void closePort (std::unique_ptr<HidPort> port) override
    {
        // The port's descriptor is closed at once; its writer's once the write under way, if
        // any, has returned. Nothing here waits for a unit.
        port.reset();
        joinEndedWriters();
    }

    void waitForIo (int timeoutMs) override
    {
        joinEndedWriters();
        pollFds.clear();
        polledPorts.clear();
        pollFds.push_back ({ wakeFd, POLLIN, 0 });
        polledPorts.push_back (nullptr);

        for (auto* port : ports)
        {
            if (port->getArmedHandler() != nullptr)
            {
                pollFds.push_back ({ port->getFileDescriptor(), POLLIN, 0 });
                polledPorts.push_back (port);
            }
        }

        if (::poll (pollFds.data(), (nfds_t) pollFds.size(), timeoutMs) <= 0)
            return;

        if (pollFds[0].revents != 0)
        {
            uint64_t count;
            juce::ignoreUnused (::read (wakeFd, &count, sizeof (count)));
        }

        const auto generation = portListGeneration;

        for (size_t i = 1; i < pollFds.size(); ++i)
        {
            if (pollFds[i].revents == 0)
                continue;

            // Handlers do not open or close ports, but a changed list is not trusted.
            if (portListGeneration != generation
                && std::find (ports.begin(), ports.end(), polledPorts[i]) == ports.end())
                continue;

            if (polledPorts[i]->getArmedHandler() != nullptr)
                polledPorts[i]->completeRead();
        }
    }

    std::string getLastOpenError() const override { return lastOpenError; }

    // A closed port's writer writes from its own buffer, and the destructor waits for it: the
    // platform may go at any time.
    bool isIdle() override { return true; }

    void wake() override
    {
        const uint64_t one = 1;
        juce::ignoreUnused (::write (wakeFd, &one, sizeof (one)));
    }

    void portOpened (LinuxHidPort* port)
    {
        ports.push_back (port);
        ++portListGeneration;
    }

    /** The port is closed: its writer is told to end and kept until it has. */
    void portClosed (LinuxHidPort* port, std::unique_ptr<PortWriter> writer)
    {
        ports.erase (std::remove (ports.begin(), ports.end(), port), ports.end());
        ++portListGeneration;
        writer->stop();
        retiredWriters.push_back (std::move (writer));
    }

private:
    void joinEndedWriters()
    {
        retiredWriters.erase (std::remove_if (retiredWriters.begin(), retiredWriters.end(),
                                              [] (const std::unique_ptr<PortWriter>& w) { return w->hasEnded(); }),
                              retiredWriters.end());
    }

    HidReportLengths readReportLengths (const std::string& path, int fd) const
    {
        const auto descriptor = readFile (options.sysfsRoot + "/class/hidraw/" + baseName (path) + "/device/report_descriptor");

        if (!descriptor.empty())
            return parseHidReportLengths (reinterpret_cast<const uint8_t*> (descriptor.data()), descriptor.size());

        // Without sysfs, ask the node itself.
        int size = 0;

        if (::ioctl (fd, HIDIOCGRDESCSIZE, &size) < 0 || size <= 0)
            return {};

        hidraw_report_descriptor raw {};
        raw.size = (uint32_t) std::min (size, (int) HID_MAX_DESCRIPTOR_SIZE);

        if (::ioctl (fd, HIDIOCGRDESC, &raw) < 0)
            return {};

        return parseHidReportLengths (raw.value, raw.size);
    }

    void handleWatchEvents()
    {
        alignas (inotify_event) char events[4096];
        bool relevant = false;

        for (;;)
        {
            const auto got = ::read (watchFd, events, sizeof (events));

            if (got <= 0)
                break;

            for (ssize_t offset = 0; offset < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (events + offset);

                if ((event->mask & IN_Q_OVERFLOW) != 0
                    || (event->len > 0 && std::strncmp (event->name, nodePrefix, std::strlen (nodePrefix)) == 0))
                    relevant = true;

                offset += (ssize_t) (sizeof (inotify_event) + event->len);
            }
        }

        if (relevant && watchCallback)
            watchCallback();
    }

    LinuxHidPlatformOptions options;
    std::set<std::string> refusedNodes; // message thread: logged once until accessible again
    std::string lastOpenError;          // HID thread
    const int wakeFd;
    int watchFd = -1;
    std::function<void()> watchCallback;

    std::vector<LinuxHidPort*> ports;
    std::vector<std::unique_ptr<PortWriter>> retiredWriters; // HID thread, then the destructor
    juce::uint32 portListGeneration = 0;
    std::vector<pollfd> pollFds;
    std::vector<LinuxHidPort*> polledPorts;
};

LinuxHidPort::LinuxHidPort (LinuxHidPlatform& owner, int fileDescriptor, HidReportLengths reportLengths)
    : platform (owner)
    , fd (fileDescriptor)
    , lengths (reportLengths)
    , writer (std::make_unique<PortWriter> (::fcntl (fileDescriptor, F_DUPFD_CLOEXEC, 0)))
{
    platform.portOpened (this);
}

LinuxHidPort::~LinuxHidPort()
{
    // An answer still waiting is dropped; one being written finishes first, on the writer's
    // own descriptor, while this one is closed now.
    platform.portClosed (this, std::move (writer));
    ::close (fd);
}
} // namespace

std::unique_ptr<HidPlatform> createLinuxHidPlatform (LinuxHidPlatformOptions options)
{
    return std::make_unique<LinuxHidPlatform> (std::move (options));
}

#else

std::unique_ptr<HidPlatform> createLinuxHidPlatform (LinuxHidPlatformOptions)
{
    return {};
}

#endif
