// The one-process-per-test runner run on a program of cases (support/cases/RunnerCases.cpp)
// that end in every way it must tell apart: each must come out named, with why.
#include "support/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Each test here starts the cases program as a child process, collects its output and exit code,
// and checks what the runner inside it reported. The text after the run's last banner is parsed
// into entries keyed by test name, and the closing totals are compared as a whole line. The
// fixture gives each test a temporary folder of its own; the exceptions file must be written there
// before the run starts, because its path goes on the command line. Source lines of the expected
// assertions are looked up at run time, so editing the cases needs no number changed here.
struct RunnerRun
{
    // Stays -1, with empty output, when the program can't be started. A test that only wants a
    // non-zero code must therefore check the output too.
    int exitCode = -1;
    std::string output;
};

/** Runs the cases program as CTest runs an entry, with these arguments after the flag. */
RunnerRun runTheCases (const juce::StringArray& arguments)
{
    juce::StringArray command { WFVORN_RUNNER_CASES, "--one-process-per-test" };
    command.addArray (arguments);

    juce::ChildProcess runner;
    RunnerRun run;

    if (runner.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        // Read to the end before waiting: a child that filled the pipe with nobody reading would
        // block, and the wait below has no time limit.
        run.output = runner.readAllProcessOutput().toStdString();
        runner.waitForProcessToFinish (-1);
        run.exitCode = static_cast<int> (runner.getExitCode());
    }

    return run;
}

/** The lines of the run's closing summary, by test: "FAILED", "SKIPPED" or "LISTED" and the text
    after the name. */
std::multimap<std::string, std::pair<std::string, std::string>> summaryOf (const std::string& output)
{
    // A multimap, because one test may have several summary lines and none of them may be lost.
    std::multimap<std::string, std::pair<std::string, std::string>> lines;
    // Without the banner JUCE returns the whole string, so the entire output would then be parsed
    // as summary.
    const auto summary = juce::String (output).fromLastOccurrenceOf ("each in its own process\n", false, false);

    for (const auto& line : juce::StringArray::fromLines (summary))
    {
        // "[  FAILED  ] A.B: skipped (x)" gives the tag "FAILED", the key "A.B" and the text
        // "skipped (x)".
        const auto tag = line.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false).trim();
        const auto rest = line.fromFirstOccurrenceOf ("] ", false, false);

        // Only the first ": " divides name from reason, so a reason may hold more of them.
        // Bracketed lines without one are left out.
        if (line.startsWith ("[") && rest.contains (": "))
            lines.insert ({ rest.upToFirstOccurrenceOf (": ", false, false).toStdString(),
                            { tag.toStdString(), rest.fromFirstOccurrenceOf (": ", false, false).toStdString() } });
    }

    return lines;
}

/** The run's output to show in a failure: indented, and with JUCE's marker broken, since the
    runner running this test reads its output for it. */
std::string shown (const std::string& output)
{
    return ("\n    | " + juce::String (output).trimEnd().replace ("\n", "\n    | ").replace ("JUCE Assertion failure", "JUCE Assertion (failure)")).toStdString();
}

std::string lastLineOf (const std::string& output)
{
    return juce::StringArray::fromLines (juce::String (output).trimEnd()).strings.getLast().toStdString();
}

/** The line of the cases' source that holds the text, counted from 1 as the compiler does. */
int lineOfTheCases (const juce::String& text)
{
    // An unreadable file loads as empty text and so ends in 0, the same as text not found; callers
    // assert a result above 0.
    const auto lines = juce::StringArray::fromLines (juce::File (WFVORN_RUNNER_CASES_SOURCE).loadFileAsString());

    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains (text))
            return i + 1;

    return 0;
}

class OneProcessPerTest : public ::testing::Test
{
protected:
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("runner-cases", "", false);

    // A fatal failure here keeps the test body from running without its folder.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File writeExceptions (const juce::String& text)
    {
        auto file = folder.getChildFile ("runner-exceptions.txt");
        // EXPECT, since gtest's ASSERT macros return without a value and can't be used in a
        // function that returns one.
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }
};

TEST_F (OneProcessPerTest, NamesEveryTestThatDidNotRunToItsEndAndPassAndFailsTheRun)
{
    const int unlistedLine = lineOfTheCases ("jassertfalse; // the unlisted assertion");
    const int listedLine = lineOfTheCases ("jassertfalse; // the listed assertion");
    ASSERT_GT (unlistedLine, 0);
    ASSERT_GT (listedLine, 0);

    // Entries for other tests, or another line, must not let the unlisted ones pass.
    const auto site = [] (const char* file, int line)
    { return juce::String (file) + ":" + juce::String (line); };
    const juce::StringArray entries {
        "# what the runner's cases may do",
        "",
        "skip RunnerCases.SkipsListed -- the unit's firmware is not emulated here",
        "skip RunnerCases.PassesPlainly -- listed for another test",
        "assertion " + site ("RunnerCases.cpp", listedLine) + " RunnerCases.*Listed* -- raised on purpose where it is tolerated",
        "assertion " + site ("RunnerCases.cpp", unlistedLine) + " RunnerCases.PassesPlainly -- listed for another test",
        "assertion " + site ("RunnerCases.cpp", unlistedLine + 1) + " RunnerCases.RaisesAJuceAssertion -- listed for another line",
        "assertion " + site ("OtherCases.cpp", unlistedLine) + " RunnerCases.RaisesAJuceAssertion -- listed for another file",
    };
    const auto exceptions = writeExceptions (entries.joinIntoString ("\n"));

    // The leading minus runs every case but the hanging one, which would otherwise last the full
    // 600 s.
    const auto run = runTheCases ({ "--gtest_filter=-RunnerCases.HangsWithAProcessOfItsOwn", "--timeout-per-test=600",
                                    "--runner-exceptions=" + exceptions.getFullPathName() });

#if defined(__SANITIZE_ADDRESS__)
    const bool leaksAreFound = true;
#else
    const bool leaksAreFound = false;
#endif

    struct Case
    {
        std::string test;
        // Empty means that the test must have no summary line at all, as a plain pass has none.
        std::set<std::string> tags;
        std::vector<std::string> saying;
    };

    // Both exit cases end with code 0, so the exit code alone would make them look passed.
    const std::string early = "before the test had run to its end";
    const std::vector<Case> cases {
        { "RunnerCases.PassesPlainly", {}, {} },
        { "RunnerCases.EndsItsProcessWithExit", { "FAILED" }, { early } },
        { "RunnerCases.EndsItsProcessWithUnderscoreExit", { "FAILED" }, { "exit code 0", early } },
        { "RunnerCases.SkipsUnlisted", { "FAILED" }, { "skipped (no unit is connected)", "no skip of it is listed in " + exceptions.getFullPathName().toStdString() } },
        { "RunnerCases.SkipsListed", { "SKIPPED" }, { "needs the unit's own firmware", "listed: the unit's firmware is not emulated here" } },
        { "RunnerCases.RaisesAJuceAssertion", { "FAILED" }, { "JUCE assertion at RunnerCases.cpp:" + std::to_string (unlistedLine) } },
        { "RunnerCases.RaisesAListedJuceAssertion", { "LISTED" }, { "JUCE assertion at RunnerCases.cpp:" + std::to_string (listedLine), "listed: raised on purpose where it is tolerated" } },
        { "RunnerCases.LeaksMemory", leaksAreFound ? std::set<std::string> { "FAILED" } : std::set<std::string> {}, { leaksAreFound ? "exit code 1" : "" } },
    };

    // Without leak detection the table expects 6 lines and "3 passed, 1 skipped, 4 failed"; with
    // it, 7 lines and "2 passed, 1 skipped, 5 failed".
    const auto summary = summaryOf (run.output);
    std::size_t lines = 0;
    std::size_t passed = 0, skipped = 0, failed = 0;

    for (const auto& expected : cases)
    {
        SCOPED_TRACE (expected.test);
        std::set<std::string> tags;
        std::string said;

        for (auto [line, end] = summary.equal_range (expected.test); line != end; ++line)
        {
            tags.insert (line->second.first);
            said += line->second.second + "\n";
        }

        EXPECT_EQ (tags, expected.tags);

        for (const auto& text : expected.saying)
            EXPECT_NE (said.find (text), std::string::npos) << "wanted \"" << text << "\" in: " << said;

        lines += expected.tags.size();
        // FAILED outweighs the other tags, and a test that is merely LISTED counts as passed.
        if (tags.count ("FAILED") != 0)
            ++failed;
        else if (tags.count ("SKIPPED") != 0)
            ++skipped;
        else
            ++passed;
    }

    // The set of tags hides a repeated line, and the loop never looks at names outside the table;
    // comparing the sizes catches both.
    EXPECT_EQ (summary.size(), lines) << shown (run.output);
    EXPECT_EQ (lastLineOf (run.output), std::to_string (passed) + " passed, " + std::to_string (skipped) + " skipped, " + std::to_string (failed) + " failed");
    EXPECT_EQ (run.exitCode, 1);
}

TEST_F (OneProcessPerTest, AHungTestIsKilledWithWhatItStartedAndTheRestOfTheRunGoesOn)
{
    const auto pidFile = folder.getChildFile ("helper-pid");
    // Set before the run, so that the runner and the hanging case inherit it.
    ASSERT_EQ (::setenv ("WFVORN_RUNNER_CASES_PID_FILE", pidFile.getFullPathName().toRawUTF8(), 1), 0);

    // The hanging case is defined first, so the pass counted below shows that the run went on
    // after the kill.
    const auto run = runTheCases ({ "--gtest_filter=RunnerCases.HangsWithAProcessOfItsOwn:RunnerCases.PassesPlainly",
                                    "--timeout-per-test=5", "--runner-exceptions=" + writeExceptions ("").getFullPathName() });

    const auto summary = summaryOf (run.output);
    // Fatal, because the checks below dereference begin().
    ASSERT_EQ (summary.size(), 1u) << shown (run.output);
    EXPECT_EQ (summary.begin()->first, "RunnerCases.HangsWithAProcessOfItsOwn");
    EXPECT_EQ (summary.begin()->second.first, "FAILED");
    EXPECT_NE (summary.begin()->second.second.find ("timed out after 5 s"), std::string::npos) << summary.begin()->second.second;
    EXPECT_EQ (lastLineOf (run.output), "1 passed, 0 skipped, 1 failed");
    EXPECT_EQ (run.exitCode, 1);

    // The helper the hung test started held the child's output open; it is killed with it.
    const auto helper = pidFile.loadFileAsString().trim().getIntValue();
    // A missing or empty file reads as 0, which is no process to look up.
    ASSERT_GT (helper, 0);
    // The state letter follows the last ") ", even if the process name holds brackets: "4711
    // (cases) Z 1" leaves "Z 1". Z is a killed process its parent has not collected yet, and
    // counts as gone.
    const auto stat = juce::File ("/proc/" + juce::String (helper) + "/stat");
    EXPECT_TRUE (testing::pumpUntil ([&]
                                     { return ! stat.exists() || stat.loadFileAsString().fromLastOccurrenceOf (") ", false, false).startsWith ("Z"); },
                                     10000))
        << "the hung test's helper process " << helper << " still runs";
}

TEST_F (OneProcessPerTest, AnExceptionWithoutAReasonStopsTheRunBeforeAnyTest)
{
    const auto exceptions = writeExceptions ("skip RunnerCases.SkipsListed -- a reason\n"
                                             "skip RunnerCases.SkipsUnlisted\n");

    const auto run = runTheCases ({ "--gtest_filter=RunnerCases.PassesPlainly", "--runner-exceptions=" + exceptions.getFullPathName() });

    EXPECT_NE (run.exitCode, 0);
    EXPECT_NE (run.output.find (exceptions.getFullPathName().toStdString() + ":2: no reason"), std::string::npos) << shown (run.output);
    // The filter names a case that would pass, so a missing start line means the run stopped
    // first. The message checked above rules out a program that never started.
    EXPECT_EQ (run.output.find ("[ RUN      ]"), std::string::npos) << shown (run.output);
}
} // namespace
