/*
 * Opens the real editor in a test harness and checks its menu bar in both directions: a press must
 * write a registry value or post a command, and a value written elsewhere must show in the
 * buttons. The fixture opens the window, hands out the bar and keeps a recorder of posted
 * commands; tests about automation add a gesture recorder for one id themselves. Menus are
 * flattened into plain lists and compared whole, and choices go straight to the bar's handler.
 * Posted commands arrive through the message loop, so tests pump messages before reading the
 * recorded names. Icons are compared as outlines fitted to one common box.
 */
#include "editor/MenuBar.h"

#include "chart/ORN_FFT_SettingsWindow.h"
#include "controls/MenuBarShapeButton.h"
#include "core/SharedConstants.h"
#include "support/WindowHarness.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using testing::EditorHarness;

/** Takes every command, newest listener first, and keeps their names. */
struct CommandRecorder : CommandListener
{
    bool commandReceived (const WfCommand& command) override
    {
        names.push_back (command.identifier.toString().toStdString());
        // True reports the command as taken, the answer the bar itself gives for the device
        // selector command and withholds for undo.
        return true;
    }

    std::vector<std::string> names;
};

/** Counts change gestures on one automatable id. */
struct GestureRecorder : WfParamsManager::AutomatableParamListener
{
    // The id is dropped, so a recorder has to be registered for one id at a time. A start is
    // stored as true and an end as false: one complete gesture reads { true, false }.
    void automatableParamGestureChanged (int, bool starting) override { events.push_back (starting); }
    std::vector<bool> events;
};

// A plain copy of what a popup item shows, so that a whole menu can be compared in one
// expectation.
struct MenuItem
{
    int id;
    std::string text;
    // The order counts: item(), separator(), header() and itemsOf() fill these flags by position.
    bool enabled, ticked, separator, header;

    bool operator== (const MenuItem& o) const
    {
        return id == o.id && text == o.text && enabled == o.enabled && ticked == o.ticked && separator == o.separator && header == o.header;
    }
};

// Lets a failed comparison print readable items. The flags come out as digits in the order
// enabled, ticked, separator, header: item (17, "Auto audition", true) prints as {17 "Auto
// audition" 1100}.
std::ostream& operator<< (std::ostream& os, const MenuItem& m)
{
    return os << "{" << m.id << " \"" << m.text << "\" " << m.enabled << m.ticked << m.separator << m.header << "}";
}

// Lists the top level of the menu in display order; the iterator does not descend into submenus
// unless asked to.
std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;

    // next() has to succeed before getItem() may be read, which is why it stands in the loop
    // condition.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        // Separators get id 0 here so that they equal separator() whatever id they carry. Headers
        // keep theirs, which therefore has to be 0 to match header().
        items.push_back ({ i.isSeparator ? 0 : i.itemID, i.text.toStdString(), i.isEnabled, i.isTicked, i.isSeparator, i.isSectionHeader });
    }

    return items;
}

// The parameters run ticked, then enabled, the reverse of the struct, because tests set the tick
// more often. item (100, text, false, false) is thus an unticked, disabled entry.
MenuItem item (int id, std::string text, bool ticked = false, bool enabled = true) { return { id, std::move (text), enabled, ticked, false, false }; }
// Expected as enabled, since that is the default JUCE gives an item and adding a separator leaves
// it alone.
MenuItem separator() { return { 0, "", true, false, true, false }; }
MenuItem header (std::string text) { return { 0, std::move (text), true, false, false, true }; }

/** Presses and releases a bar button as the mouse does. */
void click (juce::Button& b, bool right = false)
{
    const auto mods = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    // A JUCE button fires on a release while the pointer is over it, so press and release share
    // one point well inside.
    const auto centre = b.getLocalBounds().getCentre().toFloat();
    juce::Component& c = b; // the handlers are protected in Button
    c.mouseDown (testing::makeMouseEvent (b, centre, mods));
    c.mouseUp (testing::makeMouseEvent (b, centre, mods));
}

struct MenuBarFixture : ::testing::Test
{
    // The channel count has to be known before the window opens, so it goes to the rig's
    // constructor and not to a later call.
    explicit MenuBarFixture (int channels = 2)
        : rig (channels)
    {
        rig.open();
        // Added after the window has opened, so the recorder is newer than the listeners that
        // opening registers and is asked first. The qualified name picks this function over the
        // addListener that AudioProcessor also has.
        rig.processor->CommandManager::addListener (&commands);
        // Design units, not window pixels. The width gives the buttons real bounds, which click()
        // needs to find their centres.
        bar().setBounds (0, 0, 2664, 50);
    }

    // Members die in reverse order, so commands goes before rig. Without this removal the
    // processor would keep a pointer to a dead listener while the rig shuts down.
    ~MenuBarFixture() override { rig.processor->CommandManager::removeListener (&commands); }

    MenuBar& bar() { return rig.editor->getMenuBar(); }

    EditorHarness rig;
    CommandRecorder commands;
};

TEST_F (MenuBarFixture, ButtonsPostTheirCommands)
{
    // Undo, redo and paste are enabled by these values, and a disabled JUCE button ignores the
    // press.
    rig.set (canUndo, true);
    rig.set (canRedo, true);
    rig.set (canPaste, true);

    for (auto index : { WfMainMenu::undoButton, WfMainMenu::redoButton, WfMainMenu::copyButton, WfMainMenu::pasteButton, WfMainMenu::resetButton })
        click (*bar().getButton (index));

    // Waits for the fifth name; if fewer come, the comparison below fails and prints those that
    // did. It checks the order as well as the names.
    testing::pumpUntil ([&] { return commands.names.size() >= 5; });
    EXPECT_EQ (commands.names, (std::vector<std::string> { "undo", "redo", "copy", "paste", "resetPreset" }));
}

TEST_F (MenuBarFixture, UndoRedoAndPasteFollowTheirValues)
{
    struct Case
    {
        int id, button;
    };

    for (const auto& c : { Case { canUndo, WfMainMenu::undoButton }, Case { canRedo, WfMainMenu::redoButton }, Case { canPaste, WfMainMenu::pasteButton } })
    {
        // False goes first so that the true after it is a real change, whatever value the rig
        // started with.
        rig.set (c.id, false);
        EXPECT_FALSE (bar().getButton (c.button)->isEnabled());
        rig.set (c.id, true);
        EXPECT_TRUE (bar().getButton (c.button)->isEnabled());
    }
}

TEST_F (MenuBarFixture, TogglesWriteTheirValuesAndFollowThem)
{
    struct Case
    {
        juce::Button* button;
        int id;
    };

    for (const auto& c : { Case { &bar().getAnalyserButton(), analyserOnOff }, Case { &bar().getAuditionButton(), auditingOption },
                           Case { &bar().getAnalyserSettingsButton(), analyserSettingsWindowOpen } })
    {
        // Works from whatever value is there. With false, the click must write true at once, and
        // writing false back must turn the button off. For the settings button this also opens and
        // closes its window.
        const auto before = (bool) rig.get (c.id);
        click (*c.button);
        EXPECT_EQ ((bool) rig.get (c.id), ! before) << c.id;
        rig.set (c.id, before);
        EXPECT_EQ (c.button->getToggleState(), before) << c.id;
    }
}

TEST_F (MenuBarFixture, MainMenuItemsInOrder)
{
    // Each value that decides a text or a tick is fixed first, so the expected list does not lean
    // on the defaults.
    rig.set (hintsVisible, true);
    rig.set (quantizeKnobs, false);
    rig.set (auditingOption, true);
    rig.set (analyserOnOff, false);
    rig.set (scaleFactor, 1.25);

    std::vector<MenuItem> expected {
        item (105, "Hide hints", true), separator(), item (16, "Quantize knobs"), item (17, "Auto audition", true),
        item (15, "Recall hardware settings"), separator(), item (103, "Analyser On"), item (102, "Analyser settings"), separator(),
        header ("GUI SIZE:"), item (9, "75%"), item (10, "100%"), item (11, "125%", true), item (12, "150%"),
    };
    // The version entry closes both forms of the menu, so it is appended last, after any extra
    // items.
    auto withVersion = [] (std::vector<MenuItem> items)
    {
        items.push_back (separator());
        items.push_back (item (100, "Plugin version: 1.1.1 build-03-31", false, false));
        return items;
    };

    EXPECT_EQ (itemsOf (*bar().buildMainMenu (false)), withVersion (expected));

    // With true, the two preset file items come in between the sizes and the version; everything
    // before them stays the same.
    auto shifted = expected;
    shifted.push_back (separator());
    shifted.push_back (item (300, "Save preset to file..."));
    shifted.push_back (item (301, "Load preset from file..."));
    EXPECT_EQ (itemsOf (*bar().buildMainMenu (true)), withVersion (shifted));

    // A scale set by the resize corner ticks no size; the other texts follow their values.
    rig.set (scaleFactor, 1.1);
    rig.set (hintsVisible, false);
    rig.set (analyserOnOff, true);
    const auto items = itemsOf (*bar().buildMainMenu (false));
    EXPECT_EQ (items[0], item (105, "Show hints"));
    EXPECT_EQ (items[6], item (103, "Analyser Off", true));

    // Positions 10 to 13 are the four sizes, following the header at 9. A scale of 1.1 lies
    // between 100% and 125% and equals neither.
    for (int i = 10; i <= 13; ++i)
        EXPECT_FALSE (items[(size_t) i].ticked) << items[(size_t) i];
}

TEST_F (MenuBarFixture, MainMenuActions)
{
    bar().mainMenuItemChosen (MenuBar::itemScale150);
    EXPECT_DOUBLE_EQ ((double) rig.get (scaleFactor), 1.5);
    // The window is 1332 wide at scale 1.0, and 1332 x 1.5 = 1998.
    EXPECT_EQ (rig.editor->getWidth(), 1998);

    const auto quantize = (bool) rig.get (quantizeKnobs);
    bar().mainMenuItemChosen (MenuBar::itemQuantize);
    EXPECT_EQ ((bool) rig.get (quantizeKnobs), ! quantize);

    // Starting from false makes the outcome of the toggle known: the value must end up true and
    // the bar's button must follow it.
    rig.set (auditingOption, false);
    bar().mainMenuItemChosen (MenuBar::itemAutoAudition);
    EXPECT_TRUE ((bool) rig.get (auditingOption));
    EXPECT_TRUE (bar().getAuditionButton().getToggleState());

    rig.set (analyserOnOff, false);
    bar().mainMenuItemChosen (MenuBar::itemAnalyserOnOff);
    EXPECT_TRUE ((bool) rig.get (analyserOnOff));
    EXPECT_TRUE (bar().getAnalyserButton().getToggleState());
    EXPECT_TRUE (rig.editor->getChartView().isVisible());

    rig.set (hintsVisible, false);
    bar().mainMenuItemChosen (MenuBar::itemHints);
    EXPECT_TRUE ((bool) rig.get (hintsVisible));
    EXPECT_TRUE (rig.editor->getHintBar().isVisible());

    // The version entry and 0, which JUCE returns for a menu closed without a choice, must post
    // nothing: five ids go in and three names come out. The casts give the list a single element
    // type.
    for (int id : { (int) MenuBar::itemRecallHardware, (int) MenuBar::itemSavePreset, (int) MenuBar::itemLoadPreset, (int) MenuBar::itemVersion, 0 })
        bar().mainMenuItemChosen (id);

    testing::pumpUntil ([&] { return commands.names.size() >= 3; });
    EXPECT_EQ (commands.names, (std::vector<std::string> { "revertHardwareSettings", "Save preset", "Load preset" }));
}

// The settings window and its flag can disagree: a scale choice closes the window but leaves the
// flag and the lit button as they were. The next click toggles the flag from true to false, and
// one more sets it again.
TEST_F (MenuBarFixture, ScaleFromTheMenuKeepsTheSettingsFlagUntilTheNextClick)
{
    bar().mainMenuItemChosen (MenuBar::itemAnalyserSettings);
    ASSERT_TRUE ((bool) rig.get (analyserSettingsWindowOpen));
    ASSERT_TRUE (bar().getAnalyserSettingsButton().getToggleState());

    bar().mainMenuItemChosen (MenuBar::itemScale125);
    EXPECT_FALSE (bar().isAnalyserSettingsWindowOpen());
    EXPECT_TRUE ((bool) rig.get (analyserSettingsWindowOpen));
    EXPECT_TRUE (bar().getAnalyserSettingsButton().getToggleState());

    click (bar().getAnalyserSettingsButton());
    EXPECT_FALSE ((bool) rig.get (analyserSettingsWindowOpen));
    EXPECT_FALSE (bar().getAnalyserSettingsButton().getToggleState());
    click (bar().getAnalyserSettingsButton());
    EXPECT_TRUE ((bool) rig.get (analyserSettingsWindowOpen));
    // The size comes from a static function of the scale alone, so no window is needed. The scale
    // is still 1.25 from the menu choice.
    EXPECT_EQ (MenuBar::getAnalyserSettingsSize ((double) rig.get (scaleFactor)), juce::Rectangle<int> (0, 0, 900, 250));
}

TEST_F (MenuBarFixture, ChoosingAChannelWhileLinkedUnlinksInOneGesture)
{
    // While linked, both channel buttons are lit along with the link button, whichever channel is
    // selected.
    rig.setAutomatable (channelLinked, 1.0f);
    EXPECT_TRUE (bar().getLeftChannelButton().getToggleState());
    EXPECT_TRUE (bar().getRightChannelButton().getToggleState());
    EXPECT_TRUE (bar().getLinkButton().getToggleState());

    GestureRecorder gestures;
    // Registered after the link value has been set up, so that the setup write leaves no events in
    // the record.
    rig.registry().addAutomatableParamListener (&gestures, channelLinked, true);

    // One press does three things: it takes the link from 1 to 0 inside a begin and end pair,
    // leaves the right button alone lit, and selects channel 1.
    click (bar().getRightChannelButton());
    EXPECT_EQ (rig.registry().getAutomatableValue (channelLinked), 0.0f);
    EXPECT_EQ (gestures.events, (std::vector<bool> { true, false }));
    EXPECT_FALSE (bar().getLinkButton().getToggleState());
    EXPECT_FALSE (bar().getLeftChannelButton().getToggleState());
    EXPECT_TRUE (bar().getRightChannelButton().getToggleState());
    EXPECT_EQ ((int) rig.get (selectedChannel), 1);

    // The lit button again: only the selection is written.
    rig.set (selectedChannel, 0);
    // Going to 0 and back lights the right button through the value, so the click below lands on a
    // button that is already on and must not turn it off.
    rig.set (selectedChannel, 1);
    click (bar().getRightChannelButton());
    EXPECT_TRUE (bar().getRightChannelButton().getToggleState());
    EXPECT_EQ ((int) rig.get (selectedChannel), 1);
    // Still the two events of the first click. The link is already 0, so choosing a channel opens
    // no further gesture.
    EXPECT_EQ (gestures.events.size(), 2u);

    click (bar().getLeftChannelButton());
    EXPECT_EQ ((int) rig.get (selectedChannel), 0);
    EXPECT_TRUE (bar().getLeftChannelButton().getToggleState());
    EXPECT_FALSE (bar().getRightChannelButton().getToggleState());

    // The recorder is a local, so it has to leave the registry before the test returns.
    rig.registry().removeAutomatableParamListener (&gestures, channelLinked);
}

TEST_F (MenuBarFixture, LinkButtonLinksInAGesture)
{
    rig.setAutomatable (channelLinked, 0.0f);
    ASSERT_FALSE (bar().getLinkButton().getToggleState());
    GestureRecorder gestures;
    rig.registry().addAutomatableParamListener (&gestures, channelLinked, true);

    // The reverse of choosing a channel: the link goes from 0 to 1 in one gesture and both channel
    // buttons light up, although neither was pressed.
    click (bar().getLinkButton());
    EXPECT_EQ (rig.registry().getAutomatableValue (channelLinked), 1.0f);
    EXPECT_EQ (gestures.events, (std::vector<bool> { true, false }));
    EXPECT_TRUE (bar().getLeftChannelButton().getToggleState());
    EXPECT_TRUE (bar().getRightChannelButton().getToggleState());

    rig.registry().removeAutomatableParamListener (&gestures, channelLinked);
}

TEST_F (MenuBarFixture, DoublePanelButtonSlidesTheSecondPanel)
{
    click (bar().getDoublePanelButton());
    EXPECT_TRUE ((bool) rig.get (doubleWindow));
    // An image stands in for the first panel while the second one slides, so its presence shows
    // that the click began the animated change and did not just write the value.
    EXPECT_NE (rig.editor->getFirstPanelProxy(), nullptr);
    // The slide itself waits for this 250 ms timer. The window has already grown to the two-panel
    // height of 420 by then, so there is room to slide into.
    EXPECT_EQ (rig.timers.getInterval (*rig.editor), 250);
    EXPECT_EQ (rig.editor->getHeight(), 420);
}

TEST_F (MenuBarFixture, SnapshotSelectorAndCaption)
{
    // Snapshots count from 0 in the value and from 1 on screen. 31.7 lands on the last index, 31,
    // and shows as 32; -1 is held at 0 and shows as 1.
    rig.setAutomatable (snapshot, 31.7f);
    EXPECT_EQ (bar().getSnapshotNumber().getText(), "32");
    rig.setAutomatable (snapshot, -1.0f);
    EXPECT_EQ (bar().getSnapshotNumber().getText(), "1");

    GestureRecorder gestures;
    rig.registry().addAutomatableParamListener (&gestures, snapshot, true);
    // The value before the press is -1, which counts as snapshot 0, so one step forward gives 1
    // and not 0.
    click (bar().getNextArrow());
    testing::pumpMessages();
    EXPECT_EQ (rig.registry().getAutomatableValue (snapshot), 1.0f);
    EXPECT_EQ (gestures.events, (std::vector<bool> { true, false }));
    rig.registry().removeAutomatableParamListener (&gestures, snapshot);

    // The caption opens and closes the strip.
    ASSERT_FALSE ((bool) rig.get (snapshotVisible));
    click (bar().getSnapshotLabel());
    EXPECT_TRUE ((bool) rig.get (snapshotVisible));
    EXPECT_EQ (rig.editor->getSnapshotStrip().getSlideState(), WfSnapshotsAnimated::showing);
}

TEST_F (MenuBarFixture, RightClickOnPasteOffersPasteToAll)
{
    rig.set (canPaste, true);
    click (*bar().getButton (WfMainMenu::pasteButton), true);
    // Stops here on null, because the next line dereferences the menu.
    ASSERT_NE (bar().getPasteMenu(), nullptr);
    const auto items = itemsOf (*bar().getPasteMenu());
    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0].text, "Paste to all snapshots");

    juce::PopupMenu::dismissAllActiveMenus();
    // Lets the result of the dismissed menu arrive before the names are read, so the check covers
    // both the right press and the closing: neither may post a paste.
    testing::pumpMessages (2);
    EXPECT_TRUE (commands.names.empty());
}

TEST_F (MenuBarFixture, TakesOnlyTheDeviceSelectorCommand)
{
    EXPECT_TRUE (bar().commandReceived (WfCommand (cmdShowDeviceSelector)));
    // Undo is refused although the bar's own button posts it, which leaves it to the other
    // listeners.
    EXPECT_FALSE (bar().commandReceived (WfCommand (cmdUndo)));
    // The accepted command brings up a popup, which has to go before the window does.
    juce::PopupMenu::dismissAllActiveMenus();
}

//==============================================================================
struct OneChannelMenuBar : MenuBarFixture
{
    // The count has to travel through the base constructor, since its body already opens the
    // window.
    OneChannelMenuBar() : MenuBarFixture (1) {}
};

TEST_F (OneChannelMenuBar, ChannelButtonsShowTheBoundHalf)
{
    // Linking and the double panel both need a second channel. The list type is spelled out
    // because buttons of different classes would not deduce to one.
    for (juce::Button* b : std::initializer_list<juce::Button*> { &bar().getLinkButton(), &bar().getDoublePanelButton() })
        EXPECT_FALSE (b->isEnabled());

    // The half is chosen before the connection is reported: 1 stands for the right button and 0
    // for the left. Further down the half changes while connected, and the enabled button has to
    // move with it.
    rig.set (connectedDevChannel, 1);
    rig.set (isConnected, true);
    EXPECT_TRUE (bar().getRightChannelButton().isEnabled());
    EXPECT_TRUE (bar().getRightChannelButton().getToggleState());
    EXPECT_FALSE (bar().getLeftChannelButton().isEnabled());

    rig.set (connectedDevChannel, 0);
    EXPECT_TRUE (bar().getLeftChannelButton().isEnabled());
    EXPECT_FALSE (bar().getRightChannelButton().isEnabled());

    // The main menu is the same as for two channels.
    EXPECT_EQ (itemsOf (*bar().buildMainMenu (false)).size(), 16u);
}
} // namespace

namespace
{
TEST_F (MenuBarFixture, SettingsButtonOpensTheAnalyserSettingsWindowAndItsCloseClearsTheFlag)
{
    // Set before the window exists, so the check is on the size it opens with and not on a later
    // resize.
    rig.set (scaleFactor, 1.25);
    click (bar().getAnalyserSettingsButton());
    ASSERT_TRUE (bar().isAnalyserSettingsWindowOpen());

    // The bar hands out a more general type; the cast gives access to the content and the close
    // button, and null fails the assertion below.
    auto* window = dynamic_cast<ORN_FFT_SettingsWindow*> (bar().getAnalyserSettingsWindow());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "WF vORN Analyser Settings");
    EXPECT_TRUE (window->isOnDesktop());
    // round (720 * 1.25) x round (200 * 1.25) of content.
    EXPECT_EQ (window->getContentComponent()->getWidth(), 900);
    EXPECT_EQ (window->getContentComponent()->getHeight(), 250);

    // Its own close button: the window goes, the flag and the button follow.
    window->closeButtonPressed();
    // From here on the window pointer must not be used, so the checks ask the bar.
    EXPECT_FALSE (bar().isAnalyserSettingsWindowOpen());
    EXPECT_FALSE ((bool) rig.get (analyserSettingsWindowOpen));
    EXPECT_FALSE (bar().getAnalyserSettingsButton().getToggleState());

    // Setting the flag from elsewhere opens it again; clearing it closes it.
    rig.set (analyserSettingsWindowOpen, true);
    // The flag drives the window, not just the button: no click is involved here.
    EXPECT_TRUE (bar().isAnalyserSettingsWindowOpen());
    rig.set (analyserSettingsWindowOpen, false);
    EXPECT_FALSE (bar().isAnalyserSettingsWindowOpen());
}

TEST_F (MenuBarFixture, AnalyserSettingsKnobsTakeTheWindowsModifierKeys)
{
    // The AAX module's pair: reset with alt, fine with ctrl.
    constexpr int alt = juce::ModifierKeys::altModifier, ctrl = juce::ModifierKeys::ctrlModifier;
    // Given before the click, so the settings window is opened with this pair already in place.
    bar().setModifierPair (alt, ctrl);
    click (bar().getAnalyserSettingsButton());
    auto* window = dynamic_cast<ORN_FFT_SettingsWindow*> (bar().getAnalyserSettingsWindow());
    ASSERT_NE (window, nullptr);
    auto& content = window->getContent();

    // RESOLUTION steps whole orders and keeps shift as its fine key.
    EXPECT_EQ (content.resolution.resetModifier, alt);
    EXPECT_EQ (content.resolution.fineModifier, (int) juce::ModifierKeys::shiftModifier);

    for (auto* knob : { &content.speed, &content.slope, &content.zoom })
    {
        // The knob's label is added to the message because the loop would otherwise not tell which
        // knob failed.
        EXPECT_EQ (knob->resetModifier, alt) << knob->getNameLabel().getText();
        EXPECT_EQ (knob->fineModifier, ctrl) << knob->getNameLabel().getText();
    }

    // An alt press on SPEED brings back its 75 %.
    rig.set (analyserSpeed, 0.2);
    testing::pumpMessages (2);
    juce::Component& speed = content.speed;
    const auto centre = speed.getLocalBounds().getCentre().toFloat();
    // The reset gesture is a left press with the alt key held, so both flags go into the event.
    const auto mods = juce::ModifierKeys (alt | juce::ModifierKeys::leftButtonModifier);
    speed.mouseDown (testing::makeMouseEvent (speed, centre, mods));
    speed.mouseUp (testing::makeMouseEvent (speed, centre, mods));
    // Polled, since the value need not be back right after the press. The comparison allows 1e-9
    // because the value is a double.
    EXPECT_TRUE (testing::pumpUntil ([&] { return std::abs ((double) rig.get (analyserSpeed) - 0.75) < 1.0e-9; }, 60000));
}

/** The path fitted into a 100 x 100 box, its proportions kept, as a list of points. */
std::vector<float> fittedPoints (const juce::Path& path)
{
    auto fitted = path;
    // Takes position and size out of the comparison, leaving the shape. An outline 20 wide and 10
    // high is scaled by 5 to 100 x 50, wherever it stood before.
    fitted.applyTransform (path.getTransformToScaleToFit (0.0f, 0.0f, 100.0f, 100.0f, true));
    std::vector<float> points;

    // Each element adds seven values: its type, then three coordinate pairs. With the type
    // included, a line and a curve through the same points still differ.
    for (juce::Path::Iterator it (fitted); it.next();)
        for (auto v : { (float) it.elementType, it.x1, it.y1, it.x2, it.y2, it.x3, it.y3 })
            points.push_back (v);

    return points;
}

::testing::AssertionResult sameOutline (const juce::Path& shown, const char* data, int size)
{
    juce::Path embedded;
    embedded.loadPathFromData (data, (size_t) size);
    const auto a = fittedPoints (shown), b = fittedPoints (embedded);

    // Checked first because the loop below indexes both lists by the length of the first.
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << a.size() << " path values against " << b.size() << " embedded";

    // The tolerance is 0.01 in a box of 100, enough for float rounding after two different
    // scalings. The reported index splits by seven: value 16 is 2 x 7 + 2, the y1 of the third
    // element.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > 0.01f)
            return ::testing::AssertionFailure() << "value " << i << ": " << a[i] << " against " << b[i];

    return ::testing::AssertionSuccess();
}

TEST_F (MenuBarFixture, EveryIconIsItsEmbeddedOutline)
{
    // Ties a button of the bar to the number that loads its icon and to the embedded data expected
    // for both.
    struct Icon
    {
        MenuBarShapeButton* button;
        int number;
        const char* data;
        int size;
    };

    const Icon icons[] {
        { &bar().getDoublePanelButton(), 0, WfResources::doublePanel_path, WfResources::doublePanel_pathSize },
        { &bar().getAnalyserSettingsButton(), 1, WfResources::analyserSettings_path, WfResources::analyserSettings_pathSize },
        { &bar().getAnalyserButton(), 2, WfResources::analyser_path, WfResources::analyser_pathSize },
        { &bar().getLeftChannelButton(), 3, WfResources::leftChannel_path, WfResources::leftChannel_pathSize },
        { &bar().getRightChannelButton(), 4, WfResources::rightChannel_path, WfResources::rightChannel_pathSize },
        { &bar().getLinkButton(), 5, WfResources::link_path, WfResources::link_pathSize },
        { &bar().getAuditionButton(), 6, WfResources::audition_path, WfResources::audition_pathSize },
        { &bar().getPreviousPresetButton(), 7, WfResources::arrowPrevious_path, WfResources::arrowPrevious_pathSize },
        { &bar().getNextPresetButton(), 8, WfResources::arrowNext_path, WfResources::arrowNext_pathSize },
    };

    for (const auto& icon : icons)
    {
        // As loaded, and as the laid-out bar shows it.
        MenuBarShapeButton fresh;
        // A bare button is enough here, as the loader is static and needs no bar.
        MenuBar::loadIconPath (icon.number, fresh);
        EXPECT_TRUE (sameOutline (fresh.getShape(), icon.data, icon.size)) << "icon " << icon.number;
        EXPECT_TRUE (sameOutline (icon.button->getShape(), icon.data, icon.size)) << "icon " << icon.number;
    }

    // The framework strip's icons come from theirs as well.
    EXPECT_TRUE (sameOutline (dynamic_cast<MenuBarShapeButton&> (*bar().getButton (WfMainMenu::undoButton)).getShape(),
                              WfResources::undo_path, WfResources::undo_pathSize));
    EXPECT_TRUE (sameOutline (bar().getUsbButton().getShape(), WfResources::usb_path, WfResources::usb_pathSize));

    // Any other number leaves the button as it was.
    MenuBarShapeButton untouched;
    // 9 is just past the last icon and -1 just before the first. The button starts with an empty
    // shape, so a shape that is still empty shows that neither call loaded anything.
    MenuBar::loadIconPath (9, untouched);
    MenuBar::loadIconPath (-1, untouched);
    EXPECT_TRUE (untouched.getShape().isEmpty());
}
} // namespace
