#include "extras/WF_GainReductionProcessor.h"
#include "extras/WF_MeterView.h"
#include "extras/WF_PeakProcessorStereo.h"
#include "extras/WF_VScopeProcessor.h"

#include "extras/MeterTestSupport.h"
#include "extras/DesktopWindowSupport.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** A view with a hand-stepped clock that records what reaches its hooks. */
struct RecordingView : WF_MeterView
{
    RecordingView() : WF_MeterView ([this] { return nowMs; }) {}

    void processorPrepared (double fs, int block, int channels) override
    {
        prepared = { fs, block, channels };
        WF_MeterView::processorPrepared (fs, block, channels);
    }

    void processBuffer (const juce::AudioBuffer<float>& b) override
    {
        ++buffers;
        WF_MeterView::processBuffer (b);
    }

    void processBufferOf (const juce::AudioBuffer<float>& b, int index) override
    {
        buffersOf.push_back (index);
        WF_MeterView::processBufferOf (b, index);
    }

    void advanceTime (double ms) override { elapsed.push_back (ms); }
    void advanceTimeOf (double ms, int index) override { elapsedOf.push_back ({ ms, index }); }

    struct Prepared
    {
        double fs = 0;
        int block = 0, channels = 0;
    } prepared;

    double nowMs = 1000.0;
    int buffers = 0;
    std::vector<int> buffersOf;
    std::vector<double> elapsed;
    std::vector<std::pair<double, int>> elapsedOf;
};

/** A block of constant level per channel. */
juce::AudioBuffer<float> levelBlock (int n, float left, float right)
{
    juce::AudioBuffer<float> block (2, n);
    juce::FloatVectorOperations::fill (block.getWritePointer (0), left, n);
    juce::FloatVectorOperations::fill (block.getWritePointer (1), right, n);
    return block;
}

/** Height of the bar in column x: the run of lit pixels up from the bottom row. */
int barHeight (const juce::Image& image, int x)
{
    int h = 0;

    while (h < image.getHeight() && image.getPixelAt (x, image.getHeight() - 1 - h).getGreen() > 128)
        ++h;

    return h;
}
} // namespace

TEST (WF_MeterView, OneProcessorIsPolledAndDrawnPerChannel)
{
    RecordingView view;
    view.setSize (40, 100);
    WF_GainReductionProcessor meter;
    view.setProcessor (&meter);
    meter.prepare (48000.0, 800, 2);
    EXPECT_EQ (view.prepared.fs, 48000.0);
    EXPECT_EQ (view.prepared.block, 800);
    EXPECT_EQ (view.prepared.channels, 2);

    // The first step starts the clock; with nothing queued time moves on, no buffer is taken.
    view.refresh();
    view.nowMs += 16.5;
    view.refresh();
    EXPECT_EQ (view.buffers, 0);
    EXPECT_EQ (view.elapsed, (std::vector<double> { 0.0, 16.5 }));

    meter.pushBlock (levelBlock (800, 0.5f, 0.25f));
    view.nowMs += 17.0;
    view.refresh();
    EXPECT_EQ (view.buffers, 1);
    EXPECT_DOUBLE_EQ (view.elapsed.back(), 17.0);

    // Two bars, 20 px wide, half and a quarter of the 100 px height.
    for (const auto scale : { 1.0f, 2.0f })
    {
        juce::Image image (juce::Image::ARGB, (int) (40 * scale), (int) (100 * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        view.paintEntireComponent (g, false);

        EXPECT_NEAR (barHeight (image, (int) (10 * scale)), 50 * scale, 1) << scale;
        EXPECT_NEAR (barHeight (image, (int) (30 * scale)), 25 * scale, 1) << scale;
    }
}

TEST (WF_MeterView, AListPollsEveryProcessorAndAChannelViewOnlyItsChannel)
{
    RecordingView list;
    WF_GainReductionProcessor a, b;
    list.setProcessors ({ &a, &b });
    a.prepare (48000.0, 800, 2);
    b.prepare (48000.0, 800, 2);

    list.refresh();
    list.elapsedOf.clear();
    b.pushBlock (levelBlock (800, 0.1f, 0.3f));
    list.nowMs += 10.0;
    list.refresh();
    EXPECT_EQ (list.buffersOf, std::vector<int> { 1 });
    ASSERT_EQ (list.elapsedOf.size(), 2u);
    EXPECT_EQ (list.elapsedOf[0], (std::pair<double, int> { 10.0, 0 }));
    EXPECT_EQ (list.elapsedOf[1], (std::pair<double, int> { 10.0, 1 }));
    EXPECT_FLOAT_EQ (list.getLevels()[1], 0.3f);

    RecordingView channelView;
    WF_PeakProcessorStereo peak;
    channelView.setChannelProcessor (&peak, 1);
    peak.prepare (48000.0, 800, 2);
    peak.pushChannel (levelBlock (800, 0.9f, 0.4f), 1);
    channelView.refresh();
    EXPECT_EQ (channelView.buffers, 1);
    ASSERT_EQ (channelView.getLevels().size(), 1u);
    EXPECT_FLOAT_EQ (channelView.getLevels()[0], 0.4f);
    EXPECT_EQ (peak.getNumReady (0), 0); // channel 0 was never pushed and is not asked for
}

TEST (WF_MeterView, ProcessorsAndViewsMayGoInEitherOrder)
{
    // Processors first: the views forget them and keep refreshing.
    {
        RecordingView single, list, channel;
        auto scope = std::make_unique<WF_VScopeProcessor>();
        auto gr = std::make_unique<WF_GainReductionProcessor>();
        auto peak = std::make_unique<WF_PeakProcessorStereo>();
        single.setProcessor (scope.get());
        list.setProcessors ({ gr.get() });
        channel.setChannelProcessor (peak.get(), 0);

        for (auto* p : std::initializer_list<WF_DspProcessor*> { scope.get(), gr.get(), peak.get() })
            p->prepare (44100.0, 256, 2);

        scope.reset();
        gr.reset();
        peak.reset();

        for (auto* v : { &single, &list, &channel })
            v->refresh();

        EXPECT_EQ (single.buffers + channel.buffers, 0);
        EXPECT_TRUE (list.buffersOf.empty());
    }

    // The view first: the processor no longer reports to it.
    WF_VScopeProcessor scope;
    {
        RecordingView view;
        view.setProcessor (&scope);
    }
    scope.prepare (48000.0, 512, 2);
    SUCCEED();
}

TEST (WF_MeterView, AViewThatGoesLeavesAnotherViewOfTheSameProcessorAttached)
{
    // Two views of one processor; it reports to the later one. The earlier view going (or
    // turning to another processor) must not cut the later one off.
    for (const auto earlierTurnsAway : { false, true })
    {
        auto scope = std::make_unique<WF_VScopeProcessor>();
        WF_VScopeProcessor other;
        auto earlier = std::make_unique<RecordingView>();
        RecordingView later;
        earlier->setProcessor (scope.get());
        later.setProcessor (scope.get());

        if (earlierTurnsAway)
            earlier->setProcessor (&other);
        else
            earlier.reset();

        scope->prepare (48000.0, 512, 2);
        EXPECT_EQ (later.prepared.fs, 48000.0) << earlierTurnsAway;

        // The processor going is told to the later view, which then polls nothing.
        scope.reset();
        later.refresh();
        EXPECT_EQ (later.buffers, 0);
    }
}

TEST (WF_MeterView, RefreshesOnTheDisplaysVerticalBlankWhileVisible)
{
    juce::Component window;
    window.setBounds (0, 0, 60, 60);
    testing::tolerateXErrors();
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);

    struct CountingView : WF_MeterView
    {
        void advanceTime (double) override { ++ticks; }
        int ticks = 0;
    } view;

    view.setBounds (0, 0, 60, 60);
    view.setVisible (false);
    window.addChildComponent (view);
    EXPECT_FALSE (view.isRefreshAttached());

    view.setVisible (true);
    EXPECT_TRUE (view.isRefreshAttached());
    ASSERT_TRUE (testing::pumpUntil ([&] { return view.ticks >= 3; }));

    view.setVisible (false);
    EXPECT_FALSE (view.isRefreshAttached());
    const auto ticks = view.ticks;
    testing::pumpMessages (5);
    EXPECT_EQ (view.ticks, ticks);
}
