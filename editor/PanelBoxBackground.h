#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dark rounded box behind the level meter and the digital filter panel, rendered at twice
    the component size (width2 x height2) for a size factor s: fill, inner shadow, a faint
    outline and the caption lines, each line 0.9 times as high as the one above. */
juce::Image renderPanelBoxBackground (int width2, int height2, float s, const juce::StringArray& captionLines);
