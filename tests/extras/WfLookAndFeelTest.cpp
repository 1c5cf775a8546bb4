/*
 * Checks several interface classes without showing a window. Typeface choice is compared by
 * pointer, the wheel countdown is ticked by calling its timer callback directly, and the composer
 * is driven by sending it message strings. The menu's layout is compared with rectangles worked
 * out from its size, and drawing is checked by reading single pixels at scales 1 and 2.
 */
#include "extras/KX_MainMenu.h"
#include "extras/WfAnimatorComposer.h"
#include "extras/WfGradientMaskComponent.h"
#include "extras/WfLookAndFeel.h"
#include "extras/WfMouseWheelWaitableEvent.h"

#include "support/Rendering.h"

#include <gtest/gtest.h>

namespace
{
// The name only labels the call for the reader. Callers compare pointers, so it does not matter
// that the glyphs are the same.
juce::Typeface::Ptr faceNamed (const juce::String& name)
{
    // Distinct objects are all the test needs; the system's default face under four names.
    auto face = juce::Typeface::createSystemTypefaceFor (juce::Font (juce::Font::getDefaultSansSerifFontName(), 12.0f, 0));
    jassert (face != nullptr);
    juce::ignoreUnused (name);
    return face;
}
} // namespace

TEST (WfLookAndFeel, TypefacesFollowTheStyleFlagsAsAWhole)
{
    WfLookAndFeel laf;
    const auto regular = faceNamed ("regular"), bold = faceNamed ("bold"), italic = faceNamed ("italic"), both = faceNamed ("both");
    laf.setTypefaces (regular, bold, italic, both);

    struct Case
    {
        int flags;
        juce::Typeface* expected;
    };

    // The flags are matched as one value, not bit by bit: bold is 1, italic 2 and underlined 4, so
    // bold with underline is 5, which equals none of 1, 2 or 3 and gives the regular face.
    for (const auto& c : { Case { juce::Font::plain, regular.get() }, Case { juce::Font::bold, bold.get() },
                           Case { juce::Font::italic, italic.get() }, Case { juce::Font::bold | juce::Font::italic, both.get() },
                           Case { juce::Font::bold | juce::Font::underlined, regular.get() },
                           Case { juce::Font::underlined, regular.get() } })
        EXPECT_EQ (laf.getTypefaceForFont (juce::Font (12.0f, c.flags)).get(), c.expected) << c.flags;
}

TEST (WfLookAndFeel, MissingTypefacesFallBackInsteadOfGoingNull)
{
    WfLookAndFeel laf;
    const auto regular = faceNamed ("regular");

    // Only a regular face: bold falls back to it.
    laf.setTypefaces (regular, nullptr, nullptr, nullptr);
    EXPECT_EQ (laf.getTypefaceForFont (juce::Font (12.0f, juce::Font::bold)).get(), regular.get());

    // None at all: the V4 choice, and text still draws.
    laf.setTypefaces (nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE (laf.getTypefaceForFont (juce::Font (12.0f, juce::Font::bold)), nullptr);

    juce::Label label ("l", "Text");
    label.setLookAndFeel (&laf);
    label.setSize (60, 20);
    EXPECT_TRUE (testing::renderScaled (label, 2.0f).isValid());
    // The label refers to laf without owning it, so the link is cut before either goes out of
    // scope.
    label.setLookAndFeel (nullptr);
}

TEST (WfMouseWheelWaitableEvent, FiresOnceWhenTheCountdownRunsOut)
{
    int first = 0, pauses = 0;
    WfMouseWheelWaitableEvent wheel ([&] { ++first; }, [&] { ++pauses; });
    EXPECT_EQ (wheel.getCountdown(), -1);

    // Arming from idle (-1) makes the first call at once. The message loop is not run here, so the
    // 50 ms timer does not tick by itself and the calls below are the whole count: the third of
    // three ends it.
    wheel.arm (3, 50);
    EXPECT_EQ (first, 1);
    EXPECT_TRUE (wheel.isTimerRunning());

    wheel.timerCallback();
    wheel.timerCallback();
    EXPECT_EQ (pauses, 0);
    wheel.timerCallback();
    EXPECT_EQ (pauses, 1);
    EXPECT_FALSE (wheel.isTimerRunning());
    EXPECT_EQ (wheel.getCountdown(), -1);

    // Stray ticks while idle change nothing.
    wheel.timerCallback();
    EXPECT_EQ (pauses, 1);
    EXPECT_EQ (wheel.getCountdown(), -1);

    // Re-arming while counting restarts the count without a second first call.
    wheel.arm (2, 50);
    wheel.timerCallback();
    // One tick of two is used up, then the count goes back to 2. Without the restart the next tick
    // would already fire the pause; instead it takes two more. As the countdown was still running,
    // first stays at 2.
    wheel.arm (2, 50);
    wheel.timerCallback();
    EXPECT_EQ (pauses, 1);
    wheel.timerCallback();
    EXPECT_EQ (pauses, 2);
    EXPECT_EQ (first, 2);
}

TEST (WfAnimatorComposer, SequenceMessagesRunTheFirstMatchingSequencesCallback)
{
    WfAnimatorComposer composer;
    std::vector<juce::String> calls;

    // Keys order the walk: "Slide" (key 1) ends both messages below before "DoubleSlide" (key 2) is seen.
    composer.addSequence (2, { {}, "DoubleSlide" });
    // Added second but walked first, because its key is lower. "DoubleSlide" contains "Slide",
    // which is why a message naming the longer sequence ends at this one.
    composer.addSequence (1, { {}, "Slide" });
    composer.setStartCallback ("Slide", [&] { calls.push_back ("start Slide"); });
    composer.setEndCallback ("Slide", [&] { calls.push_back ("end Slide"); });
    composer.setEndCallback ("DoubleSlide", [&] { calls.push_back ("end DoubleSlide"); });

    composer.actionListenerCallback ("AnimSequenceEnd: DoubleSlide");
    composer.actionListenerCallback ("AnimSequenceStart: Slide");
    // None of these three adds a call: the first two name a known sequence behind an unknown
    // prefix, the last has a known prefix but no such sequence.
    composer.actionListenerCallback ("AnimEnd: Slide");
    composer.actionListenerCallback ("Something else: Slide");
    composer.actionListenerCallback ("AnimSequenceEnd: Unknown");

    EXPECT_EQ (calls, (std::vector<juce::String> { "end Slide", "start Slide" }));
}

TEST (KX_MainMenu, LaysOutFromItsHeightAndPaintsBlack)
{
    KX_MainMenu menu;
    menu.setSize (1000, 50);

    // 0.18 H = 9, 0.7 H = 35.
    EXPECT_EQ (menu.getShapeButton (0).getBounds(), juce::Rectangle<int> (9, 9, 35, 35));

    // (1000 - 3 x 40 - 600) / 2.2 = 127.27.. at y 0.3 H, H x 0.4 H; the third right behind it.
    EXPECT_EQ (menu.getShapeButton (1).getBounds(), juce::Rectangle<int> (127, 15, 50, 20));
    // The second button's right edge: 127 + 50 = 177. Its own 50 and the gap of 40 then put the
    // first hint button at 267.
    EXPECT_EQ (menu.getShapeButton (2).getX(), 177);
    EXPECT_EQ (menu.getHintButton (0).getBounds(), juce::Rectangle<int> (267, 0, 50, 50)); // 0.8 H after the third
    // Four hint buttons, each H wide and without gaps: 267 + 4 x 50 = 467. The last shape button
    // follows after another 0.8 H.
    EXPECT_EQ (menu.getHintButton (3).getRight(), 267 + 200);
    EXPECT_EQ (menu.getShapeButton (3).getBounds(), juce::Rectangle<int> (467 + 40, 15, 100, 25));

    // The text: 170 wide, (350 - 170) / 2 = 90 right of the first shape button (x 44).
    EXPECT_EQ (menu.getTextButton().getBounds(), juce::Rectangle<int> (134, 0, 170, 50));
    // The arrows are H wide and touch the text on both sides: 134 - 50 = 84 on the left, 134 + 170
    // = 304 on the right.
    EXPECT_EQ (menu.getPreviousButton().getBounds(), juce::Rectangle<int> (84, 0, 50, 50));
    EXPECT_EQ (menu.getNextButton().getX(), 304);

    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto image = testing::renderScaled (menu, scale);
        // This pixel lies left of and above the first shape button, which starts at (9, 9), so it
        // shows the background.
        EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xff000000)) << scale;
    }
}

TEST (WfGradientMaskComponent, PaintsItsPaintersEdges)
{
    WfGradientMaskComponent mask;
    auto& painter = mask.getPainter();
    // Both ends are red, so the expected colour does not depend on where in the fade the pixel
    // lies.
    painter.gradients[WfGradientMaskPainter::bottom] = juce::ColourGradient (juce::Colours::red, 0, 0, juce::Colours::red, 0, 1, false);
    painter.fadeWidths[WfGradientMaskPainter::bottom] = 20;
    mask.setSize (100, 100);

    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto image = testing::renderScaled (mask, scale);
        // The bottom fade of 20 covers y 80 to 100 of the 100 high component: 95 falls inside it,
        // while 20 is far above and must stay transparent.
        EXPECT_EQ (image.getPixelAt ((int) (50 * scale), (int) (95 * scale)), juce::Colours::red) << scale;
        EXPECT_EQ (image.getPixelAt ((int) (50 * scale), (int) (20 * scale)).getAlpha(), 0) << scale;
    }
}
