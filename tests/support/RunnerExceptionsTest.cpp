/*
 * Pins down which lines RunnerExceptions accepts, what its lookups match and what its errors say.
 * The first test parses a small valid list and queries it with matching and nearly matching tests
 * and sites. The other two check that a malformed line or an unreadable file gives no result and
 * an error that names the place.
 */
#include "support/RunnerExceptions.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using testing::RunnerExceptions;

TEST (RunnerExceptionsList, FindsAnEntryOnlyForItsTestAndItsSite)
{
    std::string error;
    // The list mixes in a comment, a blank line, extra spaces and a second "--" inside a reason.
    // That reason must come back whole, without its outer blanks.
    const auto exceptions = RunnerExceptions::parse ("# tolerated here\n"
                                                     "\n"
                                                     "  skip  Formats/ModuleTest.*/VST2:Other.Test   --  the host has no such call -- yet \n"
                                                     "assertion juce_Component.cpp:2990 EditorWindow.Focus* -- focus without a peer\n",
                                                     "list.txt",
                                                     error);
    ASSERT_TRUE (exceptions.has_value()) << error;

    const auto* skip = exceptions->skipOf ("Formats/ModuleTest.Saves/VST2");
    ASSERT_NE (skip, nullptr);
    EXPECT_EQ (skip->reason, "the host has no such call -- yet");
    // The second pattern of the same entry, after the ':', counts as much as the first.
    EXPECT_NE (exceptions->skipOf ("Other.Test"), nullptr);
    EXPECT_EQ (exceptions->skipOf ("Formats/ModuleTest.Saves/VST3"), nullptr);
    // This name matches the assertion entry's pattern, but that entry must not let the test skip.
    EXPECT_EQ (exceptions->skipOf ("EditorWindow.FocusMoves"), nullptr);

    const auto* assertion = exceptions->assertionOf ("juce_Component.cpp", 2990, "EditorWindow.FocusMoves");
    ASSERT_NE (assertion, nullptr);
    EXPECT_EQ (assertion->reason, "focus without a peer");

    struct Site
    {
        const char* file;
        int line;
        const char* test;
    };

    // The first three sites each differ from the entry in one part: line, file or test. The last
    // uses a test that only the skip entry covers.
    for (const auto& other : { Site { "juce_Component.cpp", 2991, "EditorWindow.FocusMoves" },
                               Site { "juce_Component.h", 2990, "EditorWindow.FocusMoves" },
                               Site { "juce_Component.cpp", 2990, "EditorWindow.Paints" },
                               Site { "juce_Component.cpp", 2990, "Formats/ModuleTest.Saves/VST2" } })
        EXPECT_EQ (exceptions->assertionOf (other.file, other.line, other.test), nullptr) << other.file << ":" << other.line << " " << other.test;
}

TEST (RunnerExceptionsList, RefusesALineItCannotReadAndSaysWhichLine)
{
    struct Case
    {
        const char* line;
        const char* problem;
    };

    for (const auto& wrong : { Case { "skip Some.Test", "no reason" },
                               Case { "skip Some.Test --", "no reason" },
                               Case { "skip Some.Test --   ", "no reason" },
                               Case { "skip Some.Test --no-space", "no reason" },
                               Case { "assertion juce_Timer.cpp:325 Some.Test", "no reason" },
                               Case { "assertion juce_Timer.cpp Some.Test -- a reason", "<file>:<line>" },
                               Case { "assertion juce_Timer.cpp:x Some.Test -- a reason", "<file>:<line>" },
                               Case { "assertion juce_Timer.cpp:0 Some.Test -- a reason", "<file>:<line>" },
                               Case { "assertion :325 Some.Test -- a reason", "<file>:<line>" },
                               Case { "assertion juce_Timer.cpp:325 -- a reason", "expected" },
                               Case { "skip Some.Test Other.Test -- a reason", "expected" },
                               Case { "skips Some.Test -- a reason", "expected" },
                               Case { "-- a reason", "expected" } })
    {
        std::string error;
        // A valid entry and a comment come first, so the wrong line is the third. This shows that
        // comment lines are counted and that an entry already read does not save the result.
        const auto text = std::string ("skip Fine.Test -- a reason\n# a comment\n") + wrong.line + "\n";
        EXPECT_FALSE (RunnerExceptions::parse (text, "list.txt", error).has_value()) << wrong.line;
        // rfind from position 0 can match only at the start, so this is a prefix check.
        EXPECT_EQ (error.rfind ("list.txt:3: ", 0), 0u) << error;
        EXPECT_NE (error.find (wrong.problem), std::string::npos) << error;
    }
}

TEST (RunnerExceptionsList, AFileThatCannotBeReadIsAnError)
{
    std::string error;
    EXPECT_FALSE (RunnerExceptions::read ("/nonexistent/runner-exceptions.txt", error).has_value());
    EXPECT_NE (error.find ("/nonexistent/runner-exceptions.txt"), std::string::npos) << error;
}
} // namespace
