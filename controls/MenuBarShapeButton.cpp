/*
 * Keeps the icon path already scaled and positioned in button coordinates, so its bounds are both
 * the drawing size and the record of the current content height. Set the button's size before the
 * content height, since fitting uses both.
 */
#include "controls/MenuBarShapeButton.h"

MenuBarShapeButton::MenuBarShapeButton()
{
    shape.setUsingNonZeroWinding (true);
}

void MenuBarShapeButton::setShape (const juce::Path& newShape)
{
    const auto hadShape = ! shape.isEmpty();
    // Read before the path is overwritten, as the old height is stored nowhere else.
    const auto oldHeight = shape.getBounds().getHeight();
    shape = newShape;

    if (hadShape)
    {
        setContentHeight (oldHeight);
        repaint();
    }
}

void MenuBarShapeButton::setNormalColour (juce::Colour colour)
{
    currentColour = colour;
    repaint();
}

void MenuBarShapeButton::setContentHeight (float height)
{
    if (! shape.isEmpty())
    {
        // The same margin is used at the sides: a 40 x 30 button with height 18 gets margin 6 and
        // a 28 x 18 box. A wide icon may end up lower than that.
        const auto margin = ((float) getHeight() - height) / 2.0f;
        shape.applyTransform (shape.getTransformToScaleToFit (margin, margin, (float) getWidth() - 2.0f * margin,
                                                              height, true, juce::Justification::centred));
    }

    repaint();
}

int MenuBarShapeButton::getWidthForHeight (float height)
{
    if (shape.isEmpty())
        return 0;

    const auto bounds = shape.getBounds();
    return (int) (bounds.getWidth() * height / bounds.getHeight());
}

void MenuBarShapeButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    if (shape.isEmpty() || g.getClipBounds().isEmpty())
        return;

    auto box = shape.getBounds();

    if (shouldDrawButtonAsDown)
    {
        const auto dx = box.getWidth() * pressShrink;
        const auto dy = box.getHeight() * pressShrink;
        // A 50 x 25 icon with pressShrink 0.04 loses 2 and 1 per side, giving 46 x 23.
        box = box.reduced (juce::jmin (dx, box.getWidth() / 2.0f), juce::jmin (dy, box.getHeight() / 2.0f));
    }

    g.setColour (getDrawColour());
    g.fillPath (shape, shape.getTransformToScaleToFit (box, true, juce::Justification::centred));
}

void MenuBarShapeButton::resized()
{
    if (! shape.isEmpty())
    {
        // Only recentres; the icon's scale is left alone.
        const auto bounds = shape.getBounds();
        shape.applyTransform (juce::AffineTransform::translation ((float) getWidth() / 2.0f - bounds.getCentreX(),
                                                                  (float) getHeight() / 2.0f - bounds.getCentreY()));
    }

    repaint();
}
