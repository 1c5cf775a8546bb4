#pragma once

#include "controls/ORNq_LAF.h"

/** The look of the digital filter knobs: the product knob at a smaller design size, with its
    own cached layers and a track arc with a red value arc instead of the body and detents. */
class ORNq_FilterSlider_LAF : public ORNq_LAF
{
public:
    ORNq_FilterSlider_LAF();
    ~ORNq_FilterSlider_LAF() override;

    void setKnobSize (const int& width) override;
    /** Rebuilds the track arc; this knob has no body image. */
    void renderKnobBody() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    /** Composes a registered filter knob: layers, track and value arc. */
    void drawFilterKnob (juce::Graphics& g, int slotIndex, float sliderPos, float startAngle, float endAngle, bool enabled);

    float getArcRadius() const noexcept { return arcRadius; }
    float getArcThickness() const noexcept { return arcThickness; }
    float getRingWidth() const noexcept { return ringWidth; }
    float getCapDiameter() const noexcept { return capDiameter; }

protected:
    juce::Path trackPath;
    float arcRadius = 1.0f;
    float arcThickness = 8.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORNq_FilterSlider_LAF)
};
