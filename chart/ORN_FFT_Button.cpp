/*
 * Draws toggle buttons in two stages: resized() builds the images and paths for the current size,
 * and the paint calls only put them together according to the toggle, pressed and enabled states.
 * Icons and the knob are bitmaps at twice the component's size, drawn at half scale; until a
 * resize has made one, there is nothing to paint. The text button uses vector paths instead and
 * draws its label directly.
 */
#include "chart/ORN_FFT_Button.h"

#include "controls/DrawingEffects.h"

#include <cmath>

ORN_FFT_Button::ORN_FFT_Button()
    : juce::Button ("button")
{
    setClickingTogglesState (true);
}

//==============================================================================
void ORN_FFT_ShapeButton::resized()
{
    // The painter and textColour are read only here, so set both before the button gets its size;
    // a later change shows after the next resize.
    if (iconPainter)
        iconPainter (iconImage, getWidth(), getHeight(), textColour);
}

void ORN_FFT_ShapeButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (! iconImage.isValid())
        return;

    // The icon has a single rendering; the off state is the same image at 40% opacity.
    g.setOpacity (getToggleState() ? 1.0f : 0.4f);
    g.drawImageTransformed (iconImage, juce::AffineTransform::scale (0.5f));
    g.setOpacity (1.0f);
}

//==============================================================================
void ORN_FFT_TextButton::resized()
{
    ORN_FFT_ShapeButton::resized();

    const auto w = (float) getWidth(), h = (float) getHeight();
    bodyPath.clear();
    bodyPath.addRoundedRectangle (0.0f, 0.0f, w, h, 0.15f * h);

    // The stroke is centred on its path, so the outline is inset by half the stroke width. At
    // height 40 the stroke is 1 wide, the inset 0.5 and the radius 5.5; the outer edge then has
    // radius 6, like bodyPath, and stays inside the bounds.
    const auto a = 0.025f * h;
    juce::Path outline;
    outline.addRoundedRectangle (a / 2.0f, a / 2.0f, w - a, h - a, 0.15f * h - a / 2.0f);
    ringPath.clear();
    juce::PathStrokeType (a, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (ringPath, outline);
}

void ORN_FFT_TextButton::paintWithEnabledLook (juce::Graphics& g)
{
    g.setColour (fillColour);
    g.fillPath (ringPath);

    // The body also covers the ring, so with a translucent fillColour the rim gets two layers and
    // stays visible while on.
    if (getToggleState())
        g.fillPath (bodyPath);

    g.setColour (textColour.withAlpha (getToggleState() ? 1.0f : 0.4f));
    g.setFont (g.getCurrentFont().withHeight (0.6f * (float) getHeight()));
    g.drawFittedText (getButtonText(), getLocalBounds(), juce::Justification::centred, 1);
}

void ORN_FFT_TextButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (isEnabled())
    {
        paintWithEnabledLook (g);
        return;
    }

    // The disabled look ignores the toggle state: the body is not filled, and the text has one
    // fixed, fainter alpha.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
    g.fillPath (ringPath);
    g.setColour (textColour.withAlpha ((juce::uint8) 0x33));
    g.setFont (g.getCurrentFont().withHeight (0.6f * (float) getHeight()));
    g.drawFittedText (getButtonText(), getLocalBounds(), juce::Justification::centred, 1);
}

void ORN_FFT_InputFftButton::paintButton (juce::Graphics& g, bool, bool)
{
    paintWithEnabledLook (g);
}

//==============================================================================
namespace
{
juce::ColourGradient conical (std::initializer_list<std::pair<double, juce::uint32>> stops)
{
    // The span between the points sets the length of the colour table drawConicalGradient
    // reads; a gradient without points has a table of one entry, one flat colour.
    juce::ColourGradient gradient;
    gradient.point1 = { 0.0f, 0.0f };
    gradient.point2 = { 4096.0f, 0.0f };

    for (auto& s : stops)
        gradient.addColour (s.first, juce::Colour (s.second));

    return gradient;
}

// These move an odd number by one and keep an even one: 69 becomes 68 or 70.
int evenDown (int v) { return v - (v & 1); }
int evenUp (int v) { return v + (v & 1); }
} // namespace

ORN_FFT_MainButton::ORN_FFT_MainButton()
    : juce::Button ("button")
{
    setClickingTogglesState (true);
}

void ORN_FFT_MainButton::resized()
{
    // Rendered at twice the size and drawn at half scale.
    const int d = (int) (2.0f * (float) getHeight());

    // Without a height the images of the last usable size stay in place.
    if (d <= 0)
        return;

    // All measures derive from d. At height 39: d = 78, f = 70, unit = 1, l = 72, c = 39, the
    // discs are c1 = 68, c2 = 56 and c3 = 46, the cap is s = 22 and its offset u = 28.
    const int f = evenDown (juce::roundToInt (d * 0.8974359));
    const float unit = (float) f / 70.0f;
    const int l = evenUp (juce::roundToInt ((float) f + unit));
    const float c = (float) d / 2.0f;

    const int c1 = juce::roundToInt (0.9714286 * f);
    int c2 = juce::roundToInt (0.8 * f);
    // An odd difference between neighbouring diameters would put half a pixel on each side, so the
    // smaller one drops by one. At height 40, c2 is 58 and c3 rounds to 47, a gap of 11, so c3
    // becomes 46.
    c2 -= ((c1 - c2) & 1);
    int c3 = juce::roundToInt (0.6571429 * f);
    c3 -= ((c2 - c3) & 1);
    int s = juce::roundToInt (0.31428573 * f);
    s -= ((c3 - s) & 1);
    const float u = (float) (d - s) / 2.0f;

    baseImage = juce::Image (juce::Image::ARGB, d, d, true);
    {
        juce::Graphics g (baseImage);

        // The shadow is drawn first, so that the discs cover its middle. It sits one unit right
        // and three units down, solid to 70% of its radius and then fading out.
        juce::ColourGradient shadow (juce::Colours::black, c + unit, c + 3 * unit, juce::Colours::transparentBlack,
                                     c + unit + (float) l / 2.0f, c + 3 * unit, true);
        shadow.addColour (0.7, juce::Colours::black);
        g.setGradientFill (shadow);
        g.fillEllipse (c + unit - (float) l / 2.0f, c + 3 * unit - (float) l / 2.0f, (float) l, (float) l);

        auto disc = [&] (const juce::ColourGradient& gradient, int diameter)
        {
            // Restores the context after each disc, so that no state set while drawing one carries
            // over to the next.
            juce::Graphics::ScopedSaveState state (g);
            drawConicalGradient (g, gradient, (float) diameter, (float) d, 0.0f, 0.0f, 0.0f);
        };

        // In each disc the last stop equals the first to within one step per channel, so the sweep
        // closes without a visible seam.
        disc (conical ({ { 0, 0xff6e6464 }, { 0.18, 0xffd8d2cd }, { 0.32, 0xffd7cecc }, { 0.5, 0xff64645f },
                         { 0.68, 0xff8f8c87 }, { 0.82, 0xff928b85 }, { 1, 0xff6e6464 } }), c1);
        disc (conical ({ { 0, 0xff6e6464 }, { 0.13, 0xffbbb4b0 }, { 0.37, 0xffb4b4b4 }, { 0.5, 0xff6a6464 },
                         { 0.63, 0xffbbb4b0 }, { 0.87, 0xffb4b4b4 }, { 1, 0xff6e6464 } }), c2);
        disc (conical ({ { 0, 0xff6d6364 }, { 0.15, 0xffbab4b0 }, { 0.35, 0xffb4b4b4 }, { 0.5, 0xff696364 },
                         { 0.65, 0xffbbb4af }, { 0.85, 0xffb3b4b4 }, { 1, 0xff6e6464 } }), c3);

        const auto ringXY = (float) juce::roundToInt ((d - c3) / 2.0);
        g.setColour (juce::Colour (0xff161616).withAlpha (0.75f));
        g.drawEllipse (ringXY, ringXY, (float) c3 + (float) d / 780.0f, (float) c3 + (float) d / 780.0f, (float) f / 140.0f);

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3c3c3c), 0.0f, u, juce::Colour (0xff2d2d2d), 0.0f, u + (float) s, false));
        g.fillEllipse (u, u, (float) s, (float) s);
        g.setColour (juce::Colour (0xff505050).withAlpha (0.6f));
        g.drawEllipse (u, u, (float) s, (float) s, (float) f / 350.0f);
    }

    // The lit cap is a layer of its own, so a toggle needs only a repaint, not a new rendering.
    litCapImage = juce::Image (juce::Image::ARGB, d, d, true);
    {
        juce::Graphics g (litCapImage);
        // Slightly smaller than the cap in baseImage, so its outline still shows: at height 39 the
        // inset is 0.25 and the size 21.5 against 22.
        const float x = u + (float) f / 280.0f, size = (float) s - (float) f / 140.0f;
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfffc463c), 0.0f, x, juce::Colour (0xfffc1e20), 0.0f, x + size, false));
        g.fillEllipse (x, x, size, size);
    }

    innerShadeImage = juce::Image (juce::Image::ARGB, d, d, true);
    {
        juce::Graphics g (innerShadeImage);
        // The gradient's centre lies three units below the knob's, which darkens the upper rim
        // more. At height 39 the top edge is 26 of 35 from that centre, about 49% black; the
        // bottom edge is 20 of 35, about 14%.
        juce::ColourGradient shade (juce::Colours::transparentBlack, c, c + 3 * unit, juce::Colours::black, c + (float) f / 2.0f,
                                    c + 3 * unit, true);
        shade.addColour (0.5, juce::Colours::transparentBlack);
        g.setGradientFill (shade);
        g.fillEllipse (c - (float) c3 / 2.0f, c - (float) c3 / 2.0f, (float) c3, (float) c3);
    }
}

void ORN_FFT_MainButton::paintButton (juce::Graphics& g, bool, bool down)
{
    if (! baseImage.isValid())
        return;

    const auto half = juce::AffineTransform::scale (0.5f);
    g.drawImageTransformed (baseImage, half);

    // A press lights the cap even while the toggle is off, with the shade at full strength;
    // latched on without a press, the shade drops to 75%.
    if (down || getToggleState())
    {
        g.drawImageTransformed (litCapImage, half);
        g.setOpacity (down ? 1.0f : 0.75f);
        g.drawImageTransformed (innerShadeImage, half);
        g.setOpacity (1.0f);
    }
}
