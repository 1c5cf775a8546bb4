#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testing
{
/** Whether any of a ':'-separated list of gtest patterns ('*' any run, '?' any one character)
    matches the test's full name. */
bool anyPatternMatches (const std::string& patterns, const std::string& name);

/** The only skips and JUCE assertions the one-process-per-test runner lets pass, each with the
    reason it is tolerated. One entry a line, '#' comments and blank lines allowed:

        skip <gtest pattern> -- <reason>
        assertion <JUCE source file name>:<line> <gtest pattern> -- <reason>
*/
class RunnerExceptions
{
public:
    struct Skip
    {
        std::string pattern, reason;
    };

    struct Assertion
    {
        std::string file;
        int line = 0;
        std::string pattern, reason;
    };

    /** Reads the entries from text; a line that is not one of the two forms, or has no reason,
        leaves nothing and says which line ("<source>:<line>: ...") in error. */
    static std::optional<RunnerExceptions> parse (const std::string& text, const std::string& source, std::string& error);

    /** Reads the file; a missing file is an error, as is any line parse() refuses. */
    static std::optional<RunnerExceptions> read (const std::string& path, std::string& error);

    /** The entry that lets the test skip, or nullptr. */
    const Skip* skipOf (const std::string& test) const;

    /** The entry that lets the test raise the assertion at file:line, or nullptr. */
    const Assertion* assertionOf (const std::string& file, int line, const std::string& test) const;

private:
    std::vector<Skip> skips;
    std::vector<Assertion> assertions;
};
} // namespace testing
