/*
 * Checks how dragging, turning the wheel and clicking at a section's handle become parameter
 * values, host gestures, auditions and pictures. A press, any number of moves and a release form
 * one drag; the channel node passes them to the handle, which turns the position into Hz and dB
 * and the dB into a knob value. Some fixtures use the chart rig's registry, another a real plugin
 * instance with a listener in the host's place. Timers, fades and event times are driven by the
 * tests, so none of them waits for real time.
 */
#include "chart/ChartHandle.h"

#include "chart/ChannelGraphNode.h"
#include "chart/DigitalFilterHandle.h"
#include "chart/DigitalPartGraphNode.h"
#include "chart/DravikHandle.h"
#include "chart/PassivePartGraphNode.h"
#include "chart/ChartNodeRig.h"
#include "chart/ChartReference.h"
#include "plugin/ORNqPluginInstance.h"
#include "support/MessagePump.h"
#include "support/RecordingListeners.h"
#include "support/ShowingWindow.h"

#include <gtest/gtest.h>

using namespace testing;

namespace
{
/** One channel's node tree on a given registry, as the chart panel builds it. */
struct ChannelTree
{
    // Takes the registry from outside, so the same tree can stand on the rig's or on a plugin's.
    // The registry must outlive the tree, and the root keeps the nodes, so the pointer to the
    // channel node is not deleted here.
    explicit ChannelTree (WfParamsManager& registry, int channel = 0)
    {
        node = new ChannelGraphNode (&registry, channel);
        node->addChildNode (new LoBoostPartGraphNode (&registry, channel, juce::Colour (0xffffca3a)));
        node->addChildNode (new LoCutPartGraphNode (&registry, channel, juce::Colour (0xff8ac926)));
        node->addChildNode (new HiBoostPartGraphNode (&registry, channel, juce::Colour (0xff1982c4)));
        node->addChildNode (new HiCutPartGraphNode (&registry, channel, juce::Colour (0xff6a4c93)));
        node->addChildNode (new HpfPartGraphNode (&registry, channel, juce::Colour (0xffff595e)));
        node->addChildNode (new LpfPartGraphNode (&registry, channel, juce::Colour (0xffff595e)));
        root.addChildNode (node);
        setActiveRecursive (node, true);
        ChartNodeRig::layOut (*node);
    }

    ChartHandle& handle (int section) const { return *node->getSection (section)->getHandle(); }
    juce::Point<float> centre (int section) const { return handle (section).bounds.getCentre(); }

    /** Presses on a section's handle, drags it through the offsets and releases it. */
    void drag (int section, std::initializer_list<juce::Point<float>> offsets) const
    {
        const auto start = centre (section);
        node->beginHandleDrag (section, start);

        for (auto offset : offsets)
            node->dragHandle (section, start + offset);

        node->endHandleDrag (section);
    }

    RecordingParentNode root;
    ChannelGraphNode* node = nullptr;
};
} // namespace

//==============================================================================
TEST (DravikHandleFits, KnobValuesAtThePublishedLevels)
{
    // Each row holds a value already computed by a fit, so the loop has nothing left to do but
    // compare.
    struct Case
    {
        const char* name;
        float knob;
        float expected;
        float tolerance;
    };

    // The fits do not all limit their result: 15 dB of Lo Boost gives 10.6 and +1 dB of Hi Cut
    // gives -6.38, while Hi Boost stops at exactly 10, which is why its tolerance can be 0.
    const Case cases[] = {
        { "Lo Boost 10 dB", loBoostKnobForDecibels (10.0f), 7.0f, 0.01f },
        { "Lo Boost 15 dB", loBoostKnobForDecibels (15.0f), 10.6f, 0.02f },
        { "Lo Boost 0 dB", loBoostKnobForDecibels (0.0f), -0.0066f, 0.0001f },
        { "Lo Cut -10 dB", loCutKnobForDecibels (-10.0f), 6.88f, 0.01f },
        { "Lo Cut -20 dB", loCutKnobForDecibels (-20.0f), 10.76f, 0.01f },
        { "Hi Cut -6 dB", hiCutKnobForDecibels (-6.0f), 6.5f, 0.01f },
        { "Hi Cut -20 dB", hiCutKnobForDecibels (-20.0f), 11.15f, 0.01f },
        { "Hi Cut +1 dB, below the logarithm's range", hiCutKnobForDecibels (1.0f), -6.38f, 0.001f },
        { "Hi Boost 10 dB, curve 0", hiBoostKnobForDecibels (10.0f, 0.0f), 7.59f, 0.01f },
        { "Hi Boost 20 dB, curve 0", hiBoostKnobForDecibels (20.0f, 0.0f), 9.97f, 0.01f },
        { "Hi Boost 6 dB, curve 10", hiBoostKnobForDecibels (6.0f, 10.0f), 9.37f, 0.01f },
        { "Hi Boost 0 dB", hiBoostKnobForDecibels (0.0f, 0.0f), 0.0073f, 0.0005f },
        { "Hi Boost beyond reach takes the top of the knob", hiBoostKnobForDecibels (40.0f, 0.0f), 10.0f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.knob, c.expected, c.tolerance) << c.name;
}

TEST (DravikHandleFits, RoundTripThroughTheCircuitLandsNearTheAskedLevel)
{
    // The fits are approximate: the knob they give puts the section's peak within a dB or two.
    for (double db : { 6.0, 10.0, 14.0 })
    {
        // Fresh components on each pass, so a level is not affected by the one before it. The
        // level is read at 60 Hz, the frequency the section is set to.
        auto components = defaultCircuitComponents();
        applyLoBoost (components, loBoostKnobForDecibels ((float) db));
        applyLoFrequency (components, 60.0);
        EXPECT_NEAR (circuitDecibels (components, 60.0), db, 2.0) << db;
    }
}

//==============================================================================
namespace
{
/** Host-side record of one processor's parameters: values and gestures in arrival order. */
struct HostRecorder : juce::AudioProcessorListener
{
    struct Event
    {
        char kind; // 'v' value, 'b' begin, 'e' end
        int index;
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.push_back ({ 'v', index }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ 'b', index }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ 'e', index }); }

    /** One gesture on the id, with every value of the id inside it. */
    ::testing::AssertionResult isOneGestureAroundEveryValue (int index) const
    {
        int begins = 0, ends = 0, values = 0;
        bool open = false;

        for (auto& e : events)
        {
            if (e.index != index)
                continue;

            if (e.kind == 'b')
            {
                ++begins;
                // A second begin inside an open gesture is not noticed here; the count of begins
                // catches it at the end.
                open = true;
            }
            else if (e.kind == 'e')
            {
                ++ends;
                open = false;
            }
            else if (! open)
            {
                return ::testing::AssertionFailure() << "a value of id " << index << " outside its gesture";
            }
            else
            {
                ++values;
            }
        }

        if (begins != 1 || ends != 1 || values == 0)
            return ::testing::AssertionFailure() << "id " << index << ": " << begins << " begins, " << ends << " ends, " << values << " values";

        return ::testing::AssertionSuccess();
    }

    std::vector<Event> events;
};

// Runs the handles against a complete plugin, so that each parameter change takes the way to the
// host that it takes in a session.
class HandleDragFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.reset (dynamic_cast<ORNqPluginInstance*> (createPluginFilter()));
        ASSERT_NE (processor, nullptr);
        // Delivers the messages left from construction now, so they do not turn up in the middle
        // of a test.
        pumpMessages();
        registry = &processor->getParamsManager();
        tree = std::make_unique<ChannelTree> (*registry);
        // Added last, so the list does not start with events from the setup. The qualified name
        // calls the listener method of juce::AudioProcessor itself, the one that takes a host-side
        // listener.
        processor->juce::AudioProcessor::addListener (&host);
    }

    void TearDown() override
    {
        // Undoes the setup in reverse: the tree uses the registry inside the processor, so it has
        // to go before the processor does.
        processor->juce::AudioProcessor::removeListener (&host);
        tree.reset();
        processor.reset();
        pumpMessages();
    }

    std::unique_ptr<ORNqPluginInstance> processor;
    WfParamsManager* registry = nullptr;
    std::unique_ptr<ChannelTree> tree;
    HostRecorder host;
};
} // namespace

TEST_F (HandleDragFlow, EveryDragIsOneGesturePerTouchedParameterAndReleaseSnaps)
{
    struct Case
    {
        const char* name;
        int section;
        // The parameters the drag must write. Both low sections move the shared frequency, and a
        // Hi Boost drag has to report its curve as well, because a gesture without a value counts
        // as a failure.
        std::vector<int> ids;
        juce::Point<float> offset;
    };

    const Case cases[] = {
        { "Lo Boost", 4, { loHzCh1, loBoostCh1 }, { 37.0f, -41.0f } },
        { "Lo Cut", 8, { loHzCh1, loCutCh1 }, { 23.0f, 33.0f } },
        { "Hi Boost", 16, { hiBoostKHzCh1, hiBoostCh1, hiBoostCurveCh1 }, { 41.0f, -47.0f } },
        { "Hi Cut", 32, { hiCutKHzCh1, hiCutCh1 }, { -63.0f, 29.0f } },
        { "HPF", 1, { dspHpfFrequencyCh1 }, { 51.3f, 80.0f } },
        { "LPF", 2, { dspLpfFrequencyCh1 }, { -77.7f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host.events.clear();
        // Two moves per drag, so a gesture opened or closed on every move would show up as more
        // than one.
        tree->drag (c.section, { c.offset * 0.5f, c.offset });

        for (auto id : c.ids)
        {
            EXPECT_TRUE (host.isOneGestureAroundEveryValue (id));
            const auto v = registry->getAutomatableValue (id);
            // A value already on the parameter's grid is not changed by snapping, so equality
            // shows that the release left it on a legal step.
            EXPECT_FLOAT_EQ (v, (float) getAutomatableRange (id, false).snapToLegalValue (v)) << "id " << id << " not snapped";
        }

        EXPECT_FALSE (tree->handle (c.section).dragging);
    }
}

TEST_F (HandleDragFlow, WheelTurnedDuringAHiBoostDragStaysInsideTheCurvesGesture)
{
    // Starts at 3 to leave the wheel room to raise the curve. The list is cleared afterwards,
    // because this write happens outside any gesture.
    registry->setAutomatableValue (nullptr, hiBoostCurveCh1, 3.0f);
    host.events.clear();
    const auto start = tree->centre (16);
    tree->node->beginHandleDrag (16, start);
    tree->node->dragHandle (16, start + juce::Point<float> (10.0f, -10.0f));

    juce::MouseWheelDetails wheel { 0.0f, 0.5f, false, false, false };
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), start, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, nullptr, nullptr, juce::Time (1000), start, juce::Time (1000), 1, false);
    tree->node->wheelHandle (16, event, wheel);
    EXPECT_GT (registry->getAutomatableValue (hiBoostCurveCh1), 3.0f);

    // Another move after the wheel shows that the wheel did not close the gesture the drag had
    // opened.
    tree->node->dragHandle (16, start + juce::Point<float> (20.0f, -20.0f));
    tree->node->endHandleDrag (16);
    EXPECT_TRUE (host.isOneGestureAroundEveryValue (hiBoostCurveCh1));
}

//==============================================================================
namespace
{
struct HandleAuditionTest : ::testing::Test, ChartNodeRig
{
    HandleAuditionTest()
    {
        setNon (auditingOption, true);
        // Unlinked, so a drag on the first channel auditions the left side alone until a test
        // links the channels.
        set (channelLinked, 0.0f);
    }

    ChannelTree tree { registry };
    // Watches both sides, so a test can tell a side that was written with 0 from one that was not
    // written at all.
    ScopedNonAutomatableRecorder auditions { registry, { filterAuditionLeft, filterAuditionRight } };
};
} // namespace

TEST_F (HandleAuditionTest, HeldDragAuditionsItsBandAfter200msAndEveryReleaseWritesZero)
{
    struct Case
    {
        int section;
        int band;
    };

    // The bands count the section bits: bit 1 is band 1, bit 2 is band 2, bit 4 is band 3, and so
    // on up to bit 32 as band 6.
    for (auto c : { Case { 1, 1 }, Case { 2, 2 }, Case { 4, 3 }, Case { 8, 4 }, Case { 16, 5 }, Case { 32, 6 } })
    {
        SCOPED_TRACE (c.band);
        auditions.clear();
        auto& handle = tree.handle (c.section);
        tree.node->beginHandleDrag (c.section, tree.centre (c.section));

        // Nothing until the 200 ms hold has passed.
        ASSERT_TRUE (handle.isTimerRunning());
        EXPECT_EQ (handle.getTimerInterval(), 200);
        EXPECT_TRUE (auditions.isEmpty());

        // Called directly in place of the elapsed time. JUCE timers fire from the message loop,
        // which does not run here, so the callback comes exactly once.
        handle.timerCallback();
        EXPECT_EQ (auditions.valuesOf (filterAuditionLeft), std::vector<juce::var> { c.band });
        EXPECT_TRUE (auditions.valuesOf (filterAuditionRight).empty());

        tree.node->endHandleDrag (c.section);
        EXPECT_EQ (auditions.valuesOf (filterAuditionLeft), (std::vector<juce::var> { c.band, 0 }));
        // The release resets both sides, although the right one never had a band. That way a band
        // cannot stay on if the channels are unlinked during a drag.
        EXPECT_EQ (auditions.valuesOf (filterAuditionRight), std::vector<juce::var> { 0 });
        EXPECT_FALSE (handle.isTimerRunning());
    }
}

TEST_F (HandleAuditionTest, ShortDragAuditionsNothingButStillWritesZero)
{
    tree.drag (16, { { 5.0f, -5.0f } });
    // The release came before the timer could fire, so the single write is the zero.
    EXPECT_EQ (auditions.valuesOf (filterAuditionLeft), std::vector<juce::var> { 0 });
    EXPECT_EQ (auditions.valuesOf (filterAuditionRight), std::vector<juce::var> { 0 });
    EXPECT_FALSE (tree.handle (16).isTimerRunning());
}

TEST_F (HandleAuditionTest, LinkedDragAuditionsBothChannels)
{
    set (channelLinked, 1.0f);
    tree.node->beginHandleDrag (32, tree.centre (32));
    tree.handle (32).timerCallback();
    EXPECT_EQ (auditions.valuesOf (filterAuditionLeft), std::vector<juce::var> { 6 });
    EXPECT_EQ (auditions.valuesOf (filterAuditionRight), std::vector<juce::var> { 6 });
    tree.node->endHandleDrag (32);
}

TEST_F (HandleAuditionTest, WithAutomaticAuditionOffNoTimerRuns)
{
    setNon (auditingOption, false);
    tree.node->beginHandleDrag (4, tree.centre (4));
    EXPECT_FALSE (tree.handle (4).isTimerRunning());
    // Asking for the audition directly has no effect either, so the option is checked there and
    // not just where the timer starts.
    tree.handle (4).beginAudition (3);
    EXPECT_TRUE (auditions.isEmpty());
    tree.node->endHandleDrag (4);
}

//==============================================================================
namespace
{
struct HandleTest : ::testing::Test, ChartNodeRig
{
    ChannelTree tree { registry };

    // Builds an event without a component behind it. The time matters for the wheel, where two
    // events with the same time count as one; the click count is 2.
    juce::MouseEvent eventAt (juce::Point<float> p, juce::Time time = juce::Time (0)) const
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 nullptr, nullptr, time, p, time, 2, false);
    }
};
} // namespace

TEST_F (HandleTest, DragMovesTheHandleByThePointersDisplacement)
{
    auto& handle = tree.handle (1);
    const auto start = handle.bounds.getCentre();
    const float targetX = start.x + 60.0f;
    // The press lies 3 px right of and 2 px below the centre. The move to 63 px is therefore a
    // shift of 60, and the centre must not jump under the pointer.
    tree.node->beginHandleDrag (1, start + juce::Point<float> (3.0f, 2.0f)); // pressed off-centre
    tree.node->dragHandle (1, start + juce::Point<float> (63.0f, 40.0f));

    // The filter follows the column the centre was moved to; the height is ignored.
    const double expectedHz = columnFrequency (0, width) * std::pow (3500.0, targetX / width);
    EXPECT_NEAR (registry.getAutomatableValue (dspHpfFrequencyCh1), expectedHz, expectedHz * 1e-4);
    EXPECT_NEAR (handle.bounds.getCentreX(), frequencyColumn (expectedHz, width), 1.0);
    EXPECT_FLOAT_EQ (handle.bounds.getCentreY(), start.y);
    tree.node->endHandleDrag (1);
}

TEST_F (HandleTest, LoCutDraggedAboveZeroDecibelsStaysAtZero)
{
    set (loCutCh1, 5.0f);
    // 200 px upwards asks for a level above 0 dB, which a cut cannot give, so the knob has to end
    // at its lowest value.
    tree.drag (8, { { 0.0f, -200.0f } });
    EXPECT_NEAR (registry.getAutomatableValue (loCutCh1), 0.0f, 0.05f);
}

TEST_F (HandleTest, WheelOnHiBoostMovesTheCurveOncePerEvent)
{
    set (hiBoostCurveCh1, 5.0f);
    const auto centre = tree.centre (16);
    // Such a small turn would be less than a step of the curve knob. It must still move by one
    // interval of 0.1, from 5 to 5.1, or a slow wheel would do nothing.
    juce::MouseWheelDetails wheel { 0.0f, 0.01f, false, false, false };
    tree.node->wheelHandle (16, eventAt (centre, juce::Time (500)), wheel);
    const auto once = registry.getAutomatableValue (hiBoostCurveCh1);
    EXPECT_GE (once, 5.1f - 1e-4f); // at least one interval

    tree.node->wheelHandle (16, eventAt (centre, juce::Time (500)), wheel); // same event again
    // The time is still 500, so this counts as the event already handled. The next call uses 600
    // and is accepted.
    EXPECT_EQ (registry.getAutomatableValue (hiBoostCurveCh1), once);

    wheel.isReversed = true;
    tree.node->wheelHandle (16, eventAt (centre, juce::Time (600)), wheel);
    EXPECT_LT (registry.getAutomatableValue (hiBoostCurveCh1), once);
}

TEST_F (HandleTest, ClickBesideTheFilterBoxLinesSwitchesItOffAndBackToItsSlope)
{
    set (dspHpfSlopeCh1, 24.0f);
    auto* box = tree.node->getSection (1)->getValueBox();
    ASSERT_NE (box, nullptr);
    // 30 px beyond the box's lower right corner, so the click cannot land on one of its lines.
    const auto beside = box->getBounds().toFloat().getBottomRight() + juce::Point<float> (30.0f, 30.0f);

    tree.node->clickHandleValueBox (1, eventAt (beside));
    EXPECT_EQ (registry.getAutomatableValue (dspHpfSlopeCh1), 0.0f);
    tree.node->clickHandleValueBox (1, eventAt (beside));
    // The second click brings back 24 and not some default, so the slope in use before has to be
    // remembered while the filter is off.
    EXPECT_EQ (registry.getAutomatableValue (dspHpfSlopeCh1), 24.0f);

    // A click on a line opens its editor instead, on the screen, where the box shows while the
    // pointer is over its handle.
    ShowingWindow onScreen (*box);
    tree.node->clickHandleValueBox (1, eventAt (box->getLabelBoundsInParent (1).toFloat().getCentre()));
    EXPECT_TRUE (box->isEditing());
    EXPECT_TRUE (tree.node->isValueBoxEditing());
    EXPECT_EQ (registry.getAutomatableValue (dspHpfSlopeCh1), 24.0f);
    // True discards the text in the editor, so closing it writes nothing to the parameter.
    box->getLabel (1)->hideEditor (true);
}

TEST_F (HandleTest, ValueBoxFlipsSidesAtTheChartsEdges)
{
    // Both handles keep the address of this point and read it again on updateBounds. It is
    // declared before them so that it is destroyed after them.
    juce::Point<float> point;
    PassiveHiBoostFilterHandle boost (&registry, 16, 0, juce::Colour (0xff1982c4), &point);
    PassiveHiCutFilterHandle cut (&registry, 32, 0, juce::Colour (0xff6a4c93), &point);

    for (ChartHandle* handle : { static_cast<ChartHandle*> (&boost), static_cast<ChartHandle*> (&cut) })
    {
        // The handles stand alone here, without a section node to pass on range and size, so both
        // are set by hand before the first updateBounds.
        handle->setFrequencyRange (10.0f, 35000.0f);
        handle->setDecibelRange (-20.0f, 20.0f);
        handle->setChartSize (width, height);
    }

    struct Case
    {
        ChartHandle* handle;
        juce::Point<float> at;
        bool boxBelow;
        int boxX;
    };

    // Gap 5 + 8 px; boxes 85 wide, 54 (Hi Boost) or 36 high.
    const Case cases[] = {
        { &boost, { 300.0f, 150.0f }, false, 258 }, { &boost, { 300.0f, 40.0f }, true, 258 },
        { &cut, { 300.0f, 150.0f }, true, 258 },    { &cut, { 300.0f, 280.0f }, false, 258 },
        { &cut, { 20.0f, 150.0f }, true, 0 },       { &boost, { 690.0f, 150.0f }, false, width - 85 },
    };

    for (const auto& c : cases)
    {
        point = c.at;
        c.handle->updateBounds();
        const auto box = c.handle->getValueBox()->getBounds();
        SCOPED_TRACE (box.toString());
        EXPECT_EQ (c.handle->bounds.getCentre(), c.at);
        EXPECT_EQ (box.getX(), c.boxX);

        if (c.boxBelow)
            EXPECT_EQ (box.getY(), juce::roundToInt (c.at.y + 13.0f));
        else
            EXPECT_EQ (box.getBottom(), juce::roundToInt (c.at.y - 13.0f));
    }
}

TEST_F (HandleTest, HighlightFadesToItsTargetsIn250ms)
{
    auto& handle = tree.handle (4);
    // Ends any fade left from the layout, so the steps below start from a state at rest.
    handle.finishAnimation();
    setNon (mouseOverEditor, true);
    EXPECT_EQ (handle.getHighlightState(), highlightIdle);

    handle.animationStep (125.0);
    EXPECT_NEAR (handle.getPictureAlpha(), 0.4f, 1e-5f);
    EXPECT_NEAR (handle.getDiscAlpha(), 0.5f, 1e-5f);

    setNon (mouseDragFilter, 4);
    EXPECT_EQ (handle.getHighlightState(), highlightDragged);
    handle.animationStep (125.0);
    // Half of the new 250 ms leads from 0.4 halfway to 1, which is 0.7. A fade that restarted from
    // 0 would show 0.5 and a visible jump.
    EXPECT_NEAR (handle.getPictureAlpha(), 0.7f, 1e-5f); // re-targeted from 0.4: 250 ms from there
    EXPECT_NEAR (handle.getRingAlpha(), 0.5f, 1e-5f);
    // 500 ms is far more than the time left, so the values must stop at their targets and not run
    // past them.
    handle.animationStep (500.0);
    EXPECT_FLOAT_EQ (handle.getRingAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (handle.getPictureAlpha(), 1.0f);
}

TEST_F (HandleTest, PictureIsDrawnOncePerKindAndShared)
{
    ChannelTree second { registry, 1 };
    const auto& picture = tree.handle (4).getPicture();
    ASSERT_TRUE (picture.isValid());
    // Equal pixel data pointers mean one shared image, not two that look alike. 256 is 4 << 6, the
    // same section on the second channel.
    EXPECT_EQ (picture.getPixelData(), second.handle (256).getPicture().getPixelData());
    EXPECT_EQ (tree.handle (1).getPicture().getPixelData(), tree.handle (2).getPicture().getPixelData());
    EXPECT_NE (picture.getPixelData(), tree.handle (8).getPicture().getPixelData());

    // The centre is the section's colour under white at 0x66; outside the disc is clear.
    const auto centre = picture.getPixelAt (picture.getWidth() / 2, picture.getHeight() / 2);
    // 0x66 / 255 is 0.4, so green is expected near 202 + 0.4 * 53 = 223 and blue near 58 + 0.4 *
    // 197 = 137.
    const float a = 0x66 / 255.0f;
    EXPECT_NEAR (centre.getRed(), 0xff, 2);
    EXPECT_NEAR (centre.getGreen(), 0xca + a * (0xff - 0xca), 10);
    EXPECT_NEAR (centre.getBlue(), 0x3a + a * (0xff - 0x3a), 10);
    EXPECT_EQ (picture.getPixelAt (0, 0).getAlpha(), 0);

    // A new scale draws the same picture bigger.
    setNon (scaleFactor, 2.0);
    EXPECT_EQ (tree.handle (4).getPicture().getPixelData(), picture.getPixelData());
    // At twice the scale the passive handle is 32 px wide and the digital one 24, so at scale 1
    // they measure 16 and 12.
    EXPECT_FLOAT_EQ (tree.handle (4).bounds.getWidth(), 32.0f);
    EXPECT_FLOAT_EQ (tree.handle (1).bounds.getWidth(), 24.0f);
}
