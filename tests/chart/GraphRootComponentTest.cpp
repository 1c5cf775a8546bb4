/*
 * Checks the component at the top of the chart's tree, above all the clock that drives the fades:
 * what starts it, how far the alphas have come at a given time and when it stops. Time comes from
 * a function the tests supply and each step is made by hand, so every alpha can be worked out
 * exactly. The fixture holds one root with one flat curve below it. Further tests cover a scale
 * factor that arrives before the size, and the painting of the whole tree.
 */
#include "chart/GraphRootComponent.h"
#include "chart/ChartTestNodes.h"
#include "core/ORNqParamCatalogue.h"
#include "support/RegistryFixture.h"

#include <gtest/gtest.h>

namespace
{
struct GraphRootComponentTest : ::testing::Test
{
    GraphRootComponentTest()
    {
        root.setTimeSource ([this] { return now; });
        // The curve joins the tree first, so that the ranges and the size set below are passed on
        // to it.
        root.addChildNode (curve);
        root.setFrequencyRange ({ 10.0f, 35000.0f }, true);
        root.setDecibelRange ({ -20.0f, 20.0f }, true);
        // With 100 px for -20 to +20 dB, the flat curve at 0 dB lies at y = 50, which the painting
        // test relies on.
        root.setBounds (0, 0, 200, 100);
    }

    // Moves the time and makes one clock step, in place of a running timer.
    void tickAt (double ms)
    {
        now = ms;
        root.advanceFadeClock();
    }

    // Declared before the root, whose time source reads it: members are destroyed in reverse
    // order, so it outlives the root.
    double now = 1000.0;
    GraphRootComponent root;
    testing::FlatColouredNode* curve = new testing::FlatColouredNode();
};
} // namespace

TEST_F (GraphRootComponentTest, fadeClockRunsUntil250MsAfterTheLastTrigger)
{
    EXPECT_FALSE (root.isFadeRunning());

    curve->setEngaged (true);
    curve->setMouseOverEditor (true); // idle: outline to 0.45
    root.startFade();
    EXPECT_TRUE (root.isFadeRunning());

    tickAt (1100.0);
    // 100 of 250 ms have passed, so the outline has come to 0.18.
    EXPECT_NEAR (curve->getOutlineAlpha(), 0.45f * 100 / 250, 1e-5);

    // Re-triggered at 1125 ms: the clock runs until 1375 ms, and the re-targeted fade takes 250 ms
    // from the alpha it had reached.
    tickAt (1125.0);
    const auto reached = curve->getOutlineAlpha();
    EXPECT_NEAR (reached, 0.225f, 1e-5);
    curve->setHovered (true); // hovered: fill 0.2, outline 0.75
    root.startFade();

    // Half of the new 250 ms: the outline has gone from 0.225 half of the way to 0.75, which is
    // 0.4875, and the fill is at 0.1.
    tickAt (1250.0);
    EXPECT_NEAR (curve->getOutlineAlpha(), reached + (0.75f - reached) / 2, 1e-5);
    EXPECT_NEAR (curve->getFillAlpha(), 0.1f, 1e-5);

    // One millisecond before the end the clock still runs and the outline is just short of its
    // target.
    tickAt (1374.0);
    EXPECT_TRUE (root.isFadeRunning());
    EXPECT_LT (curve->getOutlineAlpha(), 0.75f);

    tickAt (1375.0);
    EXPECT_FALSE (root.isFadeRunning());
    EXPECT_FLOAT_EQ (curve->getOutlineAlpha(), 0.75f);
    EXPECT_FLOAT_EQ (curve->getFillAlpha(), 0.2f);
}

TEST_F (GraphRootComponentTest, aFadeRunningWhenTheClockIsReplacedGoesOnFromNowOnTheNewClock)
{
    // A window gives its clock after the chart began fading on the one before (here a clock far
    // ahead, as the real counter is against a test's).
    now = 5.0e6;
    curve->setEngaged (true);
    curve->setMouseOverEditor (true);
    root.startFade();
    // 50 ms of the fade are used up on the old clock; the new one has to count them.
    tickAt (5.0e6 + 50.0);

    double windowMs = 1000.0;
    root.setTimeSource ([&windowMs] { return windowMs; });

    // 100 ms on the new clock and the 50 from before make 150, so the outline is at 0.27. Measured
    // against the old start time, the elapsed time would be negative.
    windowMs = 1100.0;
    root.advanceFadeClock();
    EXPECT_TRUE (root.isFadeRunning());
    EXPECT_NEAR (curve->getOutlineAlpha(), 0.45f * 150 / 250, 1e-5);

    // 200 ms on the new clock complete the 250, so the fade ends here and not at 1250.
    windowMs = 1200.0;
    root.advanceFadeClock();
    EXPECT_FALSE (root.isFadeRunning());
    EXPECT_FLOAT_EQ (curve->getOutlineAlpha(), 0.45f);
}

TEST_F (GraphRootComponentTest, hoverDragEditorAndEngageChangesStartTheClock)
{
    testing::RegistryFixture fixture;
    auto& registry = fixture.registry;

    // The root is registered by hand for these five ids only, so the knob among the triggers is
    // expected to leave the clock at rest.
    registry.addNonAutomatableParamListener (&root, NonAutomatableParamId::mouseOverEditor, true);
    registry.addNonAutomatableParamListener (&root, NonAutomatableParamId::mouseOverFilter, true);
    registry.addNonAutomatableParamListener (&root, NonAutomatableParamId::mouseDragFilter, true);
    registry.addAutomatableParamListener (&root, engageCh1, true);
    registry.addAutomatableParamListener (&root, engageCh2, true);

    struct Trigger { const char* name; std::function<void()> apply; bool starts; };
    const std::vector<Trigger> triggers = {
        { "mouse over editor", [&] { registry.setNonAutomatableValue (nullptr, NonAutomatableParamId::mouseOverEditor, true); }, true },
        { "hover", [&] { registry.setNonAutomatableValue (nullptr, NonAutomatableParamId::mouseOverFilter, 4); }, true },
        { "drag", [&] { registry.setNonAutomatableValue (nullptr, NonAutomatableParamId::mouseDragFilter, 4); }, true },
        { "engage 1", [&] { registry.setAutomatableValue (nullptr, engageCh1, 0.0f); }, true },
        { "engage 2", [&] { registry.setAutomatableValue (nullptr, engageCh2, 0.0f); }, true },
        { "a knob", [&] { registry.setAutomatableValue (nullptr, loBoostCh1, 3.0f); }, false },
    };

    for (const auto& t : triggers)
    {
        // 300 ms is longer than a fade, so a clock found running afterwards was started by this
        // trigger alone.
        tickAt (now + 300.0); // let any running fade finish
        ASSERT_FALSE (root.isFadeRunning());
        t.apply();
        EXPECT_EQ (root.isFadeRunning(), t.starts) << t.name;
    }

    tickAt (now + 300.0);

    // The registry is a local of this test while the root belongs to the fixture, so the root has
    // to leave the listener lists before the registry ends.
    for (int id : { (int) NonAutomatableParamId::mouseOverEditor, (int) NonAutomatableParamId::mouseOverFilter, (int) NonAutomatableParamId::mouseDragFilter })
        registry.removeNonAutomatableParamListener (&root, id);

    registry.removeAutomatableParamListener (&root, engageCh1);
    registry.removeAutomatableParamListener (&root, engageCh2);
}

TEST_F (GraphRootComponentTest, scaleArrivingWithoutASizeOnlyStoresIt)
{
    GraphRootComponent unsized;
    auto* node = new testing::RecordingGraphNode();
    unsized.addChildNode (node);

    unsized.nonAutomatableParamChanged (NonAutomatableParamId::scaleFactor, 1.5);
    EXPECT_FLOAT_EQ (unsized.getLineThickness(), 1.5f);
    // Without bounds the root has no size to pass on, so no node is laid out at 0 by 0.
    EXPECT_TRUE (node->sizes.empty());

    unsized.setBounds (0, 0, 300, 150);
    // Drops the size recorded by setBounds(), so that only the one caused by the scale is counted
    // below.
    node->sizes.clear();
    unsized.nonAutomatableParamChanged (NonAutomatableParamId::scaleFactor, 2.0);
    ASSERT_EQ (node->sizes.size(), 1u);
    // A new scale lays the tree out again at the same size; the size is not multiplied by it.
    EXPECT_EQ (node->sizes[0], std::make_pair (300, 150));
}

TEST_F (GraphRootComponentTest, paintsTheTreeIntoItsComponent)
{
    // A flat 0 dB curve, idle and fully faded in, at 0.45 outline alpha on the middle line.
    curve->setEngaged (true);
    curve->setMouseOverEditor (true);
    curve->finishAnimation();

    juce::Image image (juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g (image);
        root.paintEntireComponent (g, false);
    }

    // The 1 px stroke at y = 50 covers half of rows 49 and 50.
    const auto above = image.getPixelAt (100, 49), below = image.getPixelAt (100, 50);
    // The colour read back does not contain the alpha, so a half-covered pixel is still full red.
    EXPECT_EQ (below.getRed(), 255);
    // The two rows together carry the outline's alpha, about 115, so the sum holds however the
    // stroke is split between them.
    EXPECT_NEAR (above.getAlpha() + below.getAlpha(), 0.45 * 255, 6);
    EXPECT_EQ (image.getPixelAt (100, 20).getAlpha(), 0); // no fill while idle
}

TEST_F (GraphRootComponentTest, anyChangeOfTargetsStartsTheClock)
{
    curve->setMouseOverEditor (true);
    curve->setEngaged (true);
    tickAt (now + 300.0);
    ASSERT_FALSE (root.isFadeRunning());

    // A bypass that comes from a slope switched off, not from an engage id: the curve dims.
    curve->setEngaged (false);
    // No listener is registered and startFade() is not called, so the curve itself has to let the
    // root know that its targets have changed.
    EXPECT_TRUE (root.isFadeRunning());
    tickAt (now + 250.0);
    EXPECT_FLOAT_EQ (curve->getOutlineAlpha(), 0.3f);
}
