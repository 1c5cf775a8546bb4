/*
 * Covers the hint line from its text tables to its pixels. Hovering a Wf_ComponentWithHint writes
 * a parameter id into the registry; the HintBar reacts to that change, publishes the matching text
 * as hintDescription and shows it in its text view. Leaving writes -1, which has no text and so
 * clears the line. The expected texts are written out again here and compared whole, so a change
 * of wording in the product has to be made here as well. The flow tests share a registry fixture,
 * while the text tests call the static lookups directly.
 */
#include "controls/HintBar.h"
#include "controls/Wf_ComponentWithHint.h"
#include "core/ORNqParamCatalogue.h"
#include "core/WfPluginEditor.h"
#include "support/KnobRig.h"
#include "support/MessagePump.h"
#include "support/RegistryFixture.h"

#include <gtest/gtest.h>

using namespace testing;

namespace
{
// The literal is split after \xb1 because a hex escape takes in every hex digit that follows:
// unsplit, the 8 and the d of "8dB" would become part of the escape.
const juce::String gainHint = juce::String (juce::CharPointer_UTF8 ("<b>GAIN:</b> \xc2\xb1" "8dB output gain"));

/** The texts as the product shows them, by automatable id. */
const juce::String automatableHints[] = {
    "<b>ENGAGE:</b> Engages the VORN. When it is off the VORN is in true bypass.",
    "<b>LO BOOST:</b> Simultaneously boost (LO BOOST) and attenuate (LO CUT) low band within the same shelving band to create a complex curve. 14dB of Boost",
    "<b>LO CUT:</b> Simultaneously boost (LO BOOST) and attenuate (LO CUT) low band within the same shelving band to create a complex curve. 14dB of Attentuation",
    "<b>LO HZ:</b> Low band frequency selector (20-100Hz)",
    "<b>HI BOOST CURVE:</b> Also called Band Width (BW). Affects how much boost is applied (Broader = reduced boost)",
    "<b>HI BOOST:</b> Boost center on selected frequency",
    "<b>HI BOOST KHZ:</b> High boost frequency selector (3-28kHz)",
    "<b>HI CUT:</b> Attenuate on selected frequency",
    "<b>HI CUT KHZ:</b> High cut frequency selector (5-20kHz)",
    gainHint,
};

const char* const valveHint = "<b>MORVA:</b> Flat/Heat switcher. When HEAT is enabled internal gain stage drives vacuum tube harder to add saturation and color to the sound. Output pad is applied simultaneously to keep overall gain constant.";
// One text for each pair of ids from 21 to 28, in id order.
const char* const dspHints[] = {
    "<b>DSP HPF FREQ:</b> Adjust digital high pass filter frequency.",
    "<b>DSP HPF SLOPE:</b> digital HPF slope selector (12-24 dB per octave). When set to off the HPF is bypassed.",
    "<b>DSP LPF FREQ:</b> Adjust digital low pass filter frequency.",
    "<b>DSP LPF SLOPE:</b> digital LPF slope selector (12-24 dB per octave). When set to off the LPF is bypassed.",
};
const char* const linkHint = "<b>CHANNEL LINK:</b> Linking channels settings. When channel link is active then on both channels are applied the same settings.";

// Maps an id to its text. Ids 0 to 19 come in pairs, so 10 and 11 both give entry 5. Id 20 stands
// alone, 21 to 28 are paired again from 21 (27 and 28 give entry 3), and 30 is the link.
// Everything else, 29 and negative ids included, gives an empty string.
juce::String expectedAutomatableHint (int id)
{
    if (id >= 0 && id < 20)
        return automatableHints[id / 2];

    if (id == 20)
        return valveHint;

    if (id >= 21 && id <= 28)
        return dspHints[(id - 21) / 2];

    return id == 30 ? juce::String (linkHint) : juce::String();
}

// GoogleTest builds a new object for each test, so no hint carries over from one to the next. The
// registry reference is bound to a member of fixture and must stay declared after it.
class HintFlow : public ::testing::Test
{
protected:
    RegistryFixture fixture;
    WfParamsManager& registry = fixture.registry;
};
} // namespace

TEST (HintTexts, EveryAutomatableIdHasItsTextAndPairsShareOne)
{
    // The range runs past both ends of the known ids, so -2, -1, 31 and 32 check that an unknown
    // id yields an empty text instead of reading outside a table.
    for (int id = -2; id <= 32; ++id)
        EXPECT_EQ (HintBar::getAutomatableHintText (id), expectedAutomatableHint (id)) << id;

    // sizeInBytes() counts the terminating zero, hence the - 1. What remains is one byte per
    // character plus one extra for the two-byte sign.
    EXPECT_EQ (HintBar::getAutomatableHintText (gainCh2).toUTF8().sizeInBytes() - 1, (size_t) HintBar::getAutomatableHintText (gainCh2).length() + 1)
        << "the plus-minus sign is the one two-byte character";
}

TEST (HintTexts, EveryNonAutomatableIdHasItsText)
{
    const juce::String meters = "<b>LEVEL METERS:</b> Input level meters. It only shows gear inpul signal, so when gear VORN is disconnected then level meters show nothing.";

    // Starts at -1, the value left behind after a hover, and includes numNonAutomatableParams
    // itself, so both edges are expected to be empty.
    for (int id = -1; id <= numNonAutomatableParams; ++id)
    {
        juce::String expected;

        switch (id)
        {
            case 13: case 14: case 15: case 16: expected = meters; break;
            case 39: expected = "<b>ANALYSER:</b> Press to open/close frequency analyser and EQ chart."; break;
            case 42: expected = "<b>ANALYSER SETTINGS:</b> Press to open analyser settings panel."; break;
            case 43: expected = "<b>SELECT CHANNEL:</b> Chose active panel. I channels are linked pressing L or R buttons automatically unlink them."; break;
            case 44: expected = "<b>DOUBLE PANEL:</b> Allows to open double panel to see both channels settings. If the button is inactive, it means the plugin is launched in mono mode."; break;
            case 45: expected = "<b>AUDITION:</b> When enabled then adjusting EQ params automatically separates selected frequency to hear changes more distinguish."; break;
            default: break;
        }

        EXPECT_EQ (HintBar::getNonAutomatableHintText (id), expected) << id;
    }
}

TEST_F (HintFlow, HoveringComponentsPublishesTheirTextsAndLeavingClearsIt)
{
    // The bar has to exist before the hovering starts, since it is what turns an id into a text.
    HintBar bar (registry);
    bar.setSize (600, 20);
    Wf_ComponentWithHint<juce::Component> knob, button, plain;
    knob.setHintParameter (&registry, automatableParamId, hiBoostCh2);
    button.setHintParameter (&registry, nonAutomatableParamId, doubleWindow);
    // Records changes of hintDescription only, which makes the counts below the number of texts
    // published, not of ids requested.
    ScopedNonAutomatableRecorder texts (registry, { hintDescription });

    const auto event = [] (juce::Component& c) { return MouseEvents::make (c, {}, {}, {}, false); };

    knob.mouseEnter (event (knob));
    EXPECT_EQ (registry.getNonAutomatableValue (hintDescription).toString(), expectedAutomatableHint (hiBoostCh2));
    EXPECT_EQ (bar.getTextView().getText(), expectedAutomatableHint (hiBoostCh2));

    knob.mouseExit (event (knob));
    // The request is reset and not just the text. -1 is an id without a hint, so the usual lookup
    // empties the bar.
    EXPECT_EQ ((int) registry.getNonAutomatableValue (automatableParamId), -1);
    EXPECT_EQ (bar.getTextView().getText(), "");

    button.mouseEnter (event (button));
    EXPECT_TRUE (bar.getTextView().getText().startsWith ("<b>DOUBLE PANEL:</b>"));
    button.mouseExit (event (button));
    EXPECT_EQ ((int) registry.getNonAutomatableValue (nonAutomatableParamId), -1);

    // Entering the same control again shows its text again; a component without a hint
    // parameter requests nothing.
    texts.clear();
    knob.mouseEnter (event (knob));
    // No exit comes between the two entries, so the same id and text are set twice. The count of 2
    // holds only if setting an equal value still notifies.
    knob.mouseEnter (event (knob));
    EXPECT_EQ (texts.count (hintDescription), 2);
    texts.clear();
    plain.mouseEnter (event (plain));
    plain.mouseExit (event (plain));
    EXPECT_TRUE (texts.isEmpty());
}

TEST_F (HintFlow, ABarShowsAPublishedHintAtOnceButDoesNotTranslateStandingRequests)
{
    // Both values are set before the bar exists. It must pick up the text but leave the waiting id
    // alone; translating it would replace this text with the gain hint.
    registry.setNonAutomatableValue (nullptr, hintDescription, "<b>X:</b> already there");
    registry.setNonAutomatableValue (nullptr, automatableParamId, gainCh1);

    HintBar bar (registry);
    EXPECT_EQ (bar.getTextView().getText(), "<b>X:</b> already there");
    EXPECT_EQ (registry.getNonAutomatableValue (hintDescription).toString(), "<b>X:</b> already there");

    // A change made after construction is translated, here to an empty text that replaces the
    // earlier one.
    registry.setNonAutomatableValue (nullptr, automatableParamId, snapshot);
    EXPECT_EQ (bar.getTextView().getText(), "") << "the snapshot has no hint";
}

TEST_F (HintFlow, TheFontFollowsTheWindowScaleOnTheNextResize)
{
    // Gives the editor one value and names index 0 as its scale, so setEditorValue with index 0
    // later changes that scale.
    struct ScaledEditor : public WfPluginEditor
    {
        ScaledEditor (juce::AudioProcessor& p, double scale) : WfPluginEditor (p)
        {
            addEditorValue (scale);
            scaleValueIndex = 0;
        }
    };

    HintBar bar (registry);
    bar.setSize (400, 20);
    EXPECT_FLOAT_EQ (bar.getTextView().getFont().getHeight(), 14.0f) << "no editor above it";

    KnobHostProcessor processor;
    ScaledEditor editor (processor, 1.5);
    // The bar sits two levels below the editor, so the scale has to be found beyond the direct
    // parent.
    juce::Component strip;
    editor.addAndMakeVisible (strip);
    strip.addAndMakeVisible (bar);
    // JUCE calls resized() only when the size really changes, so each step uses new dimensions.
    // The font is 14 times the scale: 14 * 1.5 = 21 here, and 14 * 2 = 28 further down.
    bar.setSize (500, 30);
    EXPECT_FLOAT_EQ (bar.getTextView().getFont().getHeight(), 21.0f);

    editor.setEditorValue (nullptr, 0, 2.0);
    EXPECT_FLOAT_EQ (bar.getTextView().getFont().getHeight(), 21.0f) << "only a resize lays it out again";
    bar.setSize (510, 30);
    EXPECT_FLOAT_EQ (bar.getTextView().getFont().getHeight(), 28.0f);
    // The bar was declared first and is destroyed last, so it is detached before its parents go.
    strip.removeChildComponent (&bar);
}

TEST_F (HintFlow, TheBarIsBlackWithWhiteTextAndLetsClicksThrough)
{
    HintBar bar (registry);
    juce::Component window, behind;
    window.setSize (400, 100);
    // getComponentAt() finds nothing in an invisible component, so the window needs this even
    // though it is never put on the desktop.
    window.setVisible (true);
    window.addAndMakeVisible (behind);
    // Added last, the bar lies in front of the other child where the two overlap.
    window.addAndMakeVisible (bar);
    behind.setBounds (0, 0, 400, 100);
    bar.setBounds (0, 70, 400, 30);

    const auto render = [&]
    {
        // The image starts fully transparent, so an opaque black pixel proves that the bar painted
        // it.
        juce::Image image (juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true);
        juce::Graphics g (image);
        // Paints the children too, which brings in the text view that holds the hint.
        bar.paintEntireComponent (g, false);
        return image;
    };

    // The threshold of 0.8 leaves out the darker, smoothed edges of the letters.
    const auto countBright = [] (const juce::Image& image)
    {
        int n = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;

        return n;
    };

    auto empty = render();
    EXPECT_EQ (empty.getPixelAt (5, 5), juce::Colour (0xff000000));
    EXPECT_EQ (empty.getPixelAt (395, 25), juce::Colour (0xff000000));
    EXPECT_EQ (countBright (empty), 0);

    registry.setNonAutomatableValue (nullptr, automatableParamId, gainCh1);
    EXPECT_GT (countBright (render()), 30) << "the hint is drawn in white";

    // Over the text as well as beside it.
    EXPECT_EQ (window.getComponentAt (200, 85), &behind);
    // Within the bar this is the point (3, 2), close to its corner. If the bar or its text view
    // took clicks, one of them would be returned instead.
    EXPECT_EQ (window.getComponentAt (3, 72), &behind);
}
