/*
 * Overlay that lets mouse clicks through and has its painter rebuild the gradients when its size
 * changes.
 */
#include "extras/WfGradientMaskComponent.h"

WfGradientMaskComponent::WfGradientMaskComponent()
{
    setInterceptsMouseClicks (false, false);
}

void WfGradientMaskComponent::resized()
{
    painter.setSize (getWidth(), getHeight());
    painter.updateGradients();
}

void WfGradientMaskComponent::paint (juce::Graphics& g)
{
    painter.paint (g);
}
