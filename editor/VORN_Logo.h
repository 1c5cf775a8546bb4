#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The product's name and version, rendered once per process into a cached image. */
class VORN_Logo : public juce::Component
{
public:
    VORN_Logo() = default;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Colour textColour { juce::Colours::white };

    const juce::Image& getImage() const noexcept { return image; }

    static constexpr juce::int64 imageHash = 2;
    static constexpr const char* version = "1.1.1";

private:
    juce::Image image;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VORN_Logo)
};
