/*
 * Checks the markup parser on its own against hand-made run lists, then the component that
 * displays the text. The display tests draw into a transparent off-screen image and measure the
 * ink: its leftmost and rightmost columns, its pixel count or its colour. They compare two
 * renderings of the same rig or allow a margin, since glyph shapes depend on the fonts of the
 * machine. TextRig gives every display test the same size and starting font, which keeps those
 * measurements comparable.
 */
#include "controls/WfFormattedText.h"

#include <gtest/gtest.h>

namespace
{
using Style = WfFormattedText::Style;
using Run = WfFormattedText::Run;

// The runs are half-open character ranges into the raw markup, tags included. They follow each
// other without gaps from 0 to the end of the text, so in "<b>Bold</b> rest" the last one ends at
// 16, the length of the whole string.
struct Case
{
    const char* markup;
    std::vector<Run> runs;
};

// Worked out by hand: tags are "tag", enclosed runs take their kind, later kinds win.
const Case cases[] {
    { "", {} },
    { "plain words", { { 0, 11, Style::plain } } },
    { "<b>Bold</b> rest", { { 0, 3, Style::tag }, { 3, 7, Style::bold }, { 7, 11, Style::tag }, { 11, 16, Style::plain } } },
    { "a <u>u</u> b <i>i</i>",
      { { 0, 2, Style::plain }, { 2, 5, Style::tag }, { 5, 6, Style::underlined }, { 6, 10, Style::tag },
        { 10, 13, Style::plain }, { 13, 16, Style::tag }, { 16, 17, Style::italic }, { 17, 21, Style::tag } } },
    // An opening tag without its closing tag stays visible, with everything after it.
    { "x <b>never closed", { { 0, 17, Style::plain } } },
    // The first closing tag before the first opening tag: no run of that kind at all.
    { "</b>a<b>b</b>", { { 0, 13, Style::plain } } },
    // Two opening tags then two closing tags: one run up to the first closing tag, the
    // second opening tag visible inside it; the rest plain.
    { "<b>1<b>2</b>3</b>",
      { { 0, 3, Style::tag }, { 3, 8, Style::bold }, { 8, 12, Style::tag }, { 12, 17, Style::plain } } },
    // Italic inside bold: italic, not bold italic; the inner tags tiny; bold around it.
    { "<b>a<i>b</i>c</b>",
      { { 0, 3, Style::tag }, { 3, 4, Style::bold }, { 4, 7, Style::tag }, { 7, 8, Style::italic },
        { 8, 12, Style::tag }, { 12, 13, Style::bold }, { 13, 17, Style::tag } } },
    // Bold inside italic: the italic run is typed over the bold one, tags and all.
    { "<i>a<b>b</b>c</i>", { { 0, 3, Style::tag }, { 3, 13, Style::italic }, { 13, 17, Style::tag } } },
    // Upper-case tags are ordinary text.
    { "<B>no</B>", { { 0, 9, Style::plain } } },
    // Several runs of one kind, matched in order.
    { "<b>1</b>-<b>2</b>",
      { { 0, 3, Style::tag }, { 3, 4, Style::bold }, { 4, 8, Style::tag }, { 8, 9, Style::plain },
        { 9, 12, Style::tag }, { 12, 13, Style::bold }, { 13, 17, Style::tag } } },
};

// Turns runs into text for failure messages, the style as its enum number: a run from 0 to 3
// starts with "[0,3):".
std::string describe (const std::vector<Run>& runs)
{
    std::string s;

    for (const auto& r : runs)
        s += "[" + std::to_string (r.start) + "," + std::to_string (r.end) + "):" + std::to_string ((int) r.style) + " ";

    return s;
}

/** Renders the view and returns the leftmost and rightmost columns holding any ink. */
juce::Range<int> inkColumns (WfFormattedText& text)
{
    juce::Image image (juce::Image::ARGB, text.getWidth(), text.getHeight(), true);
    {
        // The inner scope ends the drawing before any pixel is read.
        juce::Graphics g (image);
        text.paintEntireComponent (g, false);
    }

    // -1 marks that no ink has been found yet. A blank image therefore gives the range from -1 to
    // 0, whose length is 1, so a caller that needs real text has to ask for a greater length.
    int first = -1, last = -1;

    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 64)
            {
                if (first < 0)
                    first = x;

                // Overwritten by each further column with ink, so the rightmost one remains. One
                // pixel above the threshold settles a column, hence the break; the threshold of 64
                // leaves out faint anti-aliased edges.
                last = x;
                break;
            }

    return { first, last + 1 };
}

// Counts the pixels above the same alpha threshold as inkColumns, as a measure of how heavy the
// text is or whether there is any.
int inkPixels (WfFormattedText& text)
{
    juce::Image image (juce::Image::ARGB, text.getWidth(), text.getHeight(), true);
    {
        juce::Graphics g (image);
        text.paintEntireComponent (g, false);
    }

    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getAlpha() > 64 ? 1 : 0;

    return count;
}

struct TextRig
{
    TextRig()
    {
        text.setSize (400, 40);
        text.setFont (juce::Font (20.0f));
    }

    WfFormattedText text;
};
} // namespace

TEST (FormattedMarkup, SplitsIntoStyledRuns)
{
    for (const auto& c : cases)
    {
        const auto runs = WfFormattedText::parseMarkupRuns (juce::String::fromUTF8 (c.markup));
        EXPECT_EQ (runs, c.runs) << c.markup << "\n got " << describe (runs) << "\n want " << describe (c.runs);
    }
}

TEST (WfFormattedText, KeepsTheRawMarkupAsItsText)
{
    TextRig rig;
    // The literal is split after the sign because a hex escape takes in every hex digit that
    // follows: unsplit, the 8 and the d of "8dB" would become part of it.
    const juce::String markup (juce::CharPointer_UTF8 ("<b>GAIN:</b> \xc2\xb1"
                                                       "8dB <u>output</u> <i>gain</i>"));
    ASSERT_TRUE (markup.containsChar (0xb1)) << "the plus-minus sign, one character";
    rig.text.setText (markup);
    EXPECT_EQ (rig.text.getText(), markup);

    // Changing font or colour restyles the shown text, and the markup must come through that with
    // its tags intact.
    rig.text.setFont (juce::Font (30.0f));
    rig.text.setColour (juce::TextEditor::textColourId, juce::Colours::yellow);
    EXPECT_EQ (rig.text.getText(), markup);
}

TEST (WfFormattedText, ViewIsReadOnlyAndTheTagTableFollowsTheBaseFont)
{
    TextRig rig;
    auto& view = rig.text.getTextView();
    EXPECT_TRUE (view.isReadOnly());
    EXPECT_TRUE (view.isMultiLine());
    EXPECT_FALSE (view.isPopupMenuEnabled());
    EXPECT_EQ (view.findColour (juce::TextEditor::textColourId), juce::Colour (0xffffffff));
    // The clear background matters to the ink tests as well: a filled one would count as ink in
    // every pixel.
    EXPECT_EQ (view.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0x00000000));

    rig.text.setFont (juce::Font (24.0f));
    const auto& fonts = rig.text.getTagFonts();
    // Fonts, opening tags and closing tags share one index: 0 is the base font with empty tags,
    // then bold, underlined and italic.
    ASSERT_EQ (fonts.size(), 4);
    EXPECT_EQ (rig.text.getOpeningTags(), juce::StringArray ({ "", "<b>", "<u>", "<i>" }));
    EXPECT_EQ (rig.text.getClosingTags(), juce::StringArray ({ "", "</b>", "</u>", "</i>" }));

    // The new base height has to reach all four fonts, not just the base entry.
    for (const auto& font : fonts)
        EXPECT_FLOAT_EQ (font.getHeight(), 24.0f);

    EXPECT_FALSE (fonts[0].isBold() || fonts[0].isItalic() || fonts[0].isUnderlined());
    EXPECT_TRUE (fonts[1].isBold() && ! fonts[1].isItalic() && ! fonts[1].isUnderlined());
    EXPECT_TRUE (fonts[2].isUnderlined() && ! fonts[2].isBold() && ! fonts[2].isItalic());
    EXPECT_TRUE (fonts[3].isItalic() && ! fonts[3].isBold() && ! fonts[3].isUnderlined());
}

TEST (WfFormattedText, TagsTakePracticallyNoRoom)
{
    TextRig rig;
    rig.text.setText ("Hello");
    const auto plain = inkColumns (rig.text);

    // The tags enclose nothing, so any shift of the word comes from the 14 tag characters alone.
    rig.text.setText ("<u></u>Hello<u></u>");
    const auto tagged = inkColumns (rig.text);

    // Makes sure there is a word to compare; two blank renderings would agree as well.
    ASSERT_GT (plain.getLength(), 20);
    EXPECT_NEAR (tagged.getStart(), plain.getStart(), 1);
    EXPECT_NEAR (tagged.getEnd(), plain.getEnd(), 1);
}

TEST (WfFormattedText, BoldRunsAreDrawnHeavierThanTheBaseFont)
{
    TextRig rig;
    rig.text.setText ("Hello world");
    const auto plainInk = inkPixels (rig.text);

    rig.text.setText ("<b>Hello world</b>");
    const auto boldInk = inkPixels (rig.text);

    rig.text.setText ("<B>Hello world</B>");
    const auto upperCase = inkPixels (rig.text);

    // Asks for over a tenth more ink, in integer arithmetic: 505 plain pixels need more than 555.
    EXPECT_GT (boldInk, plainInk * 11 / 10);
    EXPECT_GT (upperCase, plainInk); // the upper-case tags are visible text
}

TEST (WfFormattedText, EmptyTextShowsNothing)
{
    TextRig rig;
    rig.text.setText ("");
    // Holds only if the view draws no caret, outline or background either.
    EXPECT_EQ (inkPixels (rig.text), 0);
}

TEST (WfFormattedText, LargerBaseFontRelaysTheText)
{
    TextRig rig;
    rig.text.setText ("<i>Hello</i> there");
    const auto small = inkColumns (rig.text);

    // The text is not set again, so the font change alone must lay it out anew. The font grows by
    // 1.5 and the check asks for more than 1.3, which leaves room for rounding and hinting.
    rig.text.setFont (juce::Font (30.0f));
    const auto large = inkColumns (rig.text);

    EXPECT_GT (large.getLength(), small.getLength() * 13 / 10);
}

TEST (WfFormattedText, NewTextColourReachesTextAlreadyShown)
{
    TextRig rig;
    rig.text.setText ("<b>Colour</b> me");
    // Set after the text on purpose: a colour that applied just to text added later would leave
    // the old one showing.
    rig.text.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffff00));

    juce::Image image (juce::Image::ARGB, rig.text.getWidth(), rig.text.getHeight(), true);
    {
        juce::Graphics g (image);
        rig.text.paintEntireComponent (g, false);
    }

    int solid = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() == 255)
            {
                ++solid;
                EXPECT_EQ (c, juce::Colour (0xffffff00)) << x << "," << y;
            }

    // Keeps the test from passing when no opaque pixel was found and the loop compared nothing.
    EXPECT_GT (solid, 20);
}
