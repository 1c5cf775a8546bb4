#include "controls/DiodeLabel.h"

DiodeLabel::DiodeLabel()
    : juce::Label ({}, {})
{
}

void DiodeLabel::mouseDown (const juce::MouseEvent&)
{
    // No editing and no drag: the press only selects.
    if (onClick)
        onClick();
}
