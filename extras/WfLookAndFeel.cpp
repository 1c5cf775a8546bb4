/*
 * Maps a font's style flags to one of four supplied typefaces and falls back step by step when a
 * face is missing. The faces are reference-counted members, released in the destructor before the
 * typeface cache is emptied.
 */
#include "extras/WfLookAndFeel.h"

WfLookAndFeel::WfLookAndFeel() = default;

WfLookAndFeel::~WfLookAndFeel()
{
    unusedTypeface = nullptr;
    regularTypeface = nullptr;
    boldTypeface = nullptr;
    italicTypeface = nullptr;
    boldItalicTypeface = nullptr;

    // No cached face may outlive the ones given here.
    juce::Typeface::clearTypefaceCache();
}

void WfLookAndFeel::setTypefaces (juce::Typeface::Ptr regular, juce::Typeface::Ptr bold, juce::Typeface::Ptr italic,
                                  juce::Typeface::Ptr boldItalic)
{
    regularTypeface = std::move (regular);
    boldTypeface = std::move (bold);
    italicTypeface = std::move (italic);
    boldItalicTypeface = std::move (boldItalic);
}

juce::Typeface::Ptr WfLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    juce::Typeface::Ptr face;

    // The flags are compared as a whole, so bold with underline matches no case and gets the
    // regular face.
    switch (font.getStyleFlags())
    {
        case juce::Font::bold: face = boldTypeface; break;
        case juce::Font::italic: face = italicTypeface; break;
        case juce::Font::bold | juce::Font::italic: face = boldItalicTypeface; break;
        default: face = regularTypeface; break;
    }

    // A missing face must not reach the renderer as null.
    if (face == nullptr)
        face = regularTypeface;

    // Reached when the regular face is not set either, as before setTypefaces is called.
    if (face == nullptr)
        face = juce::LookAndFeel_V4::getTypefaceForFont (font);

    return face;
}
