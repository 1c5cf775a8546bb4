#pragma once

#include "controls/WfSlider.h"

/** A ready-made fader: a rounded track with a value bar and the value written as outlined
    text in its text box, drawn by its own look-and-feel. */
class WfStdLinearSlider : public WfSlider
{
public:
    class WfStdLinearSlider_LAF : public juce::LookAndFeel_V4
    {
    public:
        WfStdLinearSlider_LAF (WfStdLinearSlider& slider, bool horizontal);

        void drawLabel (juce::Graphics& g, juce::Label& label) override;
        void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                               float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
        juce::Label* createSliderTextBox (juce::Slider& slider) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

        /** Rebuilds the track paths for the slider area and forces the bar and label to follow. */
        void updateGeometry();
        void updateBarPath (int x, int y, int width, int height);
        void updateLabelPath (juce::Label& label);

        const juce::Path& getBarPath() const noexcept { return bar; }

        juce::Colour barColour { 0xff0092ff }, trackColour { 0xff252629 }, trackOutlineColour { 0xff51565f },
            labelTextColour { 0xffb3b6bd };

    private:
        WfStdLinearSlider& owner;
        bool horizontal;
        float unit = 1.0f;
        float trackWidth = 0.0f;
        float barWidth = 0.0f;
        double lastBarValue = 0.0, lastLabelValue = 0.0;
        juce::Path track, bar, trackOutline, labelText;
    };

    explicit WfStdLinearSlider (bool horizontal = false, const juce::String& name = {});
    ~WfStdLinearSlider() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    WfStdLinearSlider_LAF& getStdLookAndFeel() noexcept { return lookAndFeel; }

private:
    WfStdLinearSlider_LAF lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WfStdLinearSlider)
};
