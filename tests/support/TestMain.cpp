#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
    #include <sanitizer/lsan_interface.h>
#endif

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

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

/** Whether any of a ':'-separated list of gtest patterns ('*' any run, '?' any one character)
    matches the name. */
bool matchesAny (const std::string& patterns, const std::string& name)
{
    for (const auto& pattern : juce::StringArray::fromTokens (juce::String (patterns), ":", ""))
        if (juce::String (name).matchesWildcard (pattern, false))
            return true;

    return false;
}

/** The gtest filter's rule: "POSITIVE[-NEGATIVE]", each a ':'-separated list of patterns. */
bool filterSelects (const std::string& filter, const std::string& name)
{
    const auto dash = filter.find ('-');
    auto positive = filter.substr (0, dash);
    if (positive.empty())
        positive = "*";

    if (! matchesAny (positive, name))
        return false;

    return dash == std::string::npos || ! matchesAny (filter.substr (dash + 1), name);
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

/** Why a child that ran one test did not pass, or an empty string when it passed. */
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

int runEachTestInItsOwnProcess()
{
    const auto names = selectedTestNames();
    std::vector<std::pair<std::string, std::string>> failures;

    for (const auto& name : names)
    {
        std::cout.flush();
        std::fflush (nullptr);

        const pid_t child = ::fork();

        if (child < 0)
        {
            failures.emplace_back (name, std::string ("could not start its process: ") + std::strerror (errno));
            continue;
        }

        if (child == 0)
        {
            GTEST_FLAG_SET (filter, name);
            std::exit (endChild (runSelectedTests()));
        }

        int status = 0;
        while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
        {
        }

        if (auto failure = failureOf (status); ! failure.empty())
            failures.emplace_back (name, failure);
    }

    const auto passed = names.size() - failures.size();
    std::cout << "\n[==========] " << names.size() << " tests, each in its own process\n";

    for (const auto& [name, failure] : failures)
        std::cout << "[  FAILED  ] " << name << ": " << failure << "\n";

    std::cout << passed << " passed, " << failures.size() << " failed" << std::endl;
    return failures.empty() && ! names.empty() ? 0 : 1;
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
} // namespace

int main (int argc, char** argv)
{
    const bool oneProcessPerTest = takeFlag (argc, argv, "--one-process-per-test");
    ::testing::InitGoogleTest (&argc, argv);

    if (oneProcessPerTest && ! GTEST_FLAG_GET (list_tests))
        return runEachTestInItsOwnProcess();

    return runSelectedTests();
}
