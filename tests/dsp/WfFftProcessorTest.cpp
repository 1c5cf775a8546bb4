/*
 * Drives the analyser processor through a rig that plays both host and chart: blocks are pushed
 * into the FIFO, a worker thread turns them into frames of y values, and the chart builder takes
 * each frame with a pull. Settings and filter plots are posted from the message thread and take
 * effect later, so the tests push audio or pump messages until a condition holds instead of
 * asserting straight after a call. The plot double and its log show who deletes a plot and when.
 * The remaining tests cover the order of host calls: plots handed over before a prepare, switching
 * off, and destruction while the worker runs.
 */
#include "dsp/AnalyserRig.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using testing::AnalyserRig;
using testing::fillBinSine;
using testing::pumpUntil;
using Frame = std::vector<juce::AudioBuffer<float>>;

/** Adds a constant number of dB to every bin and channel; records where it is deleted. */
struct OffsetPlot : WfFilterSpectralPlot
{
    // The log is kept apart from the plot so that it can still be read after the plot has been
    // deleted. The fields are atomic because the plot can be updated on the worker while the test
    // thread reads them.
    struct Log
    {
        std::atomic<int> updates { 0 };
        std::atomic<bool> destroyed { false };
        std::atomic<bool> destroyedOnMessageThread { false };
        std::atomic<bool> updatingWhenDestroyed { false };
        std::atomic<bool> updating { false };
    };

    OffsetPlot (float offset, Log& l, int sleepMs = 0) : offsetDb (offset), log (l), updateSleepMs (sleepMs) {}

    ~OffsetPlot() override
    {
        // The destroyed flag is stored last: a thread that sees it set can rely on the two values
        // before it being final.
        log.destroyedOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        log.updatingWhenDestroyed = log.updating.load();
        log.destroyed = true;
    }

    // A flat curve: every bin of every channel gets the same offset, so a level read from a frame
    // is the tone's own level plus offsetDb. The result is the number of points, half the FFT
    // size.
    int computeCurve (double, int fftSize, Curves& curvesPerChannel, Curves&) override
    {
        for (auto& c : curvesPerChannel)
            c.assign ((size_t) fftSize / 2, offsetDb);

        return fftSize / 2;
    }

    void updateCurves (Curves&, Curves&) override
    {
        // The flag stays up for the whole update, sleep included, so a destructor running at the
        // same time on another thread would find it set.
        log.updating = true;

        if (updateSleepMs > 0)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (updateSleepMs));
            markDirty(); // keeps the worker coming back
        }

        ++log.updates;
        log.updating = false;
    }

    float offsetDb;
    Log& log;
    int updateSleepMs;
};

auto toneAt (int bin, int fftSize, float amplitude)
{
    // The start position is the absolute sample index of the block, which keeps the sine
    // continuous from one block to the next. Everything is captured by value, so the returned
    // filler can outlive this call.
    return [=] (Frame& blocks, int64_t start)
    {
        for (auto& b : blocks)
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                fillBinSine (b.getWritePointer (ch), b.getNumSamples(), start, bin, fftSize, amplitude);
    };
}

auto levelNear (int bin, double db, double tolerance = 0.05)
{
    // Frames hold y coordinates, so the value is turned back into dB before comparing. Only the
    // first channel of the first source is looked at.
    return [=] (const Frame& frame) { return std::abs (AnalyserRig::levelAtY (frame[0].getSample (0, bin)) - db) < tolerance; };
}

/** Lets the worker finish what is queued and takes a frame it may still have made: no new
    frame can come after this until more audio is pushed. */
void settle (AnalyserRig& rig)
{
    // With less than one hop queued the worker has nothing left to start on, but a frame may
    // already be finished, hence the pull that follows. A failing ASSERT here leaves only this
    // helper; the calling test goes on.
    ASSERT_TRUE (pumpUntil ([&] { return rig.processor.getNumQueuedSamples() < rig.processor.getHopSize(); }));
    rig.builder->pullFrame();
    ASSERT_FALSE (rig.processor.hasNewFrame());
}

bool allOnClipLine (AnalyserRig& rig, const Frame& frame)
{
    // The comparison is exact on purpose: a blanked bin is expected to be set to the clip line,
    // not merely to come near it. Only the first channel of the first source is checked.
    for (int k = 0; k < rig.fftSize() / 2; ++k)
        if (frame[0].getSample (0, k) != rig.clipY())
            return false;

    return true;
}
} // namespace

TEST (WfFftProcessor, ResolutionIndexGivesTheFftOrder)
{
    // Indices 1 to 13 give the index plus 3, so 7 gives order 10, a 1024-point FFT. Outside that
    // range the result is 3, not the nearest valid order: 14 gives 3, not 16.
    for (const auto& [index, order] : { std::pair { 1, 4 }, { 7, 10 }, { 13, 16 }, { 0, 3 }, { 14, 3 }, { -1, 3 } })
        EXPECT_EQ (fftOrderForResolutionIndex (index), order) << index;
}

TEST (WfFftProcessor, SourceLayoutIsClassifiedByChannelCounts)
{
    struct Case
    {
        std::vector<int> channels;
        int layout;
    };

    // All mono gives 0, all stereo 1 and a mix of the two 2. A source with no channels or with
    // three gives 3, and so does an empty list.
    for (const auto& c : { Case { { 1, 1 }, 0 }, Case { { 2, 2 }, 1 }, Case { { 1, 2 }, 2 }, Case { { 2, 3 }, 3 },
                           Case { { 0 }, 3 }, Case { {}, 3 }, Case { { 1 }, 0 } })
    {
        FftSourceList list;

        for (auto ch : c.channels)
            list.sources.push_back ({ true, ch, true });

        EXPECT_EQ (WfFftProcessor::classifySourceLayout (list), c.layout);
    }
}

TEST (WfFftProcessor, FifoHoldsTwiceTheLongerOfHopAndHostBlock)
{
    struct Case
    {
        int fftOrder, overlapOrder, block, hop, capacity;
    };

    // The hop is the FFT size shifted right by the overlap order: 2048 >> 1 = 1024. The capacity
    // is twice the larger of hop and block, so the second case follows its block, 2 * 4096 = 8192,
    // and the other two follow their hop.
    for (const auto c : { Case { 11, 1, 512, 1024, 2048 }, Case { 11, 0, 4096, 2048, 8192 }, Case { 9, 3, 32, 64, 128 } })
    {
        AnalyserRig rig;
        rig.prepare ({ 2, 2 }, c.fftOrder, 48000.0, c.block, c.overlapOrder);
        EXPECT_EQ (rig.processor.getHopSize(), c.hop);
        EXPECT_EQ (rig.processor.getFifoCapacity(), c.capacity);

        // Off, the analyser queues zeros; a full FIFO drops the end of a block.
        std::vector<juce::AudioBuffer<float>> blocks (2, juce::AudioBuffer<float> (2, c.block));

        // Enough blocks to overfill the FIFO whatever the block size: in the first case 2 * 2048 /
        // 512 + 2 = 10 blocks, or 5120 samples for 2048 places.
        for (int i = 0; i < 2 * c.capacity / c.block + 2; ++i)
            rig.processor.pushAudio (blocks, c.block);

        // One place stays free, so 2048 places hold 2047 samples: three whole blocks of 512 and
        // the first 511 samples of the fourth.
        EXPECT_EQ (rig.processor.getNumQueuedSamples(), c.capacity - 1);
    }
}

TEST (WfFftProcessor, PrepareWithoutSourcesNeverAsksForAPause)
{
    WfFftProcessor processor;
    processor.prepareToPlay (44100.0, {});
    processor.setFftOrder (12);
    processor.setAnalyserOn (true);

    EXPECT_EQ (processor.getNumSources(), 0);
    EXPECT_FALSE (processor.isPauseRequested());
    EXPECT_FALSE (processor.isTimerRunning());
    // With no sources there is nothing to pause, yet the requested order is kept: 1 << 12 = 4096.
    EXPECT_EQ (processor.getFftSize(), 4096);
}

TEST (WfFftProcessor, SettingsPostedWhileOffWaitUntilTheAnalyserIsSwitchedOn)
{
    AnalyserRig rig;
    rig.prepare ({ 1 }, 10);
    ASSERT_EQ (rig.fftSize(), 1024);
    ASSERT_FALSE (rig.processor.isThreadRunning());

    rig.processor.setFftOrder (12);
    rig.processor.setWindowType (2);
    EXPECT_TRUE (rig.processor.isPauseRequested());

    // Neither a worker nor a chart acknowledges while off: every tick leaves them pending.
    for (int i = 0; i < 5; ++i)
        rig.processor.timerCallback();

    // Two sizes are in play: the rig reports the one in use, still 1024, and the processor the one
    // requested, already 4096.
    EXPECT_EQ (rig.fftSize(), 1024);
    EXPECT_EQ (rig.processor.getFftSize(), 4096);

    rig.processor.setAnalyserOn (true);
    // One tick after switching on is enough to apply the pending settings, clear the pause request
    // and start the worker.
    rig.processor.timerCallback();

    EXPECT_EQ (rig.fftSize(), 4096);
    EXPECT_FALSE (rig.processor.isPauseRequested());
    EXPECT_TRUE (rig.processor.isThreadRunning());
}

TEST (WfFftProcessor, WorkerTurnsPushedAudioIntoFramesAndNeverWritesThePublishedOne)
{
    AnalyserRig rig;
    rig.prepare ({ 1 }, 10, 48000.0, 256, 1);
    ASSERT_TRUE (rig.startWorker());

    const auto n = rig.fftSize();
    ASSERT_TRUE (rig.pushUntilFrame (toneAt (40, n, 1.0f), levelNear (40, 0.0)));

    // Without this, a frame still in the making could be waiting, and the next steps would not
    // start from a known published frame.
    settle (rig);
    // The address shows whether the buffers were swapped, the deep copy whether the samples were
    // touched. Both are needed, since a write into the published buffer would leave its address
    // unchanged.
    const auto* published = &rig.processor.getPublishedFrame();
    juce::AudioBuffer<float> copy;
    copy.makeCopyOf (published->front());

    // Without a pull the worker writes one frame, into the other buffer, and waits.
    std::vector<juce::AudioBuffer<float>> blocks (1, juce::AudioBuffer<float> (1, rig.blockSize));

    ASSERT_TRUE (pumpUntil ([&]
                            {
                                toneAt (90, n, 1.0f) (blocks, rig.samplePosition);
                                // The position moves on with each block so that the tone has no
                                // phase jumps.
                                rig.samplePosition += rig.blockSize;
                                rig.processor.pushAudio (blocks, rig.blockSize);
                                return rig.processor.hasNewFrame();
                            }));

    // Eight blocks are 2048 samples, four hops of 512, which gives the worker input for more
    // frames while the finished one is still not taken.
    for (int i = 0; i < 8; ++i)
        rig.processor.pushAudio (blocks, rig.blockSize);

    ASSERT_EQ (&rig.processor.getPublishedFrame(), published);

    for (int k = 0; k < n / 2; ++k)
        ASSERT_EQ (published->front().getSample (0, k), copy.getSample (0, k)) << k;

    // The new tone shows only once the chart takes the frame.
    rig.builder->pullFrame();
    EXPECT_NE (&rig.processor.getPublishedFrame(), published);
    // A smaller y is a higher level, so the new tone at bin 90 has to lie more than 20 units above
    // its place in the old frame.
    EXPECT_LT (rig.processor.getPublishedFrame().front().getSample (0, 90), copy.getSample (0, 90) - 20.0f);
}

TEST (WfFftProcessor, StoppedFramesDropToTheClipLineAfterAboutTwoHops)
{
    struct Case
    {
        int fftOrder;
        double rate;
        double staleMs; // the longer of 200 ms and two hops
    };

    // A 65536-point hop at 44.1 kHz lasts 1.49 s, much longer than 12 blanks.
    for (const auto c : { Case { 9, 48000.0, 200.0 }, Case { 16, 44100.0, 2000.0 * 65536.0 / 44100.0 } })
    {
        AnalyserRig rig;
        rig.prepare ({ 1 }, c.fftOrder, c.rate, 512, 0);
        ASSERT_TRUE (rig.startWorker());
        ASSERT_TRUE (rig.pushUntilFrame (toneAt (64, rig.fftSize(), 1.0f), levelNear (64, 0.0)));
        settle (rig);

        const auto taken = rig.clockMs;
        const auto pullAt = [&] (double ms)
        {
            while (rig.clockMs < taken + ms)
            {
                // Steps of one 60 Hz blank on the rig's own clock, with the last one shortened to
                // land exactly on the target. No real time has to pass.
                rig.clockMs = juce::jmin (rig.clockMs + 1000.0 / 60.0, taken + ms);
                rig.builder->pullFrame();
            }
        };

        // The limit is bracketed by 20 ms on each side: at 180 ms the tone must still stand, at
        // 220 ms it must be gone. The second call carries on from where the first left the clock.
        pullAt (c.staleMs - 20.0);
        EXPECT_TRUE (levelNear (64, 0.0) (rig.processor.getPublishedFrame())) << "order " << c.fftOrder;

        pullAt (c.staleMs + 20.0);
        EXPECT_TRUE (allOnClipLine (rig, rig.processor.getPublishedFrame())) << "order " << c.fftOrder;
    }
}

TEST (WfFftProcessor, ProviderCurveIsAddedToItsSourceOnly)
{
    AnalyserRig rig;
    rig.prepare ({ 1, 1 }, 10, 48000.0, 512, 1);
    ASSERT_TRUE (rig.startWorker());

    OffsetPlot::Log log;
    // The raw pointer is kept only to compare identities; ownership goes to the processor on the
    // next line.
    auto* plot = new OffsetPlot (6.0f, log);
    rig.processor.setFilterSpectralPlot (std::unique_ptr<WfFilterSpectralPlot> (plot), 0);
    EXPECT_EQ (rig.builder->getFilterSpectralPlot(), plot);

    // A tone at -12 dB: source 0 reads it 6 dB higher, source 1 (a placeholder) as it is.
    const auto toneDb = 20.0 * std::log10 (0.25);
    // 0.25 is about -12.04 dB, so source 0 must read about -6.04 dB. The loop keeps pushing until
    // a frame carries the offset, since the plot is not in use the moment it is handed over.
    ASSERT_TRUE (rig.pushUntilFrame (toneAt (100, rig.fftSize(), 0.25f), levelNear (100, toneDb + 6.0, 0.02)));
    EXPECT_NEAR (AnalyserRig::levelAtY (rig.processor.getPublishedFrame()[1].getSample (0, 100)), toneDb, 0.02);
    EXPECT_EQ (rig.processor.getFilterSpectralPlots()[0], plot);
    EXPECT_TRUE (rig.processor.getFilterSpectralPlots()[1]->isPlaceholderPlot());
    EXPECT_EQ (rig.processor.getFilterSpectralPlots()[1]->getPointCount(), 0);
    EXPECT_GE (log.updates.load(), 1);
}

TEST (WfFftProcessor, ReplacedProviderIsDeletedOnTheMessageThread)
{
    AnalyserRig rig;
    rig.prepare ({ 1 }, 9, 48000.0, 512, 0);
    ASSERT_TRUE (rig.startWorker());

    OffsetPlot::Log first, second;
    auto* plot = new OffsetPlot (3.0f, first);
    rig.processor.setFilterSpectralPlot (std::unique_ptr<WfFilterSpectralPlot> (plot), 0);
    // Waits until the first plot is really in use. Otherwise the second could replace one that was
    // still waiting, which is a different path.
    ASSERT_TRUE (rig.pushUntilFrame (toneAt (50, rig.fftSize(), 0.5f), [&] (const Frame&)
                                     { return rig.processor.getFilterSpectralPlots()[0] == plot; }));

    rig.processor.setFilterSpectralPlot (std::make_unique<OffsetPlot> (0.0f, second), 0);
    // The condition ignores the frame: audio is pushed only to keep the worker and the message
    // loop going until the old plot has been deleted.
    ASSERT_TRUE (rig.pushUntilFrame (toneAt (50, rig.fftSize(), 0.5f), [&] (const Frame&) { return first.destroyed.load(); }));
    EXPECT_TRUE (first.destroyedOnMessageThread);
    EXPECT_FALSE (second.destroyed);

    // None puts a placeholder back.
    rig.processor.setFilterSpectralPlot (nullptr, 0);
    ASSERT_TRUE (rig.pushUntilFrame (toneAt (50, rig.fftSize(), 0.5f), [&] (const Frame&) { return second.destroyed.load(); }));
    EXPECT_TRUE (second.destroyedOnMessageThread);
    EXPECT_TRUE (rig.processor.getFilterSpectralPlot()->isPlaceholderPlot());
}

TEST (WfFftProcessor, ProviderForAMissingSourceIsDeletedAndUninstalledOnesIgnoreMarkDirty)
{
    AnalyserRig rig;
    rig.prepare ({ 1 }, 9);

    OffsetPlot::Log log;
    // The only valid source index is 0, so index 1 has no place to go. The deletion happens within
    // the call: nothing is pumped before the check.
    rig.processor.setFilterSpectralPlot (std::make_unique<OffsetPlot> (1.0f, log), 1);
    EXPECT_TRUE (log.destroyed);
    EXPECT_TRUE (rig.processor.getFilterSpectralPlot()->isPlaceholderPlot());

    OffsetPlot::Log loose;
    // A plot that was never handed to a processor can still be prepared, with 512 / 2 = 256
    // points, but marking it dirty leads to no update.
    OffsetPlot unattached (1.0f, loose);
    unattached.markDirty();
    unattached.prepare (48000.0, 512, 2);
    EXPECT_EQ (unattached.getPointCount(), 256);
    EXPECT_EQ (loose.updates.load(), 0);
}

TEST (WfFftProcessor, ProviderHandedOverBeforeAPrepareIsStillInstalled)
{
    AnalyserRig rig;
    rig.prepare ({ 1 }, 10, 48000.0, 512, 0);

    OffsetPlot::Log log;
    auto* plot = new OffsetPlot (6.0f, log);
    // No worker has run yet, so the plot is still waiting when the second prepare comes and has to
    // be carried across it.
    rig.processor.setFilterSpectralPlot (std::unique_ptr<WfFilterSpectralPlot> (plot), 0);

    // The host prepares again (same sources) before the worker ever ran.
    rig.prepare ({ 1 }, 10, 48000.0, 512, 0);
    ASSERT_TRUE (rig.startWorker());
    ASSERT_TRUE (rig.pushUntilFrame (toneAt (100, rig.fftSize(), 0.25f), levelNear (100, 20.0 * std::log10 (0.25) + 6.0, 0.02)));
    EXPECT_EQ (rig.processor.getFilterSpectralPlots()[0], plot);
}

TEST (WfFftProcessor, ProviderHandedOverBeforeTheFirstPrepareWaitsForTheSources)
{
    AnalyserRig rig;

    // A host that restores a session, and so connects the unit, before it starts audio.
    OffsetPlot::Log log;
    auto* plot = new OffsetPlot (6.0f, log);
    rig.processor.setFilterSpectralPlot (std::unique_ptr<WfFilterSpectralPlot> (plot), 0);
    EXPECT_FALSE (log.destroyed);
    EXPECT_EQ (rig.processor.getFilterSpectralPlot(), plot);

    // One beyond the sources the host then prepares is dropped with the prepare.
    OffsetPlot::Log beyond;
    // Before a prepare the number of sources is unknown, so index 1 is accepted for now and found
    // to be out of range only when one source is prepared.
    rig.processor.setFilterSpectralPlot (std::make_unique<OffsetPlot> (1.0f, beyond), 1);

    rig.prepare ({ 1 }, 10, 48000.0, 512, 0);
    ASSERT_TRUE (rig.startWorker());
    ASSERT_TRUE (rig.pushUntilFrame (toneAt (100, rig.fftSize(), 0.25f), levelNear (100, 20.0 * std::log10 (0.25) + 6.0, 0.02)));
    EXPECT_EQ (rig.processor.getFilterSpectralPlots()[0], plot);
    // The deletion need not have happened when prepare returns, so messages are pumped until it
    // has.
    EXPECT_TRUE (pumpUntil ([&] { return beyond.destroyed.load(); }));
}

TEST (WfFftProcessor, SwitchingOffStopsTheWorkerAndDetachingStopsItEvenBeforeTheOffApplies)
{
    AnalyserRig rig;
    rig.prepare ({ 1 }, 9);
    ASSERT_TRUE (rig.startWorker());

    rig.processor.setAnalyserOn (false);
    // Switching off is applied from the message loop, so the worker ends only while messages are
    // being pumped.
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.processor.isThreadRunning(); }));
    EXPECT_FALSE (rig.processor.isPauseRequested());

    ASSERT_TRUE (rig.startWorker());
    rig.processor.setAnalyserOn (false); // pending: no tick has run
    // No message is dispatched between switching off and this reset, so the worker is still alive
    // and detaching the builder itself has to stop it.
    rig.builder.reset();
    EXPECT_FALSE (rig.processor.isThreadRunning());
    EXPECT_EQ (rig.processor.getChartBuilder(), nullptr);
}

TEST (WfFftProcessor, DestructorWaitsForARunningWorker)
{
    // Both are declared outside the inner block so that they outlast the rig: the log is read, and
    // the builder used, after the processor has gone.
    OffsetPlot::Log log;
    std::unique_ptr<WfFftChartBuilder> survivor;

    {
        auto rig = std::make_unique<AnalyserRig>();
        rig->prepare ({ 1 }, 9, 48000.0, 512, 0);
        ASSERT_TRUE (rig->startWorker());

        // A provider whose updates keep the worker busy for a while each time.
        rig->processor.setFilterSpectralPlot (std::make_unique<OffsetPlot> (0.0f, log, 5), 0);
        // Three updates show that the worker keeps coming back for 5 ms at a time, which makes it
        // likely to be inside an update when the processor is destroyed.
        ASSERT_TRUE (rig->pushUntilFrame (toneAt (10, rig->fftSize(), 0.5f), [&] (const Frame&) { return log.updates.load() >= 3; }));
        ASSERT_TRUE (rig->processor.isThreadRunning());

        // The processor goes while its worker runs; the builder outlives it.
        survivor = std::move (rig->builder);
        rig.reset();
    }

    EXPECT_TRUE (log.destroyed);
    EXPECT_FALSE (log.updatingWhenDestroyed);
    // A pull and a destruction with no processor left: the builder must not reach for the one it
    // was made with.
    survivor->pullFrame();
    survivor.reset();
}
