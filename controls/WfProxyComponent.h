#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An image of a component that stands in for it on screen while it animates: placed just
    behind it in its parent with the same bounds, transform and alpha, it hides the
    component until the proxy is deleted. */
class WfProxyComponent : public juce::Component
{
public:
    explicit WfProxyComponent (juce::Component& component);
    ~WfProxyComponent() override;

    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    const juce::Image& getImage() const noexcept { return image; }

private:
    juce::Component& component;
    juce::Component::SafePointer<juce::Component> componentAlive;
    juce::Component* parent = nullptr;
    juce::Image image;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WfProxyComponent)
};
