#pragma once

#include "controls/MenuBarButton.h"

/** A menu strip button showing a text in the embedded condensed bold face. */
class MenuBarTextButton : public MenuBarButton
{
public:
    MenuBarTextButton();

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    void setContentHeight (float height) override;
    int getWidthForHeight (float height) override;

    const juce::Font& getFont() const noexcept { return font; }

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void resized() override;

private:
    juce::Font font;
    juce::String text;
};
