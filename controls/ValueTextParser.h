#pragma once

#include <juce_core/juce_core.h>

/** Checks what a user typed into a value box and rewrites it in place into a plain number
    text (read it with getDoubleValue). Accepts an optional unit suffix ("Hz", "dB", "ms",
    ... compared without case), "k" before "hz", "s" for "ms" and "b" for "db" as
    multipliers, a decimal comma, and one of / : * + - between two numbers. Returns false for
    anything else, a division by 0 included; the text may then be partly normalised and must
    not be used. */
bool evaluateValueText (juce::String& text, juce::String unit);
