#include "controls/ValueTextParser.h"

#include <gtest/gtest.h>

namespace
{
struct Case
{
    const char* typed;
    const char* unit;
    bool accepted;
    const char* result; // the rewritten text when accepted
};

// Results worked out by hand from the rules: unit suffix cut, k/s/b multipliers, comma as
// decimal point, one operator; two decimals after an operation, six significant digits else.
const Case cases[] {
    // The documented examples.
    { "2.5 kHz", "Hz", true, "2500" },
    { "1,5", "", true, "1.5" },
    { "  12 dB  ", "dB", true, "12" },
    { "0.6b", "dB", true, "6" },
    { "1.5s", "ms", true, "1500" },
    { "10/4", "", true, "2.50" },
    { "3:0", "", false, "" }, // a division by zero has no value
    { "2*3", "Hz", true, "6.00" },
    { "-5-3", "", true, "-8.00" },
    { "-7", "", true, "-7" },
    { "2.5k", "Hz", false, "" },
    { "abc", "", false, "" },

    // Units and multipliers.
    { "440", "Hz", true, "440" },
    { "440HZ", "hz", true, "440" },
    { "20 khz", "Hz", true, "20000" },
    { "250ms", "ms", true, "250" },
    { "-3 DB", "dB", true, "-3" },
    { "50%", "%", true, "50" },
    { "1.5 k hz", "Hz", false, "" },
    { "Hz", "Hz", false, "" },
    { "12dB", "", false, "" }, // no unit given: letters always fail
    { "0.25", "BW", true, "0.25" },
    { "1000000", "", true, "1e+06" },
    { "123.4567", "", true, "123.457" },

    // Operators.
    { "1.5+2.5", "", true, "4.00" },
    { "1.5-2.5", "", false, "" },
    { "1.5*2.5", "", true, "3.75" },
    { "7:2", "", true, "3.50" },
    { "1/0", "", false, "" },
    { "0/0", "", false, "" },
    { "6/0 dB", "dB", false, "" },
    { "0/4", "", true, "0.00" },
    { "2*-3", "", true, "-6.00" },
    { "2*3*4", "", false, "" },
    { "5--3", "", false, "" },
    { "+5", "", true, "5" },
    { "/5", "", true, "0" },
    { "2 kHz/4", "Hz", false, "" }, // the k is only taken in front of the unit
    { "2/4 kHz", "Hz", true, "500.00" },
    { "3+1", "dB", true, "4.00" },
    { "0.3+0.1b", "dB", true, "4.00" },

    // Unfinished or empty entries.
    { "", "", false, "" },
    { "   ", "", false, "" },
    { "   ", "Hz", false, "" },
    { "5*", "", false, "" },
    { "5-", "", false, "" },
    { "5/", "", false, "" },
    { "2*-", "", false, "" },
};

std::string describe (const Case& c)
{
    return std::string ("\"") + c.typed + "\" with unit \"" + c.unit + "\"";
}
} // namespace

TEST (ValueTextParser, TypedTextsGiveTheirNumberOrAreRefused)
{
    for (const auto& c : cases)
    {
        juce::String text (juce::CharPointer_UTF8 (c.typed));
        const auto accepted = evaluateValueText (text, c.unit);

        EXPECT_EQ (accepted, c.accepted) << describe (c);

        if (c.accepted && accepted)
            EXPECT_EQ (text, juce::String (c.result)) << describe (c);
    }
}

TEST (ValueTextParser, AcceptedResultsReadBackAsTheirValue)
{
    // What callers do with the text: read it as a number.
    const std::pair<const char*, double> readBack[] { { "2.5 kHz", 2500.0 }, { "-5-3", -8.0 }, { "10/4", 2.5 }, { "1,25", 1.25 } };

    for (const auto& [typed, value] : readBack)
    {
        juce::String text (typed);
        ASSERT_TRUE (evaluateValueText (text, "Hz")) << typed;
        EXPECT_DOUBLE_EQ (text.getDoubleValue(), value) << typed;
    }
}

TEST (ValueTextParser, CharactersAreCountedNotBytes)
{
    // A non-ASCII letter is one character: it fails the check rather than splitting a unit.
    juce::String text (juce::CharPointer_UTF8 ("5\xc2\xb5s"));
    EXPECT_FALSE (evaluateValueText (text, "ms"));

    juce::String withUnit (juce::CharPointer_UTF8 ("5 \xc3\xa9"));
    EXPECT_FALSE (evaluateValueText (withUnit, ""));
}
