/*
 * Checks the chart's text boxes against a live parameter registry in both directions: a value set
 * in the registry has to appear as a formatted line, and text typed into a line has to come back
 * as a parsed and snapped value. Typing needs a label on the screen, so the tests that type put
 * the box into a ShowingWindow before they call type(). A recording listener on the parameter
 * shows how many events an entry caused and who was named as their source. The last test covers
 * the layout, the shared background pictures and the painted result.
 */
#include "chart/ChartTextBox.h"

#include "chart/ChartNodeRig.h"
#include "support/RecordingListeners.h"
#include "support/ShowingWindow.h"

#include <gtest/gtest.h>

#include <functional>

using namespace testing;

namespace
{
struct ChartTextBoxTest : ::testing::Test, ChartNodeRig
{
    /** Types text into a line of a box on the screen and confirms it, as Return does. */
    static void type (ChartTextBox& box, int line, const juce::String& text)
    {
        auto* label = box.getLabel (line);
        label->showEditor();
        // A fatal assertion leaves only this helper, which has to return void for it. The calling
        // test is marked as failed but runs on.
        ASSERT_NE (label->getCurrentTextEditor(), nullptr);
        label->getCurrentTextEditor()->setText (text, false);
        // False keeps the editor's contents, so the label takes the text over and reports it. True
        // would throw the text away.
        label->hideEditor (false);
    }

    static juce::String lineText (const ChartTextBox& box, int line) { return box.getLabel (line)->getText(); }
};

struct EntryCase
{
    // Shown on failure, but also read by the test loop: an entry that must be refused needs the
    // word "refused" in its name, and its expected value must equal the one before.
    const char* name;
    // A function instead of a box, because the box may only be built once the starting value of
    // its case is in the registry.
    std::function<std::unique_ptr<ChartTextBox> (WfParamsManager*)> make;
    int line;
    int id;
    float before;
    juce::String typed;
    float expectedValue;
    juce::String expectedText;
};

// Turns a box type into a table entry. The channel is copied into the lambda, and no box exists
// until the loop calls it.
template <typename Box>
std::function<std::unique_ptr<ChartTextBox> (WfParamsManager*)> maker (int channel = 0)
{
    return [channel] (WfParamsManager* p) { return std::make_unique<Box> (p, channel); };
}
} // namespace

TEST_F (ChartTextBoxTest, ShowsTheCurrentValuesAtOnce)
{
    set (loHzCh2, 20.0f);
    set (loBoostCh2, 5.0f);
    set (hiBoostKHzCh1, 16000.0f);
    set (hiBoostCh1, 2.5f);
    set (hiBoostCurveCh1, 7.0f);
    set (dspLpfSlopeCh1, 0.0f);
    set (dspLpfFrequencyCh1, 12500.0f);
    set (dspHpfSlopeCh1, 12.0f);
    set (dspHpfFrequencyCh1, 33.333f);

    // The channel argument counts from 0, so this box reads the Ch2 ids set above and the other
    // three read the Ch1 ids.
    PassiveLobChartTextBox lob (&registry, 1);
    PassiveHibChartTextBox hib (&registry, 0);
    LpfChartTextBox lpf (&registry, 0);
    HpfChartTextBox hpf (&registry, 0);

    EXPECT_EQ (lob.getNumLabels(), 2);
    EXPECT_EQ (lineText (lob, 0), "20.0 Hz");
    EXPECT_EQ (lineText (lob, 1), "5.0");
    EXPECT_EQ (hib.getNumLabels(), 3);
    EXPECT_EQ (lineText (hib, 0), "16.0 kHz");
    EXPECT_EQ (lineText (hib, 1), "2.5");
    EXPECT_EQ (lineText (hib, 2), "7.0 BW");
    // The parameters hold Hz, so 12500 is divided by 1000 and shown with one decimal. A slope of 0
    // set through the registry reads OFF.
    EXPECT_EQ (lineText (lpf, 0), "12.5 kHz");
    EXPECT_EQ (lineText (lpf, 1), "OFF");
    EXPECT_EQ (lineText (hpf, 0), "33.3 Hz");
    EXPECT_EQ (lineText (hpf, 1), "12 dB/oct");

    // Another channel's values do not reach a box.
    set (loBoostCh1, 9.0f);
    EXPECT_EQ (lineText (lob, 1), "5.0");
}

TEST_F (ChartTextBoxTest, TypedValuesAreParsedSnappedAndShown)
{
    // A bare number takes the unit of its line: 12 in HI CUT KHz means 12000 Hz and goes to the
    // nearest step, 10000. A value halfway between two steps goes up, so 45 between 30 and 60
    // gives 60, and 7 kHz between 6 and 8 gives 8, while 6.9 falls to 6. A refused entry keeps the
    // value and has its text written anew.
    const EntryCase cases[] = {
        { "45 into LO Hz snaps to 60", maker<PassiveLobChartTextBox>(), 0, loHzCh1, 20.0f, "45", 60.0f, "60.0 Hz" },
        { "1k into LO Hz is refused", maker<PassiveLocChartTextBox>(), 0, loHzCh1, 30.0f, "1k", 30.0f, "30.0 Hz" },
        { "0.1 kHz into LO Hz", maker<PassiveLobChartTextBox>(), 0, loHzCh1, 20.0f, "0.1 kHz", 100.0f, "100.0 Hz" },
        { "12 into HI CUT KHz is kHz", maker<PassiveHicChartTextBox>(), 0, hiCutKHzCh1, 5000.0f, "12", 10000.0f, "10.0 kHz" },
        { "12000 into HI CUT KHz", maker<PassiveHicChartTextBox>(), 0, hiCutKHzCh1, 5000.0f, "12000", 10000.0f, "10.0 kHz" },
        { "0.02khz into HI CUT KHz", maker<PassiveHicChartTextBox>(), 0, hiCutKHzCh1, 5000.0f, "0.02khz", 20000.0f, "20.0 kHz" },
        { "7 into HI BOOST KHz", maker<PassiveHibChartTextBox>(), 0, hiBoostKHzCh1, 3000.0f, "7", 8000.0f, "8.0 kHz" },
        { "6.9 into HI BOOST KHz", maker<PassiveHibChartTextBox>(), 0, hiBoostKHzCh1, 3000.0f, "6.9", 6000.0f, "6.0 kHz" },
        { "12 into the LPF is kHz", maker<LpfChartTextBox>(), 0, dspLpfFrequencyCh1, 20000.0f, "12", 12000.0f, "12.0 kHz" },
        { "refused in the LPF shows the general form", maker<LpfChartTextBox>(), 0, dspLpfFrequencyCh1, 20000.0f, "abc", 20000.0f, "20 kHz" },
        { "refused in HI CUT KHz keeps one decimal", maker<PassiveHicChartTextBox>(), 0, hiCutKHzCh1, 20000.0f, "x", 20000.0f, "20.0 kHz" },
        { "Off into a slope", maker<HpfChartTextBox>(), 1, dspHpfSlopeCh1, 24.0f, " Off ", 0.0f, "OFF" },
        { "18 into a slope", maker<HpfChartTextBox>(), 1, dspHpfSlopeCh1, 0.0f, "18", 24.0f, "24 dB/oct" },
        { "5 into a slope", maker<LpfChartTextBox>(), 1, dspLpfSlopeCh1, 12.0f, "5", 0.0f, "0 dB/oct" },
        { "decimal comma into a knob", maker<PassiveLobChartTextBox>(), 1, loBoostCh1, 0.0f, "1,5", 1.5f, "1.5" },
        { "division by zero into a knob is refused", maker<PassiveLocChartTextBox>(), 1, loCutCh1, 2.0f, "10/0", 2.0f, "2.0" },
        { "curve width", maker<PassiveHibChartTextBox>(), 2, hiBoostCurveCh1, 0.0f, "3.4 BW", 3.4f, "3.4 BW" },
        { "HPF in Hz", maker<HpfChartTextBox>(), 0, dspHpfFrequencyCh1, 20.0f, "123.456", 123.46f, "123.5 Hz" },
        { "CH2 box writes CH2", maker<PassiveHicChartTextBox> (1), 1, hiCutCh2, 0.0f, "4", 4.0f, "4.0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set before the box is built and before the recorder listens, so the box starts from this
        // value and the recorder sees only what the typing causes.
        set (c.id, c.before);
        auto box = c.make (&registry);
        ShowingWindow onScreen (*box);
        RecordingAutomatableListener recorder;
        registry.addAutomatableParamListener (&recorder, c.id, true);

        type (*box, c.line, c.typed);

        // The margin is narrow enough to tell the typed 123.456 from the expected 123.46, although
        // the line shows 123.5 for both.
        EXPECT_NEAR (registry.getAutomatableValue (c.id), c.expectedValue, 1e-3);
        EXPECT_EQ (lineText (*box, c.line), c.expectedText);

        // One set inside one gesture, all with the box as source; nothing for a refused entry.
        const bool refused = c.expectedValue == c.before && juce::String (c.name).contains ("refused");
        // Events name their source as a listener, so the box is converted to that base; its
        // address may differ from that of the box itself.
        auto* source = static_cast<WfParamsManager::AutomatableParamListener*> (box.get());

        // The expected change carries the value the registry holds now, because the event lists
        // are compared with == while the table's value is only met within 1e-3.
        if (refused)
            EXPECT_TRUE (recorder.events.empty());
        else
            EXPECT_EQ (recorder.events, (std::vector<AutomatableEvent> { beginEvent (source, c.id),
                                                                         changeEvent (source, c.id, registry.getAutomatableValue (c.id)),
                                                                         endEvent (source, c.id) }));

        // The recorder ends with this pass of the loop and the registry lives on, so it has to
        // leave the listener list here.
        registry.removeAutomatableParamListener (&recorder, c.id);
    }
}

TEST_F (ChartTextBoxTest, SlopeShowsOffAgainWhenChangedElsewhere)
{
    set (dspHpfSlopeCh1, 12.0f);
    HpfChartTextBox box (&registry, 0);
    ShowingWindow onScreen (box);
    // 5 snaps to the slope 0, and a typed number is shown as a number, not as OFF.
    type (box, 1, "5");
    EXPECT_EQ (lineText (box, 1), "0 dB/oct");

    // The parameter already holds 0, so this set changes only the text: coming from outside the
    // box, it brings back the usual form.
    set (dspHpfSlopeCh1, 0.0f);
    EXPECT_EQ (lineText (box, 1), "OFF");
}

TEST_F (ChartTextBoxTest, UnchangedTextOrEscapeChangesNothing)
{
    set (loHzCh1, 60.0f);
    PassiveLobChartTextBox box (&registry, 0);
    ShowingWindow onScreen (box);
    RecordingAutomatableListener recorder;
    registry.addAutomatableParamListener (&recorder, loHzCh1, true);

    type (box, 0, "60.0 Hz");

    auto* label = box.getLabel (0);
    label->showEditor();
    // 100 is a valid step of this line, so the value would really move if the discarded text were
    // parsed.
    label->getCurrentTextEditor()->setText ("100", false);
    label->hideEditor (true); // Escape or loss of focus discards

    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (lineText (box, 0), "60.0 Hz");
    registry.removeAutomatableParamListener (&recorder, loHzCh1);
}

TEST_F (ChartTextBoxTest, LayoutFollowsTheScaleOverOneSharedBackgroundPerKind)
{
    juce::Component parent;
    HpfChartTextBox hpf (&registry, 0);
    LpfChartTextBox lpf (&registry, 1);
    PassiveHibChartTextBox hib (&registry, 0);
    parent.addAndMakeVisible (hpf);
    EXPECT_FALSE (hpf.isVisible()); // its handle shows it

    hpf.setSize (85, 36);
    lpf.setSize (170, 72);
    hib.setSize (85, 54);
    ASSERT_TRUE (hpf.getBackgroundImage().isValid());
    // Copies of a juce::Image share their pixel data, so equal pointers mean one and the same
    // picture, here for two boxes of different size.
    EXPECT_EQ (hpf.getBackgroundImage().getPixelData(), lpf.getBackgroundImage().getPixelData());
    EXPECT_NE (hpf.getBackgroundImage().getPixelData(), hib.getBackgroundImage().getPixelData());

    // The lines share the height evenly: 36 over two lines and 54 over three both give 18 px.
    EXPECT_EQ (hpf.getLabel (0)->getBounds(), juce::Rectangle<int> (0, 0, 85, 18));
    EXPECT_EQ (hpf.getLabel (1)->getBounds(), juce::Rectangle<int> (0, 18, 85, 18));
    EXPECT_EQ (hib.getLabel (2)->getBounds(), juce::Rectangle<int> (0, 36, 85, 18));

    setNon (scaleFactor, 1.5);
    // The font follows the scale factor at once, without a new size for the box.
    EXPECT_FLOAT_EQ (hpf.getLabel (0)->getFont().getHeight(), 18.0f);
    EXPECT_EQ (lpf.getBackgroundImage().getPixelData(), hpf.getBackgroundImage().getPixelData());

    // Painted: the translucent dark box, its corners clear.
    juce::Image image (juce::Image::ARGB, 85, 36, true);
    {
        // The context has its own block so that drawing has ended before the pixels are read.
        juce::Graphics g (image);
        hpf.paintEntireComponent (g, true);
    }
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    const auto middle = image.getPixelAt (10, 18);
    // 0.75 of 255 is about 191, so anything from 167 to 216 passes, which rules out both a clear
    // and a solid box.
    EXPECT_NEAR (middle.getAlpha(), 0.75 * 255, 25);
}
