/*
 * Flips the button's toggle state as the mouse goes down and tells the owner's press mode apart:
 * mode 0 tracks whether the drag is inside, other modes run the owner's repeat timer. Mouse-up and
 * mouse-exit both end the press through endPress, which leaves the toggle state alone. Without an
 * owner only the initial flip happens.
 */
#include "controls/ORNq_ToggleButton.h"

#include "controls/ORNq_RealButton.h"

namespace
{
constexpr int repeatIntervalMs = 350;
} // namespace

ORNq_ToggleButton::ORNq_ToggleButton (ORNq_RealButton* ownerButton)
    : juce::Button ({})
    , owner (ownerButton)
{
}

void ORNq_ToggleButton::flip()
{
    // The notification is what runs the button's click callbacks, so the owner hears of every
    // flip.
    setToggleState (! getToggleState(), juce::sendNotification);
}

void ORNq_ToggleButton::mouseDown (const juce::MouseEvent& e)
{
    juce::Button::mouseDown (e);

    // The press acts at once, like the unit's own buttons.
    flip();

    if (owner == nullptr)
        return;

    if (owner->getPressMode() == 0)
        insideWhileDragging = true;
    else
        owner->startRepeatTimer (repeatIntervalMs);
}

void ORNq_ToggleButton::mouseDrag (const juce::MouseEvent& e)
{
    juce::Button::mouseDrag (e);

    if (owner == nullptr)
        return;

    // Judged from the drag's own position, which is where the pointer is for this button.
    const auto p = e.getPosition();
    const auto over = getLocalBounds().contains (p) && hitTest (p.x, p.y);

    if (owner->getPressMode() == 0)
    {
        // Flips only when the pointer crosses the edge; further drag events on the same side
        // change nothing.
        if (over != insideWhileDragging)
        {
            insideWhileDragging = over;
            flip();
        }

        return;
    }

    // The running timer doubles as the record that the pointer was inside at the last event.
    const auto repeating = owner->isRepeatTimerRunning();

    if (over && ! repeating)
    {
        flip();
        owner->startRepeatTimer (repeatIntervalMs);
    }
    else if (! over && repeating)
    {
        flip();
        owner->stopRepeatTimer();
    }
}

void ORNq_ToggleButton::endPress()
{
    if (owner == nullptr)
        return;

    // A second call for the same press finds the flag cleared or the timer stopped and does
    // nothing.
    if (owner->getPressMode() == 0)
        insideWhileDragging = false;
    else if (owner->isRepeatTimerRunning())
        owner->stopRepeatTimer();
}

void ORNq_ToggleButton::mouseUp (const juce::MouseEvent& e)
{
    juce::Button::mouseUp (e);
    endPress();
}

void ORNq_ToggleButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    endPress();
}

void ORNq_ToggleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    getLookAndFeel().drawButtonBackground (g, *this, juce::Colour (0x00000000), highlighted, down);
}
