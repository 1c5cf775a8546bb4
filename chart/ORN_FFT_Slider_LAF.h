#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The analyser knob's look: rendered once per size into cached images, composed in paint. */
class ORN_FFT_Slider_LAF : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider& slider) override;

    /** Measures from the knob size and renders the images (ring, knob, ticks, shadow). */
    void setKnobSize (int width, int height, juce::Slider& slider, int numValueLabels);

    /** Value dots in knob coordinates, one per value label. */
    const juce::Array<juce::Path>& getValueDots() const noexcept { return valueDots; }
    float getKnobSize() const noexcept { return size; }

    float unit = 1.0f, size = 75.0f, radius = 37.5f, inner = 55.0f, innerRadius = 27.5f, ringWidth = 10.0f, lineWidth = 2.0f;

private:
    void renderImages (juce::Slider& slider, int numValueLabels);

    juce::Array<juce::Path> valueDots;
    juce::Image tickImage, shadowImage, ringImage, knobImage;
    juce::Path pointer;
};
