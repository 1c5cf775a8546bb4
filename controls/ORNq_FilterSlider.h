#pragma once

#include "controls/ORNq_Slider.h"

class ORNq_FilterSlider_LAF;

/** The digital filter panel's cut-off knob: a turning cap like the encoder's, half the base
    knob's drag speed, and a value text in Hz or kHz that may also be typed. */
class ORNq_FilterSlider : public ORNq_Slider
{
public:
    ORNq_FilterSlider();
    ~ORNq_FilterSlider() override;

    void attachToParameter (WfParamsManager* registry, const int& id) override;
    void lookAndFeelChanged() override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void resized() override;

    /** 440 gives "440.0 Hz", 12500 gives "12.5 kHz". */
    static juce::String hertzText (double value);

    /** The value of a typed text ("2,5 kHz", "440"), or the current value when it is refused. */
    double valueFromTypedText (const juce::String& text);

protected:
    void startDragAt (const juce::MouseEvent& e) override;

    ORNq_FilterSlider_LAF* productLookAndFeel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORNq_FilterSlider)
};
