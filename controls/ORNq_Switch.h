#pragma once

#include "controls/ORNq_RealButton.h"

#include <atomic>

/** A multi-position selector bound to a choice parameter: one lens and caption per position,
    the lit lens on the selected one. One button steps forward and wraps; two buttons step
    down and up and stop at the ends. A held button repeats every 350 ms; clicking a lens or
    its caption selects that position. Every selection is sent, even an unchanged one. */
class ORNq_Switch : public ORNq_RealButton
{
public:
    ORNq_Switch (const int& numberOfButtons, const int& numberOfPositions);
    ~ORNq_Switch() override;

    /** Selects a position (clamped to the last) or, with a negative request, steps as a press
        of button clickedButton does; moves the lit lens there. Sends nothing. */
    void step (const int& requestedPosition);

    void handleToggle (juce::Button* button) override;
    void timerCallback() override;
    void automatableParamChanged (int id, float value) override;

    /** Caption i gets text i; captions beyond the texts given are left empty. */
    void setPositionCaptions (const juce::StringArray& texts);

    int getSelectedPosition() const noexcept { return position.load(); }
    int getNumPositions() const noexcept { return darkDiodes.size(); }

    static constexpr int repeatIntervalMs = 350;

private:
    void clickInnerButton (int index);
    void selectPosition (int index);
    void sendPosition();

    std::atomic<int> position { 0 };
    juce::Array<bool> buttonStates;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORNq_Switch)
};
