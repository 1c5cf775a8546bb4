#include "controls/ValueTextParser.h"

#include <locale>
#include <sstream>

namespace
{
bool isOperatorCharacter (juce::juce_wchar c)
{
    return c == '*' || c == '+' || c == '/' || c == ':';
}

/** Digits, the point and at most one operation: see evaluateValueText. */
bool passesCharacterCheck (const juce::String& text)
{
    int minusCount = 0, pointCount = 0;
    int operatorCounts[4] {}; // * + / :
    bool operatorSeen = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (isOperatorCharacter (c))
        {
            const auto index = c == '*' ? 0 : c == '+' ? 1 : c == '/' ? 2 : 3;

            if (++operatorCounts[index] > 1)
                return false;

            operatorSeen = true;
        }
        else if (c == '-')
        {
            // A minus may come again once digits have followed the previous one: -5-3.
            if (++minusCount > 1)
                return false;
        }
        else if (c == '.')
        {
            // A second point needs a second number: after an operator, or after a minus
            // that still waits for its digits.
            if (++pointCount > 1 && ! operatorSeen && minusCount == 0)
                return false;
        }
        else if (c >= '0' && c <= '9')
        {
            if (minusCount > 0)
                --minusCount;
        }
        else
        {
            return false;
        }
    }

    return true;
}

bool hasDigit (const juce::String& text)
{
    return text.containsAnyOf ("0123456789");
}

/** As a default-formatted stream writes a double: at most six significant digits. */
juce::String generalForm (double value)
{
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream << value;
    return juce::String (stream.str());
}

juce::String twoDecimals (float value)
{
    return juce::String ((double) value, 2);
}
} // namespace

bool evaluateValueText (juce::String& text, juce::String unit)
{
    if (text.isEmpty())
        return false;

    float multiplier = 1.0f;

    if (unit.isNotEmpty())
    {
        unit = unit.toLowerCase();
        text = text.toLowerCase().trim();

        if (text.endsWith (unit))
        {
            text = text.dropLastCharacters (unit.length());

            if (unit == "hz" && text.endsWithChar ('k'))
            {
                text = text.dropLastCharacters (1);
                multiplier = 1000.0f;
            }
        }
        else if (unit == "ms" && text.endsWithChar ('s'))
        {
            text = text.dropLastCharacters (1);
            multiplier = 1000.0f;
        }
        else if (unit == "db" && text.endsWithChar ('b'))
        {
            text = text.dropLastCharacters (1);
            multiplier = 10.0f;
        }
    }

    text = text.trim().replaceCharacter (',', '.').removeCharacters (" ");

    if (text.isEmpty() || ! passesCharacterCheck (text))
        return false;

    // An operator in the first position is a sign, not an operation.
    int position = -1;
    juce::juce_wchar op = 0;

    for (const auto candidate : { '/', ':', '*', '+' })
    {
        if (const auto index = text.indexOfChar (candidate); index >= 1)
        {
            position = index;
            op = candidate;
            break;
        }
    }

    if (position < 0)
    {
        if (const auto index = text.indexOfChar (1, '-'); index >= 1)
        {
            position = index;
            op = '-';
        }
    }

    if (position < 0)
    {
        text = generalForm ((double) ((float) text.getDoubleValue() * multiplier));
        return true;
    }

    const auto left = text.substring (0, position);
    const auto right = text.substring (position + 1);

    // "5*" is an unfinished entry, not 5 times 0.
    if (! hasDigit (right))
        return false;

    const auto a = (float) left.getDoubleValue();
    const auto b = (float) right.getDoubleValue();

    // A division by zero has no value: refused like any other text that is not one.
    if ((op == '/' || op == ':') && b == 0.0f)
        return false;

    switch (op)
    {
        case '/':
        case ':':
            text = twoDecimals (a * multiplier / b);
            break;
        case '*': text = twoDecimals (a * multiplier * b); break;
        case '+': text = twoDecimals ((b + a) * multiplier); break;
        default:  text = twoDecimals ((a - b) * multiplier); break;
    }

    return true;
}
