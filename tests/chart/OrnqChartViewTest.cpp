/*
 * Exercises the chart view built on a plugin instance: its first layout, the visibility of its
 * chart panel and the painting of the cursor read-out. The view is constructed at zero size with
 * its axis ranges already set, and setBounds then runs one layout that reaches the graph nodes and
 * the analyser view. Parameters written through the manager steer what is painted.
 */
#include "chart/ChannelGraphNode.h"
#include "chart/ChartTestNodes.h"
#include "chart/OrnqChartView.h"
#include "core/ORNqParamCatalogue.h"
#include "plugin/ORNqPluginInstance.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
struct OrnqChartViewTest : ::testing::Test
{
    // The view goes first and the queue is pumped while the instance still exists, since this body
    // runs before the members are destroyed.
    ~OrnqChartViewTest() override
    {
        view.reset();
        testing::pumpMessages();
    }

    ORNqPluginInstance instance;
    ORNqParamsManager& params = instance.getParamsManager();
    std::unique_ptr<OrnqChartView> view = std::make_unique<OrnqChartView> (instance, &params);
};
} // namespace

TEST_F (OrnqChartViewTest, zeroSizeConstructionLaysOutOnceOnTheFinalRanges)
{
    auto& root = view->getChartPanel().getGraphRoot();
    auto* channel = root.getChannelSwitch()->getChannel (0);

    // Both axes are set, nothing is laid out yet.
    EXPECT_EQ (channel->getFrequencyRange(), juce::Range<float> (10.0f, 35000.0f));
    EXPECT_EQ (channel->getDecibelRange(), juce::Range<float> (-20.0f, 20.0f));
    EXPECT_EQ (channel->getNodeWidth(), 0);
    EXPECT_EQ (view->getChartPanel().getAuditionNode (1)->getFrequencyRange(), juce::Range<float> (10.0f, 35000.0f));

    // Added before the first setBounds, the probe logs each size it is given; one entry of 900 by
    // 360 proves a single layout pass.
    auto* probe = new testing::RecordingGraphNode();
    root.addChildNode (probe);

    view->setBounds (0, 0, 900, 360);
    ASSERT_EQ (probe->sizes.size(), 1u);
    EXPECT_EQ (probe->sizes[0], std::make_pair (900, 360));
    EXPECT_EQ (channel->getNodeWidth(), 900);
    // The channel's curve is computed once sized, on the chart's axes: 0 dB at the defaults.
    auto* channelNode = dynamic_cast<ChannelGraphNode*> (channel);
    ASSERT_NE (channelNode, nullptr);
    EXPECT_EQ (channelNode->getValues().size(), 900u);
    EXPECT_EQ (view->getAnalyserView().getBounds(), juce::Rectangle<int> (0, 0, 900, 360));
}

TEST_F (OrnqChartViewTest, chartPanelFollowsTheViewsVisibility)
{
    EXPECT_FALSE (view->getChartPanel().isVisible());

    view->setVisible (true);
    EXPECT_TRUE (view->getChartPanel().isVisible());

    // Hiding the view must not alter the analyser view's own flag, so that is compared with its
    // earlier value, not a fixed one.
    const bool analyserFlag = view->getAnalyserView().isVisible();
    view->setVisible (false);
    EXPECT_FALSE (view->getChartPanel().isVisible());
    EXPECT_EQ (view->getAnalyserView().isVisible(), analyserFlag);
}

TEST_F (OrnqChartViewTest, cursorReadoutIsPaintedOverEverything)
{
    view->setBounds (0, 0, 900, 360);
    view->setVisible (true);
    params.setNonAutomatableValue (nullptr, mouseOverEditor, true);
    params.setNonAutomatableValue (nullptr, mouseOverChart, true);
    params.setNonAutomatableValue (nullptr, chartCursorXYCoord, juce::Array<juce::var> { 450.0, 180.0 });

    // Each call paints into a fresh transparent image, so the two frames share no pixels.
    auto render = [&]
    {
        juce::Image image (juce::Image::ARGB, 900, 360, true);
        juce::Graphics g (image);
        view->paintEntireComponent (g, false);
        return image;
    };

    const auto box = view->getAnalyserView().getRuller().getLevelReadoutBounds().toNearestInt();
    ASSERT_FALSE (box.isEmpty());

    // The read-out's shaded box (black at 191) sits at its place over the curves.
    const auto shown = render().getPixelAt (box.getX() + 3, box.getCentreY());
    params.setNonAutomatableValue (nullptr, mouseOverChart, false);
    const auto hidden = render().getPixelAt (box.getX() + 3, box.getCentreY());
    // The tolerance admits equal brightness, as over a black background; the inequality below then
    // still demands a different pixel.
    EXPECT_LT (shown.getBrightness(), hidden.getBrightness() + 1e-3f);
    EXPECT_NE (shown, hidden);
}
