#pragma once

#include "controls/MenuBarColourScheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A flat button of the menu strip, drawn in one colour: the disabled colour when it or a
    parent is disabled, else the toggled colour while toggled on, else its current colour. */
class MenuBarButton : public juce::Button
{
public:
    MenuBarButton();

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** Takes the toggled (3), normal (4) and disabled (5) colours; does not repaint. */
    virtual void setColourScheme (const MenuBarColourScheme& scheme);
    /** The icon's height, or the text's font height. */
    virtual void setContentHeight (float height) = 0;
    /** The width the content needs at the given content height. */
    virtual int getWidthForHeight (float height) = 0;

    /** True while a right-button press or release is being handled, so that onClick can
        tell a right click. */
    bool isRightButtonEvent() const noexcept { return rightButton; }

    /** The colour this button is drawn in now. */
    juce::Colour getDrawColour() const;

    juce::Colour getCurrentColour() const noexcept { return currentColour; }
    juce::Colour getToggledColour() const noexcept { return toggledColour; }
    juce::Colour getDisabledColour() const noexcept { return disabledColour; }

    std::function<void()> onMouseEnter = [] {};
    std::function<void (const juce::MouseEvent&)> onMouseDown = [] (const juce::MouseEvent&) {};
    std::function<void()> onMouseUp = [] {};
    std::function<void()> onMouseExit = [] {};

protected:
    juce::Colour currentColour { 0xffb3b6bd };
    juce::Colour toggledColour { 0xffd63232 };
    juce::Colour disabledColour { 0xff51565f };
    /** Pressed text shrinks by this; pressed icons by this on every side. */
    float pressShrink = 0.04f;
    bool rightButton = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBarButton)
};
