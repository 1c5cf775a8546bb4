/*
 * Checks a two-filter editor panel against a real plugin instance: parameters are written through
 * the registry, then the panel's knobs, switches and background image are read back. The fixture
 * builds the processor first, since panels work on its registry, and hands out panels already
 * sized for layout. The tests cover the link from slope to knob state, restoring a saved state,
 * mouse input, the knobs' value curves, the mirrored layout and the shared image.
 */
#include "editor/ORNq_DspPanel.h"

#include "plugin/ORNqPluginInstance.h"
#include "support/KnobRig.h"
#include "support/MessagePump.h"
#include "support/PluginStateFixture.h"
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class DspPanelTest : public testing::PluginStateTest
{
protected:
    // GoogleTest builds a fresh fixture for each test, so parameter values don't carry over from
    // one test to the next. Within a test they do.
    void SetUp() override { processor = makeProcessor(); }

    std::unique_ptr<ORNq_DspPanel> makePanel (int channel)
    {
        // The panel gets a plain pointer to the processor's registry, so it must go before the
        // processor. Panels are locals of a test body and the processor is a fixture member, which
        // gives that order.
        auto panel = std::make_unique<ORNq_DspPanel> (&registry(), channel);
        panel->setBounds (0, 0, 360, 354);
        return panel;
    }

    WfParamsManager& registry() { return processor->getParamsManager(); }
    void set (int id, float v) { registry().setAutomatableValue (nullptr, id, v); }

    std::unique_ptr<ORNqPluginInstance> processor;
};
} // namespace

TEST_F (DspPanelTest, EachKnobTurnsOnlyWhileItsSlopeIsNotOff)
{
    for (int c = 0; c < 2; ++c)
    {
        // The previous pass ends by setting this channel's high-pass slope to 2, so both slopes go
        // back to 0 before the panel is made.
        set (dspHpfSlopeCh1 + c, 0.0f);
        set (dspLpfSlopeCh1 + c, 0.0f);
        auto panel = makePanel (c);
        // The ids of the two channels are adjacent, which is what makes adding c valid: the
        // high-pass frequency is 21 for channel 0 and 22 for channel 1.
        EXPECT_EQ (panel->getHpfFrequencyId(), 21 + c);
        EXPECT_EQ (panel->getHpfSlopeId(), 23 + c);
        EXPECT_EQ (panel->getLpfFrequencyId(), 25 + c);
        EXPECT_EQ (panel->getLpfSlopeId(), 27 + c);

        // The knobs are right from the start.
        EXPECT_FALSE (panel->getHpfSlider().isEnabled());
        EXPECT_FALSE (panel->getLpfSlider().isEnabled());

        struct Step
        {
            int id;
            float slope;
            bool hpfOn, lpfOn;
        };

        // The steps build on each other, as slopes keep their values. After the third both are on,
        // so the fourth can show that switching the high-pass off leaves the low-pass knob
        // enabled.
        const Step steps[] = {
            { dspHpfSlopeCh1 + c, 1.0f, true, false },
            { dspHpfSlopeCh1 + c, 2.0f, true, false },
            { dspLpfSlopeCh1 + c, 2.0f, true, true },
            { dspHpfSlopeCh1 + c, 0.0f, false, true },
            { dspLpfSlopeCh1 + c, 1.0f, false, true },
            { dspLpfSlopeCh1 + c, 0.0f, false, false },
            // The other channel's slopes are not this panel's.
            { dspHpfSlopeCh1 + (1 - c), 2.0f, false, false },
        };

        for (auto& step : steps)
        {
            set (step.id, step.slope);
            // No messages are pumped between the write and this check, so the panel has to update
            // its knobs before the write returns.
            EXPECT_EQ (panel->getHpfSlider().isEnabled(), step.hpfOn) << c << " " << step.id << " " << step.slope;
            EXPECT_EQ (panel->getLpfSlider().isEnabled(), step.lpfOn) << c << " " << step.id << " " << step.slope;
        }
    }
}

TEST_F (DspPanelTest, LoadingAStateWithTheFiltersOffDisablesTheKnobsAndKeepsTheirFrequencies)
{
    set (dspHpfSlopeCh1, 0.0f);
    set (dspLpfSlopeCh1, 0.0f);
    set (dspHpfFrequencyCh1, 300.0f);
    set (dspLpfFrequencyCh1, 8000.0f);
    const auto saved = getState (*processor);

    // Every value now differs from the saved one, and the panel starts with both knobs enabled.
    // What is checked after loading can therefore only come from the load.
    set (dspHpfSlopeCh1, 2.0f);
    set (dspLpfSlopeCh1, 1.0f);
    set (dspHpfFrequencyCh1, 60.0f);
    set (dspLpfFrequencyCh1, 12000.0f);
    auto panel = makePanel (0);
    ASSERT_TRUE (panel->getHpfSlider().isEnabled() && panel->getLpfSlider().isEnabled());

    setState (*processor, saved);
    testing::pumpMessages (2);

    EXPECT_FALSE (panel->getHpfSlider().isEnabled());
    EXPECT_FALSE (panel->getLpfSlider().isEnabled());
    EXPECT_FLOAT_EQ (registry().getAutomatableValue (dspHpfFrequencyCh1), 300.0f);
    EXPECT_FLOAT_EQ (registry().getAutomatableValue (dspLpfFrequencyCh1), 8000.0f);
    EXPECT_NEAR (panel->getHpfSlider().getValue(), 300.0, 0.01); // the registry holds floats
    EXPECT_NEAR (panel->getLpfSlider().getValue(), 8000.0, 0.01);
}

TEST_F (DspPanelTest, ADisabledKnobIgnoresADrag)
{
    set (dspHpfSlopeCh1, 0.0f);
    set (dspHpfFrequencyCh1, 100.0f);
    auto panel = makePanel (0);
    auto& knob = panel->getHpfSlider();

    const auto at = [&knob] (float y, bool dragged)
    {
        return testing::MouseEvents::make (knob, { 40.0f, y }, testing::MouseEvents::left(), { 40.0f, 80.0f }, dragged);
    };

    // The handlers are called directly, with 60 px of upward travel from y = 80 to y = 20, so the
    // knob itself has to ignore the gesture.
    knob.mouseDown (at (80.0f, false));
    knob.mouseDrag (at (20.0f, true));
    knob.mouseUp (at (20.0f, true));
    EXPECT_FLOAT_EQ (registry().getAutomatableValue (dspHpfFrequencyCh1), 100.0f);
}

TEST_F (DspPanelTest, TheHighPassKnobHasOneHundredHertzAtMidTravel)
{
    auto panel = makePanel (0);
    auto& hpf = panel->getHpfSlider();

    // 100 Hz halfway over 20..500 Hz: skew = ln 0.5 / ln (80 / 480).
    EXPECT_NEAR (ORNq_DspPanel::skewForCentre (20.0, 500.0, 100.0), 0.38685, 1.0e-5);
    // The proportion is (80 / 480) to the power 0.38685, which is 0.5. The inverse gives 20 + 480
    // / 6 = 100.
    EXPECT_NEAR (hpf.valueToProportionOfLength (100.0), 0.5, 1.0e-9);
    EXPECT_NEAR (hpf.valueToProportionOfLength (20.0), 0.0, 1.0e-9);
    EXPECT_NEAR (hpf.valueToProportionOfLength (500.0), 1.0, 1.0e-9);
    EXPECT_NEAR (hpf.proportionOfLengthToValue (0.5), 100.0, 1.0e-6);

    // The low-pass knob keeps the mapping a bare knob gets for its parameter.
    ORNq_FilterSlider bare;
    bare.attachToParameter (&registry(), dspLpfFrequencyCh1);
    for (auto p : { 0.1, 0.5, 0.9 })
        EXPECT_DOUBLE_EQ (panel->getLpfSlider().proportionOfLengthToValue (p), bare.proportionOfLengthToValue (p));
}

TEST_F (DspPanelTest, LowPassControlsMirrorTheHighPassOnesAtAnyWidth)
{
    auto panel = makePanel (0);

    // At the design size (s = 2): knobs 160 px at x = round (360 / 3.5 - 80), switches 126 x 75
    // at x = round (360 / 3.5 - 63).
    EXPECT_EQ (panel->getHpfSlider().getBounds(), juce::Rectangle<int> (23, 71, 160, 160));
    EXPECT_EQ (panel->getHpfSwitch().getBounds(), juce::Rectangle<int> (40, 246, 126, 75));
    EXPECT_EQ (panel->getLpfSlider().getBounds(), juce::Rectangle<int> (177, 71, 160, 160));
    EXPECT_EQ (panel->getLpfSwitch().getBounds(), juce::Rectangle<int> (194, 246, 126, 75));

    // Odd widths are included because rounding each side separately could break the symmetry by a
    // pixel. The low-pass x must follow from the rounded high-pass edge, as in 360 - 183 = 177 at
    // the design size.
    for (auto [w, h] : { std::pair<int, int> { 180, 177 }, { 257, 300 }, { 401, 354 } })
    {
        panel->setBounds (0, 0, w, h);
        EXPECT_EQ (panel->getLpfSlider().getX(), w - panel->getHpfSlider().getRight()) << w;
        EXPECT_EQ (panel->getLpfSwitch().getX(), w - panel->getHpfSwitch().getRight()) << w;
        EXPECT_EQ (panel->getLpfSlider().getY(), panel->getHpfSlider().getY());
        // Moving both rectangles to the origin leaves only their sizes to compare.
        EXPECT_EQ (panel->getLpfSwitch().getBounds().withZeroOrigin(), panel->getHpfSwitch().getBounds().withZeroOrigin());
    }
}

TEST_F (DspPanelTest, CaptionsAndTheCachedBackground)
{
    // Drops images that only the cache still holds, so a background left by an earlier panel
    // doesn't satisfy the lookup below.
    juce::ImageCache::releaseUnusedImages();
    auto first = makePanel (0);
    auto second = makePanel (1);

    EXPECT_EQ (first->getHpfSwitch().getCaption().getText(), "HPF");
    EXPECT_EQ (first->getLpfSwitch().getCaption().getText(), "LPF");

    const auto background = juce::ImageCache::getFromHashCode (ORNq_DspPanel::backgroundHash);
    ASSERT_TRUE (background.isValid());
    // Twice the panel's 360 x 354 in each direction, so image coordinates below are double the
    // panel's.
    EXPECT_EQ (background.getBounds(), juce::Rectangle<int> (720, 708));

    // A recessed box: its fill 0xff141617 shows between the controls, its edge is shaded
    // darker from inside, and outside its rounded corner (2 r(10 s) = 40 px) it is transparent.
    EXPECT_EQ (background.getPixelAt (0, 0).getAlpha(), 0);
    // This is (180, 235) in the panel, in the gap between the knobs' bottom at 231 and the
    // switches' top at 246.
    EXPECT_EQ (background.getPixelAt (360, 470), juce::Colour (0xff141617));
    const auto nearEdge = background.getPixelAt (10, 470);
    EXPECT_EQ (nearEdge.getAlpha(), 255);
    EXPECT_LT (nearEdge.getBrightness(), juce::Colour (0xff141617).getBrightness());

    // The two caption lines are light.
    for (auto [top, bottom] : { std::pair<int, int> { 50, 102 }, { 102, 154 } })
    {
        auto brightest = 0.0f;

        // Taking the brightest pixel of a band centred on x = 360 avoids depending on exact glyph
        // shapes. The fill alone has a brightness of only about 0.09.
        for (int y = top; y < bottom; ++y)
            for (int x = 200; x < 520; ++x)
                brightest = std::max (brightest, background.getPixelAt (x, y).getBrightness());

        EXPECT_GT (brightest, 0.8f) << top;
    }
}
