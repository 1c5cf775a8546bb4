/*
 * Moves the snapshot strip between y = 0 and y = -height with a state machine driven by a one-shot
 * timer and the animator's change messages. A show runs timer, then slide; a hide runs slide, then
 * timer. The state names the direction for both phases, while the running timer or animation tells
 * which phase it is. A reversal needs two steps: slide() cancels the animation, and the resulting
 * change message starts the opposite one.
 */
#include "editor/WfSnapshotsAnimated.h"

#include <cmath>

WfSnapshotsAnimated::WfSnapshotsAnimated (juce::ComponentAnimator* a, WfTimerService* t)
    : animator (a != nullptr ? *a : juce::Desktop::getInstance().getAnimator())
    , timers (t != nullptr ? *t : WfTimerService::getMessageLoopService())
{
    setComponentID ("SnapshotStripContainer");
    addAndMakeVisible (snapshots);
    animator.addChangeListener (this);
}

WfSnapshotsAnimated::~WfSnapshotsAnimated()
{
    // Listening ends before the cancel, so the change message this causes no longer reaches the
    // object being destroyed.
    animator.removeChangeListener (this);
    animator.cancelAnimation (&snapshots, false);
    timers.stopTimer (*this);
}

void WfSnapshotsAnimated::slide (bool show, bool animate)
{
    if (! animate)
    {
        // A jump ends whatever slide is under way.
        timers.stopTimer (*this);
        reversePending = false;
        slideAnimating = false;
        animator.cancelAnimation (&snapshots, false);

        if (show)
        {
            snapshots.setTopLeftPosition (0, 0);
            snapshots.setVisible (true);
            state = shown;
        }
        else
        {
            snapshots.setTopLeftPosition (0, -getHeight());
            snapshots.setVisible (false);
            state = hidden;
        }

        if (onSlideChanged != nullptr)
            onSlideChanged();

        return;
    }

    if (isTimerOn())
    {
        timers.stopTimer (*this);

        if (state == showing)
        {
            // During this pause the strip has not left its hidden position, so there is nothing to
            // slide back.
            if (! show)
                hideAtOnce();
        }
        else if (state == hiding)
        {
            // The strip is already up but the hide was not yet announced, so the show pause starts
            // anew without calling onSlideChanged.
            if (show)
            {
                state = showing;
                snapshots.setVisible (true);
                timers.startTimer (*this, showDelayMs);
            }
            else
            {
                hideAtOnce();
            }
        }

        return;
    }

    if (animator.isAnimating (&snapshots))
    {
        if ((show && state == showing) || (! show && state == hiding))
            return;

        // Stopped where it is; the animator's change message starts the way back.
        reversePending = true;
        animator.cancelAnimation (&snapshots, false);
        return;
    }

    if (show)
    {
        state = showing;
        snapshots.setVisible (true);

        if (onSlideChanged != nullptr)
            onSlideChanged();

        timers.startTimer (*this, showDelayMs);
    }
    else
    {
        state = hiding;
        animateTo (-getHeight(), slideDurationMs, 2.0, 1.0);
    }
}

// The state is set before the callback, so isShown() is already false inside it. The move comes
// afterwards and uses whatever height the callback leaves.
void WfSnapshotsAnimated::hideAtOnce()
{
    snapshots.setVisible (false);
    state = hidden;

    if (onSlideChanged != nullptr)
        onSlideChanged();

    snapshots.setTopLeftPosition (0, -getHeight());
}

void WfSnapshotsAnimated::animateTo (int y, int durationMs, double startSpeed, double endSpeed)
{
    lastSlideDurationMs = durationMs;
    // Marks the slide as this object's own, which lets the change callback tell its end from that
    // of other animations.
    slideAnimating = true;
    animator.animateComponent (&snapshots, snapshots.getBounds().withPosition (0, y), 1.0f, durationMs, false, startSpeed, endSpeed);
}

void WfSnapshotsAnimated::timerCallback()
{
    timers.stopTimer (*this);

    if (state == showing)
    {
        animateTo (0, slideDurationMs, 10.0, 0.0);
    }
    else if (state == hiding)
    {
        hideAtOnce();
        snapshots.setBounds (0, -getHeight(), getWidth(), getHeight());
    }
}

void WfSnapshotsAnimated::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (reversePending)
    {
        reversePending = false;
        // The lower limit of 1 keeps the divisions by h valid when the container has no height.
        const auto h = (float) juce::jmax (1, getHeight());
        const auto y = (float) snapshots.getY();

        // The state still names the cancelled direction here, so each branch flips it before
        // sliding the other way.
        if (state == hiding)
        {
            state = showing;
            animateTo (0, (int) std::nearbyint ((1.0f + y / h) * (float) slideDurationMs), 2.0, 0.0);
        }
        else if (state == showing)
        {
            state = hiding;
            animateTo (-getHeight(), (int) std::nearbyint ((-y / h) * (float) slideDurationMs), 2.0, 0.0);
        }

        return;
    }

    // The animator is shared: only the end of this strip's own slide counts.
    if (source != &animator || ! slideAnimating || animator.isAnimating (&snapshots))
        return;

    slideAnimating = false;

    if (state == showing)
    {
        snapshots.setBounds (0, 0, getWidth(), getHeight());
        state = shown;
    }
    else if (state == hiding)
    {
        timers.startTimer (*this, showDelayMs / 2);
    }
}

void WfSnapshotsAnimated::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (WfSnapshots::backgroundColour));
}

// At rest both position and size follow the container. During a show or hide only the size does,
// leaving the vertical position to the slide.
void WfSnapshotsAnimated::resized()
{
    if (state == shown)
        snapshots.setBounds (0, 0, getWidth(), getHeight());
    else if (state == hidden)
        snapshots.setBounds (0, -getHeight(), getWidth(), getHeight());
    else
        snapshots.setSize (getWidth(), getHeight());
}
