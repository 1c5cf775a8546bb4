#include "extras/WfStdLinearSlider.h"
#include "extras/WfStdRotarySlider.h"

#include "support/KnobRig.h"
#include "support/Rendering.h"

#include <gtest/gtest.h>

namespace
{
/** Records a slider's gesture and value calls in order. */
struct GestureRecorder : juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider*) override { events.push_back ("value"); }
    void sliderDragStarted (juce::Slider*) override { events.push_back ("begin"); }
    void sliderDragEnded (juce::Slider*) override { events.push_back ("end"); }
    std::vector<std::string> events;
};

void drag (juce::Slider& s, juce::Point<float> from, juce::Point<float> to)
{
    using testing::MouseEvents;
    s.mouseDown (MouseEvents::make (s, from, MouseEvents::left(), from, false));
    s.mouseDrag (MouseEvents::make (s, (from + to) / 2.0f, MouseEvents::left(), from, true));
    s.mouseDrag (MouseEvents::make (s, to, MouseEvents::left(), from, true));
    s.mouseUp (MouseEvents::make (s, to, {}, from, true));
}
} // namespace

TEST (WfStdLinearSlider, AVerticalFaderLaysOutItsBoxAndBar)
{
    WfStdLinearSlider fader;
    fader.setRange (0.0, 1.0);
    fader.setValue (0.0);
    fader.setSize (30, 60);

    // round (60 / 5.25) = 11 px, raised to 14 and lifted by (14 - 11) / 2 = 1: y = 60 - 14 - 1.
    const auto layout = fader.getStdLookAndFeel().getSliderLayout (fader);
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (0, 45, 30, 14));
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, 30, 42));

    // At the minimum the bar is one bar width (30 - 8 = 22) long, 4 px in from the bottom.
    testing::renderScaled (fader, 1.0f);
    EXPECT_EQ (fader.getStdLookAndFeel().getBarPath().getBounds(), juce::Rectangle<float> (4, 16, 22, 22));

    // At the maximum it reaches the top inset.
    fader.setValue (1.0);

    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto image = testing::renderScaled (fader, scale);
        EXPECT_EQ (fader.getStdLookAndFeel().getBarPath().getBounds(), juce::Rectangle<float> (4, 4, 22, 34));
        EXPECT_EQ (image.getPixelAt ((int) (15 * scale), (int) (20 * scale)), fader.getStdLookAndFeel().barColour) << scale;
        EXPECT_EQ (image.getPixelAt ((int) (1.5f * scale), (int) (20 * scale)), fader.getStdLookAndFeel().trackOutlineColour) << scale;
    }
}

TEST (WfStdLinearSlider, DragsAreGestures)
{
    for (const auto horizontal : { false, true })
    {
        WfStdLinearSlider fader (horizontal);
        fader.setRange (0.0, 10.0);
        fader.setSize (horizontal ? 200 : 40, horizontal ? 40 : 200);
        GestureRecorder recorder;
        fader.addListener (&recorder);

        const auto area = fader.getStdLookAndFeel().getSliderLayout (fader).sliderBounds.toFloat();
        drag (fader, area.getCentre(), horizontal ? area.getCentre().translated (30, 0) : area.getCentre().translated (0, -30));

        ASSERT_GE (recorder.events.size(), 3u) << horizontal;
        EXPECT_EQ (recorder.events.front(), "begin");
        EXPECT_EQ (recorder.events.back(), "end");
        EXPECT_GT (fader.getValue(), 5.0) << horizontal;
        fader.removeListener (&recorder);

        for (const auto scale : { 1.0f, 2.0f })
            EXPECT_TRUE (testing::renderScaled (fader, scale).isValid());
    }
}

TEST (WfStdRotarySlider, ThePointerJumpsAndItsTrailCatchesUp)
{
    WfStdRotarySlider knob ("Drive");
    knob.setSize (140, 140);
    knob.setValue (0.0);
    testing::renderScaled (knob, 1.0f); // the first paint shows no trail
    EXPECT_FALSE (knob.isTrailMoving());

    const auto startAngle = knob.getValueAngle();
    const auto perUnit = (knob.getRotaryParameters().endAngleRadians - knob.getRotaryParameters().startAngleRadians) / 10.0f;
    knob.setValue (1.0 / perUnit); // 1 rad further

    // Each paint closes a tenth of what is left, until within 0.001 rad.
    auto remaining = 1.0f;
    int paints = 0;

    while (paints < 200)
    {
        testing::renderScaled (knob, 1.0f);
        ++paints;

        if (! knob.isTrailMoving())
            break;

        remaining *= 0.9f;
        EXPECT_NEAR (knob.getValueAngle() - knob.getDisplayedAngle(), remaining, 1e-3f) << paints;
    }

    EXPECT_NEAR (knob.getDisplayedAngle(), startAngle + 1.0f, 1e-4f);
    EXPECT_LT (paints, 100);

    // A press puts the trail on the value at once.
    knob.setValue (5.0);
    using testing::MouseEvents;
    knob.mouseDown (MouseEvents::make (knob, { 70, 70 }, MouseEvents::left(), { 70, 70 }, false));
    EXPECT_FLOAT_EQ (knob.getDisplayedAngle(), knob.getValueAngle());
    knob.mouseUp (MouseEvents::make (knob, { 70, 70 }, {}, { 70, 70 }, false));
}

TEST (WfStdRotarySlider, DiscFillAndSmallSizes)
{
    WfStdRotarySlider knob ("Mix");
    knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
    knob.setSize (140, 140);

    // The text box below: 30 px high, as wide as the knob.
    EXPECT_EQ (knob.getTextBoxHeight(), 30);
    EXPECT_EQ (knob.getTextBoxWidth(), 140);

    // Slider area: from round (140 / 7) = 20 down, less the box of round (140 / 5.5) = 25.
    const auto area = knob.getLookAndFeel().getSliderLayout (knob).sliderBounds;
    EXPECT_EQ (area, juce::Rectangle<int> (0, 20, 140, 95));

    // The disc's centre, away from the pointer: opaque red, or 0.75 alpha when disabled.
    const auto cx = 70, cy = 20 + 10 + 75 / 2;

    for (const auto enabled : { true, false })
    {
        knob.setEnabled (enabled);

        for (const auto scale : { 1.0f, 2.0f })
        {
            const auto pixel = testing::renderScaled (knob, scale).getPixelAt ((int) ((cx + 15) * scale), (int) ((cy + 15) * scale));
            EXPECT_NEAR (pixel.getRed(), 255, 3) << enabled; // premultiplied when translucent
            EXPECT_NEAR (pixel.getAlpha(), enabled ? 255 : 191, 1) << enabled;
        }
    }

    // Smaller than 20 px: a disc of radius 0 draws nothing, and nothing fails.
    knob.setSize (15, 15);
    EXPECT_TRUE (testing::renderScaled (knob, 2.0f).isValid());
}
