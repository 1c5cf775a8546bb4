#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The analyser settings' buttons: each toggles its state when clicked. */
class ORN_FFT_Button : public juce::Button
{
public:
    ORN_FFT_Button();

    juce::Colour fillColour { juce::Colours::white.withAlpha ((juce::uint8) 0x26) };
    juce::Colour textColour { 0xffb3b6bd };
};

/** A button that shows an icon its owner renders (at twice the size) whenever it is resized. */
class ORN_FFT_ShapeButton : public ORN_FFT_Button
{
public:
    /** (image to render into, width, height, colour). */
    std::function<void (juce::Image&, int, int, juce::Colour)> iconPainter;

    void resized() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    const juce::Image& getIconImage() const noexcept { return iconImage; }

protected:
    juce::Image iconImage;
};

/** A rounded text button with an outline ring; filled while on. */
class ORN_FFT_TextButton : public ORN_FFT_ShapeButton
{
public:
    void resized() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

protected:
    void paintWithEnabledLook (juce::Graphics& g);

    juce::Path bodyPath;
    juce::Path ringPath;
};

/** A source toggle: always drawn with the enabled look. */
class ORN_FFT_InputFftButton : public ORN_FFT_TextButton
{
public:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

/** The round power button: a metal knob whose cap lights red while on. */
class ORN_FFT_MainButton : public juce::Button
{
public:
    ORN_FFT_MainButton();

    void resized() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    const juce::Image& getBaseImage() const noexcept { return baseImage; }

private:
    juce::Image baseImage, litCapImage, innerShadeImage;
};
