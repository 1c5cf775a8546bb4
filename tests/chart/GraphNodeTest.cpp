/*
 * Pins down the rules that the chart's nodes share: the mapping of frequency and level to pixels,
 * the passing on of ranges and sizes, the highlight states with their fades, the choice of the
 * nearest handle, and the switch that shows one subtree at a time. The nodes are driven directly
 * through their setters, without a registry or a window, and time passes only through the
 * milliseconds handed to advance(). Recording nodes tell what reached them. Child nodes are handed
 * over to their parent, and no test deletes them.
 */
#include "chart/GraphNode.h"
#include "chart/GraphSwitchNode.h"
#include "chart/ChartTestNodes.h"

#include <gtest/gtest.h>

using testing::RecordingGraphNode;

namespace
{
// Lets the switch be created on its own; it has nothing to draw here, so rebuildPaths() stays
// empty.
struct GraphSwitchNodeForTest : GraphSwitchNode
{
    void rebuildPaths() override {}
};
} // namespace

TEST (GraphNodeTest, mapsFrequencyAndLevelToPixels)
{
    testing::FlatColouredNode node;
    node.setFrequencyRange ({ 10.0f, 35000.0f }, false);
    node.setDecibelRange ({ -20.0f, 20.0f }, false);
    node.setNodeSize (1000, 400, false);

    // x = round(log10(f / 10) x 1000 / log10(3500)), log10(3500) = 3.544068
    struct XCase { float hz; float x; };
    // 100 Hz is one decade above 10 Hz, so 1000 / 3.544068 = 282.2, rounded to 282. The results
    // are whole pixels, which is why they can be compared exactly.
    for (auto c : { XCase { 10, 0 }, XCase { 100, 282 }, XCase { 1000, 564 }, XCase { 20000, 931 }, XCase { 35000, 1000 } })
        EXPECT_EQ (node.frequencyToX (c.hz), c.x) << c.hz;

    struct YCase { float db; float y; };
    // 400 px over 40 dB make 10 px for each dB, counted down from +20 at the top: 6 dB lies 14 dB
    // lower, at 140.
    for (auto c : { YCase { 20, 0 }, YCase { 6, 140 }, YCase { 0, 200 }, YCase { -20, 400 } })
    {
        EXPECT_FLOAT_EQ (node.decibelToY (c.db), c.y) << c.db;
        // The node's transform puts chart coordinates (column, dB) at the same pixels.
        auto p = juce::Point<float> (12.0f, c.db).transformedBy (node.getTransform());
        EXPECT_FLOAT_EQ (p.y, c.y) << c.db;
        // Only the level is scaled; a column is already a pixel and passes through unchanged.
        EXPECT_FLOAT_EQ (p.x, 12.0f);
    }

    // Column i stands for 10 x 3500^(i / 1000).
    EXPECT_NEAR (node.xToFrequency (500.0f), 10.0 * std::sqrt (3500.0), 0.01);
}

TEST (GraphNodeTest, transformStaysIdentityUntilTheAxesAreDrawable)
{
    testing::FlatColouredNode node;
    node.setNodeSize (300, 200, false);
    EXPECT_TRUE (node.getTransform().isIdentity()); // dB range still 0..0

    // The size came first and the range second, so the range setter has to rebuild the transform
    // as well. With a span of 0 dB there was nothing to divide the height by.
    node.setDecibelRange ({ -10.0f, 10.0f }, false);
    EXPECT_FALSE (node.getTransform().isIdentity());
    EXPECT_FLOAT_EQ (juce::Point<float> (0, 10).transformedBy (node.getTransform()).y, 0.0f);
}

TEST (GraphNodeTest, rangesAndSizePropagateOnlyWhenAsked)
{
    auto* child = new RecordingGraphNode();
    auto* grandChild = new RecordingGraphNode();
    child->addChildNode (grandChild);

    testing::RecordingGraphNode root;
    root.addChildNode (child);
    // A null child is ignored, so the count below stays at 1.
    root.addChildNode (nullptr);
    EXPECT_EQ (root.getNumChildNodes(), 1);
    EXPECT_EQ (grandChild->getParentNode(), child);

    root.setFrequencyRange ({ 20.0f, 20000.0f }, false);
    // Without propagation the grandchild keeps the range a new node starts with.
    EXPECT_EQ (grandChild->getFrequencyRange(), juce::Range<float> (10.0f, 50000.0f));

    // The root already has this range. That must not stop it from being passed on, or the nodes
    // below would keep their old one.
    root.setFrequencyRange ({ 20.0f, 20000.0f }, true);
    root.setDecibelRange ({ -20.0f, 20.0f }, true);
    root.setNodeSize (640, 320, true);
    EXPECT_EQ (grandChild->getFrequencyRange(), juce::Range<float> (20.0f, 20000.0f));
    EXPECT_EQ (grandChild->getDecibelRange(), juce::Range<float> (-20.0f, 20.0f));
    EXPECT_EQ (grandChild->getNodeWidth(), 640);
    EXPECT_EQ (grandChild->getNodeHeight(), 320);
}

TEST (GraphNodeTest, highlightStatesAndTheirTargets)
{
    struct Case { bool overEditor, engaged, dragged, hovered; HighlightState state; float fill, outline; };
    // The rows fix the precedence: outside the editor the curve is hidden even when dragged, and a
    // drag wins over a hover. A bypassed curve takes the same states with lower alphas, such as an
    // idle outline of 0.3 instead of 0.45.
    const Case cases[] = {
        { false, true, true, true, highlightHidden, 0, 0 },
        { true, true, false, false, highlightIdle, 0, 0.45f },
        { true, true, true, false, highlightDragged, 0.7f, 0 },
        { true, true, true, true, highlightDragged, 0.7f, 0 },
        { true, true, false, true, highlightHovered, 0.2f, 0.75f },
        { true, false, false, false, highlightBypassedIdle, 0, 0.3f },
        { true, false, true, true, highlightBypassedDragged, 0.4f, 0 },
        { true, false, false, true, highlightBypassedHovered, 0.15f, 0.5f },
    };

    for (const auto& c : cases)
    {
        // A new node for each row, so no state or half-finished fade is carried over.
        testing::FlatColouredNode node;
        node.setMouseOverEditor (c.overEditor);
        node.setEngaged (c.engaged);
        node.setDragged (c.dragged);
        node.setHovered (c.hovered);
        EXPECT_EQ (node.getHighlightState(), c.state);
        EXPECT_FLOAT_EQ (node.getFillFade().target, c.fill) << c.state;
        EXPECT_FLOAT_EQ (node.getOutlineFade().target, c.outline) << c.state;
        // Jumps both alphas to their targets, so the end values can be read without running a
        // clock.
        node.finishAnimation();
        EXPECT_FLOAT_EQ (node.getFillAlpha(), c.fill);
        EXPECT_FLOAT_EQ (node.getOutlineAlpha(), c.outline);
    }
}

TEST (GraphNodeTest, fadeRetargetedHalfwayTakesAnother250Ms)
{
    FadingAlpha a;
    a.setTarget (0.8f);
    // The way to 0.8 takes 250 ms, so half of that time gives 0.4.
    a.advance (125.0);
    EXPECT_NEAR (a.value, 0.4f, 1e-6);

    // Back down from 0.4: 250 ms from here, linearly.
    a.setTarget (0.0f);
    a.advance (125.0);
    EXPECT_NEAR (a.value, 0.2f, 1e-6);
    a.advance (124.0);
    // 249 of the 250 ms have passed, so one millisecond's share of the way is left: 0.4 / 250 =
    // 0.0016.
    EXPECT_NEAR (a.value, 0.4f / 250.0f, 1e-6);
    a.advance (10.0);
    EXPECT_EQ (a.value, 0.0f); // never past the target

    FadingAlpha up;
    up.setTarget (1.0f);
    up.advance (1000.0);
    EXPECT_EQ (up.value, 1.0f);
    up.setTarget (1.5f); // outside 0..1 only finish() clamps
    up.finish();
    EXPECT_EQ (up.value, 1.0f);
    EXPECT_EQ (up.step, 0.0f);
}

TEST (GraphNodeTest, alphaBytes)
{
    struct Case { float alpha; int byte; };
    // Alphas outside 0 to 1 end at 0 or 255 and cannot wrap round in a byte; 0.999 already gives
    // the full 255.
    for (auto c : { Case { -0.1f, 0 }, Case { 0, 0 }, Case { 0.45f, 115 }, Case { 0.999f, 255 }, Case { 1, 255 }, Case { 2, 255 } })
        EXPECT_EQ ((int) chartAlphaToByte (c.alpha), c.byte) << c.alpha;
}

TEST (GraphNodeTest, nearestHandleRules)
{
    struct Candidate { int mask; float distance; };
    struct Case { const char* name; std::vector<Candidate> candidates; int expected; };
    // 0x4000 is the answer when no candidate qualifies. The 200 px limit is itself excluded, and a
    // tie goes to the smaller mask in either order, so the result does not depend on the order of
    // the nodes. NaN must neither win nor keep a later candidate from winning.
    const Case cases[] = {
        { "none offered", {}, 0x4000 },
        { "nearest wins", { { 4, 50 }, { 8, 20 }, { 16, 30 } }, 8 },
        { "tie to the smaller mask", { { 16, 10 }, { 4, 10 } }, 4 },
        { "tie to the smaller mask, other order", { { 4, 10 }, { 16, 10 } }, 4 },
        { "200 px is too far", { { 1, 200 } }, 0x4000 },
        { "just inside", { { 2, 199.99f } }, 2 },
        { "NaN never wins", { { 1, std::nanf ("") }, { 32, 150 } }, 32 },
    };

    for (const auto& c : cases)
    {
        // The search remembers its best candidate, so each case needs a new one.
        NearestHandleSearch search;
        for (auto& candidate : c.candidates)
            search.consider (candidate.mask, candidate.distance);
        EXPECT_EQ (search.getResult(), c.expected) << c.name;
    }
}

TEST (GraphNodeTest, switchActivatesOnlyTheShownSubtree)
{
    testing::RecordingGraphNode root;
    auto* sw = new GraphSwitchNodeForTest();
    root.addChildNode (sw);

    RecordingGraphNode* channels[2];
    RecordingGraphNode* sections[2];

    for (int c = 0; c < 2; ++c)
    {
        channels[c] = new RecordingGraphNode();
        sections[c] = new RecordingGraphNode();
        channels[c]->addChildNode (sections[c]);
        sw->addChildNode (channels[c]);
    }

    sw->showChild (1);
    // RecordingGraphNode::setActive() does not pass the call on, so the section is active only
    // because the whole subtree was walked.
    EXPECT_TRUE (channels[1]->active && sections[1]->active);
    EXPECT_FALSE (channels[0]->active || sections[0]->active);
    // The channel is refreshed once on being shown, to catch up with changes made while it was
    // hidden.
    EXPECT_EQ (channels[1]->updates, 1);
    EXPECT_EQ (channels[0]->updates, 0);

    sw->showChild (1); // the same index changes nothing
    EXPECT_EQ (channels[1]->updates, 1);
    EXPECT_EQ (channels[1]->activations.size(), 1u);

    sw->showChild (0);
    EXPECT_TRUE (channels[0]->active && sections[0]->active);
    // Here the flags had been true before, so this proves that the old subtree is switched off and
    // was not merely left alone.
    EXPECT_FALSE (channels[1]->active || sections[1]->active);

    sw->showChild (5); // out of range: remembered, nothing shown
    EXPECT_EQ (sw->getShownChild(), nullptr);
    // The last subtree stays active although getShownChild() returns null, so null does not mean
    // that nothing is active.
    EXPECT_TRUE (channels[0]->active);
}
