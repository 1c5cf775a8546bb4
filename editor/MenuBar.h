#pragma once

#include "controls/WfMainMenu.h"
#include "controls/WfTimerService.h"
#include "controls/Wf_ComponentWithHint.h"
#include "core/CommandManager.h"
#include "core/ORNqParamsManager.h"
#include "core/ORNqProcessorServices.h"
#include "hardware/ORNqHidManager.h"

#include <map>
#include <memory>

class ORNqAudioProcessorEditor;

/** The strip across the top of the window: the framework strip's buttons and snapshot
    selector, plus the preset box, the audition, channel, link, analyser and double-panel
    buttons, and the main, preset, paste and device menus. Every lit or enabled state follows
    a value of the registry; every action posts a command or changes a value. */
class MenuBar : public WfMainMenu,
                public WfParamsManager::AutomatableParamListener,
                public WfParamsManager::NonAutomatableParamListener,
                public ORNqHidManager::ConnectionListListener,
                public CommandListener
{
public:
    using IconButton = Wf_ComponentWithHint<MenuBarShapeButton>;

    /** The main menu's item ids. */
    enum MainMenuItem
    {
        itemScale75 = 9,
        itemScale100 = 10,
        itemScale125 = 11,
        itemScale150 = 12,
        itemRecallHardware = 15,
        itemQuantize = 16,
        itemAutoAudition = 17,
        itemVersion = 100,
        itemAnalyserSettings = 102,
        itemAnalyserOnOff = 103,
        itemHints = 105,
        itemSavePreset = 300,
        itemLoadPreset = 301
    };

    /** editor may be null (the bar alone, as tests build it); timers runs the USB blink. */
    MenuBar (ORNqAudioProcessorEditor* editor, ORNqProcessorServices& processor, ORNqParamsManager& registry,
             juce::LookAndFeel& lookAndFeel, WfTimerService* timers = nullptr);
    ~MenuBar() override;

    //==============================================================================
    void showMainMenu() override;
    void handleMainMenuResult (int result) override { mainMenuItemChosen (result); }
    void mainMenuItemChosen (int result);
    void showDeviceMenu() override;

    /** The main menu as it opens now; shiftHeld adds the preset file items. */
    std::unique_ptr<juce::PopupMenu> buildMainMenu (bool shiftHeld) const;

    void openAnalyserSettings (bool open);
    /** The analyser settings window's size at a window scale. */
    static juce::Rectangle<int> getAnalyserSettingsSize (double scale);
    bool isAnalyserSettingsWindowOpen() const { return settingsWindow != nullptr; }
    juce::Component* getAnalyserSettingsWindow() const { return settingsWindow.getComponent(); }

    void installButtonCallbacks (bool twoChannels);
    void setModifierPair (int reset, int fine)
    {
        resetModifier = reset;
        fineModifier = fine;
    }

    //==============================================================================
    // Presets

    void refreshPresetList();
    void showPresetMenu();
    /** One folder's presets, as findPresetFiles lists them, with a sub-menu per sub-folder. */
    void addPresetFolder (juce::PopupMenu& menu, const juce::File& folder);
    void presetChosen (const juce::File& file);
    void previousPreset();
    void nextPreset();
    /** The file name without its extension. */
    static juce::String getPresetDisplayName (const juce::File& file);

    const juce::Array<juce::File>& getPresetFiles() const noexcept { return presetFiles; }
    int getSelectedPresetIndex() const noexcept { return selectedPresetIndex; }
    juce::String getShownPresetName() const;

    //==============================================================================
    // Units

    void connectDevice (juce::int64 serialNumber);
    void connectDeviceChannel (juce::int64 serialNumber, int channel);
    void disconnectDevice();
    /** The item id of each line of the device menu with its unit and channel (2: whole unit). */
    struct DeviceLine
    {
        juce::int64 serialNumber;
        int channel;
    };
    const std::map<int, DeviceLine>& getDeviceMenuLines() const noexcept { return deviceMenuLines; }

    //==============================================================================
    juce::PopupMenu* getMainMenu() const noexcept { return mainMenu.get(); }
    juce::PopupMenu* getPresetMenu() const noexcept { return presetMenu.get(); }
    juce::PopupMenu* getPasteMenu() const noexcept { return pasteMenu.get(); }
    juce::PopupMenu* getDeviceMenu() const noexcept { return deviceMenu.get(); }

    IconButton& getDoublePanelButton() noexcept { return doublePanelButton; }
    IconButton& getLinkButton() noexcept { return linkButton; }
    IconButton& getLeftChannelButton() noexcept { return leftChannelButton; }
    IconButton& getRightChannelButton() noexcept { return rightChannelButton; }
    IconButton& getAuditionButton() noexcept { return auditionButton; }
    IconButton& getAnalyserButton() noexcept { return analyserButton; }
    IconButton& getAnalyserSettingsButton() noexcept { return analyserSettingsButton; }
    MenuBarShapeButton& getPreviousPresetButton() noexcept { return previousPresetButton; }
    MenuBarTextButton& getPresetNameButton() noexcept { return presetNameButton; }
    MenuBarShapeButton& getNextPresetButton() noexcept { return nextPresetButton; }

    /** Reads icon n (0 to 8) into the button; any other n does nothing. */
    static void loadIconPath (int n, MenuBarShapeButton& button);

    static constexpr const char* versionText = "Plugin version: 1.1.1 build-03-31";

    //==============================================================================
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void automatableParamChanged (int id, float value) override;
    void nonAutomatableParamChanged (int id, juce::var value) override;
    void connectionListChanged() override;
    bool commandReceived (const WfCommand& command) override;

private:
    void post (const char* commandName);
    void pasteButtonClicked();
    void linkButtonClicked();
    void channelButtonClicked (int channel);
    void applyChannelRule();
    void showOneChannelDisplay (int channel);
    void closeDeviceMenu();
    void followBusCount (int busCount);
    void stepPreset (int delta);
    /** The index in presetFiles of a path, -1 when it is not there. */
    int findPresetIndex (const juce::String& path) const;
    /** The files of a list that lie under folder, in the list's order. */
    void addPresetFiles (juce::PopupMenu& menu, const juce::File& folder, const juce::Array<juce::File>& files);
    bool getBool (int id) const { return (bool) registry.getNonAutomatableValue (id); }
    static bool endsWithSeparatorOrIsEmpty (const juce::PopupMenu& menu);

    juce::LookAndFeel& menuLookAndFeel;
    ORNqAudioProcessorEditor* editor;
    ORNqProcessorServices& processor;
    ORNqParamsManager& registry;

    IconButton doublePanelButton;
    IconButton linkButton;
    IconButton leftChannelButton;
    IconButton rightChannelButton;
    IconButton auditionButton;
    IconButton analyserButton;
    IconButton analyserSettingsButton;

    std::unique_ptr<juce::PopupMenu> deviceMenu;
    juce::LookAndFeel_V4 deviceMenuLookAndFeel;
    std::unique_ptr<juce::PopupMenu> presetMenu;
    std::unique_ptr<juce::PopupMenu> pasteMenu;
    std::unique_ptr<juce::PopupMenu> mainMenu;
    juce::Component::SafePointer<juce::Component> settingsWindow;
    int resetModifier = 0;
    int fineModifier = 0;

    MenuBarShapeButton previousPresetButton;
    MenuBarTextButton presetNameButton;
    MenuBarShapeButton nextPresetButton;
    juce::Array<juce::File> presetFiles;
    int selectedPresetIndex = -1;
    bool linkGestureOpen = false;
    bool twoChannelButtons = false;

    std::map<int, DeviceLine> deviceMenuLines;
    ORNqHidManager* hidManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBar)
};
