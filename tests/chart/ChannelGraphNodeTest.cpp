/*
 * Checks the node that combines one channel's six filter sections into a single response curve,
 * paints them and finds the handle under a point. Parameter writes reach the node through the
 * registry, and the curve, fades and paint order are then read back from it. Expected levels come
 * from a separate reference calculation of the passive circuit and the digital filters, not from
 * the node itself. Sections are addressed by one bit each: 1 and 2 for the digital filters, 4 to
 * 32 for the passive ones, and the same bits shifted by six for the other channel.
 */
#include "chart/ChannelGraphNode.h"

#include "chart/DigitalPartGraphNode.h"
#include "chart/PassivePartGraphNode.h"
#include "chart/ChartNodeRig.h"
#include "chart/ChartReference.h"

#include <gtest/gtest.h>

using namespace testing;

namespace
{
/** A channel node with its six sections, built and laid out as the chart panel does. */
struct ChannelGraphNodeTest : ::testing::Test, ChartNodeRig
{
    // Builds the tree from the bottom up, hooks it to the parent, activates it and then lays it
    // out. The tests never delete the returned node, since it belongs to the tree. Parameters set
    // before the call are already in the first curve.
    ChannelGraphNode* build (int channel = 0)
    {
        auto* node = new ChannelGraphNode (&registry, channel);
        node->addChildNode (new LoBoostPartGraphNode (&registry, channel, juce::Colour (0xffffca3a)));
        node->addChildNode (new LoCutPartGraphNode (&registry, channel, juce::Colour (0xff8ac926)));
        node->addChildNode (new HiBoostPartGraphNode (&registry, channel, juce::Colour (0xff1982c4)));
        node->addChildNode (new HiCutPartGraphNode (&registry, channel, juce::Colour (0xff6a4c93)));
        node->addChildNode (new HpfPartGraphNode (&registry, channel, juce::Colour (0xffff595e)));
        node->addChildNode (new LpfPartGraphNode (&registry, channel, juce::Colour (0xffff595e)));
        parent.addChildNode (node);
        setActiveRecursive (node, true);
        layOut (*node);
        return node;
    }

    juce::Image render (ChannelGraphNode& node)
    {
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::Graphics g (image);
        node.paintNode (g);
        return image;
    }

    // Declared last: destroyed first, while the registry still stands.
    RecordingParentNode parent;
};
} // namespace

TEST_F (ChannelGraphNodeTest, ResponseIsBothDigitalFiltersTimesTheWholeNetwork)
{
    set (loBoostCh1, 6.0f);
    set (loCutCh1, 3.0f);
    set (loHzCh1, 60.0f);
    set (hiBoostCh1, 5.0f);
    set (hiBoostCurveCh1, 4.0f);
    set (hiBoostKHzCh1, 12000.0f);
    set (hiCutCh1, 2.0f);
    set (hiCutKHzCh1, 20000.0f);
    set (dspHpfFrequencyCh1, 40.0f);
    set (dspHpfSlopeCh1, 24.0f);
    set (dspLpfFrequencyCh1, 15000.0f);
    set (dspLpfSlopeCh1, 12.0f);
    auto& node = *build();

    // The reference circuit is set to the same knob values as the node, one by one; a value
    // changed above has to change here as well.
    auto components = defaultCircuitComponents();
    applyLoBoost (components, 6.0);
    applyLoCut (components, 3.0);
    applyLoFrequency (components, 60.0);
    applyHiBoost (components, 5.0);
    applyHiBoostCurve (components, 4.0);
    applyHiBoostFrequency (components, 12000.0);
    applyHiCut (components, 2.0);
    applyHiCutFrequency (components, 20000.0);

    for (int column : { 60, 170, 330, 470, 560, 620 })
    {
        const double f = columnFrequency (column, width);
        // Levels in dB add up where filters follow each other. The 24 dB slope is two equal
        // second-order stages, hence the factor 2, while the 12 dB slope is one.
        const double expected = circuitDecibels (components, f) + 2.0 * biquadDecibels (true, 40.0, 0.707, f)
                                + biquadDecibels (false, 15000.0, 0.707, f);
        EXPECT_NEAR (node.getValues()[(size_t) column], expected, 0.06) << "column " << column;
    }

    // Where the sections hardly interact, the whole is the sum of the drawn section curves.
    const int column = (int) frequencyColumn (1000.0, width);
    double sectionSum = 0.0;

    for (int mask : { 1, 2, 4, 8, 16, 32 })
        sectionSum += node.getSection (mask)->getResponse()[(size_t) column];

    // The tolerance is wider than the 0.06 dB above because the passive sections share one network
    // and influence each other slightly, which a plain sum leaves out.
    EXPECT_NEAR (node.getValues()[(size_t) column], sectionSum, 0.5);
}

TEST_F (ChannelGraphNodeTest, DisengagedChannelDrawsAFlatOutline)
{
    set (loBoostCh1, 8.0f);
    set (dspHpfSlopeCh1, 24.0f);
    set (dspHpfFrequencyCh1, 300.0f);
    set (engageCh1, 0.0f);
    auto& node = *build();
    // Jumps the fades to their targets; without it the alphas below would be read somewhere on
    // their way.
    node.finishAnimation();

    for (auto v : node.getValues())
        ASSERT_EQ (v, 0.0f);

    EXPECT_FLOAT_EQ (node.getOutlineAlpha(), 0.7f);
    EXPECT_FLOAT_EQ (node.getFillAlpha(), 0.05f);

    // Nothing else is lit: the sections are hidden while the pointer is outside the editor.
    const auto image = render (node);
    const int zeroRow = (int) decibelRow (0.0, height);

    for (int column : { 5, 200, 350, 690 })
    {
        const auto c = pixelAt (image, column, zeroRow);
        // 0xbddaff at 0.7 over black.
        EXPECT_NEAR (c.getBlue(), 0.7 * 0xff, 3) << "column " << column;
        // The image starts out black, so the outline's red is 0.7 * 189, about 132, and its blue
        // 0.7 * 255, about 179.
        EXPECT_NEAR (c.getRed(), 0.7 * 0xbd, 3);
        EXPECT_FALSE (isLit (image, column, zeroRow - 20));
    }

    set (engageCh1, 1.0f);
    node.finishAnimation();
    EXPECT_FLOAT_EQ (node.getOutlineAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (node.getFillAlpha(), 0.1f);
    EXPECT_NE (node.getValues()[(size_t) frequencyColumn (100.0, width)], 0.0f);
}

TEST_F (ChannelGraphNodeTest, HoveredSectionIsPaintedLastAndHidesTheChannelFill)
{
    auto& node = *build();

    // The order lists section bits from the first painted to the last, so the last entry lies on
    // top.
    struct Case
    {
        int mouseOverFilter;
        std::vector<int> order;
        float fillTarget;
    };

    const Case cases[] = {
        { 32, { 1, 2, 4, 8, 16, 32 }, 0.0f },
        { 4, { 1, 2, 8, 16, 32, 4 }, 0.0f },
        { 4 | 8, { 1, 2, 4, 8, 16, 32 }, 0.0f },  // LO Hz names both low sections
        { 256, { 1, 2, 4, 8, 16, 32 }, 0.0f },    // the other channel's section
        { 0x4000, { 1, 2, 4, 8, 16, 32 }, 0.1f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mouseOverFilter);
        setNon (mouseOverFilter, c.mouseOverFilter);
        EXPECT_EQ (node.getPaintOrder(), c.order);
        // Reads the fade's target instead of its current value, so no time has to pass between the
        // cases.
        EXPECT_FLOAT_EQ (node.getFillFade().target, c.fillTarget);
    }
}

TEST_F (ChannelGraphNodeTest, OtherChannelsKnobsLeaveTheCurveAlone)
{
    auto& first = *build (0);
    auto& second = *build (1);
    const auto before = first.getValues();
    const auto secondBefore = second.getValues();

    set (loBoostCh2, 9.0f);
    set (hiCutCh2, 7.0f);
    EXPECT_EQ (first.getValues(), before);
    // The second node is active but its channel is not the selected one, so even its own knobs
    // leave its curve as it was.
    EXPECT_EQ (second.getValues(), secondBefore); // not shown, not listening

    set (loBoostCh1, 9.0f);
    EXPECT_NE (first.getValues(), before);
}

TEST_F (ChannelGraphNodeTest, SharedLowCentrePicksLoBoostAboveAndLoCutBelow)
{
    set (dspHpfFrequencyCh1, 300.0f); // its handle away from the low sections' centre
    auto& node = *build();
    const auto boost = node.getSection (4)->getHandle()->bounds.getCentre();
    const auto cut = node.getSection (8)->getHandle()->bounds.getCentre();
    ASSERT_EQ (boost, cut);

    // Both handles are equally far from any point here, so distance cannot decide. Rows count
    // downwards: -3 is above the shared centre and picks the boost, +3 is below it and picks the
    // cut.
    EXPECT_EQ (node.findNearestHandle (boost.translated (0.0f, -3.0f)), 4);
    EXPECT_EQ (node.findNearestHandle (boost.translated (0.0f, 3.0f)), 8);
    // A point 300 px away is out of reach of the handles, and the answer is 0x4000, the value for
    // no section.
    EXPECT_EQ (node.findNearestHandle ({ boost.x, boost.y - 300.0f }), 0x4000);
}

TEST_F (ChannelGraphNodeTest, ResizingRebuildsEveryCurveOnTheNewWidth)
{
    auto& node = *build();
    node.setNodeSize (350, 150, true);
    // One value per pixel column: a curve left at the old length would no longer match the columns
    // it is drawn on.
    EXPECT_EQ (node.getValues().size(), 350u);

    for (int mask : { 1, 2, 4, 8, 16, 32 })
        EXPECT_EQ (node.getSection (mask)->getResponse().size(), 350u);
}
