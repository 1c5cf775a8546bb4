#pragma once

#include "controls/ORNq_Button.h"

/** The on/off push button (the channel's ENGAGE): one inner button, one lens, the lit lens
    shown while it is on. A press acts at once; dragging off the button undoes it. */
class ORNq_RealButton : public ORNq_Button
{
public:
    ORNq_RealButton();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORNq_RealButton)
};
