#include "support/ForkedChild.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__linux__)
    #include <sys/prctl.h>
#endif

namespace testing
{
namespace
{
volatile sig_atomic_t watchedGroup = 0;
volatile sig_atomic_t wakeFd = -1;

// The child's pipes may stay open after it has ended (anything it started holds them), so the
// end of its output says nothing: its SIGCHLD wakes the wait through a pipe of the parent's own.
void onChildEnded (int)
{
    const int savedErrno = errno;
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write (wakeFd, &byte, 1);
    errno = savedErrno;
}

// Interrupted (ctest's timeout, Ctrl-C): the child's group is in no process group the terminal
// or ctest would signal, so it goes first.
void onEndRequested (int signal)
{
    if (watchedGroup > 0)
        ::kill (-watchedGroup, SIGKILL);

    ::signal (signal, SIG_DFL);
    ::raise (signal);
}

class SignalHandlers
{
public:
    SignalHandlers()
    {
        for (std::size_t i = 0; i < std::size (signals); ++i)
        {
            struct sigaction action = {};
            action.sa_handler = signals[i] == SIGCHLD ? onChildEnded : onEndRequested;
            action.sa_flags = signals[i] == SIGCHLD ? SA_RESTART | SA_NOCLDSTOP : 0;
            sigemptyset (&action.sa_mask);
            ::sigaction (signals[i], &action, &previous[i]);
        }
    }

    ~SignalHandlers() { restore(); }

    /** Puts back what the caller had: also what the child must start with. */
    void restore()
    {
        for (std::size_t i = 0; i < std::size (signals); ++i)
            ::sigaction (signals[i], &previous[i], nullptr);
    }

private:
    static constexpr int signals[] = { SIGCHLD, SIGINT, SIGTERM, SIGHUP };
    struct sigaction previous[std::size (signals)] = {};
};

void closeDescriptor (int& fd)
{
    if (fd >= 0)
        ::close (fd);

    fd = -1;
}

void writeAll (int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return;

        data += written;
        size -= static_cast<std::size_t> (written);
    }
}

/** Finds JUCE's "JUCE Assertion failure in <file>:<line>" in a stream, whatever the reads cut. */
class AssertionScanner
{
public:
    explicit AssertionScanner (std::vector<JuceAssertionSite>& foundSites)
        : sites (foundSites)
    {
    }

    void take (const char* data, std::size_t size)
    {
        pending.append (data, size);
        const auto lineEnd = pending.rfind ('\n');

        if (lineEnd != std::string::npos)
        {
            scan (std::string_view (pending).substr (0, lineEnd));
            pending.erase (0, lineEnd + 1);
        }
        else if (pending.size() > maxPending)
        {
            // A line without end: look at all of it but what could hold the start of a site.
            scan (std::string_view (pending).substr (0, pending.size() - keptTail));
            pending.erase (0, pending.size() - keptTail);
        }
    }

    void finish()
    {
        scan (pending);
        pending.clear();
    }

private:
    static constexpr std::string_view marker = "JUCE Assertion failure in ";
    static constexpr std::size_t maxPending = 1 << 16, keptTail = 512;

    void scan (std::string_view text)
    {
        for (auto at = text.find (marker); at != std::string_view::npos; at = text.find (marker, at + marker.size()))
        {
            const auto site = text.substr (at + marker.size());
            const auto colon = site.find_first_of (": \t\n");

            if (colon == std::string_view::npos || colon == 0 || site[colon] != ':')
                continue;

            std::size_t digits = colon + 1;

            while (digits < site.size() && digits < colon + 10 && std::isdigit (static_cast<unsigned char> (site[digits])))
                ++digits;

            if (digits == colon + 1)
                continue;

            count (std::string (site.substr (0, colon)), std::stoi (std::string (site.substr (colon + 1, digits - colon - 1))));
        }
    }

    void count (const std::string& file, int line)
    {
        const auto known = std::find_if (sites.begin(), sites.end(), [&] (const auto& site)
                                         { return site.file == file && site.line == line; });

        if (known != sites.end())
            ++known->times;
        else
            sites.push_back ({ file, line, 1 });
    }

    std::vector<JuceAssertionSite>& sites;
    std::string pending;
};

/** One of the child's outputs: read when it has something, passed on, looked through. */
struct Stream
{
    int fd = -1;
    int passTo = -1;
    AssertionScanner* scanner = nullptr;
    std::string* keep = nullptr;

    /** Reads what is there now; false once nothing more can come. */
    bool readAvailable()
    {
        char buffer[8192];

        while (fd >= 0)
        {
            const auto got = ::read (fd, buffer, sizeof (buffer));

            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true;

            if (got <= 0)
            {
                closeDescriptor (fd);
                return false;
            }

            const auto size = static_cast<std::size_t> (got);

            if (passTo >= 0)
                writeAll (passTo, buffer, size);

            if (scanner != nullptr)
                scanner->take (buffer, size);

            if (keep != nullptr)
                keep->append (buffer, size);
        }

        return false;
    }
};

bool makePipe (int (&fds)[2], int flags)
{
    return ::pipe2 (fds, O_CLOEXEC | flags) == 0;
}

void setNonBlocking (int fd)
{
    ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) | O_NONBLOCK);
}

[[noreturn]] void becomeChild (SignalHandlers& handlers, pid_t parent, int out, int err, int reportFd,
                               const std::function<int (int)>& childBody)
{
    handlers.restore();
    ::setpgid (0, 0);

#if defined(__linux__)
    // Should the runner itself be killed outright, its child goes with it.
    ::prctl (PR_SET_PDEATHSIG, SIGKILL);

    if (::getppid() != parent)
        ::_exit (127);
#else
    (void) parent;
#endif

    ::dup2 (out, STDOUT_FILENO);
    ::dup2 (err, STDERR_FILENO);

    for (const int fd : { out, err })
        if (fd != STDOUT_FILENO && fd != STDERR_FILENO)
            ::close (fd);

    // A pipe fills stdout's buffer where a terminal would not: a test that hangs or is killed
    // still shows what it wrote up to its last line.
    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    std::exit (childBody (reportFd));
}
} // namespace

ForkedChildEnd runForkedChild (const std::function<int (int reportFd)>& childBody, int limitSeconds)
{
    ForkedChildEnd end;
    int out[2] = { -1, -1 }, err[2] = { -1, -1 }, report[2] = { -1, -1 }, wake[2] = { -1, -1 };

    const auto closeAll = [&]
    {
        for (auto* fds : { &out, &err, &report, &wake })
            for (auto& fd : *fds)
                closeDescriptor (fd);
    };

    if (! makePipe (out, 0) || ! makePipe (err, 0) || ! makePipe (report, 0) || ! makePipe (wake, O_NONBLOCK))
    {
        end.runFailure = std::string ("could not make its pipes: ") + std::strerror (errno);
        closeAll();
        return end;
    }

    SignalHandlers handlers;
    wakeFd = wake[1];

    std::fflush (nullptr);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();

    if (child == 0)
    {
        for (auto* fd : { &out[0], &err[0], &report[0], &wake[0], &wake[1] })
            closeDescriptor (*fd);

        becomeChild (handlers, parent, out[1], err[1], report[1], childBody);
    }

    if (child < 0)
    {
        end.runFailure = std::string ("could not start its process: ") + std::strerror (errno);
        wakeFd = -1;
        closeAll();
        return end;
    }

    // Either side may get here first; the group must exist before it can be killed.
    ::setpgid (child, child);
    watchedGroup = child;

    for (auto* fd : { &out[1], &err[1], &report[1] })
        closeDescriptor (*fd);

    for (const int fd : { out[0], err[0], report[0] })
        setNonBlocking (fd);

    AssertionScanner outScanner (end.juceAssertions), errScanner (end.juceAssertions);
    Stream streams[] = { { out[0], STDOUT_FILENO, &outScanner, nullptr },
                         { err[0], STDERR_FILENO, &errScanner, nullptr },
                         { report[0], -1, nullptr, &end.report } };
    out[0] = err[0] = report[0] = -1; // the streams own them now

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds (limitSeconds);
    bool ended = false;

    while (! ended)
    {
        int waitMs = -1;

        if (limitSeconds > 0)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count() + 1;
            waitMs = static_cast<int> (std::clamp<long long> (left, 0, INT_MAX));
        }

        pollfd polled[std::size (streams) + 1] = {};

        for (std::size_t i = 0; i < std::size (streams); ++i)
            polled[i] = { streams[i].fd, POLLIN, 0 };

        polled[std::size (streams)] = { wake[0], POLLIN, 0 };
        ::poll (polled, std::size (polled), waitMs);

        for (auto& stream : streams)
            stream.readAvailable();

        for (char drained[64]; ::read (wake[0], drained, sizeof (drained)) > 0;)
        {
        }

        const auto reaped = ::waitpid (child, &end.status, WNOHANG);
        ended = reaped == child;

        if (reaped < 0 && errno != EINTR)
        {
            end.runFailure = std::string ("could not wait for its process: ") + std::strerror (errno);
            ended = true;
        }

        if (! ended && limitSeconds > 0 && Clock::now() >= deadline)
        {
            ::kill (-child, SIGKILL);

            while (::waitpid (child, &end.status, 0) < 0 && errno == EINTR)
            {
            }

            end.timedOut = true;
            ended = true;
        }
    }

    // Whatever the child started and left behind goes with it; what it wrote before it ended
    // is in the pipes.
    ::kill (-child, SIGKILL);
    watchedGroup = 0;

    for (auto& stream : streams)
    {
        stream.readAvailable();
        closeDescriptor (stream.fd);
    }

    outScanner.finish();
    errScanner.finish();

    wakeFd = -1;
    closeAll();
    return end;
}
} // namespace testing
