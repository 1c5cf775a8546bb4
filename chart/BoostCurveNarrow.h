#pragma once

#include "chart/ORNqPictogram.h"

/** The narrow, tall peak beside the boost-curve knob; a click sends the knob to the start of its range. */
class BoostCurveNarrow : public ORNqPictogram
{
public:
    explicit BoostCurveNarrow (juce::Slider& owningSlider) : ORNqPictogram (owningSlider) {}

    void renderPictogram() override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoostCurveNarrow)
};
