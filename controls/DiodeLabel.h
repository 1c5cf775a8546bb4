#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The caption above a switch position; a press selects that position and does nothing else. */
class DiodeLabel : public juce::Label
{
public:
    DiodeLabel();

    void mouseDown (const juce::MouseEvent& e) override;

    std::function<void()> onClick = [] {};
};
