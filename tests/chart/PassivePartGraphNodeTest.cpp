/*
 * Tests the chart nodes that each draw the response of one section of the circuit. Registry
 * parameters and drag values go into a node, which updates its circuit, its curve of one level per
 * pixel column and its handle; the tests compare these with a reference circuit in which just that
 * section's components are changed. Parameters are set before a node is built, and layout comes
 * after activation. Drags also run back from the node to the registry, where a recorder checks
 * values and order.
 */
#include "chart/PassivePartGraphNode.h"

#include "chart/DravikHandle.h"
#include "support/RecordingListeners.h"
#include "chart/ChartNodeRig.h"
#include "chart/ChartReference.h"

#include <gtest/gtest.h>

#include <functional>

using namespace testing;

namespace
{
const juce::Colour loBoostColour (0xffffca3a);

// One section at one setting, described twice: as registry parameters for the node under test and
// as component changes for the reference circuit. Both must state the same values.
struct SectionCase
{
    const char* name;
    std::function<std::unique_ptr<PassivePartGraphNode> (WfParamsManager*)> make;
    std::vector<std::pair<int, float>> settings;
    std::function<void (CircuitComponents&)> components;
    double handleFrequency;
};

// The order matters, because other tests pick cases by index: 0 and 1 are Lo Boost, 2 is Lo Cut, 3
// and 4 are Hi Boost, 5 is Hi Cut. A new case in the middle shifts DragCase::sectionIndex and the
// choice of frequency made from it.
std::vector<SectionCase> sectionCases()
{
    return {
        { "LoBoost 7 at 60 Hz", [] (WfParamsManager* p) { return std::make_unique<LoBoostPartGraphNode> (p, 0, loBoostColour); },
          { { loBoostCh1, 7.0f }, { loHzCh1, 60.0f } },
          [] (CircuitComponents& v) { applyLoBoost (v, 7.0); applyLoFrequency (v, 60.0); }, 60.0 },
        { "LoBoost 9 on the taper's curve at 20 Hz", [] (WfParamsManager* p) { return std::make_unique<LoBoostPartGraphNode> (p, 0, loBoostColour); },
          { { loBoostCh1, 9.0f }, { loHzCh1, 20.0f } },
          [] (CircuitComponents& v) { applyLoBoost (v, 9.0); applyLoFrequency (v, 20.0); }, 20.0 },
        { "LoCut 5 at 30 Hz", [] (WfParamsManager* p) { return std::make_unique<LoCutPartGraphNode> (p, 0, juce::Colour (0xff8ac926)); },
          { { loCutCh1, 5.0f }, { loHzCh1, 30.0f } },
          [] (CircuitComponents& v) { applyLoCut (v, 5.0); applyLoFrequency (v, 30.0); }, 30.0 },
        { "HiBoost 6, curve 3 at 8 kHz", [] (WfParamsManager* p) { return std::make_unique<HiBoostPartGraphNode> (p, 0, juce::Colour (0xff1982c4)); },
          { { hiBoostCh1, 6.0f }, { hiBoostCurveCh1, 3.0f }, { hiBoostKHzCh1, 8000.0f } },
          [] (CircuitComponents& v) { applyHiBoost (v, 6.0); applyHiBoostCurve (v, 3.0); applyHiBoostFrequency (v, 8000.0); }, 8000.0 },
        { "HiBoost 4, curve 10 at 20 kHz", [] (WfParamsManager* p) { return std::make_unique<HiBoostPartGraphNode> (p, 0, juce::Colour (0xff1982c4)); },
          { { hiBoostCh1, 4.0f }, { hiBoostCurveCh1, 10.0f }, { hiBoostKHzCh1, 20000.0f } },
          [] (CircuitComponents& v) { applyHiBoost (v, 4.0); applyHiBoostCurve (v, 10.0); applyHiBoostFrequency (v, 20000.0); }, 20000.0 },
        { "HiCut 4 at 10 kHz", [] (WfParamsManager* p) { return std::make_unique<HiCutPartGraphNode> (p, 0, juce::Colour (0xff6a4c93)); },
          { { hiCutCh1, 4.0f }, { hiCutKHzCh1, 10000.0f } },
          [] (CircuitComponents& v) { applyHiCut (v, 4.0); applyHiCutFrequency (v, 10000.0); }, 10000.0 },
    };
}

struct PassivePartGraphNodeTest : ::testing::Test, ChartNodeRig
{
    // Sets the case's parameters first, so that the new node starts from them, then activates the
    // node and lays it out. The caller owns the result, which works on the fixture's registry and
    // must not outlive it.
    std::unique_ptr<PassivePartGraphNode> build (const SectionCase& c)
    {
        for (auto& [id, value] : c.settings)
            set (id, value);

        auto node = c.make (&registry);
        node->setActive (true);
        layOut (*node);
        return node;
    }
};
} // namespace

TEST_F (PassivePartGraphNodeTest, CurveFollowsTheCircuitWithOnlyItsOwnComponentsSet)
{
    for (const auto& c : sectionCases())
    {
        SCOPED_TRACE (c.name);
        auto node = build (c);
        auto components = defaultCircuitComponents();
        c.components (components);

        const auto& response = node->getResponse();
        ASSERT_EQ ((int) response.size(), width);

        for (int column : { 0, 90, 210, 350, 480, 600, 699 })
            EXPECT_NEAR (response[(size_t) column], circuitDecibels (components, columnFrequency (column, width)), 0.05)
                << "column " << column;
    }
}

TEST_F (PassivePartGraphNodeTest, HandleSitsWhereTheCurveCrossesTheSectionsFrequency)
{
    for (const auto& c : sectionCases())
    {
        SCOPED_TRACE (c.name);
        auto node = build (c);
        auto components = defaultCircuitComponents();
        c.components (components);

        const double column = frequencyColumn (c.handleFrequency, width);
        const auto point = node->getHandlePoint();
        EXPECT_NEAR (point.x, column, 1e-3);
        // The x position is fractional, but the level is taken at the whole column below it: the
        // cast drops the fraction before the frequency is worked out again.
        EXPECT_NEAR (point.y, decibelRow (circuitDecibels (components, columnFrequency ((int) column, width)), height), 0.1);

        // The handle is centred on that point.
        EXPECT_EQ (node->getHandle()->bounds.getCentre(), point);
    }
}

TEST_F (PassivePartGraphNodeTest, HandleOfACurveThatMissesItsColumnSitsAtTheLeftEdgeOnZeroDecibels)
{
    set (loHzCh1, 60.0f);
    LoBoostPartGraphNode node (&registry, 0, loBoostColour);
    node.setActive (true);
    // 60 Hz lies left of a chart that starts at 1 kHz.
    node.setFrequencyRange ({ 1000.0f, 35000.0f }, true);
    node.setDecibelRange ({ -20.0f, 20.0f }, true);
    node.setNodeSize (width, height, true);

    EXPECT_EQ (node.getHandlePoint(), juce::Point<float> (0.0f, (float) decibelRow (0.0, height)));
}

TEST_F (PassivePartGraphNodeTest, DrawnCurveLightsThePixelsOfItsLevel)
{
    const auto c = sectionCases()[0];
    auto node = build (c);
    RecordingParentNode parent;
    setNon (mouseOverEditor, true);
    // Ends the running transition, so the line is painted at its final idle strength.
    node->finishAnimation();
    ASSERT_EQ (node->getHighlightState(), highlightIdle);

    // Cleared to black, so the channel values below are light from the curve alone.
    juce::Image image (juce::Image::RGB, width, height, true);
    {
        juce::Graphics g (image);
        node->paintNode (g);
    }

    auto components = defaultCircuitComponents();
    c.components (components);

    for (int column : { 30, 150, 300, 450 })
    {
        const int row = (int) std::floor (decibelRow (circuitDecibels (components, columnFrequency (column, width)), height));
        // Idle: the outline alone, a 1 px line at 0.45 of the section's colour, its coverage
        // spread by anti-aliasing over the rows it straddles.
        int red = 0, blue = 0;

        // Adding five rows gathers the light wherever anti-aliasing put it. Full red at 0.45
        // should total about 115, with 30 allowed either way.
        for (int r = row - 2; r <= row + 2; ++r)
        {
            red += pixelAt (image, column, r).getRed();
            blue += pixelAt (image, column, r).getBlue();
        }

        EXPECT_NEAR (red, 0.45 * 0xff, 30) << "column " << column;
        EXPECT_GT (red, blue);
        // Rows 25 above and below stay dark, which shows that no fill is painted there in the idle
        // state; the limit keeps the sampled row inside the image.
        EXPECT_FALSE (isLit (image, column, juce::jlimit (0, height - 1, row + 25)));
        EXPECT_FALSE (isLit (image, column, juce::jlimit (0, height - 1, row - 25)));
    }
}

TEST_F (PassivePartGraphNodeTest, KnobValuesAreClampedAndARepeatChangesNothing)
{
    auto node = build (sectionCases()[0]);
    RecordingParentNode parent;
    parent.addChildNode (node.release());
    auto& lo = *static_cast<PassivePartGraphNode*> (parent.getChildNode (0));

    // The knob is limited to 10 and the circuit counts in tenths of a knob unit, so 12 arrives as
    // step 100.
    set (loBoostCh1, 12.0f);
    EXPECT_FLOAT_EQ (lo.getCircuit().loBoostStep, 100.0f);
    const int changes = parent.changes;

    set (loBoostCh1, 11.0f); // still 10 once clamped
    EXPECT_EQ (parent.changes, changes);

    set (loHzCh1, 60.0f); // unchanged frequency
    EXPECT_EQ (parent.changes, changes);

    set (loHzCh1, 100.0f);
    EXPECT_GT (parent.changes, changes);
    EXPECT_FLOAT_EQ (lo.getCircuit().loFrequency, 100.0f);
}

//==============================================================================
namespace
{
juce::var numbers (std::initializer_list<double> values)
{
    juce::Array<juce::var> array;

    for (auto v : values)
        array.add (v);

    return array;
}

// One drag: the value written to the chart, the parameter changes it must cause, and the frequency
// the circuit must then draw with. That frequency can differ from the parameter, which snaps to a
// step.
struct DragCase
{
    const char* name;
    int sectionIndex; // into sectionCases()
    int dragId;
    juce::var dragValue;
    std::vector<std::pair<int, float>> expectedParameters; // in the order they are set
    float expectedCircuitFrequency;
};
} // namespace

TEST_F (PassivePartGraphNodeTest, DragValueIsClampedAndTurnedIntoParameterChanges)
{
    // In the Lo Boost case 45 lies midway between 30 and 60; the parameter gets 60 while the curve
    // is drawn at 45, and knob 12 is cut to 10. For Hi Cut, 3000 is raised to 5000 in both places.
    // The low sections set the frequency before the knob, the high ones after it, and the
    // comparison covers this order.
    const DragCase cases[] = {
        { "Lo Boost draws 45 Hz but sets the step it snaps to", 0, handleXYDragLoBoostLeft, numbers ({ 45.0, 12.0 }),
          { { loHzCh1, 60.0f }, { loBoostCh1, 10.0f } }, 45.0f },
        { "Lo Cut below its range", 2, handleXYDragLoCutLeft, numbers ({ 5.0, -1.0 }),
          { { loHzCh1, 20.0f }, { loCutCh1, 0.0f } }, 20.0f },
        { "Hi Boost: knob, curve, then the snapped frequency", 3, handleXYQDragHiBoostLeft, numbers ({ 30000.0, 5.0, 12.0 }),
          { { hiBoostCh1, 5.0f }, { hiBoostCurveCh1, 10.0f }, { hiBoostKHzCh1, 28000.0f } }, 28000.0f },
        { "Hi Cut [3000, 4]", 5, handleXYDragHiCutLeft, numbers ({ 3000.0, 4.0 }),
          { { hiCutCh1, 4.0f }, { hiCutKHzCh1, 5000.0f } }, 5000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto node = build (sectionCases()[(size_t) c.sectionIndex]);
        RecordingAutomatableListener recorder;

        // Registered after build(), so the starting values are not recorded; one recorder for
        // these parameters gives a single list in order of arrival.
        for (auto& [id, value] : c.expectedParameters)
            registry.addAutomatableParamListener (&recorder, id, true);

        setNon (c.dragId, c.dragValue);

        std::vector<AutomatableEvent> expected;

        // The expected events carry the node's own pointer, and because whole lists are compared,
        // no gesture events may appear in between.
        for (auto& [id, value] : c.expectedParameters)
            expected.push_back (changeEvent (node.get(), id, value));

        EXPECT_EQ (recorder.events, expected);

        const auto& circuit = node->getCircuit();
        const float drawn = c.sectionIndex <= 2 ? circuit.loFrequency : (c.sectionIndex <= 4 ? circuit.hiBoostFrequency : circuit.hiCutFrequency);
        EXPECT_FLOAT_EQ (drawn, c.expectedCircuitFrequency);

        // Every drag step sets the parameters again, also when it repeats.
        recorder.events.clear();
        setNon (c.dragId, c.dragValue);
        EXPECT_EQ (recorder.events.size(), expected.size());

        // The recorder dies with this iteration while the registry lives on, so it must be taken
        // off here.
        for (auto& [id, value] : c.expectedParameters)
            registry.removeAutomatableParamListener (&recorder, id);
    }
}

TEST_F (PassivePartGraphNodeTest, DragValueOfAnotherShapeIsIgnored)
{
    auto node = build (sectionCases()[0]);
    RecordingAutomatableListener recorder;
    registry.addAutomatableParamListener (&recorder, loHzCh1, true);
    registry.addAutomatableParamListener (&recorder, loBoostCh1, true);

    // Lo Boost wants an array of exactly two numbers. Tried here are one number, three numbers, a
    // bare number, a string, an array whose first entry is text, and a pair with NaN.
    for (const auto& value : { numbers ({ 60.0 }), numbers ({ 60.0, 5.0, 1.0 }), juce::var (60.0), juce::var ("60 5"),
                               juce::var (juce::Array<juce::var> { juce::var ("60"), juce::var (5.0) }), numbers ({ std::nan (""), 5.0 }) })
        setNon (handleXYDragLoBoostLeft, value);

    EXPECT_TRUE (recorder.events.empty());
    registry.removeAutomatableParamListener (&recorder, loHzCh1);
    registry.removeAutomatableParamListener (&recorder, loBoostCh1);
}

TEST_F (PassivePartGraphNodeTest, FollowsOnlyItsOwnChannelWhileThatChannelIsShown)
{
    set (loBoostCh2, 0.0f);
    LoBoostPartGraphNode second (&registry, 1, loBoostColour);
    second.setActive (true); // channel 0 is selected: stays inactive
    layOut (second);
    EXPECT_FALSE (second.isActive());
    // A copy, not a reference, so that it keeps the old curve for the comparisons below.
    const auto before = second.getResponse();

    set (loBoostCh2, 8.0f);
    EXPECT_EQ (second.getResponse(), before);

    setNon (selectedChannel, 1);
    // Selecting the channel is followed by a new activation; the node then shows the 8 it ignored
    // while inactive, giving step 80.
    second.setActive (true);
    EXPECT_TRUE (second.isActive());
    EXPECT_FLOAT_EQ (second.getCircuit().loBoostStep, 80.0f);
    EXPECT_NE (second.getResponse(), before);

    // Its handle follows the chart's values only while active.
    setNon (mouseOverEditor, true);
    setNon (mouseOverFilter, 256);
    EXPECT_EQ (second.getHighlightState(), highlightHovered);
    EXPECT_EQ (second.getHandle()->getHighlightState(), highlightHovered);
    EXPECT_TRUE (second.getValueBox()->isVisible());
}

TEST_F (PassivePartGraphNodeTest, OneChannelInstanceFollowsTheFirstChannelsIdsWhateverIsSelected)
{
    // With a bus count of 1, the node for channel index 0 becomes active although channel 1 is
    // selected, unlike in the test above. Both values are set before build() activates the node.
    setNon (processorBusCount, 1);
    setNon (selectedChannel, 1); // the unit's second channel, driven with the CH1 ids
    auto node = build (sectionCases()[0]);
    ASSERT_TRUE (node->isActive());

    set (loBoostCh1, 3.0f);
    EXPECT_FLOAT_EQ (node->getCircuit().loBoostStep, 30.0f);
}

TEST_F (PassivePartGraphNodeTest, EngageIsFollowedByTheCurveAndTheHandle)
{
    auto node = build (sectionCases()[0]);
    setNon (mouseOverEditor, true);

    // Bypassed first, then engaged again, so leaving the bypassed state is covered too; the curve
    // and its handle must agree in both.
    for (auto [engageValue, state] : { std::pair { 0.0f, highlightBypassedIdle }, std::pair { 1.0f, highlightIdle } })
    {
        set (engageCh1, engageValue);
        EXPECT_EQ (node->getHighlightState(), state);
        EXPECT_EQ (node->getHandle()->getHighlightState(), state);
    }
}
