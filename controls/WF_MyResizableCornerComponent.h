#pragma once

#include "core/WfParamsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** JUCE's bounds constrainer; named so that the framework's corner can own one. */
class WF_ComponentBoundsConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    void resizeStart() override {}
    void resizeEnd() override {}
};

/** The triangle in the window's bottom-right corner. Dragging it publishes a window scale
    as "SCALE FACTOR" instead of resizing the window; a Ctrl-click resets the scale to 1.0.
    It is drawn only while the mouse is over the editor. */
class WF_MyResizableCornerComponent : public juce::Component, public WfParamsManager::NonAutomatableParamListener
{
public:
    WF_MyResizableCornerComponent (juce::Component* componentToResize, WfParamsManager* registry);
    ~WF_MyResizableCornerComponent() override;

    /** The window size at scale 1.0 and the size limits, which give the scale range. */
    void setLimits (int baseWidth, int baseHeight, int minimumWidth, int minimumHeight, int maximumWidth,
                    int maximumHeight);
    void setFixedAspectRatio (double widthOverHeight);

    void nonAutomatableParamChanged (int id, juce::var value) override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    float getMinimumScale() const noexcept { return minimumScale; }
    float getMaximumScale() const noexcept { return maximumScale; }
    bool isShown() const noexcept { return shown; }
    WF_ComponentBoundsConstrainer& getConstrainer() noexcept { return constrainer; }

private:
    juce::Component::SafePointer<juce::Component> component;
    WF_ComponentBoundsConstrainer constrainer;
    int baseWidth = 0;
    int baseHeight = 0;
    float minimumScale = 1.0f;
    float maximumScale = 1.0f;
    WfParamsManager* registry = nullptr;
    juce::Rectangle<int> startBounds;
    juce::Path triangle;
    bool shown = false;
    bool resetPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WF_MyResizableCornerComponent)
};
