/*
 * Paints the panel's knobs, buttons, popup menus and labels. A new knob or button size first fixes
 * the geometry and then fetches the image layers from JUCE's image cache, or renders and stores
 * them. Painting a knob just composes these layers, with two things that vary: the cap's angle,
 * kept in a numbered slot per knob, and the marker, turned to the dot that fits the value. During
 * a drag the angle is computed from a start turn, which moves on when the rotation is committed.
 */
#include "controls/ORNq_LAF.h"

#include "controls/DrawingEffects.h"
#include "controls/ORNq_Slider.h"
#include "core/SharedConstants.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace
{
using juce::AffineTransform;
using juce::Colour;
using juce::ColourGradient;
using juce::Image;

constexpr float pi = juce::MathConstants<float>::pi;

/** A layer of one of the render operations: where it is kept and under which cache code. */
struct CachedLayer
{
    Image* member;
    juce::int64 hash;
    // Side in pixels for a newly made image; addToCache does not read it, so callers pass 0 there.
    int side;
};

/** Takes every layer from the image cache; true when all were there. When one is missing, all
    are replaced by new cleared images of their side (empty when the side is below one pixel). */
bool fetchOrCreate (std::initializer_list<CachedLayer> layers)
{
    bool allFound = true;

    for (auto& layer : layers)
    {
        *layer.member = juce::ImageCache::getFromHashCode (layer.hash);
        allFound = allFound && layer.member->isValid();
    }

    if (allFound)
        return true;

    for (auto& layer : layers)
        *layer.member = layer.side > 0 ? Image (Image::ARGB, layer.side, layer.side, true) : Image();

    // False obliges the caller to draw all the layers of the list and then hand them to
    // addToCache.
    return false;
}

void addToCache (std::initializer_list<CachedLayer> layers)
{
    // Images are shared handles, so the cache and the member refer to the same pixels afterwards.
    // Drawing must therefore be finished before this call.
    for (auto& layer : layers)
        if (layer.member->isValid())
            juce::ImageCache::addImageToCache (*layer.member, layer.hash);
}

/** A gradient for drawConicalGradient: the stops matter, and the span sets the table's length. */
ColourGradient conicalGradient (float span, std::initializer_list<std::pair<double, juce::uint32>> stops)
{
    ColourGradient gradient;
    gradient.point1 = { span, 0.0f };
    gradient.point2 = { 0.0f, 0.0f };
    gradient.isRadial = false;

    for (auto& stop : stops)
        gradient.addColour (stop.first, Colour (stop.second));

    return gradient;
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
float roundHalfAway (float v) { return std::round (v); }

/** An opaque grey noise image; greyAt gives the grey level of a row. */
template <typename GreyForRow>
Image makeNoise (int side, GreyForRow greyAt)
{
    // Left uncleared, as the loops below write each pixel.
    Image noise (Image::ARGB, side, side, false);
    const Image::BitmapData pixels (noise, Image::BitmapData::writeOnly);

    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            // greyAt runs once per pixel, so a random part in it varies along the row too. The
            // limit comes before the cast, which would wrap 256 round to 0.
            const auto grey = (juce::uint8) juce::jlimit (0, 255, greyAt (y));
            pixels.setPixelColour (x, y, Colour (grey, grey, grey));
        }

    return noise;
}

// Lit detent of the shelf and curve knobs: one dot per six hundredths of the sweep.
constexpr std::array<juce::uint8, 101> shelfDetents = []
{
    std::array<juce::uint8, 101> table {};

    // Entry 50 gives dot 8, the middle one. Dots 0 to 15 cover six entries each and dot 16 the
    // last five, 96 to 100.
    for (int i = 0; i <= 100; ++i)
        table[(size_t) i] = (juce::uint8) (i / 6 < 16 ? i / 6 : 16);

    return table;
}();

// Lit detent of the gain knobs, per 0.1 dB step of -8..+8 dB.
constexpr std::array<juce::uint8, 161> gainDetents = []
{
    constexpr int boundaries[] = { 9, 18, 28, 37, 47, 56, 66, 75, 85, 94, 104, 113, 123, 132, 142, 151 };
    std::array<juce::uint8, 161> table {};

    for (int i = 0; i <= 160; ++i)
    {
        // Counts the boundaries reached so far. Entry 80, which is 0 dB, has passed 9, 18, 28, 37,
        // 47, 56, 66 and 75 and so gives dot 8, the middle one.
        int k = 0;

        for (auto b : boundaries)
            k += b <= i ? 1 : 0;

        table[(size_t) i] = (juce::uint8) k;
    }

    return table;
}();

// Lit detent of the high-cut knobs, per tenth of the 0..10 scale.
constexpr std::array<juce::uint8, 100> hiCutDetents = []
{
    // The dots lie 7 or 8 tenths apart up to 74 and 3 to 5 apart above it. Entry 50 has passed six
    // boundaries and gives dot 6. The full value 10.0 would be entry 100, which the table does not
    // hold; detentIndexFor deals with it.
    constexpr int boundaries[] = { 7, 14, 22, 29, 37, 44, 51, 59, 66, 74, 79, 83, 87, 90, 94, 98 };
    std::array<juce::uint8, 100> table {};

    for (int v = 0; v < 100; ++v)
    {
        int k = 0;

        for (auto b : boundaries)
            k += b <= v ? 1 : 0;

        table[(size_t) v] = (juce::uint8) k;
    }

    return table;
}();
} // namespace

//==============================================================================
ORNq_LAF::ORNq_LAF() = default;

ORNq_LAF::~ORNq_LAF()
{
    // Releases this object's handles; the pixels live on while the cache or another handle holds
    // them.
    buttonFaceImage = {};
    buttonGlowImage = {};
    buttonShadowImage = {};
    buttonDarkImage = {};
}

//==============================================================================
void ORNq_LAF::setKnobSize (const int& width)
{
    // The layout calls this on each resize, so an unchanged width must cost nothing.
    if (width == knobWidth)
        return;

    // At the design width of 117 the scale is 1, the ring 27, the cap 117 - 54 = 63, its radius
    // 31.5 and the line width 1.
    knobScale = (float) width / 117.0f;
    labelFont = getFontRegular().withHeight (15.6f * knobScale);

    knobWidth = width;
    knobCentre = (float) width * 0.5f;
    ringWidth = juce::jmax (1.0f, roundHalfAway (27.0f * knobScale));
    capDiameter = roundHalfAway ((float) width - 2.0f * ringWidth);
    capRadius = capDiameter * 0.5f;
    lineWidth = roundHalfAway (1.25f * knobScale);

    // The codes must be set before the render steps below, which look their layers up by them.
    ringHash = 4;
    bevelHash = 5;
    capHash = 6;
    highlightHash = 7;

    // The steps read the geometry set above. renderKnobBody is virtual, so a derived look can put
    // its own body here.
    renderKnobHighlight();
    renderKnobPointer();
    renderKnobBody();
    renderKnobRing();
}

void ORNq_LAF::renderKnobHighlight()
{
    const auto d = capDiameter;

    if (fetchOrCreate ({ { &highlightImage, highlightHash, (int) d } }))
        return;

    if (highlightImage.isValid())
    {
        juce::Graphics g (highlightImage);

        // The first and last stops match, so the sweep closes without a seam. Black at about a
        // quarter opacity stands at both ends and the middle, with clear stretches between.
        const auto rim = conicalGradient (d, { { 0.0, 0x40000000 }, { 0.13, 0 }, { 0.37, 0 }, { 0.5, 0x41000000 },
                                               { 0.63, 0 }, { 0.87, 0 }, { 1.0, 0x40000000 } });
        drawConicalGradient (g, rim, d, d, 0.0f, 0.0f, lineWidth);

        const auto disc = conicalGradient (d, { { 0.0, 0x17000000 }, { 0.13, 0 }, { 0.37, 0 }, { 0.5, 0x17000000 },
                                                { 0.63, 0 }, { 0.87, 0 }, { 1.0, 0x17000000 } });
        drawConicalGradient (g, disc, d - 2.0f * lineWidth, d, 0.0f, 0.0f, 0.0f);
    }

    addToCache ({ { &highlightImage, highlightHash, 0 } });
}

void ORNq_LAF::renderKnobPointer()
{
    lineWidth = roundHalfAway (1.25f * knobScale);
    const int n = juce::roundToInt (capDiameter);

    if (fetchOrCreate ({ { &bevelImage, bevelHash, n }, { &capImage, capHash, n } }))
        return;

    // Below one pixel the images are empty and cannot be drawn into.
    if (n > 0)
    {
        {
            juce::Graphics g (bevelImage);
            const auto bevel = conicalGradient ((float) n, { { 0.0, 0xff464646 }, { 0.08, 0xff8c8c8c }, { 0.15, 0xff3c3c3c },
                                                             { 0.4, 0xff9b9b9b }, { 0.5, 0xff323232 }, { 0.75, 0xff555555 },
                                                             { 0.87, 0xff000000 }, { 1.0, 0xff464646 } });
            drawConicalGradient (g, bevel, (float) n, (float) n, 0.0f, 0.0f, lineWidth + 2.0f);
        }

        // Only the noise shows the cap turning, so its pattern is of no importance.
        const auto noise = makeNoise (n, [n] (int y)
                                      { return juce::roundToInt (1.0f - (float) y / (float) n) + 23 + std::rand() % 15; });

        juce::Graphics g (capImage);
        juce::Path capCircle;
        // The clip leaves the corners of the square image transparent, so they do not show when
        // the cap is turned. With n = 63 and a line width of 1 the circle is 61 across.
        capCircle.addEllipse (lineWidth, lineWidth, (float) n - 2.0f * lineWidth, (float) n - 2.0f * lineWidth);
        g.reduceClipRegion (capCircle);
        g.drawImageAt (noise, 0, 0);
    }

    addToCache ({ { &bevelImage, bevelHash, 0 }, { &capImage, capHash, 0 } });
}

void ORNq_LAF::renderKnobBody()
{
    const auto s = knobScale;
    const auto c = knobCentre;
    const auto w = (float) knobWidth;
    // Distance from the knob's centre to the centres of the dots, 31.5 + 9.36 = 40.86 at a width
    // of 117. drawKnobLayers computes the same sum for the marker, so the two must change
    // together.
    const auto t = capRadius + 9.36f * s;
    const auto m = roundHalfAway (7.5f * s);
    const int markerSide = juce::roundToInt (23.4f * s);

    if (fetchOrCreate ({ { &bodyImage, bodyHash, knobWidth }, { &markerImage, markerHash, markerSide } }))
        return;

    if (bodyImage.isValid())
    {
        juce::Graphics g (bodyImage);
        const auto e = 8.64f * s;

        // The shadow stays opaque to 95 percent of its radius and fades over the rest. At a width
        // of 117 the radius is 58.5 - 6.14 = 52.36, which leaves a soft edge of about 2.6 pixels.
        ColourGradient baseShadow (Colour (0xff000000), c, c, Colour (0x00000000), 6.14f * s, c, true);
        baseShadow.addColour (0.95, Colour (0xff000000));
        g.setGradientFill (baseShadow);
        g.fillEllipse (0.0f, 0.0f, w, w);

        g.setColour (Colour (0xff000000));
        g.drawEllipse (e, e, w - 2.0f * e, w - 2.0f * e, 0.36f * s);

        const auto rimBevel = conicalGradient (w, { { 0.0, 0xffaaaaaa }, { 0.08, 0xff3c3c3c }, { 0.15, 0xff2d2d2d },
                                                    { 0.4, 0xffc3c3c3 }, { 0.5, 0xffc8c8c8 }, { 0.75, 0xff323232 },
                                                    { 0.87, 0xff323232 }, { 1.0, 0xffaaaaaa } });
        drawConicalGradient (g, rimBevel, w - 2.0f * e, w, 0.0f, 0.0f, 1.25f * s);

        const auto faceInset = e + 1.25f * s;
        juce::Path face;
        face.addEllipse (faceInset, faceInset, w - 2.0f * faceInset, w - 2.0f * faceInset);
        // This clip also holds for the dots drawn below. At a width of 117 the face has a radius
        // of 48.61 and the dots reach out to 40.86 + 4 = 44.86, so they fit inside.
        g.reduceClipRegion (face);
        // The grey falls from 26..31 in the top row to 14..19 at the bottom, with the random part
        // changing from pixel to pixel.
        g.drawImageAt (makeNoise (knobWidth, [w] (int y)
                                  { return juce::roundToInt ((1.0f - (float) y / w) * 12.0f) + 14 + std::rand() % 6; }),
                       0, 0);

        if (m >= 1.0f)
        {
            const int dotSide = (int) m;
            Image dot (Image::ARGB, dotSide, dotSide, true);
            {
                juce::Graphics dg (dot);
                dg.setGradientFill (radialGradient ({ m * 0.5f, m * 0.5f }, m * 0.5f, { { 0.0, 0xff3e3e3e }, { 1.0, 0xff646464 } }));
                dg.fillEllipse (0.0f, 0.0f, m, m);
            }

            juce::Path dotOutline;
            // Centred straight above the origin at distance t, so that a plain rotation carries
            // the outline to its place on the circle.
            dotOutline.addEllipse (-m * 0.5f, -t - m * 0.5f, m, m);

            for (int i = 0; i <= 16; ++i)
            {
                // Seventeen dots spread over 1.6 pi, beginning at 1.2 pi; dot 8 lands on 2.0 pi,
                // straight up.
                const auto a = 1.2f * pi + ((float) i / 16.0f) * 1.6f * pi;
                // Images are drawn with the current opacity, so the alpha of 0x40 thins the dot
                // image to a quarter as well as its outline.
                g.setColour (Colour (0x40787878));
                g.drawImageTransformed (dot, AffineTransform::translation (-m * 0.5f, -m * 0.5f - t).rotated (a).translated (c, c));
                g.strokePath (dotOutline, juce::PathStrokeType (0.25f * s), AffineTransform::rotation (a).translated (c, c));
            }
        }
    }

    if (markerImage.isValid())
    {
        juce::Graphics g (markerImage);

        Image glow;
        renderGlowImage (glow, m, Colour (0xffe01515));

        if (glow.isValid())
        {
            // Centres the glow in the marker image; a glow larger than the image gets a negative
            // offset and is cut evenly.
            const auto at = (int) ((23.4f * s - (float) glow.getWidth()) / 2.0f);
            g.drawImageAt (glow, at, at);
        }

        const auto half = 11.7f * s;
        g.setGradientFill (radialGradient ({ half, half }, half, { { 0.0, 0xffe01515 }, { 0.8, 0xffe01515 }, { 1.0, 0x00e01515 } }));
        const auto d = roundHalfAway (capDiameter);
        // This circle has the cap's size and its centre lies t below the marker's, just where the
        // cap is once the marker sits on its dot. The red gradient is thus painted only where it
        // overlaps the cap, as a tint on the near edge.
        g.fillEllipse (roundHalfAway (half) - capRadius, roundHalfAway (half) - capRadius + t, d, d);
    }

    addToCache ({ { &bodyImage, bodyHash, 0 }, { &markerImage, markerHash, 0 } });
}

void ORNq_LAF::renderKnobRing()
{
    if (fetchOrCreate ({ { &ringImage, ringHash, knobWidth } }))
        return;

    if (ringImage.isValid())
    {
        const auto s = knobScale;
        const auto c = knobCentre;
        juce::Graphics g (ringImage);

        g.setColour (Colour (0x59000000));
        g.drawEllipse (c - capRadius, c - capRadius, capDiameter, capDiameter, 0.18f * s);

        // The shadow is at least 2 pixels wider than the cap and its centre lies to the lower
        // right. The bevel and cap are drawn over it later, so it shows just where it reaches
        // beyond them.
        const auto d = capDiameter + juce::jmax (0.72f * s, 2.0f);
        const juce::Point<float> p { c + 1.625f * s, c + 4.68f * s };
        g.setGradientFill (radialGradient (p, d * 0.5f, { { 0.0, 0xff000000 }, { 0.5, 0xff000000 }, { 1.0, 0x00000000 } }));
        g.fillEllipse (p.x - d * 0.5f, p.y - d * 0.5f, d, d);
    }

    addToCache ({ { &ringImage, ringHash, 0 } });
}

//==============================================================================
int ORNq_LAF::registerKnob()
{
    // An atomic cannot be moved, so each one sits behind a pointer that the vector can move when
    // it grows. The three vectors and knobCount grow together, which is why a check against
    // knobCount covers them all.
    startTurns.push_back (std::make_unique<std::atomic<float>> (0.0f));
    currentTurns.push_back (0.0f);
    capAngles.push_back (1.2f * pi);
    return knobCount++;
}

float ORNq_LAF::updateCapRotation (float delta, int slotIndex)
{
    if (! juce::isPositiveAndBelow (slotIndex, knobCount))
        return 0.0f;

    // delta counts from the start of the drag and not from the previous event, as the start turn
    // stays put until commitCapRotation.
    const auto turn = capTurnAfterDrag (startTurns[(size_t) slotIndex]->load(), delta);
    currentTurns[(size_t) slotIndex] = turn;
    // Turns become radians: a quarter turn gives half of pi.
    capAngles[(size_t) slotIndex] = turn * 2.0f * pi;
    return capAngles[(size_t) slotIndex];
}

void ORNq_LAF::commitCapRotation (int slotIndex)
{
    // The turn reached so far becomes the start for the next drag; without this step the cap would
    // spring back when that drag begins.
    if (juce::isPositiveAndBelow (slotIndex, knobCount))
        startTurns[(size_t) slotIndex]->store (currentTurns[(size_t) slotIndex]);
}

float ORNq_LAF::getCapAngle (int slotIndex) const noexcept
{
    return juce::isPositiveAndBelow (slotIndex, knobCount) ? capAngles[(size_t) slotIndex] : 0.0f;
}

float ORNq_LAF::capTurnAfterDrag (float startTurn, float delta) noexcept
{
    // A delta of 100 is one full turn. From a start of 0.5 a delta of 75 gives 1.25, which wraps
    // to 0.25. The remainder keeps its sign, so dragging back from 0 by 25 gives -0.25, and the
    // result is cut to hundredths of a turn.
    auto turn = delta / 100.0f + startTurn;
    turn = std::fmod (turn, 1.0f);
    return std::trunc (turn * 100.0f) / 100.0f;
}

int ORNq_LAF::detentIndexFor (int paramId, float sliderPos, double value) noexcept
{
    switch (paramId)
    {
        case 2: case 3: case 4: case 5:
        case 8: case 9: case 10: case 11:
            // A slider position of 0.5 reads entry 50 and lights dot 8. The limit keeps a position
            // outside 0..1 within the table.
            return shelfDetents[(size_t) juce::jlimit (0, 100, juce::roundToInt (sliderPos * 100.0f))];

        case 14: case 15:
        {
            // Looked up by value and not by position. 6.0 becomes entry 60 and lights dot 8, while
            // 10.0 becomes 100, lies past the table and lights the last dot, 16.
            const auto v = juce::roundToInt (value * 10.0);
            return juce::isPositiveAndBelow (v, 100) ? hiCutDetents[(size_t) v] : 16;
        }

        case 18: case 19:
            return gainDetents[(size_t) juce::jlimit (0, 160, juce::roundToInt (sliderPos * 160.0f))];

        default:
            return 0;
    }
}

//==============================================================================
void ORNq_LAF::drawLayer (juce::Graphics& g, const Image& image, const AffineTransform& transform)
{
    // Layers below one pixel are empty images and are skipped here, so callers need no check of
    // their own.
    if (image.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageTransformed (image, transform);
}

int ORNq_LAF::findKnobSlot (juce::Slider& slider) const
{
    // The slot number indexes this object's vectors, so it counts only when it is below this
    // object's own knobCount.
    if (auto* knob = dynamic_cast<ORNq_Slider*> (&slider))
        if (juce::isPositiveAndBelow (knob->getKnobSlot(), knobCount))
            return knob->getKnobSlot();

    return -1;
}

int ORNq_LAF::findKnobParamId (juce::Slider& slider)
{
    if (auto* knob = dynamic_cast<ORNq_Slider*> (&slider))
        return knob->getParamId();

    return -1;
}

void ORNq_LAF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                 float startAngle, float endAngle, juce::Slider& slider)
{
    const auto slot = findKnobSlot (slider);

    // A slider that is not one of our registered knobs has no cap slot to turn.
    if (slot < 0)
    {
        LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos, startAngle, endAngle, slider);
        return;
    }

    drawKnobLayers (g, slot, detentIndexFor (findKnobParamId (slider), sliderPos, slider.getValue()), startAngle, endAngle);
}

void ORNq_LAF::drawKnobLayers (juce::Graphics& g, int slotIndex, int detentIndex, float startAngle, float endAngle)
{
    const auto c = knobCentre;
    const auto r = capRadius;
    const auto s = knobScale;

    // Images take the opacity of the last colour set, which may be left over from earlier drawing.
    g.setOpacity (1.0f);
    // The layers go from back to front: the ring's shadow must lie under the bevel and cap, and
    // the highlight stays still above the turning cap.
    drawLayer (g, bodyImage, {});
    drawLayer (g, ringImage, {});
    drawLayer (g, bevelImage, AffineTransform::translation (c - r, c - r));
    drawLayer (g, capImage, AffineTransform::translation (-r, -r).rotated (getCapAngle (slotIndex)).translated (c, c));
    drawLayer (g, highlightImage, AffineTransform::translation (std::trunc (c - r), std::trunc (c - r)));

    const auto t = r + 9.36f * s;
    // Detent 4 on a sweep from 1.2 pi to 2.8 pi gives 1.6 pi. The dots are baked into the body
    // image over that same sweep, so a slider with other rotary angles would put its marker beside
    // them.
    const auto a = startAngle + ((float) detentIndex / 16.0f) * (endAngle - startAngle);
    drawLayer (g, markerImage, AffineTransform::translation (-11.7f * s, -11.7f * s - t).rotated (a).translated (c, c));
}

//==============================================================================
void ORNq_LAF::renderButtonImages (const int& size)
{
    if ((float) size == buttonSize)
        return;

    const auto b = (float) size;
    buttonSize = b;
    // A size of 100 gives a face of 70, a shadow of 80, a face offset of 15 and a shadow offset of
    // 18.
    const auto f = roundHalfAway (0.7f * b);
    const auto a = roundHalfAway (0.8f * b);
    buttonFaceOffset = roundHalfAway ((b - f) * 0.5f);
    buttonShadowOffset = buttonFaceOffset * 1.2f;

    const std::initializer_list<CachedLayer> layers { { &buttonFaceImage, buttonFaceHash, (int) f },
                                                      { &buttonShadowImage, buttonShadowHash, (int) a },
                                                      { &buttonDarkImage, buttonDarkHash, (int) f },
                                                      { &buttonGlowImage, buttonGlowHash, (int) f } };

    if (fetchOrCreate (layers))
        return;

    if (buttonShadowImage.isValid())
    {
        juce::Graphics g (buttonShadowImage);
        g.setGradientFill (radialGradient ({ a * 0.5f, a * 0.5f }, a * 0.5f, { { 0.0, 0xff000000 }, { 0.5, 0xff000000 }, { 1.0, 0x00000000 } }));
        g.fillAll();
    }

    if (f >= 1.0f)
    {
        {
            juce::Graphics g (buttonDarkImage);
            g.setColour (Colour (0x13000000));
            g.fillEllipse (0.0f, 0.0f, f, f);
        }

        {
            juce::Graphics g (buttonFaceImage);
            g.setColour (Colour (0xff969696));
            g.fillEllipse (0.0f, 0.0f, f, f);

            g.setGradientFill (radialGradient ({ f * 0.5f, f * 0.5f }, f * 0.5f, { { 0.0, 0x33000000 }, { 0.87, 0x00000000 }, { 1.0, 0x00000000 } }));
            g.fillEllipse (0.0f, 0.0f, f, f);

            // The sheen is a bright arc of a ring, cut by a circle shifted up and to the right.
            Image ring (Image::ARGB, (int) f, (int) f, true);
            {
                juce::Graphics rg (ring);
                const auto sheen = conicalGradient (f, { { 0.0, 0x00ffffff }, { 0.25, 0xffffffff }, { 0.3, 0xffffffff },
                                                         { 0.35, 0xffffffff }, { 1.0, 0x00ffffff } });
                drawConicalGradient (rg, sheen, f, f, 0.0f, 0.0f, 0.1f * f);
            }

            // Only the part of the ring inside the shifted circle is copied, so the ring needs an
            // image of its own first.
            Image cut (Image::ARGB, (int) f, (int) f, true);
            {
                juce::Graphics cg (cut);
                juce::Path shifted;
                shifted.addEllipse (0.3f * f, -0.3f * f, f, f);
                cg.reduceClipRegion (shifted);
                cg.drawImageAt (ring, 0, 0);
            }

            g.drawImageAt (cut, 0, 0);

            // Covers the inside with the face colour again, solid to about 0.39 of f and gone at
            // 0.45, so the sheen remains near the rim.
            g.setGradientFill (radialGradient ({ f * 0.5f, f * 0.5f }, 0.45f * f, { { 0.0, 0xff969696 }, { 0.86, 0xff969696 }, { 1.0, 0x00969696 } }));
            g.fillAll();

            g.setColour (Colour (0xff5a3232));
            g.drawEllipse (0.15f * f, 0.15f * f, 0.7f * f, 0.7f * f, f * 2.0f / 27.0f);
        }

        {
            juce::Graphics g (buttonGlowImage);
            // The red peaks at 0.7 of the radius, which is 0.35 of f and so falls on the circle
            // outlined on the face above.
            g.setGradientFill (radialGradient ({ f * 0.5f, f * 0.5f }, f * 0.5f, { { 0.0, 0x00ff3b5e }, { 0.45, 0x00ff3b5e }, { 0.7, 0xffff3b5e },
                                                                                   { 0.95, 0x00ff3b5e }, { 1.0, 0x00ff3b5e } }));
            g.fillEllipse (0.0f, 0.0f, f, f);
        }
    }

    addToCache (layers);
}

void ORNq_LAF::drawButtonBackground (juce::Graphics& g, juce::Button&, const Colour&, bool, bool isDown)
{
    const auto k = buttonShadowOffset;
    const auto o = buttonFaceOffset;

    g.setOpacity (1.0f);

    if (! isDown)
    {
        drawLayer (g, buttonShadowImage, AffineTransform::translation (std::trunc (k), std::trunc (k)));
        drawLayer (g, buttonFaceImage, AffineTransform::translation (std::trunc (o), std::trunc (o)));
        return;
    }

    // Pressing pulls the shadow in by a twentieth of its offset: an offset of 18 gives 18 - 1 =
    // 17.
    const auto shadowAt = std::trunc (k - roundHalfAway (k * 0.05f));
    drawLayer (g, buttonShadowImage, AffineTransform::translation (shadowAt, shadowAt));

    // The face, its darkening and the glow share one shift, so they stay aligned while pressed.
    const auto pressed = AffineTransform::translation (1.025f * o, 1.025f * o);
    drawLayer (g, buttonFaceImage, pressed);
    drawLayer (g, buttonDarkImage, pressed);
    drawLayer (g, buttonGlowImage, pressed);
}

//==============================================================================
void ORNq_LAF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setGradientFill (ColourGradient (Colour (0xff373737), 0.0f, 0.0f, Colour (0xff282828), 0.0f, (float) height, false));
    g.fillAll();
    g.setColour (Colour (0x99000000));
    g.drawRect (0, 0, width, height, 1);
}

void ORNq_LAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                  bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                  const juce::String& shortcutKeyText, const juce::Drawable* icon, const Colour*)
{
    const Colour textColour (0xffb2b5be);

    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Leaves the one pixel line in the middle: a row 9 high loses 4 pixels above it and keeps
        // 4 below.
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));
        g.setColour (textColour.withAlpha ((juce::uint8) 0x4c));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);

    if (isHighlighted && isActive)
    {
        ColourGradient highlight (Colour (0xff414141), 0.0f, 0.0f, Colour (0xff1e1e1e), 0.0f, (float) r.getHeight(), false);
        highlight.addColour (0.5, Colour (0xff282828));
        g.setGradientFill (highlight);
        g.fillRect (r);
        g.setColour (textColour);
    }
    else
    {
        g.setColour (textColour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // The side margin is a twentieth of the width, up to 5 pixels: a row 60 wide gets 3.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // A row with 26 pixels left inside allows a font 20 high; a taller menu font is shrunk to fit.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // Taken off whether or not there is an icon or tick, so texts without an icon line up.
    auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5.0f, 0.0f), true));
    }

    if (hasSubMenu)
    {
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.withTrimmedLeft (r.getWidth() - (int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, halfH - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, halfH);
        arrow.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // A copy, so the smaller and narrower shortcut lettering leaves the item's font unchanged.
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void ORNq_LAF::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    g.setFont (getFontBold().withHeight (15.0f * knobScale));
    g.setColour (Colour (0xffb2b5be));
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16, (int) ((float) area.getHeight() * 0.8f),
                      juce::Justification::bottomLeft, 1);
}

juce::Font ORNq_LAF::getPopupMenuFont()
{
    // Menus scale with the last knob size set, as they share knobScale.
    return getFontRegular().withHeight (15.0f * knobScale);
}

juce::Font ORNq_LAF::getLabelFont (juce::Label&)
{
    return labelFont;
}

void ORNq_LAF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Only a knob's value box is a box; captions that resolve to this look-and-feel (switch
    // positions, button captions) are lettering on the panel and stay plain text in their own font.
    if (dynamic_cast<SliderValueTextBox*> (&label) == nullptr)
    {
        drawPlainLabel (g, label);
        return;
    }

    const auto w = (float) label.getWidth();
    const auto h = (float) label.getHeight();
    const auto s = knobScale;
    const auto outline = label.findColour (juce::Label::outlineColourId);

    g.setColour (labelFillColour);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f * s);

    g.setColour (outline.withAlpha ((juce::uint8) juce::roundToInt (outline.getAlpha() * 0.1f)));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f * s);

    g.setColour (outline);
    // The inset is half the stroke width, which keeps the whole stroke inside the label; the
    // corner radius shrinks by the same 0.75, from 5 to 4.25.
    g.drawRoundedRectangle (0.75f * s, 0.75f * s, w - 1.5f * s, h - 1.5f * s, 4.25f * s, 1.5f * s);

    // While the label is edited its text is left out, as the editor on top shows its own.
    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        g.setColour (labelTextColour.withMultipliedAlpha (alpha));
        g.setFont (labelFont);

        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds()).translated (0, juce::roundToInt (s));
        const auto fontHeight = labelFont.getHeight();
        // As many lines as fit, but at least one; a font without height would otherwise divide by
        // zero.
        const auto lines = fontHeight > 0.0f ? juce::jmax (1, (int) ((float) textArea.getHeight() / fontHeight)) : 1;
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(), lines, label.getMinimumHorizontalScale());

        // Sets the colour for the thin outline that closes the method, outside this branch.
        g.setColour (labelOutlineColour.withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (labelOutlineColour);
    }

    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 5.0f * s, 1.0f);
}

void ORNq_LAF::drawPlainLabel (juce::Graphics& g, juce::Label& label)
{
    // Unlike the value box, colours and font come from the label itself and nothing scales with
    // the knob.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;

    if (! label.isBeingEdited())
    {
        const auto font = label.getFont();
        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        const auto lines = font.getHeight() > 0.0f ? juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())) : 1;

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(), lines, label.getMinimumHorizontalScale());
    }

    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds());
}
