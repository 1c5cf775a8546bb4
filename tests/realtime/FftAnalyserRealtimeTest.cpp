#include "dsp/AnalyserRig.h"
#include "support/RealtimeInterposer.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using testing::AnalyserRig;
using Frame = std::vector<juce::AudioBuffer<float>>;

/** A provider that, once installed, marks the FFT worker as a real-time thread for the
    rest of its life, so that the interposer counts what the worker's frame passes do. */
struct MarkingPlot : WfFilterSpectralPlot
{
    void updateCurves (Curves&, Curves&) override
    {
        thread_local std::unique_ptr<testing::ScopedAudioCallback> mark;

        if (mark == nullptr)
            mark = std::make_unique<testing::ScopedAudioCallback>();

        marked = true;
    }

    std::atomic<bool> marked { false };
};

Frame stereoBlocks (int channels, int size)
{
    return Frame (2, juce::AudioBuffer<float> (channels, size));
}

void fillTone (Frame& blocks, int64_t start)
{
    for (auto& b : blocks)
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            testing::fillBinSine (b.getWritePointer (ch), b.getNumSamples(), start, 37 + ch, 1024, 0.5f);
}

/** Pushes one block inside the marked region. */
void pushMarked (AnalyserRig& rig, Frame& blocks)
{
    fillTone (blocks, rig.samplePosition);
    rig.samplePosition += rig.blockSize;
    const testing::ScopedAudioCallback inCallback;
    rig.processor.pushAudio (blocks, rig.blockSize);
}
} // namespace

TEST (FftAnalyserRealtime, PushAudioAllocatesNothingAndLocksOnlyToWakeTheWorker)
{
    AnalyserRig rig;
    rig.prepare ({ 2, 2 }, 10, 48000.0, 512, 1);
    auto blocks = stereoBlocks (2, rig.blockSize);

    // No worker runs yet: nothing to wake, so no lock at all, paused or not.
    testing::resetRealtimeCounts();

    for (int i = 0; i < 50; ++i)
        pushMarked (rig, blocks);

    EXPECT_TRUE (testing::getRealtimeCounts().isClean());

    ASSERT_TRUE (rig.startWorker());
    testing::resetRealtimeCounts();
    auto pushes = 0;

    // One hop per push: at most one wake-up, and so one event lock, per push. A count of
    // pushes, not a deadline: a loaded machine takes longer, never fewer.
    for (; pushes < 300; ++pushes)
    {
        pushMarked (rig, blocks);
        rig.builder->pullFrame();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    const auto counts = testing::getRealtimeCounts();
    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.frees, 0u);
    EXPECT_LE (counts.locks, (uint64_t) pushes);
    EXPECT_GT (counts.locks, 0u) << "the worker was never woken";

    // A settings change pauses the audio side: dropped blocks touch nothing.
    rig.processor.setWindowType (2);
    rig.processor.pushAudio (blocks, rig.blockSize); // acknowledges
    testing::resetRealtimeCounts();

    for (int i = 0; i < 20 && rig.processor.isPauseRequested(); ++i)
        pushMarked (rig, blocks);

    EXPECT_TRUE (testing::getRealtimeCounts().isClean());
}

class FftWorkerRealtime : public ::testing::TestWithParam<int>
{
};

TEST_P (FftWorkerRealtime, FramePassesAllocateNothingAfterTheFirstFrame)
{
    AnalyserRig rig;
    rig.prepare ({ 2, 2 }, GetParam(), 48000.0, 1024, 1);
    ASSERT_TRUE (rig.startWorker());

    auto* plot = new MarkingPlot();
    rig.processor.setFilterSpectralPlot (std::unique_ptr<WfFilterSpectralPlot> (plot), 0);

    const auto generate = [] (Frame& b, int64_t start) { fillTone (b, start); };
    auto frames = 0;

    // A 65536-point frame under the sanitizers and the interposer takes seconds on a loaded
    // machine: the wait is for the frames, however long they take.
    constexpr int framesTimeoutMs = 180000;
    ASSERT_TRUE (rig.pushUntilFrame (generate, [&] (const Frame&) { return plot->marked && ++frames >= 3; }, framesTimeoutMs));

    // From here on only the marked worker is counted; the test thread is not marked.
    testing::resetRealtimeCounts();
    frames = 0;
    ASSERT_TRUE (rig.pushUntilFrame (generate, [&] (const Frame&) { return ++frames >= 10; }, framesTimeoutMs));

    const auto counts = testing::getRealtimeCounts();
    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.frees, 0u);
}

// The largest sizes are the ones whose real-only transform would take its scratch from the heap.
INSTANTIATE_TEST_SUITE_P (FftOrders, FftWorkerRealtime, ::testing::Values (8, 12, 15, 16));

TEST (FftAnalyserRealtime, ChartFramesAllocateNothingAfterTheFirst)
{
    AnalyserRig rig;
    rig.prepare ({ 2, 2 }, 16, 48000.0, 512, 1);
    rig.builder->setSize (2664, 600);

    auto input = rig.makeInput();
    auto frame = rig.makeFrame();

    for (auto& b : input)
        testing::fillBinSine (b.getWritePointer (0), b.getNumSamples(), 0, 1234, rig.fftSize(), 0.5f);

    rig.processor.getFrameFunction() (frame, input);
    rig.builder->buildFrame (frame);

    testing::resetRealtimeCounts();

    for (const auto freeze : { false, true, false })
    {
        rig.builder->setFreeze (freeze); // reinstalls the ballistics outside the marked part

        const testing::ScopedAudioCallback marked;

        for (int i = 0; i < 5; ++i)
        {
            rig.clockMs += 1000.0 / 60.0;
            rig.builder->buildFrame (frame);
        }
    }

    EXPECT_TRUE (testing::getRealtimeCounts().isClean());
    EXPECT_FALSE (rig.builder->getPaths()[0].isEmpty());
}
