/*
 * Adds a latched snap modifier to the JUCE slider. Mouse handlers update the flag before calling
 * the base class, because the base class asks snapValue() while it handles a drag or a wheel move.
 */
#include "controls/WfSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

bool WfSlider::isAaxBuild() noexcept
{
    return juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_AAX;
}

WfSlider::WfSlider (const juce::String& sliderName)
    : Wf_ComponentWithHint<juce::Slider> (sliderName),
      snapModifier (isAaxBuild() ? juce::ModifierKeys::altModifier : juce::ModifierKeys::ctrlModifier)
{
    setVelocityModeParameters (1.0, 1, 0.0, true,
                               isAaxBuild() ? juce::ModifierKeys::ctrlModifier : juce::ModifierKeys::shiftModifier);
}

// Only sets the flag; releasing the mouse, leaving the slider or a modifier change clears it.
void WfSlider::noteSnapModifier (const juce::MouseEvent& e) noexcept
{
    if (! snapHeld)
        snapHeld = (e.mods.getRawFlags() & snapModifier) != 0;
}

void WfSlider::mouseEnter (const juce::MouseEvent& e)
{
    noteSnapModifier (e);
    Wf_ComponentWithHint<juce::Slider>::mouseEnter (e);
}

void WfSlider::mouseExit (const juce::MouseEvent& e)
{
    snapHeld = false;
    Wf_ComponentWithHint<juce::Slider>::mouseExit (e);
}

void WfSlider::mouseDown (const juce::MouseEvent& e)
{
    noteSnapModifier (e);
    juce::Slider::mouseDown (e);
}

void WfSlider::mouseDrag (const juce::MouseEvent& e)
{
    // juce::Slider checks only its own flag; a drag must not edit a slider whose panel is off.
    if (! isEnabled())
        return;

    noteSnapModifier (e);
    juce::Slider::mouseDrag (e);
}

void WfSlider::mouseUp (const juce::MouseEvent& e)
{
    snapHeld = false;
    juce::Slider::mouseUp (e);
}

// Left empty to switch off JUCE's reset on double-click; the double-click value serves as the snap
// target instead.
void WfSlider::mouseDoubleClick (const juce::MouseEvent&)
{
}

void WfSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled())
    {
        // The plain component version passes the wheel on to the parent, so a surrounding view can
        // still scroll.
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    noteSnapModifier (e);
    juce::Slider::mouseWheelMove (e, wheel);
}

void WfSlider::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    snapHeld = (modifiers.getRawFlags() & snapModifier) != 0;
    juce::Slider::modifierKeysChanged (modifiers);
}

double WfSlider::snapValue (double attemptedValue, DragMode)
{
    // With a double-click value of 0.5 and the flag set, an attempted 0.73 becomes 0.5.
    return snapHeld ? getDoubleClickReturnValue() : attemptedValue;
}
