#pragma once

#include "controls/MenuBarShapeButton.h"
#include "controls/MenuBarTextButton.h"
#include "controls/MenuBarUsbButton.h"
#include "controls/Wf_ComponentWithHint.h"

#include <functional>

/** The framework's menu strip: a menu button, undo and redo, the snapshot selector
    ("Snapshot:" < n >), "Copy", "Paste", "Reset" and the USB button. The owner derives from
    it, fills in the three menu hooks and gives buttons 1 to 5 their click actions. */
class WfMainMenu : public juce::Component
{
public:
    enum ButtonIndex
    {
        menuButton = 0,
        undoButton,
        redoButton,
        copyButton,
        pasteButton,
        resetButton,
        usbButton,
        numButtons
    };

    static constexpr int numSnapshots = 32;

    WfMainMenu();
    ~WfMainMenu() override;

    /** The button at index 0..6 (see ButtonIndex). */
    MenuBarButton* getButton (int index) const;
    MenuBarUsbButton& getUsbButton() const;

    /** Where the USB button's blink timer runs. */
    void setTimerService (WfTimerService& service) { getUsbButton().setTimerService (service); }

    /** Shows the snapshot clamped to 0..31; runs no callback. */
    void setSnapshotIndex (int index);
    int getSnapshotIndex() const noexcept { return snapshotIndex; }

    Wf_ComponentWithHint<MenuBarTextButton>& getSnapshotLabel() noexcept { return snapshotLabel; }
    Wf_ComponentWithHint<MenuBarShapeButton>& getPreviousArrow() noexcept { return previousArrow; }
    Wf_ComponentWithHint<MenuBarTextButton>& getSnapshotNumber() noexcept { return snapshotNumber; }
    Wf_ComponentWithHint<MenuBarShapeButton>& getNextArrow() noexcept { return nextArrow; }

    virtual void showMainMenu() {}
    virtual void handleMainMenuResult (int /*result*/) {}
    virtual void showDeviceMenu() {}

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Runs with the new index when an arrow is clicked, also when the index did not move. */
    std::function<void (int)> snapshotChangedCallback;
    /** Runs when the "Snapshot:" caption is clicked. */
    std::function<void()> snapshotLabelCallback;

protected:
    juce::Colour topColour { 0xff252629 };
    juce::Colour bottomColour { 0xff252629 };
    juce::OwnedArray<MenuBarButton> buttons;
    Wf_ComponentWithHint<MenuBarTextButton> snapshotLabel;
    Wf_ComponentWithHint<MenuBarShapeButton> previousArrow;
    Wf_ComponentWithHint<MenuBarTextButton> snapshotNumber;
    Wf_ComponentWithHint<MenuBarShapeButton> nextArrow;
    int snapshotIndex = 0;

private:
    void stepSnapshot (int delta);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WfMainMenu)
};
