#pragma once

#include "controls/MenuBarButton.h"

/** A menu strip button showing a filled icon path, fitted into the button keeping its
    proportions. */
class MenuBarShapeButton : public MenuBarButton
{
public:
    MenuBarShapeButton();

    /** Replaces the icon; a replacement is fitted at the old icon's height, a first icon is
        stored as it comes. */
    void setShape (const juce::Path& newShape);
    const juce::Path& getShape() const noexcept { return shape; }

    void setNormalColour (juce::Colour colour);

    void setContentHeight (float height) override;
    int getWidthForHeight (float height) override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void resized() override;

protected:
    juce::Path shape;
};
