#pragma once

#include "controls/MenuBarColourScheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The framework look-and-feel: typefaces chosen by font style and the menu-strip colours
    that WfMainMenu takes from it. */
class WfLookAndFeel : public juce::LookAndFeel_V4,
                      public MenuBarColourSchemeHolder
{
public:
    WfLookAndFeel();
    ~WfLookAndFeel() override;

    void setTypefaces (juce::Typeface::Ptr regular, juce::Typeface::Ptr bold, juce::Typeface::Ptr italic,
                       juce::Typeface::Ptr boldItalic);

    /** Bold, italic and bold-italic fonts get their faces; anything else (plain, or with
        underline) the regular one. A face not set falls back to the regular face, then to
        LookAndFeel_V4's choice. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

private:
    juce::Typeface::Ptr unusedTypeface, regularTypeface, boldTypeface, italicTypeface, boldItalicTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WfLookAndFeel)
};
