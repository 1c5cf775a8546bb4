#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A small indicator lens over a push button or a switch position: paints its rendered image. */
class ButtonDiode : public juce::Component
{
public:
    ButtonDiode();

    void paint (juce::Graphics& g) override;

    std::function<void()> onClick = [] {};
    juce::Colour colour { 0xffff3b5e };
    juce::Image image;
};

/** The unlit lens; clicking it acts like pressing the button it belongs to. */
class ButtonDarkDiode : public ButtonDiode
{
public:
    void mouseDown (const juce::MouseEvent& e) override;
    void resized() override;
};

/** The red glow laid over the lens of the active position; never takes a click. */
class ButtonLightDiode : public ButtonDiode
{
public:
    ButtonLightDiode();

    void resized() override;
    /** Turns the glow to the lit red, rendering it again when the diode already has a size. */
    void applyLitColour();
};

/** Renders the unlit lens into image: a metallic bezel of outer diameter size - 2 rim around a
    dark brown disc, centred in a size x size square. */
void renderDarkLensImage (juce::Image& image, int size, float rim);
