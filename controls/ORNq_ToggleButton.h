#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ORNq_RealButton;

/** The round inner button of a push button or switch. It acts on press, not release: in toggle
    mode dragging off undoes the press and dragging back redoes it; in step mode a held press
    repeats through its owner's timer. */
class ORNq_ToggleButton : public juce::Button
{
public:
    explicit ORNq_ToggleButton (ORNq_RealButton* owner);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent&) override {}

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    bool isInsideWhileDragging() const noexcept { return insideWhileDragging; }

private:
    void flip();
    /** Ends a press: forgets the drag, or stops the repeat. */
    void endPress();

    bool insideWhileDragging = false;
    ORNq_RealButton* owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORNq_ToggleButton)
};
