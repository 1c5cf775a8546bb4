// Cases for the one-process-per-test runner's own test (support/TestMainTest.cpp): each ends in
// a way the runner must tell apart. Most of them fail on purpose, so CTest never runs this
// program by itself.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include <unistd.h>

namespace
{
// The hang starts a process of its own that holds the child's output open, as a test's helper
// process would, and tells its id through the file named in WFVORN_RUNNER_CASES_PID_FILE.
TEST (RunnerCases, HangsWithAProcessOfItsOwn)
{
    const pid_t helper = ::fork();
    ASSERT_GE (helper, 0);

    if (helper == 0)
        for (;;)
            ::pause();

    if (const auto* path = std::getenv ("WFVORN_RUNNER_CASES_PID_FILE"))
        std::ofstream (path) << helper << "\n";

    for (;;)
        ::pause();
}

TEST (RunnerCases, PassesPlainly)
{
    EXPECT_EQ (2 + 2, 4);
}

TEST (RunnerCases, EndsItsProcessWithExit)
{
    std::exit (0);
}

TEST (RunnerCases, EndsItsProcessWithUnderscoreExit)
{
    ::_exit (0);
}

TEST (RunnerCases, SkipsUnlisted)
{
    GTEST_SKIP() << "no unit is connected";
}

TEST (RunnerCases, SkipsListed)
{
    GTEST_SKIP() << "needs the unit's own firmware";
}

TEST (RunnerCases, RaisesAJuceAssertion)
{
    jassertfalse; // the unlisted assertion
}

TEST (RunnerCases, RaisesAListedJuceAssertion)
{
    jassertfalse; // the listed assertion
}

// Reachable from nothing once the function returns: the leak check at the child's end sees it.
[[gnu::noinline]] void leakABlock()
{
    auto block = std::make_unique<char[]> (4096);
    block[0] = 1;
    static_cast<void> (block.release());
}

TEST (RunnerCases, LeaksMemory)
{
    leakABlock();
}
} // namespace
