/*
 * Tests the menu bar buttons by painting them into transparent images and measuring the pixels
 * left behind, and by reading their shapes, fonts and colours. Shape and text buttons are checked
 * for fitting, press shrinkage and state colours. The USB button is driven by a hand-advanced
 * clock, so its blinking is tested to the millisecond without waiting. That clock must be handed
 * over before a device is announced, because the announcement starts the blink.
 */
#include "controls/MenuBarShapeButton.h"
#include "controls/MenuBarTextButton.h"
#include "controls/MenuBarUsbButton.h"

#include "support/ManualTimerService.h"

#include <gtest/gtest.h>

namespace
{
// Calls the button's paint method directly, without highlighting, so the pressed look needs no
// mouse events. The button must already have a size, as the image takes its dimensions.
template <typename ButtonType>
juce::Image paintButton (ButtonType& button, bool down)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    button.paintButton (g, false, down);
    return image;
}

/** The box holding every pixel with alpha above half. */
juce::Rectangle<int> inkBox (const juce::Image& image)
{
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 127)
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }

    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

juce::Path square (float size)
{
    juce::Path p;
    p.addRectangle (0.0f, 0.0f, size, size);
    return p;
}

// Four clearly different colours, so that one pixel tells which state was painted.
MenuBarColourScheme distinctScheme()
{
    MenuBarColourScheme scheme;
    scheme[MenuBarColourScheme::toggled] = juce::Colour (0xff00ff00);
    scheme[MenuBarColourScheme::normal] = juce::Colour (0xff0000ff);
    scheme[MenuBarColourScheme::disabled] = juce::Colour (0xff808080);
    scheme[MenuBarColourScheme::active] = juce::Colour (0xffffff00);
    return scheme;
}
} // namespace

TEST (MenuBarShapeButton, PressedIconShrinksByFourPercentOnEverySide)
{
    MenuBarShapeButton button;
    button.setShape (square (50.0f));
    button.setBounds (0, 0, 100, 100); // centres the icon: (25, 25, 50, 50)

    EXPECT_EQ (inkBox (paintButton (button, false)), juce::Rectangle<int> (25, 25, 50, 50));
    // 4% of 50 is 2 pixels on each side, so the origin moves from 25 to 27 and the size falls from
    // 50 to 46.
    EXPECT_EQ (inkBox (paintButton (button, true)), juce::Rectangle<int> (27, 27, 46, 46));
}

TEST (MenuBarShapeButton, ContentHeightFitsTheIconKeepingItsProportions)
{
    MenuBarShapeButton button;
    juce::Path wide;
    wide.addRectangle (0.0f, 0.0f, 40.0f, 20.0f);
    button.setShape (wide);
    button.setBounds (0, 0, 100, 60);

    // The margin (60 - 30) / 2 = 15 is taken off all four sides, which leaves the 70 x 30 box.
    // Height is the tighter limit: 30 / 20 = 1.5 against 70 / 40 = 1.75. The icon becomes 60 wide
    // and starts at (100 - 60) / 2 = 20.
    button.setContentHeight (30.0f); // box (15, 15, 70, 30): the icon 60 x 30, centred
    EXPECT_EQ (button.getShape().getBounds(), juce::Rectangle<float> (20.0f, 15.0f, 60.0f, 30.0f));
    // The width follows from the 2:1 proportions alone, whatever height the icon is currently
    // fitted to.
    EXPECT_EQ (button.getWidthForHeight (30.0f), 60);
    EXPECT_EQ (button.getWidthForHeight (15.0f), 30);

    // A replacement is fitted at the old icon's height.
    button.setShape (square (5.0f));
    // The 5 x 5 square is enlarged six times, because the icon it replaces was 30 high.
    EXPECT_FLOAT_EQ (button.getShape().getBounds().getHeight(), 30.0f);
}

TEST (MenuBarShapeButton, EmptyIconHasNoWidthAndIgnoresContentHeight)
{
    MenuBarShapeButton button;
    button.setBounds (0, 0, 40, 40);
    // An empty path has no proportions to scale by, so the answer is 0 for any height.
    EXPECT_EQ (button.getWidthForHeight (30.0f), 0);
    button.setContentHeight (30.0f);
    EXPECT_TRUE (button.getShape().isEmpty());
    EXPECT_TRUE (inkBox (paintButton (button, false)).isEmpty());

    // A first icon is stored as it comes.
    button.setShape (square (7.0f));
    // With no earlier icon there is no height to match, and the content height requested above has
    // left no trace: the shape stays at the origin, uncentred and unscaled.
    EXPECT_EQ (button.getShape().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 7.0f, 7.0f));
}

TEST (MenuBarButton, ColourFollowsDisabledThenToggledThenNormal)
{
    juce::Component parent;
    MenuBarShapeButton button;
    parent.addAndMakeVisible (button);
    button.setShape (square (10.0f));
    button.setBounds (0, 0, 20, 20);
    button.setColourScheme (distinctScheme());

    // The 10 x 10 icon is centred in 20 x 20 and spans 5 to 15, so pixel (10, 10) is well inside
    // it. Each call paints afresh and sees the current state.
    const auto centre = [&] { return paintButton (button, false).getPixelAt (10, 10); };

    EXPECT_EQ (centre(), juce::Colour (0xff0000ff));
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (centre(), juce::Colour (0xff00ff00));
    button.setEnabled (false);
    EXPECT_EQ (centre(), juce::Colour (0xff808080)); // even when toggled on
    button.setEnabled (true);
    // The button's own flag is on again here; isEnabled() also asks the parents.
    parent.setEnabled (false);
    EXPECT_EQ (centre(), juce::Colour (0xff808080)); // a disabled parent counts too
}

TEST (MenuBarTextButton, PressedTextShrinksByFourPercent)
{
    MenuBarTextButton button;
    button.setText ("Paste");
    button.setBounds (0, 0, 200, 60);
    button.setContentHeight (40.0f);

    const auto normal = inkBox (paintButton (button, false));
    const auto pressed = inkBox (paintButton (button, true));

    // Gives the width check its force: above 60 pixels, 4% is more than 2.4, so text that did not
    // shrink would miss the tolerance of 1.5.
    ASSERT_GT (normal.getWidth(), 60);
    EXPECT_NEAR (pressed.getWidth(), normal.getWidth() * 0.96, 1.5);
    EXPECT_NEAR (pressed.getHeight(), normal.getHeight() * 0.96, 1.5);
    EXPECT_NEAR (pressed.getCentreX(), normal.getCentreX(), 1);
    EXPECT_FLOAT_EQ (button.getFont().getHeight(), 40.0f); // the press changes this paint only
}

TEST (MenuBarTextButton, WidthForHeightScalesWithTheHeight)
{
    MenuBarTextButton button;
    button.setText ("Reset");
    button.setContentHeight (10.0f);

    const auto at20 = button.getWidthForHeight (20.0f);
    const auto at40 = button.getWidthForHeight (40.0f);
    EXPECT_GT (at20, 20);
    // Twice the height should give twice the width; the tolerance of 2 leaves room for rounding.
    EXPECT_NEAR (at40, 2 * at20, 2);
    // Asking for a width at another height must not alter the font in use.
    EXPECT_FLOAT_EQ (button.getFont().getHeight(), 10.0f);

    button.setText ({});
    EXPECT_EQ (button.getWidthForHeight (40.0f), 0);
}

//==============================================================================
namespace
{
// Joins a USB button to a manual clock. Members are destroyed in reverse order, so timers must
// stay declared before button: the service then outlives the button that refers to it.
struct UsbRig
{
    UsbRig()
    {
        button.setTimerService (timers);
        button.setColourScheme (distinctScheme());
    }

    juce::Colour colour() const { return button.getCurrentColour(); }

    testing::ManualTimerService timers;
    MenuBarUsbButton button;
};

// These two repeat the normal and active entries of distinctScheme() and must be kept equal to
// them.
const juce::Colour normal { 0xff0000ff };
const juce::Colour active { 0xffffff00 };
} // namespace

TEST (MenuBarUsbButton, BlinksEvery500msWhileAUnitWaits)
{
    UsbRig rig;
    rig.button.setDeviceAvailable (1);

    EXPECT_TRUE (rig.button.isBlinking());
    EXPECT_EQ (rig.colour(), normal); // 0 ms: starts in the off phase

    // The first callback is due at 500, so 499 must still show the off phase and one more
    // millisecond must flip it.
    rig.timers.advance (499);
    EXPECT_EQ (rig.colour(), normal);
    rig.timers.advance (1);
    EXPECT_EQ (rig.colour(), active); // 500 ms
    rig.timers.advance (500);
    EXPECT_EQ (rig.colour(), normal); // 1000 ms
    rig.timers.advance (500);
    EXPECT_EQ (rig.colour(), active); // 1500 ms
}

TEST (MenuBarUsbButton, SteadyWhenConnectedAndWhenNoUnitIsThere)
{
    UsbRig rig;
    rig.button.setDeviceAvailable (2);
    // Brings the blink into its on phase first, so the later return to normal shows a real restart
    // from off.
    rig.timers.advance (500);

    rig.button.setConnected (true);
    EXPECT_FALSE (rig.button.isBlinking());
    EXPECT_EQ (rig.colour(), active);
    // Two full intervals pass; a timer left running would have changed the colour on the way.
    rig.timers.advance (1000);
    EXPECT_EQ (rig.colour(), active);

    rig.button.setConnected (false); // a unit is still there: blinking again, from off
    EXPECT_TRUE (rig.button.isBlinking());
    EXPECT_EQ (rig.colour(), normal);

    // Again moved to the on phase, so that removing the unit has to reset the colour and not
    // merely stop the timer.
    rig.timers.advance (500);
    rig.button.setDeviceAvailable (0);
    EXPECT_FALSE (rig.button.isBlinking());
    EXPECT_EQ (rig.colour(), normal);
    rig.timers.advance (1000);
    EXPECT_EQ (rig.colour(), normal);
}

TEST (MenuBarUsbButton, UnchangedStatesRestartNothing)
{
    UsbRig rig;
    rig.button.setDeviceAvailable (1);
    rig.timers.advance (300);
    // At 300 ms the next flip is due at 500. A restart here would push it to 800, and the colour
    // at 500 would still be normal.
    rig.button.setDeviceAvailable (3); // still present: the blink keeps its rhythm
    rig.timers.advance (200);
    EXPECT_EQ (rig.colour(), active);
}

TEST (MenuBarUsbButton, SchemeChangeKeepsTheBlinkPhase)
{
    UsbRig rig;
    rig.button.setDeviceAvailable (1);
    rig.timers.advance (500);

    auto scheme = distinctScheme();
    scheme[MenuBarColourScheme::active] = juce::Colour (0xffff00ff);
    rig.button.setColourScheme (scheme);
    // The blink is in its on phase, so the new active colour must show at once, without waiting
    // for the next flip.
    EXPECT_EQ (rig.colour(), juce::Colour (0xffff00ff));

    // The flip due at 1000 ms still arrives on time, which shows that the timer was not restarted
    // either.
    rig.timers.advance (500);
    EXPECT_EQ (rig.colour(), normal);
}

TEST (MenuBarUsbButton, DrawsTheEmbeddedTrident)
{
    // No shape is set here, so whatever is drawn comes from the button's own construction.
    MenuBarUsbButton button;
    EXPECT_FALSE (button.getShape().isEmpty());
    button.setBounds (0, 0, 40, 40);
    button.setContentHeight (40.0f);
    EXPECT_FALSE (inkBox (paintButton (button, false)).isEmpty());
}
