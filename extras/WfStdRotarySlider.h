#pragma once

#include "controls/WfSlider.h"

/** A ready-made knob: a filled disc with a thin pointer whose moves leave a trail that fades
    as it catches up (repainted on the display's refresh only while it moves), and the
    slider's name as a title above it. */
class WfStdRotarySlider : public WfSlider
{
public:
    class WfStdRotarySlider_LAF : public juce::LookAndFeel_V4
    {
    public:
        void drawLabel (juce::Graphics& g, juce::Label& label) override;
        juce::Label* createSliderTextBox (juce::Slider& slider) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;
        void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    };

    explicit WfStdRotarySlider (const juce::String& name = {});
    ~WfStdRotarySlider() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void resized() override;

    /** Puts the trail onto the value at once. */
    void syncPointerAngle();

    /** The angle of the current value. */
    float getValueAngle();
    float getDisplayedAngle() const noexcept { return displayedAngle; }
    bool isTrailMoving() noexcept { return ! vblank.isEmpty(); }

private:
    friend class WfStdRotarySlider_LAF;

    float displayedAngle = 0.0f;
    juce::VBlankAttachment vblank;
    bool jump = true;
    WfStdRotarySlider_LAF lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WfStdRotarySlider)
};
