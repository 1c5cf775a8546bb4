/*
 * Checks the shading that leaves just the auditioned band of the chart clear: where its edges
 * fall, how it fades and which channel's node reacts. The tests write parameters to the rig's
 * registry, the node picks the change up, and a fade then moves when the test advances a fake
 * clock. Pixel tests therefore need a tick longer than the 250 ms fade before they render, while
 * edge and listening tests can read the node straight after the write.
 */
#include "chart/AuditionGraphNode.h"

#include "chart/ChartNodeRig.h"
#include "chart/ChartReference.h"

#include <gtest/gtest.h>

using namespace testing;

namespace
{
// Holds a node for channel 0 and the clock it reads. The clock is declared before the node, so it
// exists for as long as the node's time source can read it.
struct AuditionGraphNodeTest : ::testing::Test, ChartNodeRig
{
    AuditionGraphNodeTest()
    {
        // Audition has to be switched on for the node to follow the band parameters; with it off,
        // a band changes nothing.
        setNon (auditingOption, true);
        node.setTimeSource ([this] { return now; });
        node.setFrequencyRange ({ 10.0f, 35000.0f }, false);
        node.setDecibelRange ({ -20.0f, 20.0f }, false);
        node.setBounds (0, 0, width, height);
        tick (300.0); // laying out re-applies the (empty) band with a fade
    }

    /** Steps the fade clock by ms, as the display's refresh would. */
    void tick (double ms)
    {
        now += ms;
        node.advanceFadeClock();
    }

    juce::Image render()
    {
        // The image is filled with white first, so an unshaded pixel reads 255 and the darkening
        // can be computed from it.
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        node.paintNode (g);
        return image;
    }

    double now = 1000.0;
    AuditionGraphNode node { &registry, 0 };
};
} // namespace

TEST_F (AuditionGraphNodeTest, BandsShadeEverythingOutsideTheirEdges)
{
    // The six bands share one set of knob values, because each case reads just the ones that
    // belong to its band.
    set (dspHpfFrequencyCh1, 100.0f);
    set (dspHpfSlopeCh1, 24.0f);
    set (dspLpfFrequencyCh1, 8000.0f);
    set (dspLpfSlopeCh1, 0.0f);
    set (loHzCh1, 60.0f);
    set (hiBoostKHzCh1, 3000.0f);
    set (hiBoostCurveCh1, 10.0f);
    set (hiCutKHzCh1, 10000.0f);

    struct Case
    {
        int band;
        double low;  // the shaded region's right end, or < 0 for none
        double high; // the shaded region's left start, or < 0 for none
    };

    const double w = width;
    // Bands 1 and 2 end exactly at their filter's frequency. Bands 3 and 4 reach a seventh of the
    // width above the low frequency, band 5 a quarter of the width to both sides at curve 10, and
    // band 6 starts an eighth of the width below its frequency.
    const Case cases[] = {
        { 1, -1.0, frequencyColumn (100.0, width) },
        { 2, frequencyColumn (8000.0, width), -1.0 },
        { 3, -1.0, std::trunc (frequencyColumn (60.0, width) + w / 7.0) },
        { 4, -1.0, std::trunc (frequencyColumn (60.0, width) + w / 7.0) },
        { 5, std::trunc (frequencyColumn (3000.0, width) - 0.25 * w), std::trunc (frequencyColumn (3000.0, width) + 0.25 * w) },
        { 6, std::trunc (frequencyColumn (10000.0, width) - 0.125 * w), -1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.band);
        setNon (filterAuditionLeft, c.band);
        // 300 ms is past the 250 ms fade, so the shading has its full strength when it is
        // rendered.
        tick (300.0);
        EXPECT_TRUE (node.isVisible());

        const auto image = render();
        // The middle of the clear region, with the chart's own border standing in for an absent
        // edge. Band 5 has both edges, so its probe falls on the 3 kHz column.
        const int inside = (int) ((c.low >= 0 ? c.low : 0.0) + (c.high >= 0 ? c.high : w)) / 2;

        // The band itself stays clear; 65 % black elsewhere; black 2 px lines at the edges.
        EXPECT_EQ (pixelAt (image, inside, height / 2), juce::Colour (0xffffffff));

        if (c.low >= 0)
        {
            // White under 65 % of a black whose red is 2 gives 0.35 * 255 + 0.65 * 2, about 91.
            // The probe stands 4 px outside the edge to miss the 2 px line.
            EXPECT_NEAR (pixelAt (image, (int) c.low - 4, height / 2).getRed(), 0.35 * 255 + 0.65 * 2, 2);
            EXPECT_EQ (pixelAt (image, (int) c.low, height / 2).getRed(), 2);
            EXPECT_EQ (pixelAt (image, (int) c.low + 2, height / 2).getRed(), 255);
        }

        if (c.high >= 0)
        {
            EXPECT_NEAR (pixelAt (image, (int) c.high + 4, height / 2).getRed(), 0.35 * 255 + 0.65 * 2, 2);
            EXPECT_EQ (pixelAt (image, (int) c.high - 1, height / 2).getRed(), 2);
            EXPECT_EQ (pixelAt (image, (int) c.high - 3, height / 2).getRed(), 255);
        }
    }
}

TEST_F (AuditionGraphNodeTest, FadesInAndOutOver250msThenHides)
{
    set (hiCutKHzCh1, 10000.0f);
    EXPECT_FALSE (node.isVisible());

    setNon (filterAuditionLeft, 6);
    EXPECT_TRUE (node.isVisible());
    EXPECT_TRUE (node.isFadeRunning());
    // Half of the 250 ms has passed, so the fill is at half of 0.65 and the outline at half of 1.
    tick (125.0);
    EXPECT_NEAR (node.getFillAlpha(), 0.325f, 1e-4f);
    EXPECT_NEAR (node.getOutlineAlpha(), 0.5f, 1e-4f);
    tick (130.0);
    EXPECT_FLOAT_EQ (node.getFillAlpha(), 0.65f);
    EXPECT_FALSE (node.isFadeRunning());

    setNon (filterAuditionLeft, 0);
    // The way out starts from 0.65: after 100 of 250 ms, 60 % of it is left, which is 0.39. The
    // node must stay visible until the fade has ended, or the shading would vanish at a stroke.
    tick (100.0);
    EXPECT_NEAR (node.getFillAlpha(), 0.39f, 1e-4f);
    EXPECT_TRUE (node.isVisible());
    tick (200.0);
    EXPECT_EQ (node.getFillAlpha(), 0.0f);
    EXPECT_FALSE (node.isVisible());
}

TEST_F (AuditionGraphNodeTest, CurveWidthAndFrequencyMoveAHiBoostBand)
{
    set (hiBoostKHzCh1, 8000.0f);
    set (hiBoostCurveCh1, 0.0f);
    setNon (filterAuditionLeft, 5);
    // The band's half width grows with the curve knob, from an eighth of the chart at 0 to a
    // quarter at 10.
    EXPECT_FLOAT_EQ (node.getEdgeOffset(), 0.125f * width);

    set (hiBoostCurveCh1, 10.0f);
    EXPECT_FLOAT_EQ (node.getEdgeOffset(), 0.25f * width);

    set (hiBoostKHzCh1, 6900.0f); // snapped to the 6 kHz step
    EXPECT_FLOAT_EQ (node.getLowEdge(), 6000.0f);
    EXPECT_FLOAT_EQ (node.getHighEdge(), 6000.0f);

    // A band that reaches past the chart's edge still shades up to it.
    set (hiBoostKHzCh1, 28000.0f);
    EXPECT_TRUE (node.getShadePath().getBounds().getWidth() > 0.0f);
}

TEST_F (AuditionGraphNodeTest, ResizingReappliesTheBandAtTheNewWidth)
{
    set (loHzCh1, 100.0f);
    setNon (filterAuditionLeft, 3);
    // A seventh of 350 px is 50 px. The edge itself is kept in Hz, so it stays at 100 through the
    // resize while the pixel offset has to be computed again.
    node.setBounds (0, 0, 350, 150);
    EXPECT_FLOAT_EQ (node.getEdgeOffset(), 50.0f);
    EXPECT_FLOAT_EQ (node.getHighEdge(), 100.0f);
}

TEST_F (AuditionGraphNodeTest, SwitchingAutomaticAuditionOffClearsTheAudition)
{
    setNon (filterAuditionLeft, 4);
    setNon (filterAuditionRight, 4);
    ASSERT_TRUE (node.isAuditioning());

    setNon (auditingOption, false);
    EXPECT_FALSE (node.isAuditioning());
    // Switching off resets the parameters of both channels, not just the node's own state, so no
    // channel is left with a band set.
    EXPECT_EQ ((int) registry.getNonAutomatableValue (filterAuditionLeft), 0);
    EXPECT_EQ ((int) registry.getNonAutomatableValue (filterAuditionRight), 0);

    // No longer listening: a band now changes nothing.
    setNon (filterAuditionLeft, 6);
    EXPECT_FALSE (node.isAuditioning());
}

TEST_F (AuditionGraphNodeTest, OnlyTheSelectedChannelsNodeListens)
{
    AuditionGraphNode second (&registry, 1);
    second.setTimeSource ([this] { return now; });
    second.setBounds (0, 0, width, height);

    setNon (filterAuditionRight, 6);
    EXPECT_FALSE (second.isAuditioning());
    EXPECT_TRUE (node.isAuditioning()); // the shown channel's node shows a linked band too

    // The second node takes up the band that was already in the registry, with no new write to it.
    // The first one hides without a tick, so a change of channel does not wait for a fade.
    setNon (selectedChannel, 1);
    EXPECT_TRUE (second.isAuditioning());
    EXPECT_FALSE (node.isVisible());
}
