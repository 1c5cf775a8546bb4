/*
 * Swaps a component for a picture of itself and swaps it back on destruction. The constructor
 * copies the geometry, joins the same parent or the desktop, takes the snapshot and only then
 * hides the original.
 */
#include "controls/WfProxyComponent.h"

WfProxyComponent::WfProxyComponent (juce::Component& c) : component (c), componentAlive (&c)
{
    setWantsKeyboardFocus (false);
    setBounds (c.getBounds());
    setTransform (c.getTransform());
    setAlpha (c.getAlpha());
    setInterceptsMouseClicks (false, false);

    if (auto* p = c.getParentComponent())
    {
        parent = p;
        p->addAndMakeVisible (this);
    }
    else if (c.isOnDesktop() && c.getPeer() != nullptr)
    {
        addToDesktop (c.getPeer()->getStyleFlags() | juce::ComponentPeer::windowIgnoresKeyPresses);
    }

    auto scale = 1.0f;

    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (c.getScreenBounds()))
        scale = (float) display->scale;

    // Renders at physical resolution: a display scale of 2 and a component scale of 1.5 give 300
    // pixels for a width of 100.
    scale *= juce::Component::getApproximateScaleFactorForComponent (&c);
    image = c.createComponentSnapshot (c.getLocalBounds(), false, scale);

    if (c.isVisible())
    {
        setVisible (true);
        toBehind (&c);
        c.setVisible (false);
    }
}

WfProxyComponent::~WfProxyComponent()
{
    if (isVisible())
    {
        setVisible (false);

        if (auto* p = getParentComponent())
            p->removeChildComponent (this);

        // The component may have gone before its stand-in.
        if (componentAlive != nullptr)
            component.setVisible (true);
    }

    image = {};
}

void WfProxyComponent::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f);
    // Stretches the picture to the current size, so it follows animated bounds. The lower limit of
    // 1 avoids dividing by zero when the image is empty.
    g.drawImageTransformed (image, juce::AffineTransform::scale ((float) getWidth() / (float) juce::jmax (1, image.getWidth()),
                                                                 (float) getHeight() / (float) juce::jmax (1, image.getHeight())),
                            false);
}

std::unique_ptr<juce::AccessibilityHandler> WfProxyComponent::createAccessibilityHandler()
{
    // Keeps the picture out of what screen readers see.
    return createIgnoredAccessibilityHandler (*this);
}
