#pragma once

#include "controls/MenuBarShapeButton.h"
#include "controls/MenuBarTextButton.h"
#include "controls/Wf_ComponentWithHint.h"
#include "extras/WfLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** A main-menu bar variant of the framework: logo and transport-like shape buttons, four
    hint-reporting icons, three wide shape buttons and a centred text selector between two
    arrows, on black. Its hooks do nothing here; a product fills them in. */
class KX_MainMenu : public juce::Component
{
public:
    KX_MainMenu();
    ~KX_MainMenu() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Hooks for a product's menu; nothing here calls them.
    virtual void menuHook1() {}
    virtual void menuHook2() {}
    virtual void menuHook3() {}
    virtual void menuHook4() {}
    virtual void menuHook5 (const juce::var&, const juce::String&) {}
    virtual void menuHook6() {}
    virtual void menuHook7 (const juce::String&) {}

    juce::ShapeButton& getShapeButton (int index) noexcept { return *shapeButtons[(size_t) index]; }
    Wf_ComponentWithHint<MenuBarShapeButton>& getHintButton (int index) noexcept { return hintButtons[(size_t) index]; }
    MenuBarShapeButton& getPreviousButton() noexcept { return previousButton; }
    MenuBarTextButton& getTextButton() noexcept { return textButton; }
    MenuBarShapeButton& getNextButton() noexcept { return nextButton; }
    juce::PopupMenu* getSecondMenu() noexcept { return secondMenu.get(); }

private:
    std::array<std::unique_ptr<juce::ShapeButton>, 6> shapeButtons;
    std::array<Wf_ComponentWithHint<MenuBarShapeButton>, 4> hintButtons;
    WfLookAndFeel lookAndFeel;
    std::unique_ptr<juce::PopupMenu> firstMenu, secondMenu;
    MenuBarShapeButton previousButton;
    MenuBarTextButton textButton;
    MenuBarShapeButton nextButton;
    juce::StringArray items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KX_MainMenu)
};
