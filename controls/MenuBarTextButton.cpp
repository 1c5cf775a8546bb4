/*
 * Shows a text whose font height is the content height; changing either only repaints, so the
 * owner must lay the button out again.
 */
#include "controls/MenuBarTextButton.h"

#include "core/SharedConstants.h"

MenuBarTextButton::MenuBarTextButton() : font (getFontCondensedBold())
{
}

void MenuBarTextButton::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void MenuBarTextButton::setContentHeight (float height)
{
    font.setHeight (height);
    repaint();
}

int MenuBarTextButton::getWidthForHeight (float height)
{
    // Rounded up so that the text is not cut short with an ellipsis.
    return (int) std::ceil (font.withHeight (height).getStringWidthFloat (text));
}

void MenuBarTextButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    // Shrinks a copy, so repeated presses do not add up: 25 becomes 24 each time.
    auto drawFont = font;

    if (shouldDrawButtonAsDown)
        drawFont.setHeight (font.getHeight() * (1.0f - pressShrink));

    g.setColour (getDrawColour());
    g.setFont (drawFont);
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}

void MenuBarTextButton::resized()
{
    repaint();
}
