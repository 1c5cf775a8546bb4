#pragma once

#include "controls/Wf_ComponentWithHint.h"

/** The framework slider: a hint-reporting juce::Slider that remembers whether its snap
    modifier was held while hovered or pressed, and then snaps to its double-click value. */
class WfSlider : public Wf_ComponentWithHint<juce::Slider>
{
public:
    explicit WfSlider (const juce::String& sliderName = {});

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;

    double snapValue (double attemptedValue, DragMode dragMode) override;

    /** Alt in the AAX build, ctrl otherwise; owners (and tests) may choose another. */
    void setSnapModifier (int modifierFlags) noexcept { snapModifier = modifierFlags; }
    int getSnapModifier() const noexcept { return snapModifier; }
    bool isSnapHeld() const noexcept { return snapHeld; }

    /** True when this module runs as the AAX build. */
    static bool isAaxBuild() noexcept;

protected:
    /** Latches the snap flag when the event's modifiers include the snap modifier. */
    void noteSnapModifier (const juce::MouseEvent& e) noexcept;

    int snapModifier;
    bool snapHeld = false;
};
