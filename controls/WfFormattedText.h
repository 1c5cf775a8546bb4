#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A read-only, word-wrapping text view for short texts with a minimal markup: runs between
    "<b>" and "</b>" are bold, "<u>"/"</u>" underlined, "<i>"/"</i>" italic. Styles are never
    combined. The view keeps the raw markup as its text; the tags are drawn 0.1 px high, so
    they take practically no room. */
class WfFormattedText : public juce::Component
{
public:
    /** How a character is drawn: in the base font, in one of the three tag fonts, or as
        (practically invisible) tag markup. */
    enum class Style
    {
        plain = 0,
        bold = 1,
        underlined = 2,
        italic = 3,
        tag = 4
    };

    struct Run
    {
        int start = 0; // character index, inclusive
        int end = 0;   // exclusive
        Style style = Style::plain;

        bool operator== (const Run& other) const noexcept
        {
            return start == other.start && end == other.end && style == other.style;
        }
    };

    /** Splits markup into consecutive runs covering every character. Pairs of each kind are
        matched strictly in order (the first closing tag closes the first opening tag); kinds
        are applied bold, underline, italic, the last one winning where they overlap. */
    static std::vector<Run> parseMarkupRuns (const juce::String& markup);

    WfFormattedText();

    /** Replaces the whole text by the raw markup (no change notification) and formats it. */
    void setText (const juce::String& markup);
    juce::String getText() const { return textView.getText(); }

    /** Makes font the base font, derives the tag fonts from it and formats the text again. */
    void setFont (const juce::Font& font);
    const juce::Font& getFont() const noexcept { return baseFont; }

    /** Sets a colour of the text view and formats the text again, so that it reaches the text
        already shown. */
    void setColour (int colourId, juce::Colour colour);

    void resized() override;

    juce::TextEditor& getTextView() noexcept { return textView; }
    const juce::StringArray& getOpeningTags() const noexcept { return openingTags; }
    const juce::StringArray& getClosingTags() const noexcept { return closingTags; }
    const juce::Array<juce::Font>& getTagFonts() const noexcept { return tagFonts; }

protected:
    /** Rebuilds the four rows of the tag table (plain, bold, underline, italic) from the
        base font. */
    void buildTagTable();
    /** Re-applies the fonts to the text view's current text. */
    void parseMarkup();

private:
    juce::TextEditor textView;
    juce::StringArray openingTags;
    juce::StringArray closingTags;
    juce::Array<juce::Font> tagFonts;
    juce::Font baseFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WfFormattedText)
};
