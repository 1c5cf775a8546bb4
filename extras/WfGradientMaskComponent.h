#pragma once

#include "controls/WfGradientMaskPainter.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows a gradient edge mask over whatever lies behind it. */
class WfGradientMaskComponent : public juce::Component
{
public:
    WfGradientMaskComponent();

    void resized() override;
    void paint (juce::Graphics& g) override;

    WfGradientMaskPainter& getPainter() noexcept { return painter; }

private:
    WfGradientMaskPainter painter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WfGradientMaskComponent)
};
