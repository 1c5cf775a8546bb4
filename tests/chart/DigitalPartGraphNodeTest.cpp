/*
 * Checks the chart's high-pass and low-pass curve nodes: the shape of the response, what stays of
 * it when the slope goes to 0, how a dragged value reaches the frequency parameter, and when a
 * node follows its channel. The tests write to the registry and read the node back, measuring the
 * curve against a separately computed filter response. Parameters are set before build(), which
 * creates the node, asks it to become active and then lays it out.
 */
#include "chart/DigitalPartGraphNode.h"

#include "support/RecordingListeners.h"
#include "chart/ChartNodeRig.h"
#include "chart/ChartReference.h"

#include <gtest/gtest.h>

using namespace testing;

namespace
{
const juce::Colour filterColour (0xffff595e);

struct DigitalPartGraphNodeTest : ::testing::Test, ChartNodeRig
{
    template <typename Node>
    std::unique_ptr<Node> build (int channel = 0)
    {
        auto node = std::make_unique<Node> (&registry, channel, filterColour);
        // This is only a request: a node whose channel is not the selected one stays inactive, as
        // the channel test at the end relies on.
        node->setActive (true);
        layOut (*node);
        return node;
    }
};

struct FilterCase
{
    bool highPass;
    float corner;
    float slope;
};
} // namespace

TEST_F (DigitalPartGraphNodeTest, CurveIsTheFiltersClosedFormResponseOnceOrTwice)
{
    const FilterCase cases[] = { { true, 80.0f, 12.0f }, { true, 400.0f, 24.0f }, { false, 5000.0f, 12.0f }, { false, 12000.0f, 24.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.highPass ? "HPF " : "LPF ") + juce::String (c.corner) + " Hz " + juce::String (c.slope));
        // The filter that is not under test is parked at 20 Hz or 20 kHz with slope 0, so it is
        // switched off.
        set (dspHpfFrequencyCh1, c.highPass ? c.corner : 20.0f);
        set (dspHpfSlopeCh1, c.highPass ? c.slope : 0.0f);
        set (dspLpfFrequencyCh1, c.highPass ? 20000.0f : c.corner);
        set (dspLpfSlopeCh1, c.highPass ? 0.0f : c.slope);

        std::unique_ptr<DigitalPartGraphNode> node;

        if (c.highPass)
            node = build<HpfPartGraphNode>();
        else
            node = build<LpfPartGraphNode>();

        // One second-order section falls by 12 dB per octave. At 24 the same section counts twice,
        // which doubles its decibels; 18 merely separates the two slopes.
        const int passes = c.slope > 18.0f ? 2 : 1;
        const auto& response = node->getResponse();

        for (int column : { 40, 160, 300, 420, 520, 640 })
        {
            const double expected = passes * biquadDecibels (c.highPass, c.corner, 0.707, columnFrequency (column, width));

            // Columns where the filter leaves almost nothing are skipped. Elsewhere the margin
            // grows with the depth: at -40 dB it is 0.02 + 0.04 = 0.06 dB.
            if (expected > -120.0)
                EXPECT_NEAR (response[(size_t) column], expected, 0.02 + std::abs (expected) * 1e-3) << "column " << column;
        }

        // The handle rides the 0 dB line at the corner frequency.
        EXPECT_EQ (node->getHandlePoint(), juce::Point<float> ((float) frequencyColumn (c.corner, width), (float) decibelRow (0.0, height)));
    }
}

TEST_F (DigitalPartGraphNodeTest, SwitchedOffFilterKeepsItsLastShapeDimmed)
{
    set (dspHpfFrequencyCh1, 200.0f);
    set (dspHpfSlopeCh1, 12.0f);
    auto node = build<HpfPartGraphNode>();
    // The highlight is hidden while the mouse is outside the editor, so the bypassed state checked
    // below needs this.
    setNon (mouseOverEditor, true);
    ASSERT_TRUE (node->isEngaged());
    // A copy of the curve, which stays as it is when the node computes a new one.
    const auto twelve = node->getResponse();

    set (dspHpfSlopeCh1, 0.0f);
    EXPECT_FALSE (node->isEngaged());
    EXPECT_EQ (node->getHighlightState(), highlightBypassedIdle);
    EXPECT_EQ (node->getResponse(), twelve);

    set (dspHpfSlopeCh1, 24.0f);
    EXPECT_TRUE (node->isEngaged());
    // 50 Hz lies two octaves below the 200 Hz corner, so the curve is near -24 dB there and has to
    // double to about -48 dB.
    const int column = (int) frequencyColumn (50.0, width);
    EXPECT_NEAR (node->getResponse()[(size_t) column], 2.0 * twelve[(size_t) column], 1e-3);

    // Switched off again, it keeps the 24 dB/oct shape it had last.
    const auto twentyFour = node->getResponse();
    set (dspHpfSlopeCh1, 0.0f);
    EXPECT_EQ (node->getResponse(), twentyFour);
    EXPECT_EQ (node->getDrawingOrder(), 2);
}

TEST_F (DigitalPartGraphNodeTest, DragValueIsClampedAndARepeatChangesNothing)
{
    struct Case
    {
        bool highPass;
        int dragId;
        int frequencyId;
        double dragged;
        float expected;
    };

    // The high-pass stops at 500 Hz and the low-pass runs from 1000 to 20000 Hz, so 600 becomes
    // 500 and 500 becomes 1000. 123.456 lies within the limits and passes unchanged, where a typed
    // entry would become 123.46.
    const Case cases[] = { { true, handleXDragHpfLeft, dspHpfFrequencyCh1, 600.0, 500.0f },
                           { true, handleXDragHpfLeft, dspHpfFrequencyCh1, 123.456, 123.456f },
                           { false, handleXDragLpfLeft, dspLpfFrequencyCh1, 500.0, 1000.0f },
                           { false, handleXDragLpfLeft, dspLpfFrequencyCh1, 30000.0, 20000.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dragged);
        // Neither start value is among the expected ones, so the first drag has to cause a change.
        set (c.frequencyId, c.highPass ? 80.0f : 8000.0f);
        std::unique_ptr<DigitalPartGraphNode> node;

        if (c.highPass)
            node = build<HpfPartGraphNode>();
        else
            node = build<LpfPartGraphNode>();

        RecordingAutomatableListener recorder;
        registry.addAutomatableParamListener (&recorder, c.frequencyId, true);

        // The drag id carries a frequency, which the node limits and writes to its parameter with
        // itself as source. It adds no gesture begin or end of its own.
        setNon (c.dragId, c.dragged);
        setNon (c.dragId, c.dragged);

        // Not snapped to the parameter's steps, and set only once.
        EXPECT_EQ (recorder.events, std::vector<AutomatableEvent> { changeEvent (node.get(), c.frequencyId, c.expected) });
        EXPECT_FLOAT_EQ (node->getFrequency(), c.expected);

        // Neither text nor an array is taken as a dragged value. In the second case a real 600
        // would move the filter from 123.456 to 500 Hz and add an event.
        setNon (c.dragId, "600");
        setNon (c.dragId, juce::Array<juce::var> { 600.0 });
        EXPECT_EQ (recorder.events.size(), 1u);
        registry.removeAutomatableParamListener (&recorder, c.frequencyId);
    }
}

TEST_F (DigitalPartGraphNodeTest, FollowsItsChannelOnlyWhileThatChannelIsShown)
{
    set (dspLpfFrequencyCh2, 8000.0f);
    auto node = build<LpfPartGraphNode> (1);
    EXPECT_FALSE (node->isActive());

    set (dspLpfFrequencyCh2, 4000.0f);
    // The node still has the 8000 Hz it was built with; the change to 4000 passes it by while it
    // is inactive.
    EXPECT_FLOAT_EQ (node->getFrequency(), 8000.0f);

    setNon (selectedChannel, 1);
    // Activation makes up for what was missed: the node reads the parameter again and arrives at
    // 4000 Hz.
    node->setActive (true);
    EXPECT_FLOAT_EQ (node->getFrequency(), 4000.0f);
}
