#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The maker's logo, filled from its embedded outline at every paint. */
class WF_Logo : public juce::Component
{
public:
    WF_Logo() = default;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Colour fillColour { juce::Colours::white };
    juce::Colour outlineColour { 0x00000000 };
    juce::Colour shadowColour { 0x00000000 };

    float getOutlineThickness() const noexcept { return outlineThickness; }
    const juce::Path& getOutline() const noexcept { return outline; }

    /** The logo's height as a share of its width. */
    static constexpr float aspect = 0.29761904f;

private:
    float outlineThickness = 2.0f;
    juce::Path outline, shadow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WF_Logo)
};
