#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testing
{
/** A place in JUCE's (or the product's) source that raised an assertion, and how often. */
struct JuceAssertionSite
{
    std::string file;
    int line = 0;
    int times = 0;
};

/** How a child started by runForkedChild() ended, and what it said on the way. */
struct ForkedChildEnd
{
    /** Why no child could be started or waited for; empty when all went as it should. */
    std::string runFailure;

    /** The child outlived its limit: it and every process of its group were killed. */
    bool timedOut = false;

    /** The child's status as waitpid() gave it. */
    int status = 0;

    /** What the child wrote to its report descriptor, which nothing else holds. */
    std::string report;

    /** The "JUCE Assertion failure in <file>:<line>" sites its stdout and stderr named, in the
        order first seen, with how often each was named. */
    std::vector<JuceAssertionSite> juceAssertions;
};

/** Forks a child in a process group of its own that runs childBody (its result is the exit
    code) with a descriptor only it holds to report on. The child's stdout and stderr pass through
    the caller's own, read on the way for JUCE assertions (a plug-in module carries its own copy
    of JUCE, so no hook in this program would see those). After limitSeconds (0: no limit) the
    child's whole group is killed; so is anything of it left when the child has ended.
    Meant for a single-threaded caller: it handles SIGCHLD, SIGINT, SIGTERM and SIGHUP while it
    waits, killing the child's group before ending on the last three as it would have. */
ForkedChildEnd runForkedChild (const std::function<int (int reportFd)>& childBody, int limitSeconds);
} // namespace testing
