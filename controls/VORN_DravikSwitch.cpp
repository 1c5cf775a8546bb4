/*
 * Draws a two-position knob from two pre-rendered images and turns a click into a parameter
 * change. resized() sets the click circle and fetches or renders the images, paint() picks one by
 * the heat flag, and mouseUp() writes the toggled value to the registry. The flag itself changes
 * only in automatableParamChanged(), so a click becomes visible once the registry calls back. The
 * images go through juce::ImageCache under fixed hash codes, so instances can share them.
 */
#include "controls/VORN_DravikSwitch.h"

#include "controls/DrawingEffects.h"
#include "controls/VORN_DravikDiode.h"
#include "core/ORNqParamCatalogue.h"

#include <cmath>

namespace
{
using juce::AffineTransform;
using juce::Colour;
using juce::ColourGradient;

constexpr float pi = juce::MathConstants<float>::pi;
// Minus 54 degrees: with y pointing down, a negative angle turns anticlockwise, which takes the
// nose to the upper left.
constexpr float flatTurn = -0.3f * pi;

/** The pointer knob's outline in an image of side h: nose up, round body below. */
juce::Path createPointerShape (float h)
{
    const juce::Point<float> c { h * 0.5f, 0.55f * h };
    // The body circle has to pass through the nose's lower corners, which lie 0.1 h beside and
    // 0.32 h above the centre. That gives r of about 0.335 h and a corner about 17 degrees off the
    // vertical.
    const auto r = std::hypot (0.1f * h, 0.32f * h);
    const auto side = std::atan2 (0.1f, 0.32f);

    juce::Path p;
    p.startNewSubPath (h * 0.5f, 0.05f * h);
    p.lineTo (0.6f * h, 0.23f * h);
    // Angles run clockwise from the top, so the arc goes from the right corner round the bottom to
    // the left one, and closing the path draws the nose's left edge. The last argument continues
    // the sub-path instead of starting a new one.
    p.addCentredArc (c.x, c.y, r, r, 0.0f, side, 2.0f * pi - side, false);
    p.closeSubPath();
    return p.createPathWithRoundedCorners (0.01f * h);
}

/** The knurled grip: teeth out at 0.93 r between the 59 notches at 0.88 r. */
juce::Path createGripShape (float h)
{
    // Same radius as the body in createPointerShape(); at 0.93 r, or about 0.312 h, the teeth
    // leave a narrow rim of the body showing.
    const auto r = std::hypot (0.1f * h, 0.32f * h);
    juce::Path k;
    k.addStar ({ h * 0.5f, 0.55f * h }, 59, 0.93f * r, 0.88f * r, 0.0f);
    return k;
}

/** The line along the nose, then the dome shade that leaves it visible only on the nose. */
void paintPointerShading (juce::Graphics& g, const juce::Path& pointer, float h)
{
    ColourGradient line;
    line.point1 = { 0.0f, 0.0f };
    line.point2 = { h, 0.0f };
    line.addColour (0.0, Colour (0x00000000));
    // Transparent up to 0.47 and again from 0.53: at h = 100 the line fades in and out between x =
    // 47 and 53. It is vertical, so it fits an upright pointer only.
    line.addColour (0.47, Colour (0x00000000));
    line.addColour (0.5, Colour (0xff141312));
    line.addColour (0.53, Colour (0x00000000));
    line.addColour (1.0, Colour (0x00000000));
    g.setGradientFill (line);
    g.fillPath (pointer);

    // Opaque to 0.9 of 0.368 h, about 0.331 h, which hides the line over nearly all of the body.
    // Beyond 0.368 h it is clear, while the nose reaches 0.5 h from the centre.
    g.setGradientFill (radialGradient ({ h * 0.5f, 0.55f * h }, 0.368f * h, { { 0.0, 0xff1a1a1a }, { 0.9, 0xff1a1a1a }, { 1.0, 0x001a1a1a } }));
    g.fillPath (pointer);
}

/** A reflection of the glass, faint, in a scratch image drawn through transform. */
void drawFaintReflection (juce::Graphics& g, int side, bool second, const AffineTransform& transform)
{
    drawPathThroughImage (g, side, VORN_DravikDiode::createReflectionPath ((float) side, second), Colour (0x40ffffff), transform);
}
} // namespace

//==============================================================================
VORN_DravikSwitch::VORN_DravikSwitch (WfParamsManager* registry)
    : manager (registry)
{
    if (manager != nullptr)
        manager->addAutomatableParamListener (this, valveEngage, false);
}

VORN_DravikSwitch::~VORN_DravikSwitch()
{
    // Undoes the constructor's registration, so that the registry keeps no pointer to a destroyed
    // knob.
    if (manager != nullptr)
        manager->removeAutomatableParamListener (this, valveEngage);

    flatImage = {};
    heatImage = {};
}

void VORN_DravikSwitch::automatableParamChanged (int id, float value)
{
    if (id != valveEngage)
        return;

    // Rounding makes two positions of a continuous value: 0.4 shows FLAT, 0.6 shows HEAT.
    heat = juce::roundToInt (value) != 0;
    repaint();
}

void VORN_DravikSwitch::paint (juce::Graphics& g)
{
    const auto& image = heat ? heatImage : flatImage;

    // The images are twice the component's size, so half scale fits them exactly; they are invalid
    // until a resize to a non-empty size.
    if (image.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageTransformed (image, AffineTransform::scale (0.5f));
}

bool VORN_DravikSwitch::hitTest (int x, int y)
{
    // The cast below drops the fraction, so with a radius of 24 a distance of 24.9 still counts as
    // inside.
    const auto distance = std::hypot ((double) (x - hitCentreX), (double) (y - hitCentreY));

    if ((int) distance > hitRadius)
        return false;

    // The base test still decides whether the component accepts clicks at all, as set with
    // setInterceptsMouseClicks().
    return Component::hitTest (x, y);
}

void VORN_DravikSwitch::mouseDown (const juce::MouseEvent&)
{
    // The gesture stays open until mouseUp(), which JUCE sends to the pressed component even if
    // the pointer has left it.
    if (manager != nullptr)
        manager->beginChangeGesture (nullptr, valveEngage);
}

void VORN_DravikSwitch::mouseUp (const juce::MouseEvent&)
{
    if (manager == nullptr)
        return;

    // The knob toggles from the registry's value, not from what it shows.
    manager->setAutomatableValue (nullptr, valveEngage, manager->getAutomatableValue (valveEngage) == 0.0f ? 1.0f : 0.0f);
    manager->endChangeGesture (nullptr, valveEngage);
}

void VORN_DravikSwitch::resized()
{
    // h is the image side, so the results are halved into component pixels. A width of 54 gives h
    // = 108, centre (27, 30) and radius 24.
    const auto h = 2.0f * (float) getWidth();
    const auto r = std::hypot (0.1f * h, 0.32f * h);
    hitCentreX = juce::roundToInt (h / 4.0f);
    hitCentreY = juce::roundToInt (0.275f * h);
    hitRadius = juce::roundToInt ((r + 0.1f * h) * 0.5f);

    renderImages();
}

void VORN_DravikSwitch::renderImages()
{
    flatImage = juce::ImageCache::getFromHashCode (flatHash);
    heatImage = juce::ImageCache::getFromHashCode (heatHash);

    // The two are used only as a pair: if the cache has just one, both are rendered again.
    if (flatImage.isValid() && heatImage.isValid())
        return;

    flatImage = {};
    heatImage = {};

    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    flatImage = juce::Image (juce::Image::ARGB, 2 * getWidth(), 2 * getHeight(), true);
    heatImage = juce::Image (juce::Image::ARGB, 2 * getWidth(), 2 * getHeight(), true);

    renderKnob (flatImage, false);
    renderKnob (heatImage, true);

    // juce::Image is a shared handle, so cache and member refer to the same pixels.
    juce::ImageCache::addImageToCache (flatImage, flatHash);
    juce::ImageCache::addImageToCache (heatImage, heatHash);
}

void VORN_DravikSwitch::renderKnob (juce::Image& image, bool isHeatImage)
{
    const auto h = (float) image.getWidth();
    const int side = image.getWidth();
    // c is the centre of the round body and the pivot of the turn, so the body stays in place; o
    // is the centre of the image, used for the reflections.
    const juce::Point<float> c { h * 0.5f, 0.55f * h };
    const juce::Point<float> o { h * 0.5f, h * 0.5f };

    // FLAT turns the knob (not the light falling on it) to the left.
    const auto turn = isHeatImage ? AffineTransform() : AffineTransform::rotation (flatTurn, c.x, c.y);
    const auto unturnedPointer = createPointerShape (h);
    auto pointer = unturnedPointer;
    pointer.applyTransform (turn);
    auto grip = createGripShape (h);
    grip.applyTransform (turn);
    auto castShape = pointer;
    // Shifted after the turn, so the shadow falls to the lower left in both images.
    castShape.applyTransform (AffineTransform::translation (-0.04f * h, 0.04f * h));

    const ShadowParameters castShadow { Colour (0x96000000), {}, juce::roundToInt (0.05f * h), 0 };
    const ShadowParameters gripShadow { Colour (0x96000000), {}, juce::roundToInt (0.03f * h), juce::roundToInt (0.0025f * h) };

    juce::Graphics g (image);

    drawDropShadowForPath (castShadow, g, castShape, true);

    g.setColour (Colour (0xff292a2d));
    g.fillPath (pointer);

    if (isHeatImage)
    {
        paintPointerShading (g, pointer, h);
    }
    else
    {
        // The shading is made for the upright knob, then turned with it.
        juce::Image shading (juce::Image::ARGB, side, side, true);
        {
            // The inner scope ends this drawing context before the image is drawn from.
            juce::Graphics sg (shading);
            paintPointerShading (sg, unturnedPointer, h);
        }

        g.drawImageTransformed (shading, turn);
    }

    drawDropShadowForPath (gripShadow, g, grip, true);

    g.setColour (Colour (0xff292a2d));
    g.fillPath (grip);

    g.saveState();
    // Keeps the sheen, which is drawn over the full image, within the teeth. The clip is lifted
    // again before the outlines, as half of a stroke lies outside its path.
    g.reduceClipRegion (grip);

    // The first and last stops share a colour, so the sweep closes without a seam.
    ColourGradient sheen;
    sheen.point1 = { 0.0f, 0.0f };
    sheen.point2 = { h, (float) image.getHeight() };
    sheen.isRadial = true;

    for (auto stop : { std::pair<double, juce::uint32> { 0.0, 0xff2c2b2a }, { 0.13, 0xffcdcdcb }, { 0.37, 0xff292828 }, { 0.5, 0xff1d1d1d },
                       { 0.63, 0xff1c1c1c }, { 0.87, 0xff252423 }, { 1.0, 0xff2c2b2a } })
        sheen.addColour (stop.first, Colour (stop.second));

    drawConicalGradient (g, sheen, h, h, 0.0f, (float) juce::roundToInt (0.05f * h), 0.0f);

    // Black in the middle, thinning outwards, so the sheen shows mainly near the grip's edge.
    g.setGradientFill (radialGradient (c, 0.4f * h, { { 0.0, 0xff000000 }, { 1.0, 0x23000000 } }));
    g.fillPath (grip);
    g.restoreState();

    drawInnerShadowForPath (gripShadow, g, pointer);
    drawInnerShadowForPath (gripShadow, g, grip);

    g.setColour (Colour (0xff000000));
    g.strokePath (pointer, juce::PathStrokeType (0.012f * h, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.strokePath (grip, juce::PathStrokeType (0.006f * h, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // Scale and shift keep each reflection centred on o: 0.3 + 0.4 / 2 = 0.5 across and 0.275 +
    // 0.45 / 2 = 0.5 down. The knob's turn is left out, so both images get the same reflections.
    drawFaintReflection (g, side, false, AffineTransform::scale (0.4f, 0.45f).translated (0.3f * h, 0.275f * h).rotated (-0.86393803f, o.x, o.y));
    drawFaintReflection (g, side, true, AffineTransform::scale (0.35f, 0.4f).translated (0.325f * h, 0.3f * h).rotated (-pi / 8.0f, o.x, o.y));
}
