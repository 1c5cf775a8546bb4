/*
 * Connects the top bar's buttons, preset box and pop-up menus to the parameter registry, the
 * processor's command queue and the editor. A click goes out as a registry write or a posted
 * command; changes come back through the listener callbacks, which set the buttons without
 * notification so that nothing is written a second time. The bus count decides whether the link,
 * channel and double-panel buttons can be operated or the channel pair just displays the connected
 * device's channel. With two buses, one rule derives the lit channel buttons from the link
 * parameter and the selected channel. The analyser settings window is held by a weak pointer, so
 * this code deletes it explicitly.
 */
#include "editor/MenuBar.h"

#include "chart/ORN_FFT_SettingsWindow.h"
#include "core/SharedConstants.h"
#include "editor/ORNqAudioProcessorEditor.h"

#include <BinaryData.h>

#include <cmath>
#include <iterator>
#include <utility>

namespace
{
// Automatable and non-automatable parameters are separate kinds of id, so setHintParameter is told
// which kind the number passed with it belongs to.
constexpr int hintAutomatable = automatableParamId;
constexpr int hintNonAutomatable = nonAutomatableParamId;

// Fallback colours, used by lookAndFeelChanged when the current look-and-feel is not a
// MenuBarColourSchemeHolder.
MenuBarColourScheme getBarScheme()
{
    MenuBarColourScheme scheme;
    // Top and bottom hold the same colour, so a gradient drawn between them comes out flat.
    scheme[MenuBarColourScheme::backgroundTop] = juce::Colour (0xff252629);
    scheme[MenuBarColourScheme::backgroundBottom] = juce::Colour (0xff252629);
    scheme[MenuBarColourScheme::unused] = juce::Colour (0x00000000);
    scheme[MenuBarColourScheme::toggled] = juce::Colour (0xfffee205);
    scheme[MenuBarColourScheme::normal] = juce::Colour (0xffb3b6bd);
    scheme[MenuBarColourScheme::disabled] = juce::Colour (0xff51565f);
    scheme[MenuBarColourScheme::active] = juce::Colour (0xff0092ff);
    return scheme;
}
} // namespace

//==============================================================================
void MenuBar::loadIconPath (int n, MenuBarShapeButton& button)
{
    // In the order of the icon numbers; the preset arrows are the snapshot selector's.
    static const std::pair<const char*, int> outlines[] {
        { WfResources::doublePanel_path, WfResources::doublePanel_pathSize },
        { WfResources::analyserSettings_path, WfResources::analyserSettings_pathSize },
        { WfResources::analyser_path, WfResources::analyser_pathSize },
        { WfResources::leftChannel_path, WfResources::leftChannel_pathSize },
        { WfResources::rightChannel_path, WfResources::rightChannel_pathSize },
        { WfResources::link_path, WfResources::link_pathSize },
        { WfResources::audition_path, WfResources::audition_pathSize },
        { WfResources::arrowPrevious_path, WfResources::arrowPrevious_pathSize },
        { WfResources::arrowNext_path, WfResources::arrowNext_pathSize },
    };

    // Valid numbers are 0 to 8. Anything else returns before the button is touched, so it keeps
    // the shape it had.
    if (n < 0 || n >= (int) std::size (outlines))
        return;

    // The false makes the stream read the resource bytes in place instead of copying them. That
    // works because the data is static and the stream ends with this function.
    juce::MemoryInputStream stream (outlines[n].first, (size_t) outlines[n].second, false);
    juce::Path p;
    p.loadPathFromStream (stream);
    button.setShape (p);
}

//==============================================================================
MenuBar::MenuBar (ORNqAudioProcessorEditor* e, ORNqProcessorServices& p, ORNqParamsManager& r, juce::LookAndFeel& laf,
                  WfTimerService* timers)
    : menuLookAndFeel (laf)
    , editor (e)
    , processor (p)
    , registry (r)
{
    setComponentID ("MenuBar");

    if (timers != nullptr)
        setTimerService (*timers);

    // The numbers index the table in loadIconPath, not the order on screen: 5 is the link icon,
    // for instance. Reordering the table means changing these calls and the two for the preset
    // arrows.
    loadIconPath (0, doublePanelButton);
    loadIconPath (5, linkButton);
    loadIconPath (3, leftChannelButton);
    loadIconPath (4, rightChannelButton);
    loadIconPath (6, auditionButton);
    loadIconPath (2, analyserButton);
    loadIconPath (1, analyserSettingsButton);

    deviceMenuLookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff303030));
    deviceMenuLookAndFeel.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1e1e1e));

    // Preset box
    presetNameButton.setText ("Default");
    loadIconPath (7, previousPresetButton);
    loadIconPath (8, nextPresetButton);

    // The casts give the list one element type, since the arrows and the name button are of
    // different classes.
    for (auto* b : { static_cast<juce::Component*> (&previousPresetButton), static_cast<juce::Component*> (&presetNameButton),
                     static_cast<juce::Component*> (&nextPresetButton) })
        addAndMakeVisible (b);

    previousPresetButton.onClick = [this] { previousPreset(); };
    presetNameButton.onClick = [this] { showPresetMenu(); };
    nextPresetButton.onClick = [this] { nextPreset(); };
    // Refreshed before the selectedPreset listener is added further down, because that callback
    // looks the preset up by its index in the list.
    refreshPresetList();

    getButton (undoButton)->onClick = [this] { post ("undo"); };
    getButton (redoButton)->onClick = [this] { post ("redo"); };
    getButton (copyButton)->onClick = [this] { post ("copy"); };
    getButton (pasteButton)->onClick = [this] { pasteButtonClicked(); };
    getButton (resetButton)->onClick = [this] { post ("resetPreset"); };

    // With this set, JUCE flips the toggle state before it calls onClick, so the handler reads the
    // new state and can write it straight to the registry. The other toggling buttons rely on the
    // same order.
    analyserButton.setClickingTogglesState (true);
    analyserButton.setHintParameter (&registry, hintNonAutomatable, analyserOnOff);
    analyserButton.onClick = [this] { registry.setNonAutomatableValue (this, analyserOnOff, analyserButton.getToggleState()); };
    addAndMakeVisible (analyserButton);

    analyserSettingsButton.setClickingTogglesState (true);
    analyserSettingsButton.setHintParameter (&registry, hintNonAutomatable, analyserSettingsWindowOpen);
    analyserSettingsButton.onClick = [this]
    {
        const auto open = analyserSettingsButton.getToggleState();
        // The flag is written first and the window follows it, so the registry already holds the
        // new state while the window is being built.
        registry.setNonAutomatableValue (this, analyserSettingsWindowOpen, open);
        openAnalyserSettings (open);
    };
    addAndMakeVisible (analyserSettingsButton);

    auditionButton.setClickingTogglesState (true);
    auditionButton.setHintParameter (&registry, hintNonAutomatable, auditingOption);
    auditionButton.onClick = [this] { registry.setNonAutomatableValue (this, auditingOption, auditionButton.getToggleState()); };
    addAndMakeVisible (auditionButton);

    // Begin, set and end form one complete gesture, so picking a snapshot reaches the registry as
    // a single finished edit.
    snapshotChangedCallback = [this] (int index)
    {
        registry.beginChangeGesture (this, snapshot);
        registry.setAutomatableValue (this, snapshot, (float) index);
        registry.endChangeGesture (this, snapshot);
    };

    // The caption is the strip's switch.
    snapshotLabelCallback = [this]
    {
        if (editor != nullptr)
            editor->toggleSnapshotStrip();
    };

    // Link and double-panel toggle on every click. The left and right buttons get no such setting
    // here, because theirs changes with their lit state, in applyChannelRule and
    // channelButtonClicked.
    linkButton.setClickingTogglesState (true);
    linkButton.setHintParameter (&registry, hintAutomatable, channelLinked);
    leftChannelButton.setHintParameter (&registry, hintNonAutomatable, selectedChannel);
    rightChannelButton.setHintParameter (&registry, hintNonAutomatable, selectedChannel);
    doublePanelButton.setClickingTogglesState (true);
    doublePanelButton.setHintParameter (&registry, hintNonAutomatable, doubleWindow);

    for (auto* b : { &linkButton, &leftChannelButton, &rightChannelButton, &doublePanelButton })
        addAndMakeVisible (b);

    // Passing false asks for an immediate callback, so these registrations also load the bar's
    // starting state. This one leads to followBusCount, which installs the channel button handlers
    // and adds the listeners that depend on the bus count.
    registry.addNonAutomatableParamListener (this, processorBusCount, false);
    registry.addAutomatableParamListener (this, snapshot, false);

    for (auto id : { isConnected, canUndo, canRedo, canPaste, auditingOption, analyserOnOff })
        registry.addNonAutomatableParamListener (this, id, false);

    // Not called at once: a new window must not reopen the settings window.
    registry.addNonAutomatableParamListener (this, analyserSettingsWindowOpen, true);
    registry.addNonAutomatableParamListener (this, selectedPreset, false);

    processor.getCommandManager().addListener (this);

    // The instance can be null, so each later use is guarded. The reference added here is given
    // back in the destructor.
    if ((hidManager = ORNqHidManager::getInstance()) != nullptr)
    {
        hidManager->addRef();
        hidManager->addConnectionListListener (this);
    }

    // followBusCount also calls this, but during registration above, before hidManager was
    // assigned. This call runs with the manager in place.
    connectionListChanged();
    // JUCE calls this when a look-and-feel changes, not on construction, so the first colours are
    // applied by hand.
    lookAndFeelChanged();
}

MenuBar::~MenuBar()
{
    // Runs first, while the bar's members still exist for any menu on screen. The call closes
    // every active JUCE menu in the process, hence the test that this bar has built one at all.
    if (mainMenu != nullptr || presetMenu != nullptr || pasteMenu != nullptr || deviceMenu != nullptr)
        juce::PopupMenu::dismissAllActiveMenus();

    // Both listener sets from followBusCount are removed here, whichever of them is current, so
    // the destructor need not know the last bus count.
    registry.removeAutomatableParamListener (this, snapshot);
    registry.removeAutomatableParamListener (this, channelLinked);

    for (auto id : { isConnected, canUndo, canRedo, canPaste, auditingOption, analyserOnOff, analyserSettingsWindowOpen, selectedPreset,
                     processorBusCount, selectedChannel, doubleWindow, connectedDevChannel })
        registry.removeNonAutomatableParamListener (this, id);

    processor.getCommandManager().removeListener (this);

    if (hidManager != nullptr)
    {
        // Stop listening before giving up the reference, as the manager may not outlive the
        // release.
        hidManager->removeConnectionListListener (this);
        hidManager->release();
    }

    // settingsWindow is a weak pointer and would not delete the window, which was given a pointer
    // to the registry. If the window has already gone, getComponent returns null and nothing
    // happens.
    if (auto* window = settingsWindow.getComponent())
        delete window;

    deviceMenu.reset();
    presetMenu.reset();
    pasteMenu.reset();
    mainMenu.reset();
}

void MenuBar::post (const char* commandName)
{
    // Ownership of the command passes to the manager. The command carries just its name, which
    // receivers compare with the identifiers they handle, as commandReceived does.
    processor.getCommandManager().postCommand (std::make_unique<WfCommand> (juce::Identifier (commandName)));
}

//==============================================================================
void MenuBar::pasteButtonClicked()
{
    // A left click pastes at once; a right click falls through to the menu offering all snapshots.
    if (! getButton (pasteButton)->isRightButtonEvent())
    {
        post ("paste");
        return;
    }

    // An earlier menu may still be open, so it is dismissed before its object is replaced below.
    if (pasteMenu != nullptr)
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pasteMenu->clear();
    }

    pasteMenu = std::make_unique<juce::PopupMenu>();
    pasteMenu->addItem ("Paste to all snapshots", [this] { post ("pasteToAll"); });
    pasteMenu->setLookAndFeel (&menuLookAndFeel);
    pasteMenu->showMenuAsync (juce::PopupMenu::Options().withTargetComponent (getButton (pasteButton)));
}

void MenuBar::installButtonCallbacks (bool twoChannels)
{
    // Called from followBusCount whenever the bus count is reported. All four buttons are first
    // reset to empty handlers, so going from two channels to one leaves no handler behind that
    // could still write to the registry.
    twoChannelButtons = twoChannels;

    for (auto* b : { &linkButton, &leftChannelButton, &rightChannelButton, &doublePanelButton })
    {
        b->setEnabled (twoChannels);
        b->onClick = [] {};
        b->onMouseDown = [] (const juce::MouseEvent&) {};
        b->onMouseUp = [] {};
    }

    if (! twoChannels)
        return;

    // The gesture opens on press, the value is written in onClick and the gesture closes on
    // release. This needs the button to run onClick before onMouseUp; otherwise the write would
    // fall outside the gesture.
    linkButton.onMouseDown = [this] (const juce::MouseEvent&) { registry.beginChangeGesture (this, channelLinked); };
    linkButton.onClick = [this] { linkButtonClicked(); };
    linkButton.onMouseUp = [this] { registry.endChangeGesture (this, channelLinked); };

    for (auto* b : { &leftChannelButton, &rightChannelButton })
    {
        const auto channel = b == &leftChannelButton ? 0 : 1;

        b->onMouseDown = [this] (const juce::MouseEvent&)
        {
            // Pressing a channel button while linked will break the link, which is an edit of
            // channelLinked and needs a gesture. With the link off there is nothing to edit, so no
            // gesture opens and the flag stays false.
            if (juce::roundToInt (registry.getAutomatableValue (channelLinked)) != 0)
            {
                registry.beginChangeGesture (this, channelLinked);
                linkGestureOpen = true;
            }
        };
        b->onClick = [this, channel] { channelButtonClicked (channel); };
        b->onMouseUp = [this]
        {
            // The flag is tested rather than the parameter, because the click has changed the
            // parameter by now: link is 1 on press, channelButtonClicked writes 0, and the release
            // must still close the gesture.
            if (linkGestureOpen)
            {
                linkGestureOpen = false;
                registry.endChangeGesture (this, channelLinked);
            }
        };
    }

    doublePanelButton.onClick = [this]
    {
        const auto on = doublePanelButton.getToggleState();
        // The editor is named as the source of this write and is then told directly in the call
        // below.
        registry.setNonAutomatableValue (editor, doubleWindow, on);

        if (editor != nullptr)
            editor->setDoublePanel (on, true);
    };
}

void MenuBar::linkButtonClicked()
{
    registry.setAutomatableValue (this, channelLinked, linkButton.getToggleState() ? 1.0f : 0.0f);
    // Has to follow the write, since the rule reads channelLinked back from the registry. Linking
    // lights both channel buttons; unlinking leaves just the selected one lit.
    applyChannelRule();
}

void MenuBar::channelButtonClicked (int channel)
{
    auto& pressed = channel == 0 ? leftChannelButton : rightChannelButton;
    auto& other = channel == 0 ? rightChannelButton : leftChannelButton;

    // A lit button does not toggle, so clicking it leaves it lit and passes this test. That is the
    // usual case while linked, when both are lit. An unlit button has just been toggled on by the
    // click.
    if (! pressed.getToggleState())
        return;

    // Relies on the press having set linkGestureOpen. The write of 0 therefore lands inside the
    // gesture that onMouseUp closes.
    if (linkGestureOpen)
    {
        registry.setAutomatableValue (this, channelLinked, 0.0f);
        linkButton.setToggleState (false, juce::dontSendNotification);
    }

    // The lit button stops toggling so that a second click cannot switch it off, and the other
    // starts toggling so that its next click lights it. One of the two thus stays selected.
    pressed.setClickingTogglesState (false);
    other.setToggleState (false, juce::dontSendNotification);
    other.setClickingTogglesState (true);
    registry.setNonAutomatableValue (this, selectedChannel, channel);
}

void MenuBar::applyChannelRule()
{
    // The value is a float and is rounded, so 0.4 counts as unlinked and 0.6 as linked.
    const auto linked = juce::roundToInt (registry.getAutomatableValue (channelLinked)) != 0;
    const auto s = (int) registry.getNonAutomatableValue (selectedChannel);

    for (auto* b : { &leftChannelButton, &rightChannelButton })
    {
        // Linked lights both buttons whatever the selection. Unlinked with s = 1 gives left unlit
        // and right lit.
        const auto lit = linked || s == (b == &leftChannelButton ? 0 : 1);
        b->setToggleState (lit, juce::dontSendNotification);
        // Lit buttons must not toggle, or a click could leave neither channel lit;
        // channelButtonClicked depends on this.
        b->setClickingTogglesState (! lit);
    }
}

void MenuBar::showOneChannelDisplay (int channel)
{
    // Used when there is one bus. A channel other than 0 or 1 names neither button, so both are
    // left as they are.
    if (channel != 0 && channel != 1)
        return;

    auto& shown = channel == 0 ? leftChannelButton : rightChannelButton;
    auto& other = channel == 0 ? rightChannelButton : leftChannelButton;
    // installButtonCallbacks disabled this button and emptied its handlers. Enabling it makes it
    // read as active, while a click still writes nothing.
    shown.setEnabled (true);
    shown.setToggleState (true, juce::dontSendNotification);
    other.setEnabled (false);
}

//==============================================================================
std::unique_ptr<juce::PopupMenu> MenuBar::buildMainMenu (bool shiftHeld) const
{
    // Built afresh for each opening, so captions and ticks match the registry at that moment.
    // Captions name the action and ticks show the state: visible hints give a ticked "Hide hints".
    auto menu = std::make_unique<juce::PopupMenu>();
    const auto hints = getBool (hintsVisible);
    const auto analyser = getBool (analyserOnOff);

    menu->addItem (itemHints, juce::String (hints ? "Hide" : "Show") + " hints", true, hints);
    menu->addSeparator();
    menu->addItem (itemQuantize, "Quantize knobs", true, getBool (quantizeKnobs));
    menu->addItem (itemAutoAudition, "Auto audition", true, getBool (auditingOption));
    menu->addItem (itemRecallHardware, "Recall hardware settings", true, false);
    menu->addSeparator();
    menu->addItem (itemAnalyserOnOff, juce::String ("Analyser ") + (analyser ? "Off" : "On"), true, analyser);
    menu->addItem (itemAnalyserSettings, "Analyser settings", true, false);
    menu->addSeparator();
    menu->addSectionHeader ("GUI SIZE:");

    // Ticked only for a scale the menu itself offers, to the hundredth.
    const auto percent = juce::roundToInt ((double) registry.getNonAutomatableValue (scaleFactor) * 100.0);
    // A factor of 1.254 rounds to 125 and ticks 125%, while 1.1 gives 110 and ticks none of the
    // four.
    menu->addItem (itemScale75, "75%", true, percent == 75);
    menu->addItem (itemScale100, "100%", true, percent == 100);
    menu->addItem (itemScale125, "125%", true, percent == 125);
    menu->addItem (itemScale150, "150%", true, percent == 150);

    // The preset file items appear when Shift is down as the menu opens; pressing it afterwards
    // has no effect.
    if (shiftHeld)
    {
        menu->addSeparator();
        menu->addItem (itemSavePreset, "Save preset to file...", true, false);
        menu->addItem (itemLoadPreset, "Load preset from file...", true, false);
    }

    menu->addSeparator();
    // Disabled, so it serves as a label and cannot be chosen.
    menu->addItem (itemVersion, versionText, false, false);
    return menu;
}

void MenuBar::showMainMenu()
{
    mainMenu = buildMainMenu (juce::ModifierKeys::currentModifiers.isShiftDown());
    mainMenu->setLookAndFeel (&menuLookAndFeel);

    // The result arrives after this function has returned, perhaps after the bar has been deleted.
    // The safe pointer is null by then and the choice is dropped.
    juce::Component::SafePointer<MenuBar> safe (this);
    mainMenu->showMenuAsync (juce::PopupMenu::Options().withTargetComponent (getButton (menuButton)),
                             [safe] (int result)
                             {
                                 if (safe != nullptr)
                                     safe->mainMenuItemChosen (result);
                             });
}

void MenuBar::mainMenuItemChosen (int result)
{
    // JUCE reports 0 when a menu is dismissed without a choice, which ends in the default case
    // unless an item has that id.
    switch (result)
    {
        case itemScale75:
        case itemScale100:
        case itemScale125:
        case itemScale150:
        {
            const double scales[] = { 0.75, 1.0, 1.25, 1.5 };
            // Needs the four scale ids to be consecutive and in the order of the array:
            // itemScale125 minus itemScale75 is 2, which selects 1.25.
            registry.setNonAutomatableValue (this, scaleFactor, scales[result - itemScale75]);

            // The flag and the button stay: the next click on the button brings them in line.
            if (auto* window = settingsWindow.getComponent())
                delete window;
            break;
        }

        case itemRecallHardware:
            post ("revertHardwareSettings");
            break;

        case itemQuantize:
            registry.setNonAutomatableValue (this, quantizeKnobs, ! getBool (quantizeKnobs));
            break;

        case itemAutoAudition:
        {
            const auto on = ! getBool (auditingOption);
            // Written with this bar as the source and the button then set by hand. The analyser
            // and hints cases below pass nullptr instead, and the analyser button is left to the
            // listener callback.
            registry.setNonAutomatableValue (this, auditingOption, on);
            auditionButton.setToggleState (on, juce::dontSendNotification);
            break;
        }

        case itemAnalyserSettings:
            // Acts just when the flag is off, so an open window is not torn down and rebuilt. The
            // steps are those of the toolbar button: flag, window, then the lit state.
            if (! getBool (analyserSettingsWindowOpen))
            {
                registry.setNonAutomatableValue (this, analyserSettingsWindowOpen, true);
                openAnalyserSettings (true);
                analyserSettingsButton.setToggleState (true, juce::dontSendNotification);
            }
            break;

        case itemAnalyserOnOff:
            registry.setNonAutomatableValue (nullptr, analyserOnOff, ! getBool (analyserOnOff));
            break;

        case itemHints:
            registry.setNonAutomatableValue (nullptr, hintsVisible, ! getBool (hintsVisible));
            break;

        case itemSavePreset:
            post ("Save preset");
            break;

        case itemLoadPreset:
            post ("Load preset");
            break;

        default:
            break;
    }
}

juce::Rectangle<int> MenuBar::getAnalyserSettingsSize (double scale)
{
    // The content is 720 x 200 at scale 1, so 1.25 gives 900 x 250 and 0.75 gives 540 x 150.
    return { 0, 0, juce::roundToInt (720.0 * scale), juce::roundToInt (200.0 * scale) };
}

void MenuBar::openAnalyserSettings (bool open)
{
    // Any existing window goes first, whether the call opens or closes, so repeated opening never
    // leaves two. Closing needs no more than this.
    if (auto* window = settingsWindow.getComponent())
        delete window;

    if (! open)
        return;

    const auto scaleValue = registry.getNonAutomatableValue (scaleFactor);
    // A value that is not a number, or is zero or negative, falls back to 1, which keeps the
    // window from getting an empty size.
    const auto scale = (scaleValue.isDouble() || scaleValue.isInt()) && (double) scaleValue > 0.0 ? (double) scaleValue : 1.0;
    const auto size = getAnalyserSettingsSize (scale);

    auto* window = new ORN_FFT_SettingsWindow (&registry);
    // The weak pointer becomes null by itself when the window is deleted, so the checks on it
    // elsewhere hold however the window went away.
    settingsWindow = window;

    // Closed by its own button or Escape: the flag and the button follow.
    window->onClose = [bar = juce::Component::SafePointer<MenuBar> (this)]
    {
        if (bar == nullptr)
            return;

        bar->registry.setNonAutomatableValue (bar.getComponent(), analyserSettingsWindowOpen, false);
        bar->analyserSettingsButton.setToggleState (false, juce::dontSendNotification);
    };

    window->getContent().setSliderModifiers (resetModifier, fineModifier);
    // Sized before centring, because the centring below reads the window's full width and height.
    window->setContentComponentSize (size.getWidth(), size.getHeight());

    // Without a visible top-level component there is nothing to centre on, and the window keeps
    // its default position.
    if (auto* top = getTopLevelComponent(); top != nullptr && top->isShowing())
        window->centreAroundComponent (top, window->getWidth(), window->getHeight());

    // Shown last, so that it appears at its final size and place.
    window->setVisible (true);
}

//==============================================================================
void MenuBar::followBusCount (int busCount)
{
    // With two buses the user chooses the channel, so link, selection and double panel are
    // followed. Otherwise the connected device determines the channel and connectedDevChannel is
    // followed instead. Each branch drops the other's listeners, so a changed count leaves no
    // callback from the former mode.
    if (busCount == 2)
    {
        registry.addAutomatableParamListener (this, channelLinked, false);
        registry.addNonAutomatableParamListener (this, selectedChannel, false);
        registry.addNonAutomatableParamListener (this, doubleWindow, false);
        registry.removeNonAutomatableParamListener (this, connectedDevChannel);
    }
    else
    {
        registry.removeAutomatableParamListener (this, channelLinked);
        registry.removeNonAutomatableParamListener (this, selectedChannel);
        registry.removeNonAutomatableParamListener (this, doubleWindow);
        registry.addNonAutomatableParamListener (this, connectedDevChannel, false);
    }

    installButtonCallbacks (busCount == 2);

    // The listeners above ran their first callbacks one at a time; this settles the channel
    // buttons once link and selection are both known and the buttons are enabled.
    if (busCount == 2)
        applyChannelRule();

    connectionListChanged();
}

void MenuBar::automatableParamChanged (int id, float value)
{
    if (id == snapshot)
    {
        // Infinity and NaN are ignored, since converting them to int is undefined. The rest is
        // clamped to 0 to 31 and truncated: 40 gives 31 and 3.9 gives 3.
        if (std::isfinite (value))
            setSnapshotIndex ((int) juce::jlimit (0.0f, 31.0f, value));
    }
    else if (id == channelLinked)
    {
        // dontSendNotification keeps a change from the host from running the click handler, which
        // would write the value back.
        linkButton.setToggleState (juce::roundToInt (value) != 0, juce::dontSendNotification);
        applyChannelRule();
    }
}

void MenuBar::nonAutomatableParamChanged (int id, juce::var value)
{
    switch (id)
    {
        case isConnected:
            getUsbButton().setConnected ((bool) value);

            // With one bus the channel buttons mirror the device, so a change of connection reads
            // its channel again.
            if ((int) registry.getNonAutomatableValue (processorBusCount) == 1)
                showOneChannelDisplay ((int) registry.getNonAutomatableValue (connectedDevChannel));
            break;

        case connectedDevChannel:
            // A channel reported before the connection is ignored here, but the isConnected case
            // reads it later. The two changes can therefore arrive in either order.
            if (getBool (isConnected))
                showOneChannelDisplay ((int) value);
            break;

        case processorBusCount:
            followBusCount ((int) value);
            break;

        case canUndo:
            getButton (undoButton)->setEnabled ((bool) value);
            break;

        case canRedo:
            getButton (redoButton)->setEnabled ((bool) value);
            break;

        case canPaste:
            getButton (pasteButton)->setEnabled ((bool) value);
            break;

        case selectedPreset:
        {
            const auto path = value.toString();
            // "Default" is a stored marker rather than a file path and maps to -1. A negative
            // index from the search shows "Default" as well, and presetFiles is read for an index
            // of 0 or more.
            selectedPresetIndex = path != "Default" ? findPresetIndex (path) : -1;
            presetNameButton.setText (selectedPresetIndex >= 0 ? getPresetDisplayName (presetFiles[selectedPresetIndex]) : juce::String ("Default"));
            break;
        }

        case analyserOnOff:
            analyserButton.setToggleState ((bool) value, juce::dontSendNotification);
            break;

        case analyserSettingsWindowOpen:
            // Reached when the flag is changed elsewhere. True rebuilds the window even if one is
            // open; false closes it.
            openAnalyserSettings ((bool) value);
            analyserSettingsButton.setToggleState ((bool) value, juce::dontSendNotification);
            break;

        case selectedChannel:
            // With one bus the pair belongs to showOneChannelDisplay, and applying the two-channel
            // rule would overwrite what it shows.
            if ((int) registry.getNonAutomatableValue (processorBusCount) >= 2)
                applyChannelRule();
            break;

        case doubleWindow:
            doublePanelButton.setToggleState ((bool) value, juce::dontSendNotification);
            break;

        case auditingOption:
            auditionButton.setToggleState ((bool) value, juce::dontSendNotification);
            break;

        default:
            break;
    }
}

bool MenuBar::commandReceived (const WfCommand& command)
{
    // True is returned for the one command handled here; all others get false.
    if (command.identifier != cmdShowDeviceSelector)
        return false;

    showDeviceMenu();
    return true;
}

//==============================================================================
void MenuBar::lookAndFeelChanged()
{
    auto scheme = getBarScheme();

    // A look-and-feel can supply its own scheme by also deriving from the holder. The cast gives
    // null for those that do not, and the fallback colours remain.
    if (auto* holder = dynamic_cast<MenuBarColourSchemeHolder*> (&getLookAndFeel()))
        scheme = holder->menuBarColourScheme;

    // These are the buttons this class adds; the base class call at the end deals with its own. A
    // new button has to be listed here to receive the scheme.
    for (auto* b : { static_cast<MenuBarButton*> (&doublePanelButton), static_cast<MenuBarButton*> (&linkButton),
                     static_cast<MenuBarButton*> (&leftChannelButton), static_cast<MenuBarButton*> (&rightChannelButton),
                     static_cast<MenuBarButton*> (&auditionButton), static_cast<MenuBarButton*> (&analyserButton),
                     static_cast<MenuBarButton*> (&analyserSettingsButton), static_cast<MenuBarButton*> (&previousPresetButton),
                     static_cast<MenuBarButton*> (&presetNameButton), static_cast<MenuBarButton*> (&nextPresetButton) })
    {
        b->setColourScheme (scheme);
        b->repaint();
    }

    WfMainMenu::lookAndFeelChanged();
}

void MenuBar::paint (juce::Graphics& g)
{
    WfMainMenu::paint (g);
}

void MenuBar::resized()
{
    // Must come first: the positions of the USB, menu and undo buttons, which the layout below
    // starts from, are read after this call.
    WfMainMenu::resized();

    const auto h = getHeight();
    const auto hf = (float) h;
    auto r = [] (float x) { return juce::roundToInt (x); };
    // Buttons fill the bar's full height so the whole strip can be clicked; the content height
    // alone makes icons look larger or smaller.
    auto place = [h] (MenuBarButton& b, int x, int w, float content)
    {
        b.setBounds (x, 0, w, h);
        b.setContentHeight (content);
    };

    // The right group is chained leftwards from the USB button, so moving one shifts all those
    // after it. With a height of 40 and usbLeft at 1000, the double panel is 64 wide and ends at
    // 984, so starts at 920; settings start at 828, analyser at 764, right at 672, link at 640,
    // left at 600 and audition at 484.
    const auto usbLeft = getButton (usbButton)->getX();
    const auto doubleWidth = r (1.6f * hf);
    const auto doubleRight = usbLeft - (h - r (0.6f * hf));
    place (doublePanelButton, doubleRight - doubleWidth, doubleWidth, 0.65f * hf);
    place (analyserSettingsButton, doublePanelButton.getX() - r (1.3f * hf) - h, h, 0.5f * hf);
    place (analyserButton, analyserSettingsButton.getX() - doubleWidth, doubleWidth, 0.65f * hf);
    place (rightChannelButton, analyserButton.getX() - r (1.3f * hf) - h, h, 0.65f * hf);
    // Truncated, unlike the rounded widths above: a height of 42 gives 33.6 and so 33, not 34.
    const auto linkWidth = (int) (0.8f * hf);
    place (linkButton, rightChannelButton.getX() - linkWidth, linkWidth, 0.7f * hf);
    place (leftChannelButton, linkButton.getX() - h, h, 0.65f * hf);
    place (auditionButton, leftChannelButton.getX() - (r (1.6f * hf) + r (1.3f * hf)), h, 0.8f * hf);

    const auto nameWidth = (int) (0.2f * (float) getWidth());
    const auto a = getButton (menuButton)->getRight();
    const auto u = getButton (undoButton)->getX();
    // Centres the name between the menu button's right edge and the undo button's left edge. In a
    // bar 1200 wide the name takes 240; with a = 40 and u = 600 it starts at 40 + 320 / 2 = 200.
    // The arrows sit outside that width, at 160 and 440 for a height of 40.
    place (presetNameButton, (int) ((float) a + (float) (u - a - nameWidth) / 2.0f), nameWidth, 0.6f * hf);
    place (previousPresetButton, (int) ((float) presetNameButton.getX() - hf), h, 0.4f * hf);
    place (nextPresetButton, presetNameButton.getRight(), h, 0.4f * hf);
}

bool MenuBar::endsWithSeparatorOrIsEmpty (const juce::PopupMenu& menu)
{
    // Starting from true makes an empty menu count as ending in a separator, so a caller can use
    // one test to avoid both a leading and a doubled one. The loop keeps the last item's answer:
    // item then separator gives true, separator then item gives false.
    bool lastIsSeparator = true;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        lastIsSeparator = it.getItem().isSeparator;

    return lastIsSeparator;
}
