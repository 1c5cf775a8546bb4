#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A small picture beside a knob that shows what the knob does; clicking it sends the knob to
    one end of its range. The picture is redrawn on every resize; only the width sets its
    scale. */
class ORNqPictogram : public juce::Component
{
public:
    explicit ORNqPictogram (juce::Slider& owningSlider);
    ~ORNqPictogram() override;

    /** Draws the picture into image, at the component's size. */
    virtual void renderPictogram() = 0;

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::Image& getImage() const noexcept { return image; }

    static constexpr juce::uint32 strokeColour = 0xfff5f6f7;

protected:
    /** Moves the owning knob to value as one edit inside a change gesture, so that a host
        records it like a turn of the knob; a disabled knob is left alone. */
    void sendOwnerTo (double value);

    /** Strokes the points, joined by lines with rounded corners, into a fresh image. */
    void renderCurve (std::initializer_list<juce::Point<float>> points, float cornerRadius, float thickness);

    juce::Image image;
    juce::Slider& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORNqPictogram)
};
