/*
 * Shows text with bold, underlined and italic spans, marked by short tags, in a read-only
 * juce::TextEditor. The editor holds the whole string, tags included, so positions in the markup
 * and in the view agree. parseMarkup() reads that string back, gets the spans from
 * parseMarkupRuns() and re-types each in its font. Changes of text, font or colour all end there,
 * and a new font must rebuild the table first.
 */
#include "controls/WfFormattedText.h"

namespace
{
// The row number is cast to Style and also indexes the font table, so the order here must match
// both; row 0 is plain text.
const char* const openingTagTexts[] { "", "<b>", "<u>", "<i>" };
const char* const closingTagTexts[] { "", "</b>", "</u>", "</i>" };

/** The tags stay in the text but are drawn this high, so they take practically no room. */
juce::Font tagFont()
{
    return juce::Font (0.1f);
}
} // namespace

std::vector<WfFormattedText::Run> WfFormattedText::parseMarkupRuns (const juce::String& markup)
{
    const auto length = markup.length();
    std::vector<Style> styles ((size_t) length, Style::plain);

    // Later kinds overwrite earlier ones where runs overlap, as re-typing a run over text
    // formatted before does.
    for (int row = 1; row <= 3; ++row)
    {
        const juce::String opening (openingTagTexts[row]);
        const juce::String closing (closingTagTexts[row]);
        auto t = markup.indexOf (opening);
        auto u = markup.indexOf (closing);

        // Stops at the first missing tag or at a closing tag that comes before its opening one;
        // the rest then gets no style of this kind, and its tags stay readable.
        while (t != -1 && u != -1 && t < u)
        {
            const auto runStart = t + opening.length();
            const auto end = u + closing.length();

            for (int i = t; i < runStart; ++i)
                styles[(size_t) i] = Style::tag;

            // Styles do not add up: an italic span inside a bold one comes out italic only.
            for (int i = runStart; i < u; ++i)
                styles[(size_t) i] = (Style) row;

            for (int i = u; i < end; ++i)
                styles[(size_t) i] = Style::tag;

            t = markup.indexOf (u, opening);
            // Starts one past the closing tag just handled, which would otherwise be found again.
            u = markup.indexOf (u + 1, closing);
        }
    }

    std::vector<Run> runs;

    for (int i = 0; i < length; ++i)
    {
        // Equal neighbours merge into one run with an exclusive end. A plain letter followed by
        // one bold letter gives 0-1 plain, 1-4 tag, 4-5 bold and 5-9 tag.
        if (runs.empty() || runs.back().style != styles[(size_t) i])
            runs.push_back ({ i, i + 1, styles[(size_t) i] });
        else
            runs.back().end = i + 1;
    }

    return runs;
}

WfFormattedText::WfFormattedText() : textView (juce::String(), 0)
{
    baseFont = juce::Font();
    buildTagTable();

    textView.setMultiLine (true, true);
    textView.setReturnKeyStartsNewLine (true);
    textView.setTabKeyUsedAsCharacter (true);
    textView.setReadOnly (true);
    textView.setPopupMenuEnabled (false);
    textView.setJustification (juce::Justification::centredLeft);
    textView.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    textView.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    textView.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff00ffff));
    textView.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xff000000));
    textView.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    textView.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    textView.setColour (juce::TextEditor::shadowColourId, juce::Colour (0x00000000));

    addAndMakeVisible (textView);
}

void WfFormattedText::setText (const juce::String& markup)
{
    // False keeps the editor from notifying its listeners of the change.
    textView.setText (markup, false);
    parseMarkup();
}

void WfFormattedText::setFont (const juce::Font& font)
{
    baseFont = font;
    buildTagTable();
    parseMarkup();
}

void WfFormattedText::setColour (int colourId, juce::Colour colour)
{
    textView.setColour (colourId, colour);
    parseMarkup();
}

void WfFormattedText::resized()
{
    textView.setBounds (0, 0, getWidth(), getHeight());
}

void WfFormattedText::buildTagTable()
{
    openingTags.clear();
    closingTags.clear();
    tagFonts.clear();

    auto bold = baseFont;
    // Adding to the existing flags keeps a style the base font already has.
    bold.setStyleFlags (baseFont.getStyleFlags() | juce::Font::bold);
    auto underlined = baseFont;
    underlined.setUnderline (true);
    auto italic = baseFont;
    italic.setStyleFlags (baseFont.getStyleFlags() | juce::Font::italic);

    const juce::Font fonts[] { baseFont, bold, underlined, italic };

    for (int row = 0; row < 4; ++row)
    {
        openingTags.add (openingTagTexts[row]);
        closingTags.add (closingTagTexts[row]);
        tagFonts.add (fonts[row]);
    }
}

void WfFormattedText::parseMarkup()
{
    const auto text = textView.getText();
    // Clears the formatting of an earlier pass, as plain runs are skipped below.
    textView.applyFontToAllText (tagFonts[0], true);
    textView.applyColourToAllText (textView.findColour (juce::TextEditor::textColourId), true);
    // Saved because each re-typed run moves the caret.
    const auto caret = textView.getCaretPosition();

    // Re-type every styled run in its own font; the characters stay the same.
    for (const auto& run : parseMarkupRuns (text))
    {
        if (run.style == Style::plain)
            continue;

        // Inserting replaces the selection with the same characters in the font just set. The
        // length does not change, so the positions of the later runs stay valid.
        textView.setHighlightedRegion ({ run.start, run.end });
        textView.setFont (run.style == Style::tag ? tagFont() : tagFonts[(int) run.style]);
        textView.insertTextAtCaret (text.substring (run.start, run.end));
    }

    textView.setFont (tagFonts[0]);
    textView.setCaretPosition (caret);
    textView.resized();
}
