/*
 * Builds synthetic mouse events and wheel details that a test can pass straight to a component's
 * handlers, so no real pointer input is needed.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing
{
/** A mouse event on a component at a position in its own coordinates. */
inline juce::MouseEvent chartMouseEvent (juce::Component& component, juce::Point<float> position,
                                         juce::ModifierKeys modifiers = {}, juce::int64 timeMs = 1000)
{
    const juce::Time time (timeMs);
    // Press and event share one position and time and the moved flag is false, so the distance
    // from the drag start is zero even when a test passes the event to mouseDrag.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, time, position, time, 1, false);
}

inline juce::MouseWheelDetails wheelUp (float delta = 0.25f)
{
    juce::MouseWheelDetails wheel;
    wheel.deltaX = 0.0f;
    wheel.deltaY = delta;
    wheel.isReversed = false;
    wheel.isSmooth = false;
    wheel.isInertial = false;
    return wheel;
}
} // namespace testing
