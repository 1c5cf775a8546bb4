#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The valve stage's badge: a dark outline with the valve icon in it, rendered once per
    process into a cached image. */
class Morva_Logo : public juce::Component
{
public:
    Morva_Logo() = default;

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::Image& getImage() const noexcept { return image; }

    /** The embedded valve icon (217 x 82 pixels), through the image cache. */
    static juce::Image getValveIcon();

    static constexpr juce::int64 imageHash = 21;

private:
    juce::Image image;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Morva_Logo)
};
