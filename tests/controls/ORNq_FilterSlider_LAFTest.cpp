/*
 * Checks the look of the filter knobs through its geometry, the identity of its cached layers and
 * single pixels of a painted knob. SetUp drops unreferenced images from the cache and sizes the
 * look to 80 before each test. The painting tests register a slot, paint a probe knob at a slider
 * position, pick a pixel with onArc and compare it with expectNear. The slot must come from the
 * look that paints, because it is an index into that look's own knobs.
 */
#include "controls/ORNq_FilterSlider_LAF.h"
#include "controls/ORNq_Slider.h"
#include "core/ORNqParamCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Counts the body and ring renders, then passes each call on so that the layers are still made.
// The using lines open the layer images to the tests.
struct CountingFilterLAF : ORNq_FilterSlider_LAF
{
    void renderKnobBody() override { ++renders; ORNq_FilterSlider_LAF::renderKnobBody(); }
    void renderKnobRing() override { ++renders; ORNq_FilterSlider_LAF::renderKnobRing(); }

    int renders = 0;
    using ORNq_FilterSlider_LAF::bodyImage;
    using ORNq_FilterSlider_LAF::capImage;
    using ORNq_FilterSlider_LAF::markerImage;
    using ORNq_FilterSlider_LAF::ringImage;
};

struct ProductLAF : ORNq_LAF
{
    using ORNq_LAF::capImage;
    using ORNq_LAF::ringImage;
};

// Sets its slot and parameter id by hand, so that it can be painted without a parameters manager.
// The slot has to be registered with the look beforehand.
struct ProbeKnob : ORNq_Slider
{
    explicit ProbeKnob (int slot)
    {
        knobSlot = slot;
        paramId = dspHpfFrequencyCh1;
        setSize (80, 80);
    }
};

class ORNq_FilterSlider_LAFTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cached layers are kept even when the width changes, so one left over from an earlier
        // test could otherwise be picked up here in place of a fresh one.
        juce::ImageCache::releaseUnusedImages();
        laf.setKnobSize (80);
    }

    // The sweep runs from 1.2 pi to 2.8 pi, so a position of 0.5 lands on 1.2 pi + 0.5 x 1.6 pi =
    // 2 pi, straight up. The image starts out transparent.
    juce::Image paint (juce::Slider& knob, float sliderPos)
    {
        juce::Image image (juce::Image::ARGB, 80, 80, true);
        juce::Graphics g (image);
        laf.drawRotarySlider (g, 0, 0, 80, 80, sliderPos, 1.2f * pi, 2.8f * pi, knob);
        return image;
    }

    /** The pixel on the arcs' centre line at a knob angle (0 up, clockwise). For width 80
        the cap radius is (80 - 2 x 21) / 2 = 19 and the arcs lie 7.25 further out. */
    static juce::Colour onArc (const juce::Image& image, float angle)
    {
        const auto r = 26.25f;
        // Image y grows downwards, hence the minus before the cosine. Angle 0 gives x = 40 and y =
        // 13.75, so pixel (40, 13) is read.
        return image.getPixelAt ((int) std::floor (40.0f + r * std::sin (angle)), (int) std::floor (40.0f - r * std::cos (angle)));
    }

    CountingFilterLAF laf;
};

const juce::Colour valueRed { 0xffd91f1f };
const juce::Colour trackColour { 0xff282225 };

// Compares the three colour channels only; alpha is ignored.
void expectNear (juce::Colour actual, juce::Colour expected, int tolerance, const char* where)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << where;
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << where;
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << where;
}
} // namespace

TEST_F (ORNq_FilterSlider_LAFTest, GeometryFollowsTheEightyPixelDesign)
{
    EXPECT_EQ (laf.getRingWidth(), 21.0f);
    // 80 - 2 x 21 = 38, which is also the side of the cap layer.
    EXPECT_EQ (laf.getCapDiameter(), 38.0f);
    EXPECT_FLOAT_EQ (laf.getArcRadius(), 26.25f);
    EXPECT_FLOAT_EQ (laf.getArcThickness(), 4.0f);
    EXPECT_EQ (laf.capImage.getWidth(), 38);

    // No body or detent marker on a filter knob.
    EXPECT_FALSE (laf.bodyImage.isValid());
    EXPECT_FALSE (laf.markerImage.isValid());

    // Taken after SetUp has already sized the look to 80, so the same width again must add no
    // render.
    const auto renders = laf.renders;
    laf.setKnobSize (80);
    EXPECT_EQ (laf.renders, renders);

    // A new width moves the arcs at once; the cached layers stay as they are.
    const auto ring = laf.ringImage;
    laf.setKnobSize (160);
    EXPECT_FLOAT_EQ (laf.getArcRadius(), 38.0f + 14.5f);
    EXPECT_FLOAT_EQ (laf.getArcThickness(), 8.0f);
    // Comparing juce::Image objects tests whether they share the same pixel data, not whether they
    // look alike, so this shows that the layer was not rendered again.
    EXPECT_TRUE (laf.ringImage == ring);
}

TEST_F (ORNq_FilterSlider_LAFTest, KeepsItsLayersApartFromTheFrontPanelKnobs)
{
    ProductLAF product;
    // Both looks have the same width, so a difference in size cannot be what keeps their layers
    // apart.
    product.setKnobSize (80);
    // Checked first, because an empty image would also differ from the filter layers and let the
    // next comparison pass.
    EXPECT_TRUE (product.ringImage.isValid());
    EXPECT_FALSE (product.ringImage == laf.ringImage);
    EXPECT_FALSE (product.capImage == laf.capImage);
}

TEST_F (ORNq_FilterSlider_LAFTest, ValueArcEndsAtTheValueAngle)
{
    ProbeKnob knob (laf.registerKnob());

    // Half way the arc ends straight up (2 pi): red before it, the dark track after it.
    const auto half = paint (knob, 0.5f);
    // On a radius of 26.25 px, 0.2 is about 5 px before the arc's end and 0.3 about 8 px after it.
    // Both points stay clear of the blended edge of an arc 4 px thick.
    expectNear (onArc (half, 2.0f * pi - 0.2f), valueRed, 4, "before the end");
    expectNear (onArc (half, 2.0f * pi + 0.3f), trackColour, 4, "after the end");
    expectNear (onArc (half, 1.2f * pi + 0.2f), valueRed, 4, "at the start");

    // At the bottom of the range a dot remains at the start.
    const auto bottom = paint (knob, 0.0f);
    // The arc has no length here, so the dot comes from its line ends alone.
    expectNear (onArc (bottom, 1.2f * pi), valueRed, 8, "dot at the start");
    expectNear (onArc (bottom, 1.2f * pi + 0.3f), trackColour, 4, "track after the dot");
}

TEST_F (ORNq_FilterSlider_LAFTest, DisabledKnobDrawsItsArcAtReducedAlpha)
{
    juce::Component panel;
    ProbeKnob knob (laf.registerKnob());
    panel.addAndMakeVisible (knob);

    // 0xd9 red at alpha 0x73 over the track.
    const auto a = 0x73 / 255.0f;
    // Normal alpha blending with a = 115 / 255, about 0.451: red is 217 x 0.451 + 40 x 0.549,
    // about 120. Green comes to 33 and blue to 34.
    const juce::Colour dimmed ((juce::uint8) juce::roundToInt (0xd9 * a + 0x28 * (1 - a)), (juce::uint8) juce::roundToInt (0x1f * a + 0x22 * (1 - a)),
                               (juce::uint8) juce::roundToInt (0x1f * a + 0x25 * (1 - a)));

    knob.setEnabled (false);
    expectNear (onArc (paint (knob, 0.5f), 2.0f * pi - 0.2f), dimmed, 6, "disabled knob");

    knob.setEnabled (true);
    // The knob's own flag is on again, so only the parent can dim it: a JUCE component counts as
    // enabled only if its parents are too.
    panel.setEnabled (false);
    expectNear (onArc (paint (knob, 0.5f), 2.0f * pi - 0.2f), dimmed, 6, "knob in a disabled panel");

    panel.setEnabled (true);
    expectNear (onArc (paint (knob, 0.5f), 2.0f * pi - 0.2f), valueRed, 4, "enabled again");
}
