/*
 * Turns a text list of tolerated skips and assertions into two vectors and looks tests up in them.
 * A file goes through read(), which hands its whole text to parse(); parse() cuts each line at the
 * first lone "--", splits the left part into words and keeps the right part as the reason. The
 * first line it refuses ends the parse, so a caller gets a complete list or none. Lookups go
 * through the entries in list order and return a pointer into the object, which therefore has to
 * outlive its use.
 */
#include "support/RunnerExceptions.h"

#include <juce_core/juce_core.h>

#include <cctype>
#include <fstream>
#include <sstream>

namespace testing
{
namespace
{
// The cast matters: std::isspace is undefined for a negative char, which a non-ASCII byte can be.
bool isBlank (char c) { return std::isspace (static_cast<unsigned char> (c)) != 0; }

std::string trimmed (const std::string& text)
{
    auto begin = text.begin();
    auto end = text.end();

    while (begin != end && isBlank (*begin))
        ++begin;

    while (end != begin && isBlank (*(end - 1)))
        --end;

    return { begin, end };
}

std::vector<std::string> words (const std::string& text)
{
    std::istringstream stream (text);
    std::vector<std::string> result;

    for (std::string word; stream >> word;)
        result.push_back (word);

    return result;
}

/** Where the "--" that ends an entry's fields stands (a word of its own), or npos. */
std::size_t separatorIn (const std::string& line)
{
    // Moving on by one character lets the search pass a "--" inside a word. In "---" neither
    // position has a blank or an end on both sides, so it separates nothing.
    for (auto at = line.find ("--"); at != std::string::npos; at = line.find ("--", at + 1))
    {
        const bool startsWord = at == 0 || isBlank (line[at - 1]);
        const bool endsWord = at + 2 == line.size() || isBlank (line[at + 2]);

        if (startsWord && endsWord)
            return at;
    }

    return std::string::npos;
}

std::optional<int> lineNumberOf (const std::string& digits)
{
    // Nine digits are at most 999999999, which fits a 32-bit int, so std::stoi cannot overflow
    // below.
    if (digits.empty() || digits.size() > 9)
        return {};

    for (const char c : digits)
        if (! std::isdigit (static_cast<unsigned char> (c)))
            return {};

    const int number = std::stoi (digits);
    return number > 0 ? std::optional<int> (number) : std::nullopt;
}
} // namespace

bool anyPatternMatches (const std::string& patterns, const std::string& name)
{
    // A pattern has to match the whole name, with case counting.
    for (const auto& pattern : juce::StringArray::fromTokens (juce::String (patterns), ":", ""))
        if (juce::String (name).matchesWildcard (pattern, false))
            return true;

    return false;
}

std::optional<RunnerExceptions> RunnerExceptions::parse (const std::string& text, const std::string& source, std::string& error)
{
    RunnerExceptions result;
    std::istringstream lines (text);
    int lineNumber = 0;

    for (std::string line; std::getline (lines, line);)
    {
        ++lineNumber;
        const auto fail = [&] (const std::string& problem)
        {
            error = source + ":" + std::to_string (lineNumber) + ": " + problem + ": " + trimmed (line);
            return std::nullopt;
        };

        const auto content = trimmed (line);

        if (content.empty() || content.front() == '#')
            continue;

        // The first lone "--" wins, so a later one stays in the reason.
        const auto separator = separatorIn (content);
        const auto reason = separator == std::string::npos ? std::string() : trimmed (content.substr (separator + 2));

        // Covers both a missing separator and one with nothing after it, so below here separator
        // is a real position.
        if (reason.empty())
            return fail ("no reason after \" -- \"");

        const auto fields = words (content.substr (0, separator));

        if (fields.size() == 2 && fields[0] == "skip")
        {
            result.skips.push_back ({ fields[1], reason });
            continue;
        }

        if (fields.size() == 3 && fields[0] == "assertion")
        {
            const auto& site = fields[1];
            const auto colon = site.rfind (':');
            const auto number = colon == std::string::npos ? std::nullopt : lineNumberOf (site.substr (colon + 1));

            if (colon == 0 || ! number)
                return fail ("the assertion's site is not <file>:<line>");

            result.assertions.push_back ({ site.substr (0, colon), *number, fields[2], reason });
            continue;
        }

        return fail ("expected \"skip <test pattern> -- <reason>\" or \"assertion <file>:<line> <test pattern> -- <reason>\"");
    }

    return result;
}

std::optional<RunnerExceptions> RunnerExceptions::read (const std::string& path, std::string& error)
{
    std::ifstream file (path);

    if (! file)
    {
        error = path + ": cannot be read";
        return std::nullopt;
    }

    std::ostringstream text;
    // An empty file leaves text empty, which parses to a list without entries and is no error.
    text << file.rdbuf();
    return parse (text.str(), path, error);
}

const RunnerExceptions::Skip* RunnerExceptions::skipOf (const std::string& test) const
{
    for (const auto& skip : skips)
        if (anyPatternMatches (skip.pattern, test))
            return &skip;

    return nullptr;
}

const RunnerExceptions::Assertion* RunnerExceptions::assertionOf (const std::string& file, int line, const std::string& test) const
{
    // File and line must be equal to the entry's; only the test name is matched by pattern.
    for (const auto& assertion : assertions)
        if (assertion.file == file && assertion.line == line && anyPatternMatches (assertion.pattern, test))
            return &assertion;

    return nullptr;
}
} // namespace testing
