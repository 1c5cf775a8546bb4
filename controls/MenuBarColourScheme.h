#pragma once

#include <juce_graphics/juce_graphics.h>

/** The seven colours of a menu strip and its buttons. */
struct MenuBarColourScheme
{
    enum Index
    {
        backgroundTop = 0,
        backgroundBottom = 1,
        unused = 2,
        toggled = 3,
        normal = 4,
        disabled = 5,
        active = 6
    };

    juce::Colour& operator[] (int index) noexcept { return colours[index]; }
    const juce::Colour& operator[] (int index) const noexcept { return colours[index]; }

    juce::Colour colours[7] { juce::Colour (0xff252629), juce::Colour (0xff252629), juce::Colour (0x00000000),
                              juce::Colour (0xffd63232), juce::Colour (0xffb3b6bd), juce::Colour (0xff51565f),
                              juce::Colour (0xff0092ff) };
};

/** Mixed into a look-and-feel that carries its own menu strip colours: WfMainMenu takes them
    from the look-and-feel it is given when that has this base, the defaults otherwise. */
class MenuBarColourSchemeHolder
{
public:
    virtual ~MenuBarColourSchemeHolder() = default;

    MenuBarColourScheme menuBarColourScheme;
};
