/*
 * Adds hover and press callbacks, right-click tracking and colour selection to a plain button.
 * Subclasses supply the content and paint it with getDrawColour.
 */
#include "controls/MenuBarButton.h"

MenuBarButton::MenuBarButton() : juce::Button ("MenuBarButton")
{
}

void MenuBarButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    onMouseEnter();
}

void MenuBarButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    onMouseExit();
}

void MenuBarButton::mouseDown (const juce::MouseEvent& e)
{
    // Set before the callback and the base call, so a click triggered on press can already read
    // it.
    rightButton = e.mods.isRightButtonDown();
    onMouseDown (e);
    juce::Button::mouseDown (e);
    rightButton = false;
}

void MenuBarButton::mouseUp (const juce::MouseEvent& e)
{
    rightButton = e.mods.isRightButtonDown();
    // The base call normally fires onClick, so the flag must still be set here.
    juce::Button::mouseUp (e);
    onMouseUp();
    rightButton = false;
}

void MenuBarButton::setColourScheme (const MenuBarColourScheme& scheme)
{
    toggledColour = scheme[MenuBarColourScheme::toggled];
    currentColour = scheme[MenuBarColourScheme::normal];
    disabledColour = scheme[MenuBarColourScheme::disabled];
}

juce::Colour MenuBarButton::getDrawColour() const
{
    if (! isEnabled())
        return disabledColour;

    return getToggleState() ? toggledColour : currentColour;
}
