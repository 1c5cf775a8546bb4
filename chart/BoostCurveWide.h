#pragma once

#include "chart/ORNqPictogram.h"

/** The wide, low bump beside the boost-curve knob; a click sends the knob to the end of its range. */
class BoostCurveWide : public ORNqPictogram
{
public:
    explicit BoostCurveWide (juce::Slider& owningSlider) : ORNqPictogram (owningSlider) {}

    void renderPictogram() override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoostCurveWide)
};
