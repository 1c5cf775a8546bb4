/*
 * Shows a diode from an image rendered when the component is resized, so that painting only copies
 * pixels. The dark diode draws a bezel and lens and passes clicks to its callback; the light one
 * holds the glow, stays on top and lets clicks through to what lies beneath.
 */
#include "controls/ButtonDiode.h"

#include "controls/DrawingEffects.h"

#include <cmath>
#include <utility>

ButtonDiode::ButtonDiode() = default;

void ButtonDiode::paint (juce::Graphics& g)
{
    if (image.isValid())
        g.drawImageAt (image, 0, 0);
}

//==============================================================================
void ButtonDarkDiode::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void ButtonDarkDiode::resized()
{
    renderDarkLensImage (image, getWidth(), (float) getWidth() * 0.25f);
}

//==============================================================================
ButtonLightDiode::ButtonLightDiode()
{
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
}

void ButtonLightDiode::resized()
{
    renderGlowImage (image, (float) getWidth() * 0.5f, colour);
}

// Before the component has a size only the colour is stored, and the first resized() renders with
// it.
void ButtonLightDiode::applyLitColour()
{
    colour = juce::Colour (0xffe01515);

    // A glow of the old colour and the same size would be kept as it is.
    if (getWidth() > 0 && getHeight() > 0)
    {
        image = juce::Image (juce::Image::ARGB, 1, 1, true);
        resized();
    }
}

//==============================================================================
void renderDarkLensImage (juce::Image& image, int size, float rim)
{
    if (size <= 0)
    {
        // An invalid image makes paint() draw nothing.
        image = {};
        return;
    }

    // With size 40 and rim 10, a is 20, ring about 2.67, and the disc starts at 12.67 and is 14.67
    // wide.
    const auto s = (float) size;
    const auto a = std::round (s - 2.0f * rim);
    const auto ring = a / 7.5f;

    image = juce::Image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);

    if (a >= 1.0f)
    {
        juce::ColourGradient bezel;
        bezel.point1 = { a + rim, rim };
        bezel.point2 = { rim, rim };
        bezel.isRadial = false;

        for (auto stop : { std::pair<double, juce::uint32> { 0.0, 0xff8e7472 }, { 0.12, 0xff615e5e }, { 0.25, 0xfff5f5f5 },
                           { 0.38, 0xff484242 }, { 0.5, 0xff716a6a }, { 0.75, 0xff746967 }, { 1.0, 0xff8e7472 } })
            bezel.addColour (stop.first, juce::Colour (stop.second));

        drawConicalGradient (g, bezel, a, s, 0.0f, 0.0f, ring);
    }

    const auto discAt = rim + ring;
    const auto disc = a - 2.0f * ring;

    // Reached when the rim leaves no room; the image then stays fully transparent.
    if (disc <= 0.0f)
        return;

    g.setColour (juce::Colour (0xff646464));
    g.fillEllipse (discAt, discAt, disc, disc);

    // Opaque at the centre, the tint thins outwards and lets the grey disc show through.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff371c18), s * 0.5f, s * 0.5f, juce::Colour (0xd9371c18), s * 0.5f, rim, true));
    g.fillEllipse (discAt, discAt, disc, disc);
}
