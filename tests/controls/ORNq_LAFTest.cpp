#include "controls/ORNq_LAF.h"
#include "controls/ORNq_Slider.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float sweepStart = 1.2f * pi;
constexpr float sweepEnd = 2.8f * pi;

/** Exposes the layers and counts the renders that setKnobSize asks for. */
struct CountingLAF : ORNq_LAF
{
    void renderKnobBody() override { ++renders; ORNq_LAF::renderKnobBody(); }
    void renderKnobHighlight() override { ++renders; ORNq_LAF::renderKnobHighlight(); }
    void renderKnobRing() override { ++renders; ORNq_LAF::renderKnobRing(); }
    void renderKnobPointer() override { ++renders; ORNq_LAF::renderKnobPointer(); }

    int renders = 0;

    using ORNq_LAF::bevelImage;
    using ORNq_LAF::bodyImage;
    using ORNq_LAF::buttonFaceImage;
    using ORNq_LAF::buttonGlowImage;
    using ORNq_LAF::buttonShadowImage;
    using ORNq_LAF::capImage;
    using ORNq_LAF::highlightImage;
    using ORNq_LAF::markerImage;
    using ORNq_LAF::ringImage;
};

/** A product knob with its slot and id set directly, without a registry. */
struct ProbeKnob : ORNq_Slider
{
    ProbeKnob (int slot, int id)
    {
        knobSlot = slot;
        paramId = id;
    }
};

/** Each test starts from a cache holding nothing that an earlier test left unreferenced. */
class ORNq_LAFCache : public ::testing::Test
{
protected:
    void SetUp() override { juce::ImageCache::releaseUnusedImages(); }
};

juce::Image renderInto (int w, int h, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

/** Centre of detent dot i of a front-panel knob of width w, from its geometry. */
juce::Point<float> detentDot (float w, int i)
{
    const auto s = w / 117.0f;
    const auto ring = std::max (1.0f, std::round (27.0f * s));
    const auto r = std::round (w - 2.0f * ring) * 0.5f;
    const auto t = r + 9.36f * s;
    const auto a = 1.2f * pi + (float) i / 16.0f * 1.6f * pi;
    return { w * 0.5f + t * std::sin (a), w * 0.5f - t * std::cos (a) };
}

/** The lit marker is a red glow with a pale core: red clearly above blue. An unlit dot is grey. */
bool isLitDot (const juce::Image& image, juce::Point<float> p)
{
    const auto c = image.getPixelAt ((int) p.x, (int) p.y);
    return c.getRed() > c.getBlue() + 40;
}

bool isGreyDot (const juce::Image& image, juce::Point<float> p)
{
    const auto c = image.getPixelAt ((int) p.x, (int) p.y);
    return std::abs (c.getRed() - c.getBlue()) < 12 && std::abs (c.getRed() - c.getGreen()) < 12;
}
} // namespace

//==============================================================================
TEST (ORNq_LAFDetents, LitDotFollowsEachKnobsScale)
{
    struct Case
    {
        int id;
        float sliderPos;
        double value;
        int expected;
    };

    // Shelf and curve knobs light one dot per 6 % of the sweep; "HI CUT" follows its 0..10
    // value through uneven steps; "GAIN" through its 0.1 dB steps; other ids always dot 0.
    const Case cases[] = {
        { 2, 0.05f, 0.0, 0 },   { 2, 0.06f, 0.0, 1 },    { 2, 0.95f, 0.0, 15 },   { 2, 0.96f, 0.0, 16 },
        { 2, 1.0f, 0.0, 16 },   { 3, 0.0f, 0.0, 0 },     { 5, 0.5f, 0.0, 8 },     { 11, 0.12f, 0.0, 2 },
        { 9, 1.5f, 0.0, 16 },   { 4, -0.2f, 0.0, 0 },
        { 14, 0.0f, 0.6, 0 },   { 14, 0.0f, 0.7, 1 },    { 14, 0.0f, 7.3, 9 },    { 14, 0.0f, 7.4, 10 },
        { 14, 0.0f, 10.0, 16 }, { 15, 0.0f, 9.9, 16 },   { 15, 0.0f, -0.1, 16 },  { 15, 0.0f, 12.0, 16 },
        { 18, 8.0f / 160, 0.0, 0 },  { 18, 9.0f / 160, 0.0, 1 },  { 18, 0.5f, 0.0, 8 },  { 19, 1.0f, 0.0, 16 },
        { 19, 151.0f / 160, 0.0, 16 }, { 19, 150.0f / 160, 0.0, 15 },
        { 6, 0.9f, 7.0, 0 },    { 12, 1.0f, 28.0, 0 },   { 20, 1.0f, 1.0, 0 },    { -1, 1.0f, 1.0, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ORNq_LAF::detentIndexFor (c.id, c.sliderPos, c.value), c.expected)
            << "id " << c.id << " pos " << c.sliderPos << " value " << c.value;
}

TEST (ORNq_LAFDetents, HighCutAgreesWithThresholdPairs)
{
    // The same scale written as pairs of thresholds: v in [T(j-1), T(j)) lights dot (j-1)/2.
    const int thresholds[] = { 0, 3, 7, 11, 14, 18, 22, 25, 29, 33, 37, 40, 44, 48, 51, 55, 59,
                               62, 66, 70, 74, 77, 79, 81, 83, 85, 87, 88, 90, 92, 94, 96, 98, 100 };

    for (int v = -3; v <= 103; ++v)
    {
        int expected = 16;

        for (int j = 1; j < (int) std::size (thresholds); ++j)
            if (v >= thresholds[j - 1] && v < thresholds[j])
                expected = (j - 1) / 2;

        EXPECT_EQ (ORNq_LAF::detentIndexFor (14, 0.0f, v / 10.0), expected) << "v " << v;
    }
}

TEST (ORNq_LAFCapRotation, TurnsInTruncatedHundredthsFromTheDragStart)
{
    struct Case
    {
        float startTurn, delta, expectedTurn;
    };

    const Case cases[] = {
        { 0.75f, 50.0f, 0.25f },   // wraps past a full turn
        { 0.0f, -25.0f, -0.25f },  // turning back keeps the sign
        { 0.0f, 0.5f, 0.0f },      // half a hundredth is cut off
        { 0.0f, 200.0f, 0.0f },    // 200 px of drag turn the cap once (delta is half the drag)
        { 0.5f, -100.0f, -0.5f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (ORNq_LAF::capTurnAfterDrag (c.startTurn, c.delta), c.expectedTurn, 1.0e-6f)
            << "start " << c.startTurn << " delta " << c.delta;
}

TEST (ORNq_LAFCapRotation, EachKnobKeepsItsOwnCapAcrossDrags)
{
    ORNq_LAF laf;
    EXPECT_EQ (laf.registerKnob(), 0);
    EXPECT_EQ (laf.registerKnob(), 1);
    EXPECT_FLOAT_EQ (laf.getCapAngle (0), 1.2f * pi);

    // First drag of knob 0 ends at three quarters of a turn and is committed on the next press.
    EXPECT_NEAR (laf.updateCapRotation (75.0f, 0), 1.5f * pi, 1.0e-5f);
    laf.commitCapRotation (0);

    // The next drag starts there: 0.75 + 0.5 wraps to 0.25 of a turn.
    EXPECT_NEAR (laf.updateCapRotation (50.0f, 0), 0.5f * pi, 1.0e-5f);

    // Without a commit, a further drag still counts from 0.75.
    EXPECT_NEAR (laf.updateCapRotation (25.0f, 0), 0.0f, 1.0e-5f);

    // Knob 1 was never touched.
    EXPECT_FLOAT_EQ (laf.getCapAngle (1), 1.2f * pi);
    EXPECT_NEAR (laf.updateCapRotation (-25.0f, 1), -0.5f * pi, 1.0e-5f);

    // An unknown slot changes nothing.
    EXPECT_EQ (laf.updateCapRotation (10.0f, 2), 0.0f);
    EXPECT_EQ (laf.updateCapRotation (10.0f, -1), 0.0f);
    laf.commitCapRotation (7);
    EXPECT_EQ (laf.getNumKnobSlots(), 2);
}

//==============================================================================
TEST_F (ORNq_LAFCache, SameWidthAgainRendersNothingAndKeepsTheFont)
{
    CountingLAF laf;
    laf.setKnobSize (117);
    EXPECT_EQ (laf.renders, 4);
    const auto font = laf.getLabelFont();
    EXPECT_FLOAT_EQ (font.getHeight(), 15.6f);

    const auto body = laf.bodyImage;
    laf.setKnobSize (117);
    EXPECT_EQ (laf.renders, 4);
    EXPECT_TRUE (laf.bodyImage == body);
    EXPECT_EQ (laf.getLabelFont(), font);

    // Layer sides follow the knob geometry: W for body and ring, the cap diameter for the cap
    // layers (117 - 2 x 27), 23.4 rounded for the marker.
    EXPECT_EQ (laf.bodyImage.getWidth(), 117);
    EXPECT_EQ (laf.ringImage.getWidth(), 117);
    EXPECT_EQ (laf.capImage.getWidth(), 63);
    EXPECT_EQ (laf.bevelImage.getWidth(), 63);
    EXPECT_EQ (laf.highlightImage.getWidth(), 63);
    EXPECT_EQ (laf.markerImage.getWidth(), 23);
}

TEST_F (ORNq_LAFCache, InstancesWithOneKnobWidthShareTheLayers)
{
    CountingLAF first, second;
    first.setKnobSize (117);
    second.setKnobSize (117);

    for (auto member : { &CountingLAF::bodyImage, &CountingLAF::ringImage, &CountingLAF::bevelImage, &CountingLAF::capImage,
                         &CountingLAF::highlightImage, &CountingLAF::markerImage })
    {
        EXPECT_TRUE ((first.*member).isValid());
        EXPECT_TRUE (first.*member == second.*member);
    }

    // A new width in an existing window rescales the geometry but reuses the cached layers.
    second.setKnobSize (60);
    EXPECT_FLOAT_EQ (second.getKnobScale(), 60.0f / 117.0f);
    EXPECT_TRUE (second.bodyImage == first.bodyImage);
}

TEST_F (ORNq_LAFCache, ButtonImagesAreSharedAndKeptForTheSameSize)
{
    CountingLAF first, second;
    first.renderButtonImages (100);
    const auto face = first.buttonFaceImage;
    ASSERT_TRUE (face.isValid());
    EXPECT_EQ (face.getWidth(), 70);
    EXPECT_EQ (first.buttonShadowImage.getWidth(), 80);

    first.renderButtonImages (100);
    EXPECT_TRUE (first.buttonFaceImage == face);

    second.renderButtonImages (100);
    EXPECT_TRUE (second.buttonFaceImage == face);
    EXPECT_TRUE (second.buttonGlowImage == first.buttonGlowImage);
}

//==============================================================================
TEST_F (ORNq_LAFCache, MarkerLightsExactlyTheDetentDot)
{
    ORNq_LAF laf;
    laf.setKnobSize (117);
    const auto slot = laf.registerKnob();

    for (int k : { 0, 5, 8, 16 })
    {
        const auto image = renderInto (117, 117, [&] (juce::Graphics& g) { laf.drawKnobLayers (g, slot, k, sweepStart, sweepEnd); });

        EXPECT_TRUE (isLitDot (image, detentDot (117.0f, k))) << "dot " << k;

        for (int other : { k - 1, k + 1 })
        {
            if (other < 0 || other > 16)
                continue;

            EXPECT_TRUE (isGreyDot (image, detentDot (117.0f, other))) << "dot " << other << " with " << k << " lit";
        }
    }
}

TEST_F (ORNq_LAFCache, ProductKnobLightsTheDotOfItsValue)
{
    ORNq_LAF laf;
    laf.setKnobSize (117);

    ProbeKnob gain (laf.registerKnob(), 18);
    gain.setRange (-8.0, 8.0);
    gain.setValue (-7.5, juce::dontSendNotification); // index 5 of 160: below the first boundary
    gain.setSize (117, 117);

    const auto pos = (float) gain.valueToProportionOfLength (gain.getValue());
    const auto image = renderInto (117, 117, [&] (juce::Graphics& g)
                                   { laf.drawRotarySlider (g, 0, 0, 117, 117, pos, sweepStart, sweepEnd, gain); });

    EXPECT_TRUE (isLitDot (image, detentDot (117.0f, 0)));
    EXPECT_TRUE (isGreyDot (image, detentDot (117.0f, 1)));

    ProbeKnob hiCut (laf.registerKnob(), 14);
    hiCut.setRange (0.0, 10.0);
    hiCut.setValue (7.4, juce::dontSendNotification);
    const auto cutImage = renderInto (117, 117, [&] (juce::Graphics& g)
                                      { laf.drawRotarySlider (g, 0, 0, 117, 117, 0.74f, sweepStart, sweepEnd, hiCut); });

    EXPECT_TRUE (isLitDot (cutImage, detentDot (117.0f, 10)));
    EXPECT_TRUE (isGreyDot (cutImage, detentDot (117.0f, 12)));
}

TEST_F (ORNq_LAFCache, SliderWithoutAKnobSlotGetsTheStandardDrawing)
{
    ORNq_LAF laf;
    laf.setKnobSize (117);
    laf.registerKnob();

    juce::Slider plain;
    ProbeKnob unregistered (-1, 18);
    ProbeKnob foreignSlot (5, 18);

    for (juce::Slider* slider : { &plain, (juce::Slider*) &unregistered, (juce::Slider*) &foreignSlot })
    {
        slider->setSize (117, 117);
        slider->setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff00ff00));

        const auto image = renderInto (117, 117, [&] (juce::Graphics& g)
                                       { laf.drawRotarySlider (g, 0, 0, 117, 117, 0.0f, sweepStart, sweepEnd, *slider); });

        // The standard knob's track passes straight above the centre, 10 px in and half a
        // line (4 px of its 8) from the reduced bounds' edge: y = 10 + 4.
        EXPECT_EQ (image.getPixelAt (58, 14), juce::Colour (0xff00ff00));
        EXPECT_FALSE (isLitDot (image, detentDot (117.0f, 0)));
    }
}

TEST_F (ORNq_LAFCache, PressedButtonLightsItsRedRing)
{
    ORNq_LAF laf;
    laf.renderButtonImages (100);
    juce::TextButton button;

    // Button 100: face 70 at offset 15 (up) or 15.375 (down); the dark red ring and the glow
    // both sit at 0.35 x 70 = 24.5 px from the face centre.
    const auto up = renderInto (100, 100, [&] (juce::Graphics& g) { laf.drawButtonBackground (g, button, {}, false, false); });
    const auto down = renderInto (100, 100, [&] (juce::Graphics& g) { laf.drawButtonBackground (g, button, {}, false, true); });

    const auto upRing = up.getPixelAt (74, 50);
    EXPECT_NEAR (upRing.getRed(), 0x5a, 8);
    EXPECT_NEAR (upRing.getGreen(), 0x32, 8);

    const auto downRing = down.getPixelAt (74, 50);
    EXPECT_GT (downRing.getRed(), 0xe0);
    EXPECT_LT (downRing.getGreen(), 0x60);

    // The flat grey centre of the face: 0x96 grey, under the pressed darkening (black at 0x13).
    EXPECT_EQ (up.getPixelAt (50, 50), juce::Colour (0xff969696));
    const auto darkened = juce::roundToInt (0x96 * (1.0 - 0x13 / 255.0));
    EXPECT_NEAR (down.getPixelAt (50, 50).getRed(), darkened, 2);
}

TEST_F (ORNq_LAFCache, HighlightedInactiveMenuRowHasNoGradientAndDimText)
{
    ORNq_LAF laf;
    const juce::Rectangle<int> row (0, 0, 200, 26);

    const auto paintRow = [&] (bool active)
    {
        return renderInto (200, 26, [&] (juce::Graphics& g)
                           { laf.drawPopupMenuItem (g, row, false, active, true, false, false, "Item", {}, nullptr, nullptr); });
    };

    const auto active = paintRow (true);
    const auto inactive = paintRow (false);

    // Away from the text: the active row shows its dark gradient (0xff414141 at the top).
    EXPECT_EQ (active.getPixelAt (190, 1).getAlpha(), 0xff);
    EXPECT_NEAR (active.getPixelAt (190, 1).getRed(), 0x41, 4);
    EXPECT_EQ (inactive.getPixelAt (190, 1).getAlpha(), 0);

    int strongestInactive = 0;

    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 200; ++x)
            strongestInactive = std::max (strongestInactive, (int) inactive.getPixelAt (x, y).getAlpha());

    EXPECT_GT (strongestInactive, 0x40);
    EXPECT_LE (strongestInactive, 0x80);
}

TEST_F (ORNq_LAFCache, OnlyAValueBoxIsDrawnAsABoxOtherLabelsAreLettering)
{
    ORNq_LAF laf;
    int width = 117;
    laf.setKnobSize (width);

    juce::Label caption ({}, "100");
    caption.setFont (juce::Font (20.0f));
    caption.setColour (juce::Label::textColourId, juce::Colour (0xffe8e8e8));
    caption.setJustificationType (juce::Justification::centred);
    SliderValueTextBox valueBox;
    valueBox.setText ("5.0", juce::dontSendNotification);
    valueBox.setJustificationType (juce::Justification::centred);

    for (auto* label : std::initializer_list<juce::Label*> { &caption, &valueBox })
    {
        label->setLookAndFeel (&laf);
        label->setBounds (0, 0, 80, 30);
    }

    const auto draw = [] (juce::Label& label) { return renderInto (80, 30, [&] (juce::Graphics& g) { label.paintEntireComponent (g, false); }); };
    const auto plain = draw (caption);
    const auto boxed = draw (valueBox);

    // Beside the text: nothing under the caption, the light fill (0xe8e8e8 under a tenth of the
    // outline colour) in the value box.
    EXPECT_EQ (plain.getPixelAt (6, 15).getAlpha(), 0);
    EXPECT_EQ (plain.getPixelAt (0, 0).getAlpha(), 0) << "no outline either";
    EXPECT_EQ (boxed.getPixelAt (6, 15).getAlpha(), 255);
    EXPECT_GT (boxed.getPixelAt (6, 15).getRed(), 0xc0);

    // The caption's text is drawn in its own colour.
    auto lit = 0;

    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
            lit += plain.getPixelAt (x, y).getAlpha() > 200 && plain.getPixelAt (x, y).getRed() > 0xd0 ? 1 : 0;

    EXPECT_GT (lit, 20);

    for (auto* label : std::initializer_list<juce::Label*> { &caption, &valueBox })
        label->setLookAndFeel (nullptr);
}
