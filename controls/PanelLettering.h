#pragma once

#include <juce_graphics/juce_graphics.h>

/** The lettering printed on the front panel: the knob names, the switch and button captions,
    the position numbers and the valve stage's settings, at the given height (limited to
    0.1..10000). The panel's caption boxes are drawn for the unit's narrow lettering, so this is
    the condensed bold face without extra letter spacing: the wide bold face cuts "BOOST",
    "CURVE", "FLAT" and "HEAT" short in their boxes. */
juce::Font getPanelLetteringFont (float height);
