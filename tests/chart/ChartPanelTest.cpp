/*
 * Drives a chart panel through its mouse handlers and checks what it publishes to the parameter
 * registry: hovered and dragged section, parameter mask, cursor and handle positions. The fixture
 * wires one registry to one panel, and tests aim by asking the shown channel where a handle
 * currently sits. Sections are single bits, six per channel, and 0x4000 stands for none. Recorders
 * are used where the number of writes matters; elsewhere the registry is read back for the latest
 * value.
 */
#include "chart/ChannelGraphNode.h"
#include "chart/ChartPanel.h"
#include "chart/ChartMouse.h"
#include "core/ORNqParamCatalogue.h"
#include "support/RegistryFixture.h"

#include <gtest/gtest.h>

namespace
{
struct ChartPanelTest : ::testing::Test
{
    ChartPanelTest()
    {
        panel.setFrequencyRange (10.0f, 35000.0f);
        panel.setDecibelRange (-20.0f, 20.0f);
        panel.setBounds (0, 0, 1000, 400);
        registry.setNonAutomatableValue (nullptr, NonAutomatableParamId::mouseOverEditor, true);
        // Unlinked, so a published mask covers one channel's parameters: section 32 gives 0x14000
        // here, but would give 0x3c000 when linked.
        registry.setAutomatableValue (nullptr, channelLinked, 0.0f);
    }

    ChannelGraphNode* shownChannel()
    {
        // The cast yields null when the shown node is of another type, and most callers
        // dereference the result unchecked.
        return dynamic_cast<ChannelGraphNode*> (panel.getGraphRoot().getChannelSwitch()->getShownChannel());
    }

    /** Where a section's handle sits on the chart (the centre of its hit area). */
    juce::Point<float> handleCentre (int section)
    {
        // Neither pointer is checked, so the section must be a bit that the shown channel has.
        auto* node = shownChannel()->getSection (section);
        auto* handle = node->getHandle();
        return handle->bounds.getCentre() - handle->hitOffset;
    }

    // Calls the handler directly, so its registry writes can be checked as soon as this returns.
    void move (juce::Point<float> p) { panel.mouseMove (testing::chartMouseEvent (panel, p)); }

    // Declaration order matters: the registry reference binds to the fixture and the panel takes
    // the registry's address, so the panel must be built last and destroyed first.
    testing::RegistryFixture fixture;
    WfParamsManager& registry = fixture.registry;
    ChartPanel panel { &registry };
};
} // namespace

TEST (ChartPanelMaskTest, sectionParameterMasks)
{
    // The linked mask is the union of the same section's masks in both channels: sections 16 and
    // 1024 give 0x1500 | 0x2a00 = 0x3f00. Anything that is not exactly one of the twelve section
    // bits, such as 0, -1, the combination 12 or the next bit 4096, gives 0x80000000.
    struct Case { int section; juce::uint32 unlinked, linked; };
    const Case cases[] = {
        { 1, 0xa00000, 0x1e00000 },   { 2, 0xa000000, 0x1e000000 },   { 4, 0x44, 0xcc },
        { 8, 0x50, 0xf0 },            { 16, 0x1500, 0x3f00 },         { 32, 0x14000, 0x3c000 },
        { 64, 0x1400000, 0x1e00000 }, { 128, 0x14000000, 0x1e000000 }, { 256, 0x88, 0xcc },
        { 512, 0xa0, 0xf0 },          { 1024, 0x2a00, 0x3f00 },       { 2048, 0x28000, 0x3c000 },
        { 0x4000, 0x80000000, 0x80000000 }, { 0, 0x80000000, 0x80000000 }, { 12, 0x80000000, 0x80000000 },
        { 4096, 0x80000000, 0x80000000 }, { -1, 0x80000000, 0x80000000 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (sectionParameterMask (c.section, false), c.unlinked) << c.section;
        EXPECT_EQ (sectionParameterMask (c.section, true), c.linked) << c.section;
    }
}

TEST_F (ChartPanelTest, buildsBothChannelsWithSixSectionsEach)
{
    auto* sw = panel.getGraphRoot().getChannelSwitch();
    // Asserts rather than expects, because a null switch would be dereferenced on the next line.
    ASSERT_NE (sw, nullptr);
    ASSERT_EQ (sw->getNumChannels(), 2);
    EXPECT_EQ (panel.getNumAuditionNodes(), 2);

    for (int c = 0; c < 2; ++c)
    {
        auto* channel = dynamic_cast<ChannelGraphNode*> (sw->getChannel (c));
        ASSERT_NE (channel, nullptr);
        EXPECT_EQ (channel->getNumChildNodes(), 6);

        // The second channel's bits are the first's shifted by six, so 1 becomes 64 and 32 becomes
        // 2048.
        for (int bit : { 1, 2, 4, 8, 16, 32 })
            EXPECT_NE (channel->getSection (bit << (6 * c)), nullptr) << c << " " << bit;
    }

    EXPECT_EQ (shownChannel(), sw->getChannel (0));
    EXPECT_EQ (shownChannel()->getNodeWidth(), 1000);
}

TEST_F (ChartPanelTest, hoverIsPublishedOncePerChangeNotPerMove)
{
    testing::ScopedNonAutomatableRecorder recorder (registry, { NonAutomatableParamId::mouseOverFilter,
                                                                NonAutomatableParamId::mouseOverParam,
                                                                NonAutomatableParamId::chartCursorXYCoord });
    const auto hiCut = handleCentre (32);

    // The offsets of one or two pixels keep all three positions on the same handle, so just the
    // first move changes the hover.
    move (hiCut);
    move (hiCut + juce::Point<float> (1.0f, 1.0f));
    move (hiCut + juce::Point<float> (0.0f, 2.0f));

    EXPECT_EQ (recorder.valuesOf (NonAutomatableParamId::mouseOverFilter), std::vector<juce::var> { 32 });
    EXPECT_EQ (recorder.valuesOf (NonAutomatableParamId::mouseOverParam), std::vector<juce::var> { 0x14000 });
    EXPECT_EQ (recorder.count (NonAutomatableParamId::chartCursorXYCoord), 3); // the cursor on every move

    const auto last = recorder.valuesOf (NonAutomatableParamId::chartCursorXYCoord).back();
    ASSERT_TRUE (last.isArray());
    EXPECT_DOUBLE_EQ ((double) last[0], hiCut.x);
    // The last recorded cursor belongs to the third move, hence the two pixels added to y.
    EXPECT_DOUBLE_EQ ((double) last[1], hiCut.y + 2.0);

    // Far from every handle: none.
    move ({ 500.0f, 395.0f + 300.0f });
    EXPECT_EQ (recorder.valuesOf (NonAutomatableParamId::mouseOverFilter).back(), juce::var (0x4000));
}

TEST_F (ChartPanelTest, linkedChannelsPublishBothChannelsParameters)
{
    // Linking widens the parameter mask to both channels, while the hovered section stays the
    // single bit under the mouse.
    registry.setAutomatableValue (nullptr, channelLinked, 1.0f);
    move (handleCentre (16));
    EXPECT_EQ ((int) registry.getNonAutomatableValue (NonAutomatableParamId::mouseOverParam), 0x3f00);
    EXPECT_EQ ((int) registry.getNonAutomatableValue (NonAutomatableParamId::mouseOverFilter), 16);
}

TEST_F (ChartPanelTest, leavingClearsTheHoverEvenDuringADrag)
{
    const auto p = handleCentre (16);
    panel.mouseEnter (testing::chartMouseEvent (panel, p));
    EXPECT_TRUE ((bool) registry.getNonAutomatableValue (NonAutomatableParamId::mouseOverChart));

    panel.mouseDown (testing::chartMouseEvent (panel, p));
    EXPECT_EQ ((int) registry.getNonAutomatableValue (NonAutomatableParamId::mouseDragFilter), 16);
    EXPECT_TRUE (shownChannel()->getSection (16)->getHandle()->dragging);

    // No mouseUp comes first, so the exit arrives while the handle is still being dragged.
    panel.mouseExit (testing::chartMouseEvent (panel, { -5.0f, -5.0f }));
    EXPECT_FALSE ((bool) registry.getNonAutomatableValue (NonAutomatableParamId::mouseOverChart));
    EXPECT_EQ ((int) registry.getNonAutomatableValue (NonAutomatableParamId::mouseOverFilter), 0x4000);
    // The mask has its top bit set, so it is compared as the negative int it becomes when read
    // back as one.
    EXPECT_EQ ((int) registry.getNonAutomatableValue (NonAutomatableParamId::mouseOverParam), (int) 0x80000000u);
    EXPECT_EQ (panel.getHoveredSection(), 0x4000);
}

TEST_F (ChartPanelTest, pressOnEmptyChartClearsTheDragAndStartsNone)
{
    // Seeds a stale drag section, so the check after the press proves that the panel overwrote it.
    registry.setNonAutomatableValue (nullptr, NonAutomatableParamId::mouseDragFilter, 8);
    const juce::Point<float> empty (500.0f, 5.0f);
    move (empty);
    ASSERT_EQ (panel.getHoveredSection(), 0x4000);

    panel.mouseDown (testing::chartMouseEvent (panel, empty));
    EXPECT_EQ ((int) registry.getNonAutomatableValue (NonAutomatableParamId::mouseDragFilter), 0x4000);

    for (int bit : { 1, 2, 4, 8, 16, 32 })
        EXPECT_FALSE (shownChannel()->getSection (bit)->getHandle()->dragging) << bit;
}

TEST_F (ChartPanelTest, panelWritesWithoutSourceSoItsOwnRootFades)
{
    auto& root = panel.getGraphRoot();
    // A hand-driven clock makes the fade deterministic: time passes when the test changes this
    // variable and advances the root.
    double now = 0.0;
    root.setTimeSource ([&] { return now; });

    // Let the fade of the set-up finish.
    root.advanceFadeClock(); // the clock now reads 0
    root.startFade();
    now = 1000.0;
    root.advanceFadeClock();
    ASSERT_FALSE (root.isFadeRunning());

    // With the earlier fade finished, a running fade can be put down to the hover change this move
    // publishes.
    move (handleCentre (32));
    EXPECT_TRUE (root.isFadeRunning());
}

TEST_F (ChartPanelTest, wheelDuringADragSwallowsOneDragEventAndReanchors)
{
    testing::ScopedNonAutomatableRecorder recorder (registry, { NonAutomatableParamId::handleXYQDragHiBoostLeft });
    // Taken once before the handle moves, so all later positions are offsets from the same fixed
    // point.
    const auto start = handleCentre (16);
    move (start);
    panel.mouseDown (testing::chartMouseEvent (panel, start));
    // The baseline is read after the press, so any write made by the press itself is not counted
    // as a drag.
    const auto afterPress = recorder.count (NonAutomatableParamId::handleXYQDragHiBoostLeft);

    panel.mouseDrag (testing::chartMouseEvent (panel, start + juce::Point<float> (0.0f, -20.0f)));
    EXPECT_EQ (recorder.count (NonAutomatableParamId::handleXYQDragHiBoostLeft), afterPress + 1);

    const auto curveBefore = registry.getAutomatableValue (hiBoostCurveCh1);
    // Five pixels above the last drag position, so anchoring at the wheel differs from anchoring
    // at the previous drag.
    const auto wheelAt = start + juce::Point<float> (0.0f, -25.0f);
    panel.mouseWheelMove (testing::chartMouseEvent (panel, wheelAt, {}, 2000), testing::wheelUp());
    EXPECT_GT (registry.getAutomatableValue (hiBoostCurveCh1), curveBefore);

    // Counted again after the wheel, which keeps any write of its own out of the drag counts
    // below.
    const auto written = recorder.count (NonAutomatableParamId::handleXYQDragHiBoostLeft);
    panel.mouseDrag (testing::chartMouseEvent (panel, start + juce::Point<float> (0.0f, -60.0f)));
    EXPECT_EQ (recorder.count (NonAutomatableParamId::handleXYQDragHiBoostLeft), written); // swallowed

    // The swallowing lasts for one event; this second drag is published again.
    panel.mouseDrag (testing::chartMouseEvent (panel, wheelAt));
    ASSERT_EQ (recorder.count (NonAutomatableParamId::handleXYQDragHiBoostLeft), written + 1);

    // Re-anchored at the wheel's position: a drag back to it leaves the handle where it was.
    auto* handle = shownChannel()->getSection (16)->getHandle();
    // One pixel of tolerance covers small differences between the anchored and the current bounds.
    EXPECT_NEAR (handle->dragStartBounds.getCentreY(), handle->bounds.getCentreY(), 1.0f);

    panel.mouseUp (testing::chartMouseEvent (panel, wheelAt));
    EXPECT_FALSE (handle->dragging);
}

TEST (ChartPanelOneChannelTest, oneChannelInstanceShowsChannelZero)
{
    testing::RegistryFixture fixture;
    fixture.registry.setNonAutomatableValue (nullptr, NonAutomatableParamId::processorBusCount, 1);
    // Selects the second channel although there is one bus, and does so before the panel is built,
    // so construction itself must fall back to channel 0.
    fixture.registry.setNonAutomatableValue (nullptr, NonAutomatableParamId::selectedChannel, 1);

    ChartPanel panel (&fixture.registry);
    auto* shown = dynamic_cast<ChannelGraphNode*> (panel.getGraphRoot().getChannelSwitch()->getShownChannel());
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getChannel(), 0);
}
