/*
 * Keeps a picture in an image that paint copies to the screen; every resize calls the subclass's
 * renderPictogram, which can fill the image through renderCurve.
 */
#include "chart/ORNqPictogram.h"

ORNqPictogram::ORNqPictogram (juce::Slider& owningSlider)
    : owner (owningSlider)
{
}

ORNqPictogram::~ORNqPictogram() = default;

void ORNqPictogram::paint (juce::Graphics& g)
{
    if (image.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageAt (image, 0, 0);
}

void ORNqPictogram::resized()
{
    renderPictogram();
}

void ORNqPictogram::sendOwnerTo (double value)
{
    if (! owner.isEnabled())
        return;

    if (owner.onDragStart != nullptr)
        owner.onDragStart();

    // The synchronous call delivers the change before onDragEnd closes the gesture.
    owner.setValue (value, juce::sendNotificationSync);

    if (owner.onDragEnd != nullptr)
        owner.onDragEnd();
}

void ORNqPictogram::renderCurve (std::initializer_list<juce::Point<float>> points, float cornerRadius, float thickness)
{
    // Dropped first, so that a component without area ends with an invalid image, which paint
    // skips, and not with a picture of the old size.
    image = {};

    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    image = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);

    juce::Path path;

    auto first = true;

    for (auto& p : points)
    {
        if (first)
            path.startNewSubPath (p);
        else
            path.lineTo (p);

        first = false;
    }

    const auto rounded = path.createPathWithRoundedCorners (cornerRadius);

    juce::Graphics g (image);
    g.setColour (juce::Colour (strokeColour));
    g.strokePath (rounded, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
