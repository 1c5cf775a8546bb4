/*
 * Checks the main menu strip: stepping and clamping of the snapshot index, clicks on its buttons
 * and labels, its layout and its colours. Tests that click put the strip into a MenuWindow, a
 * desktop window whose peer is fed mouse events, so they need a display. The others build a bare
 * RecordingMenu and call it directly, with no window. In both cases the hooks that would open
 * menus write to a string list, which the button test reads back.
 */
#include "controls/WfMainMenu.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
/** A strip whose hooks record that they ran. */
struct RecordingMenu : WfMainMenu
{
    // Takes the place of the strip's hook, so a click adds a line here and opens nothing; the test
    // compares both the words and their order.
    void showMainMenu() override { calls.add ("main menu"); }
    void showDeviceMenu() override { calls.add ("device menu"); }
    juce::StringArray calls;
};

/** The strip in a real window, clicked through the window's peer as the mouse would. */
struct MenuWindow
{
    MenuWindow()
    {
        window.setSize (1332, 80);
        // The strip takes the top 40 of the window's 80 pixels, which leaves a bare area below it
        // where the pointer can rest between clicks.
        window.addAndMakeVisible (menu);
        menu.setBounds (0, 0, 1332, 40);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
    }

    // Sends a press, a release and a move through the peer. If there is no peer, the ASSERT ends
    // this helper alone, since it returns from the function it stands in; the calling test then
    // goes on to its own checks.
    void click (juce::Component& target, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr) << "a display is needed (run under xvfb-run)";
        // The peer works in window coordinates, so the centre of the target is converted from the
        // target's own space.
        const auto position = window.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();

        // The first pass has the button down and the second has none, which makes a press and a
        // release. Every event comes 300 ms after the last, so with the move below, presses lie
        // 900 ms apart: the first at 100300, the next at 101200.
        for (const auto mods : { buttons, juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    timeMs += 300);

        // Move away, so that the next click is a fresh one.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 1.0f, 70.0f }, {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                timeMs += 300);
    }

    // Declared before menu and so destroyed after it: the menu leaves its parent while the parent
    // still exists.
    juce::Component window;
    RecordingMenu menu;
    juce::int64 timeMs = 100000;
};

/** A look-and-feel that brings its own strip colours. */
struct SchemedLookAndFeel : juce::LookAndFeel_V4, MenuBarColourSchemeHolder
{
    // The four values differ from the defaults checked in the colour test, so a match there shows
    // that the scheme was read.
    SchemedLookAndFeel()
    {
        menuBarColourScheme[MenuBarColourScheme::backgroundTop] = juce::Colour (0xff102030);
        menuBarColourScheme[MenuBarColourScheme::backgroundBottom] = juce::Colour (0xff405060);
        menuBarColourScheme[MenuBarColourScheme::toggled] = juce::Colour (0xfffee205);
        menuBarColourScheme[MenuBarColourScheme::normal] = juce::Colour (0xff112233);
    }
};
} // namespace

TEST (WfMainMenu, ArrowsStepTheSnapshotWithinItsRangeAndAlwaysReport)
{
    MenuWindow rig;
    std::vector<int> reported;
    rig.menu.snapshotChangedCallback = [&] (int index) { reported.push_back (index); };

    rig.click (rig.menu.getPreviousArrow()); // at 0 already
    EXPECT_EQ (rig.menu.getSnapshotIndex(), 0);

    rig.click (rig.menu.getNextArrow());
    EXPECT_EQ (rig.menu.getSnapshotIndex(), 1);
    EXPECT_EQ (rig.menu.getSnapshotNumber().getText(), "2");

    // Jumps to the upper end without a click. This reports nothing, which is why the list below
    // holds 31 once, from the arrow click that follows.
    rig.menu.setSnapshotIndex (31);
    rig.click (rig.menu.getNextArrow()); // at 31 already
    EXPECT_EQ (rig.menu.getSnapshotIndex(), 31);
    EXPECT_EQ (rig.menu.getSnapshotNumber().getText(), "32");

    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ (reported, (std::vector<int> { 0, 1, 31 }));
}

TEST (WfMainMenu, SetSnapshotIndexClampsAndRunsNoCallback)
{
    RecordingMenu menu;
    int callbacks = 0;
    menu.snapshotChangedCallback = [&] (int) { ++callbacks; };

    // The number shown is the clamped index plus one: 40 is held at 31 and shows 32, -3 is held at
    // 0 and shows 1. One menu serves all cases, so each starts from the index the last one left.
    const std::pair<int, const char*> cases[] { { 40, "32" }, { -3, "1" }, { 0, "1" }, { 31, "32" }, { 9, "10" } };

    for (const auto& [index, shown] : cases)
    {
        menu.setSnapshotIndex (index);
        EXPECT_EQ (menu.getSnapshotNumber().getText(), shown) << index;
    }

    EXPECT_EQ (callbacks, 0);
    EXPECT_EQ (menu.getSnapshotLabel().getText(), "Snapshot:");
}

TEST (WfMainMenu, RightClickIsVisibleToTheClickAction)
{
    MenuWindow rig;
    auto* paste = rig.menu.getButton (WfMainMenu::pasteButton);
    juce::StringArray events;

    paste->onMouseDown = [&] (const juce::MouseEvent&) { events.add ("down"); };
    paste->onMouseUp = [&] { events.add ("up"); };
    // Runs between the press and release hooks, so the action can still ask which button was used.
    // The answer belongs to the latest click: after the left click it is false again.
    paste->onClick = [&] { events.add (paste->isRightButtonEvent() ? "right click" : "left click"); };

    rig.click (*paste, juce::ModifierKeys::rightButtonModifier);
    rig.click (*paste, juce::ModifierKeys::leftButtonModifier);

    EXPECT_EQ (events, juce::StringArray ({ "down", "right click", "up", "down", "left click", "up" }));
    EXPECT_FALSE (paste->isRightButtonEvent());
}

TEST (WfMainMenu, MenuAndUsbButtonsOpenTheirMenusAndTheLabelRunsItsCallback)
{
    MenuWindow rig;
    int labelClicks = 0;

    rig.click (*rig.menu.getButton (WfMainMenu::menuButton));
    rig.click (*rig.menu.getButton (WfMainMenu::usbButton));
    rig.click (rig.menu.getSnapshotLabel()); // no callback set: nothing happens

    // The click above came before this callback was set and is not made up for, so the count ends
    // at 1.
    rig.menu.snapshotLabelCallback = [&] { ++labelClicks; };
    rig.click (rig.menu.getSnapshotLabel());

    EXPECT_EQ (rig.menu.calls, juce::StringArray ({ "main menu", "device menu" }));
    EXPECT_EQ (labelClicks, 1);
}

TEST (WfMainMenu, LaysTheStripOutAroundACentredGroup)
{
    RecordingMenu menu;
    constexpr int h = 40;
    menu.setBounds (0, 0, 1332, h);

    // gap stands between the four groups: undo and redo, the snapshot controls, copy and paste,
    // reset. pad is what a text button adds to the width of its text.
    const auto gap = juce::roundToInt (0.8 * h); // 32
    const auto pad = h - juce::roundToInt (0.6 * h); // 16

    EXPECT_EQ (menu.getButton (WfMainMenu::menuButton)->getBounds(), juce::Rectangle<int> (0, 0, h, h));
    // This button starts 48 pixels before the right edge but is 40 wide, which leaves 8 free,
    // while the menu button touches the left edge.
    EXPECT_EQ (menu.getButton (WfMainMenu::usbButton)->getBounds(), juce::Rectangle<int> (1332 - 48, 0, h, h));

    auto* undo = menu.getButton (WfMainMenu::undoButton);
    auto* redo = menu.getButton (WfMainMenu::redoButton);
    auto* copy = menu.getButton (WfMainMenu::copyButton);
    auto* paste = menu.getButton (WfMainMenu::pasteButton);
    auto* reset = menu.getButton (WfMainMenu::resetButton);

    EXPECT_EQ (undo->getWidth(), h);
    EXPECT_EQ (redo->getX(), undo->getRight());
    EXPECT_EQ (menu.getSnapshotLabel().getX(), redo->getRight() + gap);
    EXPECT_EQ (menu.getPreviousArrow().getX(), menu.getSnapshotLabel().getRight());
    EXPECT_EQ (menu.getSnapshotNumber().getX(), menu.getPreviousArrow().getRight());
    EXPECT_EQ (menu.getNextArrow().getX(), menu.getSnapshotNumber().getRight());
    EXPECT_EQ (copy->getX(), menu.getNextArrow().getRight() + gap);
    EXPECT_EQ (paste->getX(), copy->getRight());
    EXPECT_EQ (reset->getX(), paste->getRight() + gap);

    // Text buttons are their text's width at 0.6 h plus the padding.
    EXPECT_EQ (copy->getWidth(), pad + copy->getWidthForHeight (0.6f * h));
    // The line above would also hold if the text measured 0 wide, so this asks for some real text
    // width.
    EXPECT_GT (copy->getWidth(), pad);

    // The group from undo to reset is centred in the strip.
    EXPECT_NEAR (undo->getX(), 1332 - reset->getRight(), 1);

    for (int i = 0; i < WfMainMenu::numButtons; ++i)
    {
        EXPECT_EQ (menu.getButton (i)->getY(), 0) << i;
        EXPECT_EQ (menu.getButton (i)->getHeight(), h) << i;
    }

    // Icons are fitted into (m, m, width - 2m, content height) with m = (h - content height) / 2:
    // the tall arrows take the full 0.4 h; the wide undo arrow fills the 0.75 h box's width.
    EXPECT_FLOAT_EQ (menu.getPreviousArrow().getShape().getBounds().getHeight(), 0.4f * h);
    // The cast is not checked at run time and relies on undo being a MenuBarShapeButton. At h = 40
    // its content is 30 high, so m = 5 and the icon sits in a 30 by 30 box around y = 20.
    const auto undoIcon = static_cast<MenuBarShapeButton*> (undo)->getShape().getBounds();
    EXPECT_FLOAT_EQ (undoIcon.getWidth(), 0.75f * h);
    EXPECT_LE (undoIcon.getHeight(), 0.75f * h);
    EXPECT_NEAR (undoIcon.getCentreY(), h / 2.0f, 0.01f);
}

TEST (WfMainMenu, ColoursComeFromTheLookAndFeelOrTheDefaults)
{
    RecordingMenu menu;
    menu.setBounds (0, 0, 400, 40);

    // Calling paint() directly leaves out the child buttons, so the pixels read below belong to
    // the strip's own background.
    const auto render = [&]
    {
        juce::Image image (juce::Image::ARGB, 400, 40, true);
        juce::Graphics g (image);
        menu.paint (g);
        return image;
    };

    EXPECT_EQ (render().getPixelAt (200, 0), juce::Colour (0xff252629));
    EXPECT_EQ (menu.getButton (WfMainMenu::copyButton)->getCurrentColour(), juce::Colour (0xffb3b6bd));
    EXPECT_EQ (menu.getButton (WfMainMenu::copyButton)->getToggledColour(), juce::Colour (0xffd63232));
    EXPECT_EQ (menu.getSnapshotNumber().getDisabledColour(), juce::Colour (0xff51565f));
    EXPECT_EQ (menu.getUsbButton().getCurrentColour(), juce::Colour (0xffb3b6bd));

    SchemedLookAndFeel lookAndFeel;
    menu.setLookAndFeel (&lookAndFeel);

    const auto image = render();
    EXPECT_EQ (image.getPixelAt (200, 0), juce::Colour (0xff102030)); // top of the gradient
    // Blue runs from 0x30 at the top to 0x60 at the bottom, so an even blend three quarters of the
    // way down gives about 0x54.
    EXPECT_GT (image.getPixelAt (200, 30).getBlue(), 0x40);           // towards the bottom colour
    EXPECT_EQ (menu.getButton (WfMainMenu::copyButton)->getToggledColour(), juce::Colour (0xfffee205));
    EXPECT_EQ (menu.getNextArrow().getCurrentColour(), juce::Colour (0xff112233));

    // lookAndFeel is declared after menu and destroyed first, so the menu has to drop its pointer
    // to it here.
    menu.setLookAndFeel (nullptr);
}
