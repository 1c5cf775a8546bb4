/*
 * Shows a round lamp for one on/off parameter and toggles that parameter on a click. Notifications
 * from the manager set the lit flag, and painting merely picks one of two ready-made images,
 * rendered at twice the component's size. Resizing takes the pair from JUCE's image cache or
 * renders and caches it. The mouse handlers write to the manager and leave the flag alone, so the
 * lamp changes when the notification arrives.
 */
#include "controls/VORN_DravikDiode.h"

#include "controls/DrawingEffects.h"
#include "core/ORNqParamCatalogue.h"

#include <initializer_list>
#include <utility>

namespace
{
using juce::Colour;
using juce::ColourGradient;

constexpr float pi = juce::MathConstants<float>::pi;

using Stops = std::initializer_list<std::pair<double, juce::uint32>>;

/** A gradient for drawConicalGradient; the span between its points sets the table's length. */
ColourGradient conical (float h, float imageHeight, Stops stops)
{
    ColourGradient gradient;
    gradient.point1 = { 0.0f, 0.0f };
    gradient.point2 = { h, imageHeight };
    gradient.isRadial = true;

    // Stops run from 0 to 1, and the conical lists repeat their first colour at 1.0 so that no
    // seam shows where the circle closes.
    for (auto& stop : stops)
        gradient.addColour (stop.first, Colour (stop.second));

    return gradient;
}

/** Fills everything the clip allows with a radial gradient. */
void fillRadial (juce::Graphics& g, juce::Point<float> centre, float radius, Stops stops)
{
    // Past the radius the last stop's colour carries on, so a fill that ends dark relies on the
    // clip to stop it.
    g.setGradientFill (radialGradient (centre, radius, stops));
    g.fillAll();
}
} // namespace

//==============================================================================
VORN_DravikDiode::VORN_DravikDiode (WfParamsManager* registry)
    : manager (registry)
{
    // Without a manager the lamp still paints its unlit image but ignores clicks.
    if (manager != nullptr)
        manager->addAutomatableParamListener (this, valveEngage, false);
}

VORN_DravikDiode::~VORN_DravikDiode()
{
    // Must mirror the registration, or the manager could call a destroyed listener.
    if (manager != nullptr)
        manager->removeAutomatableParamListener (this, valveEngage);

    litImage = {};
    unlitImage = {};
}

void VORN_DravikDiode::automatableParamChanged (int id, float value)
{
    if (id != valveEngage)
        return;

    // Rounds to the nearest whole number: 0.4 shows unlit, 0.6 lit.
    lit = juce::roundToInt (value) != 0;
    repaint();
}

void VORN_DravikDiode::paint (juce::Graphics& g)
{
    const auto& image = lit ? litImage : unlitImage;

    // A 40 pixel wide lamp has an 80 pixel image, halved here. Before the first resize to a
    // non-empty size there is no image and nothing is drawn.
    if (image.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageTransformed (image, juce::AffineTransform::scale (0.5f));
}

void VORN_DravikDiode::mouseDown (const juce::MouseEvent&)
{
    // Opens the gesture that mouseUp closes, so the value change falls between the two calls.
    if (manager != nullptr)
        manager->beginChangeGesture (nullptr, valveEngage);
}

void VORN_DravikDiode::mouseUp (const juce::MouseEvent&)
{
    // The release position isn't tested, so letting go outside the lamp toggles it as well.
    if (manager == nullptr)
        return;

    // The lamp toggles from what it shows.
    manager->setAutomatableValue (nullptr, valveEngage, lit ? 0.0f : 1.0f);
    manager->endChangeGesture (nullptr, valveEngage);
}

void VORN_DravikDiode::resized()
{
    renderImages();
}

void VORN_DravikDiode::renderImages()
{
    litImage = juce::ImageCache::getFromHashCode (litHash);
    unlitImage = juce::ImageCache::getFromHashCode (unlitHash);

    // Both are needed: the cache may have dropped one of them, and then the pair is rendered
    // afresh.
    if (litImage.isValid() && unlitImage.isValid())
        return;

    litImage = {};
    unlitImage = {};

    // An image needs positive dimensions; an empty component is left with two invalid images.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // Starts out transparent, so the corners around the round body stay clear.
    litImage = juce::Image (juce::Image::ARGB, 2 * getWidth(), 2 * getHeight(), true);
    unlitImage = juce::Image (juce::Image::ARGB, 2 * getWidth(), 2 * getHeight(), true);

    renderLamp (litImage, true);
    renderLamp (unlitImage, false);

    juce::ImageCache::addImageToCache (litImage, litHash);
    juce::ImageCache::addImageToCache (unlitImage, unlitHash);
}

juce::Path VORN_DravikDiode::createReflectionPath (float h, bool second)
{
    const auto centreY = second ? h / 7.0f : h / 6.0f;
    // Puts the arc's top at 0.04 h whatever the centre: for h = 600 the first arc has centre 100
    // and radius 76, so its top is at 24.
    const auto radius = centreY - 0.04f * h;
    const auto endAngle = second ? 0.556f : 0.776f;
    const auto width = second ? 0.065f * h : 0.075f * h;
    const auto tilt = second ? -0.27803096f : -0.3879867f;

    juce::Path arc;
    arc.startNewSubPath (h * 0.5f, 0.04f * h);
    arc.addCentredArc (h * 0.5f, centreY, radius, radius, 0.0f, 0.0f, endAngle, false);

    juce::Path stroke;
    juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::butt).createStrokedPath (stroke, arc);
    // The tilt is half the arc's sweep, turned back: 0.776 against -0.388. It centres the arc,
    // which starts at twelve o'clock, on the vertical.
    stroke.applyTransform (juce::AffineTransform::rotation (tilt, h * 0.5f, centreY));
    return stroke;
}

void VORN_DravikDiode::renderLamp (juce::Image& image, bool isLitImage)
{
    // The width is the unit for the measurements and also sets the centre's y, so the artwork
    // suits a square image.
    const auto h = (float) image.getWidth();
    const auto imageHeight = (float) image.getHeight();
    const juce::Point<float> o { h * 0.5f, h * 0.5f };
    const auto pick = [isLitImage] (juce::uint32 litColour, juce::uint32 unlitColour) { return isLitImage ? litColour : unlitColour; };

    juce::Graphics g (image);

    // The full image is wanted back for the halo; the discs below narrow the clip.
    g.saveState();

    // Lens body; being a disc, it also confines everything up to the halo to itself.
    drawConicalGradient (g, conical (h, imageHeight, { { 0.0, 0xff4c4d50 }, { 0.13, 0xffddd8d7 }, { 0.37, 0xff272828 }, { 0.5, 0xff220907 },
                                                       { 0.63, pick (0xff6e1005, 0xff330705) }, { 0.87, 0xff171518 }, { 1.0, 0xff4c4d50 } }),
                         0.8f * h, h, 0.0f, 0.0f, 0.0f);

    // A ring of 70 small dots around the lens.
    const auto dotSide = juce::roundToInt (0.036f * h);

    // An image 12 pixels wide gives 0.43, which rounds to no dot at all, and an image can't have
    // zero size.
    if (dotSide > 0)
    {
        juce::Image dot (juce::Image::ARGB, dotSide, dotSide, true);
        {
            // The inner scope ends this drawing context before the dot serves as a source.
            juce::Graphics dg (dot);
            const auto half = (float) dotSide * 0.5f;
            dg.setGradientFill (radialGradient ({ half, half }, half, { { 0.0, 0xcccccccc }, { 1.0, 0x00000000 } }));
            dg.fillAll();
        }

        // Each copy is first moved to top centre, then turned about the lens centre by steps of
        // 360 / 70, about 5.14 degrees. Reversing the two would break the ring.
        for (int i = 0; i < 70; ++i)
            g.drawImageTransformed (dot, juce::AffineTransform::translation ((h - 0.036f * h) / 2.0f, h * 106.0f / 788.0f)
                                             .rotated ((float) i * 2.0f * pi / 70.0f, o.x, o.y));
    }

    // Darkens just the outer 2.5 % of the body, up to two-thirds black at the rim.
    fillRadial (g, o, 0.4f * h, { { 0.0, 0x00000000 }, { 0.975, 0x00000000 }, { 1.0, 0xaa000000 } });
    // A shadow around the next disc: that disc's edge, 0.336 h, is 0.84 of this radius, where the
    // alpha is 27 %. It is gone at 0.352 h.
    fillRadial (g, o, 0.4f * h, { { 0.0, 0xff000000 }, { 0.84, 0x45000000 }, { 0.88, 0x00000000 }, { 1.0, 0x00000000 } });

    // From here the discs shrink from 0.672 h to 0.588 h. Their order matters, because each
    // narrows the clip for what follows.
    drawConicalGradient (g, conical (h, imageHeight, { { 0.0, 0xff09110a }, { 0.13, 0xff101a09 }, { 0.37, 0xff020110 }, { 0.5, 0xff000000 },
                                                       { 0.63, 0xff0c1a00 }, { 0.87, 0xff010203 }, { 1.0, 0xff09110a } }),
                         0.672f * h, h, 0.0f, 0.0f, 0.002f * h);

    drawConicalGradient (g, conical (h, imageHeight, { { 0.0, 0xff515255 }, { 0.13, 0xffebecec }, { 0.37, 0xff343438 }, { 0.5, 0xff2a1c1d },
                                                       { 0.63, 0xff29130f }, { 0.87, 0xff292827 }, { 1.0, 0xff515255 } }),
                         0.668f * h, h, 0.0f, 0.0f, 0.038f * h);

    // Three of the seven stops differ between the two images, so this ring picks up a little of
    // the lens's light.
    drawConicalGradient (g, conical (h, imageHeight, { { 0.0, 0xff7a3434 }, { 0.13, 0xffcf343d }, { 0.37, 0xff5d1515 },
                                                       { 0.5, pick (0xff422222, 0xff322222) }, { 0.63, pick (0xff372929, 0xff302929) },
                                                       { 0.87, pick (0xff5a2220, 0xff502220) }, { 1.0, 0xff7a3434 } }),
                         0.592f * h, h, 0.0f, 0.0f, 0.002f * h);

    // The red lens itself, with its glow, edge and hot spot.
    g.saveState();

    if (isLitImage)
        drawConicalGradient (g, conical (h, imageHeight, { { 0.0, 0xff89020f }, { 0.115, 0xffff5163 }, { 0.38, 0xfffe3038 }, { 0.521, 0xff9c280c },
                                                           { 0.638, 0xffff2822 }, { 0.875, 0xffec4b40 }, { 1.0, 0xff89020f } }),
                             0.588f * h, h, 0.0f, 0.0f, 0.0f);
    else
        drawConicalGradient (g, conical (h, imageHeight, { { 0.0, 0xff49020f }, { 0.115, 0xff992133 }, { 0.38, 0xffbb1018 }, { 0.521, 0xff4b080c },
                                                           { 0.638, 0xffbc0811 }, { 0.875, 0xffbb2b30 }, { 1.0, 0xff49020f } }),
                             0.588f * h, h, 0.0f, 0.0f, 0.0f);

    // 0.294 h is half the lens's 0.588 h, so the glow ends right at its edge.
    fillRadial (g, o, 0.294f * h, { { 0.0, pick (0xfff43c3a, 0xff940c15) }, { 1.0, 0x00ffffff } });
    fillRadial (g, o, 0.294f * h, { { 0.0, 0x00000000 }, { 0.9, 0x00000000 }, { 1.0, 0xaa000000 } });

    // Lies below and right of the centre, at 0.571 h. Subtracting 0.206 h, the lens's left edge,
    // makes the glow die out level with that edge.
    const auto hotSpot = h / 1.75f;
    fillRadial (g, { hotSpot, hotSpot }, hotSpot - 0.206f * h, { { 0.0, pick (0xffff4c4a, 0xff992c2a) }, { 1.0, 0x00000000 } });
    // Drops the lens's own clip before the reflections are drawn.
    g.restoreState();

    const auto side = image.getWidth();
    // Halving brings the arc's top from 0.46 h to 0.23 h from the centre, inside the lens; the
    // turn then moves it 49.5 degrees anticlockwise, to the upper left.
    drawPathThroughImage (g, side, createReflectionPath (h, false), Colour (0xffffffff),
                          juce::AffineTransform::scale (0.5f, 0.5f, o.x, o.y).rotated (-0.86393803f, o.x, o.y));
    // Slightly smaller and turned by 22.5 degrees, so it sits nearer the top than the first.
    drawPathThroughImage (g, side, createReflectionPath (h, true), Colour (0xffffffff),
                          juce::AffineTransform::scale (0.45f, 0.45f, o.x, o.y).rotated (-pi / 8.0f, o.x, o.y));

    g.restoreState();

    // Needs the full clip restored above, as it spreads past the 0.4 h body to the image's edge.
    // Its alpha holds at 19 % up to 0.25 h, then falls to zero.
    if (isLitImage)
        fillRadial (g, o, h * 0.5f, { { 0.0, 0x30ff3100 }, { 0.5, 0x30ff3100 }, { 1.0, 0x00000000 } });
}
