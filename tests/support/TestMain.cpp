#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "support/ForkedChild.h"
#include "support/RunnerExceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
    #include <sanitizer/lsan_interface.h>
#endif

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef WFVORN_RUNNER_EXCEPTIONS_FILE
    #error "The build names the runner's list of tolerated skips and assertions in WFVORN_RUNNER_EXCEPTIONS_FILE"
#endif

namespace
{
// JUCE installs its forgiving X error handler only in standalone apps. In a test binary Xlib's
// default handler ends the process on a harmless error (Xvfb without a window manager has no
// WM_STATE atom, which JUCE reads when it places a window), so install the same do-nothing
// handler an app has. libX11 is loaded by JUCE at run time; without it there is nothing to do.
void tolerateXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* library = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}

// JUCE runs headless: the test thread is the message thread, and tests that need
// asynchronous behaviour pump its loop (see MessagePump.h). Windows and the display refresh
// run under Xvfb.
int runSelectedTests()
{
    juce::ScopedJuceInitialiser_GUI juce;
    tolerateXErrors();
    return RUN_ALL_TESTS();
}

//==============================================================================
// --one-process-per-test: the process does its start-up once (loading, static initialisation,
// the sanitizer runtime, reading the test list), then runs every selected test in a child
// forked from that state. Each child starts JUCE, runs its one test and exits, leak check
// included, so no test sees another's singletons, caches, files or leaks. The parent starts
// nothing of JUCE's: no message queue, no X connection and no thread exists to be shared
// with, or lost in, a child.
//
// A test passes only when its child tells, through a pipe nothing else holds, that the test ran
// to its end and passed, and then exits with 0: a test that ends its process early (exit(0) in
// the middle) has told nothing. A child that outlives its limit is killed with everything it
// started. A skip passes only where the runner's exceptions list it with a reason, and so does
// a JUCE assertion: the parent reads them in the child's output, which is where a plug-in
// module's own copy of JUCE writes them too.

/** The gtest filter's rule: "POSITIVE[-NEGATIVE]", each a ':'-separated list of patterns. */
bool filterSelects (const std::string& filter, const std::string& name)
{
    const auto dash = filter.find ('-');
    auto positive = filter.substr (0, dash);
    if (positive.empty())
        positive = "*";

    if (! testing::anyPatternMatches (positive, name))
        return false;

    return dash == std::string::npos || ! testing::anyPatternMatches (filter.substr (dash + 1), name);
}

std::vector<std::string> selectedTestNames()
{
    const std::string filter = GTEST_FLAG_GET (filter);
    const bool alsoDisabled = GTEST_FLAG_GET (also_run_disabled_tests);
    auto& unitTest = *::testing::UnitTest::GetInstance();

    std::vector<std::string> names;

    for (int s = 0; s < unitTest.total_test_suite_count(); ++s)
    {
        const auto& suite = *unitTest.GetTestSuite (s);

        for (int t = 0; t < suite.total_test_count(); ++t)
        {
            const auto& info = *suite.GetTestInfo (t);
            const std::string suiteName = info.test_suite_name();
            const std::string testName = info.name();
            const auto name = suiteName + "." + testName;
            const bool disabled = suiteName.rfind ("DISABLED_", 0) == 0 || testName.rfind ("DISABLED_", 0) == 0;

            if ((alsoDisabled || ! disabled) && filterSelects (filter, name))
                names.push_back (name);
        }
    }

    return names;
}

/** What a child tells its parent once its test has run: "passed", "failed", or "skipped" and
    the skip's message on the lines after. */
std::string reportOfTheRun()
{
    auto& unitTest = *::testing::UnitTest::GetInstance();

    for (int s = 0; s < unitTest.total_test_suite_count(); ++s)
    {
        const auto& suite = *unitTest.GetTestSuite (s);

        for (int t = 0; t < suite.total_test_count(); ++t)
        {
            const auto& info = *suite.GetTestInfo (t);

            if (! info.should_run())
                continue;

            const auto& result = *info.result();

            if (result.Failed())
                return "failed\n";

            if (! result.Skipped())
                return "passed\n";

            std::string message;

            for (int p = 0; p < result.total_part_count(); ++p)
                if (result.GetTestPartResult (p).skipped())
                    message += result.GetTestPartResult (p).message();

            return "skipped\n" + message;
        }
    }

    return "ran nothing\n";
}

/** Why a child that ended by itself did not pass, or an empty string when its exit says it did. */
std::string failureOf (int status)
{
    if (WIFSIGNALED (status))
    {
        const int signal = WTERMSIG (status);
        return "ended by signal " + std::to_string (signal) + " (" + strsignal (signal) + ")";
    }

    if (! WIFEXITED (status))
        return "ended in an unknown way (status " + std::to_string (status) + ")";

    switch (const int code = WEXITSTATUS (status))
    {
        case 0: return {};
        case 1: return "failed (exit code 1: a failed expectation or a sanitizer report)";
        default: return "exit code " + std::to_string (code);
    }
}

/** Under AddressSanitizer most of a child's exit is spent unregistering the instrumented
    globals one by one as the static destructors run: check for leaks now (a leak ends the
    process with the sanitizer's exit code, as at a normal exit) and end without them. Under
    other sanitizers the normal exit does the checking, so it runs. */
int endChild (int result)
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
    std::cout.flush();
    std::fflush (nullptr);
    ::_exit (result);
#else
    return result;
#endif
}

void writeAll (int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();)
    {
        const auto written = ::write (fd, text.data() + done, text.size() - done);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return;

        done += static_cast<std::size_t> (written);
    }
}

int runOneTestAndReport (const std::string& name, int reportFd)
{
    GTEST_FLAG_SET (filter, name);
    const int result = runSelectedTests();
    writeAll (reportFd, reportOfTheRun());
    ::close (reportFd);
    return endChild (result);
}

std::string oneLine (std::string text)
{
    while (! text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();

    std::replace (text.begin(), text.end(), '\n', ' ');
    return text;
}

struct RunnerOptions
{
    int limitSeconds = 0;
    std::string exceptionsPath;
};

/** How one test went: passed when there are neither failures nor a skip. */
struct Verdict
{
    std::vector<std::string> failures;
    std::string skip;
    std::vector<std::string> tolerated;
};

Verdict judge (const std::string& name, const testing::ForkedChildEnd& end, const testing::RunnerExceptions& exceptions,
               const RunnerOptions& options)
{
    Verdict verdict;
    const auto lineEnd = end.report.find ('\n');
    const auto outcome = end.report.substr (0, lineEnd);
    const auto message = lineEnd == std::string::npos ? std::string() : oneLine (end.report.substr (lineEnd + 1));

    if (! end.runFailure.empty())
        verdict.failures.push_back (end.runFailure);
    else if (end.timedOut)
        verdict.failures.push_back ("timed out after " + std::to_string (options.limitSeconds) + " s; it and every process it started were killed");
    else if (auto failure = failureOf (end.status); end.report.empty() && WIFEXITED (end.status))
        verdict.failures.push_back ((failure.empty() ? "its process ended with exit code 0" : failure) + " before the test had run to its end");
    else if (! failure.empty())
        verdict.failures.push_back (failure);
    else if (outcome == "skipped")
    {
        if (const auto* listed = exceptions.skipOf (name))
            verdict.skip = "skipped (" + message + "), listed: " + listed->reason;
        else
            verdict.failures.push_back ("skipped (" + message + "), and no skip of it is listed in " + options.exceptionsPath);
    }
    else if (outcome != "passed")
        verdict.failures.push_back ("its process exited with code 0, but its test " + (outcome == "failed" ? "failed" : "reported \"" + outcome + "\""));

    for (const auto& site : end.juceAssertions)
    {
        const auto what = "JUCE assertion at " + site.file + ":" + std::to_string (site.line)
                          + (site.times > 1 ? " (" + std::to_string (site.times) + " times)" : "");

        if (const auto* listed = exceptions.assertionOf (site.file, site.line, name))
            verdict.tolerated.push_back (what + ", listed: " + listed->reason);
        else
            verdict.failures.push_back ("raised a " + what);
    }

    if (! verdict.failures.empty())
        verdict.skip.clear();

    return verdict;
}

std::string joined (const std::vector<std::string>& parts)
{
    std::string text;

    for (const auto& part : parts)
        text += (text.empty() ? "" : "; ") + part;

    return text;
}

int runEachTestInItsOwnProcess (const RunnerOptions& options)
{
    std::string error;
    const auto exceptions = testing::RunnerExceptions::read (options.exceptionsPath, error);

    if (! exceptions)
    {
        std::cerr << "[  ERROR   ] the runner's list of tolerated skips and assertions: " << error << std::endl;
        return 1;
    }

    const auto names = selectedTestNames();
    std::vector<std::string> failed, skipped, tolerated;
    std::size_t passed = 0;

    for (const auto& name : names)
    {
        std::cout.flush();

        const auto end = testing::runForkedChild ([&name] (int reportFd)
                                                  { return runOneTestAndReport (name, reportFd); },
                                                  options.limitSeconds);
        const auto verdict = judge (name, end, *exceptions, options);
        std::vector<std::string> lines;

        for (const auto& note : verdict.tolerated)
            lines.push_back ("[  LISTED  ] " + name + ": " + note);

        if (! verdict.failures.empty())
            failed.push_back ("[  FAILED  ] " + name + ": " + joined (verdict.failures));
        else if (! verdict.skip.empty())
            skipped.push_back ("[  SKIPPED ] " + name + ": " + verdict.skip);
        else
            ++passed;

        tolerated.insert (tolerated.end(), lines.begin(), lines.end());

        if (! verdict.failures.empty())
            lines.push_back (failed.back());
        else if (! verdict.skip.empty())
            lines.push_back (skipped.back());

        // Said where the child's output stops too, since a killed child's output just ends.
        for (const auto& line : lines)
            std::cout << line << "\n";
    }

    std::cout << "\n[==========] " << names.size() << " tests, each in its own process\n";

    for (const auto* group : { &tolerated, &skipped, &failed })
        for (const auto& line : *group)
            std::cout << line << "\n";

    std::cout << passed << " passed, " << skipped.size() << " skipped, " << failed.size() << " failed" << std::endl;
    return failed.empty() && ! names.empty() ? 0 : 1;
}

bool takeFlag (int& argc, char** argv, const char* flag)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], flag) == 0)
        {
            for (int j = i; j < argc; ++j)
                argv[j] = argv[j + 1];

            --argc;
            return true;
        }
    }

    return false;
}

/** Takes "<prefix><value>" out of the arguments and gives the value, if it is there. */
std::optional<std::string> takeValue (int& argc, char** argv, const std::string& prefix)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp (argv[i], prefix.c_str(), prefix.size()) == 0)
        {
            std::string value (argv[i] + prefix.size());

            for (int j = i; j < argc; ++j)
                argv[j] = argv[j + 1];

            --argc;
            return value;
        }
    }

    return std::nullopt;
}
} // namespace

// With --one-process-per-test, --timeout-per-test=<seconds> limits each child (CTest's entries
// always give it; without it a child has no limit) and --runner-exceptions=<file> names another
// list of tolerated skips and assertions than the project's.
int main (int argc, char** argv)
{
    const bool oneProcessPerTest = takeFlag (argc, argv, "--one-process-per-test");
    const auto limit = takeValue (argc, argv, "--timeout-per-test=");
    const auto exceptionsPath = takeValue (argc, argv, "--runner-exceptions=");
    ::testing::InitGoogleTest (&argc, argv);

    if (! oneProcessPerTest || GTEST_FLAG_GET (list_tests))
        return runSelectedTests();

    RunnerOptions options;
    options.exceptionsPath = exceptionsPath.value_or (WFVORN_RUNNER_EXCEPTIONS_FILE);

    if (limit)
    {
        const auto digits = limit->find_first_not_of ("0123456789") == std::string::npos && ! limit->empty() && limit->size() < 9;
        options.limitSeconds = digits ? std::stoi (*limit) : 0;

        if (options.limitSeconds <= 0)
        {
            std::cerr << "[  ERROR   ] --timeout-per-test wants a whole number of seconds above 0, not \"" << *limit << "\"" << std::endl;
            return 1;
        }
    }

    return runEachTestInItsOwnProcess (options);
}
