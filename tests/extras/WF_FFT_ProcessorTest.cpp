/*
 * Compares FFT frames with a plain DFT and with levels worked out by hand, then exercises the
 * processor that produces such frames on a worker thread. In the engine tests samples go into a
 * ring, one hop at a time is processed by hand, and pullFrame combines the channels into the
 * caller's buffers, so each frame is predictable. The processor tests push whole blocks instead
 * and call timerCallback themselves, because switching the analyser on or off takes effect on the
 * thread only there.
 */
#include "extras/WF_FFT_Processor.h"

#include "dsp/SineFit.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
/** |X[k]| of the last n samples of `signal`, by the plain DFT, for k < n / 2. */
std::vector<double> dftMagnitudes (const std::vector<float>& signal, size_t end, int n)
{
    std::vector<double> result ((size_t) n / 2);

    for (int k = 0; k < n / 2; ++k)
    {
        std::complex<double> sum;

        for (int i = 0; i < n; ++i)
        {
            // The index may be negative near the start, and those samples count as zero. With end
            // = 16 and n = 64, t runs from -48 to 15. The cast to a signed type keeps the
            // subtraction from wrapping.
            const auto t = (long long) end - n + i;
            const auto x = t >= 0 ? (double) signal[(size_t) t] : 0.0;
            sum += x * std::polar (1.0, -2.0 * testing::pi * k * i / n);
        }

        // The sum is not divided by n, so a unit sine centred on a bin gives n / 2 and a constant
        // c gives c x n.
        result[(size_t) k] = std::abs (sum);
    }

    return result;
}

/** A ring of one source and the engine over it, driven hop by hop without a worker. */
struct EngineRig
{
    EngineRig (int n, std::vector<int> channels, int ringSize = 4096)
        : fifo (ringSize)
    {
        for (const auto c : channels)
            ring.emplace_back (c, ringSize);

        // A new juce::AudioBuffer has undefined contents, so the ring is silenced before use.
        for (auto& r : ring)
            r.clear();

        // The engine reads the ring that write() fills later, so the vector must be complete here
        // and must not be resized afterwards.
        engine = std::make_unique<WF_FFT_FrameEngine> (n, ring);
    }

    /** Writes samples (every channel of source s gets `channelGain[ch]` times the signal). */
    void write (const std::vector<float>& signal, size_t from, int count)
    {
        int s1, n1, s2, n2;
        // The fifo may grant less than count when space is short, and only n1 + n2 samples are
        // then written.
        fifo.prepareToWrite (count, s1, n1, s2, n2);

        for (auto& r : ring)
            for (int ch = 0; ch < r.getNumChannels(); ++ch)
                for (int i = 0; i < n1 + n2; ++i)
                    r.setSample (ch, i < n1 ? s1 + i : s2 + i - n1, (ch == 0 ? 1.0f : 0.5f) * signal[from + (size_t) i]);

        fifo.finishedWrite (n1 + n2);
    }

    // Nothing checks that a full hop is ready, so a test must write at least getHop() samples
    // first.
    void hop()
    {
        int s1, n1, s2, n2;
        fifo.prepareToRead (engine->getHop(), s1, n1, s2, n2);
        engine->processHop (s1, n1, s2, n2);
        fifo.finishedRead (n1 + n2);
    }

    juce::AbstractFifo fifo;
    std::vector<juce::AudioBuffer<float>> ring;
    // Declared after the ring so that it is destroyed before the buffers it reads.
    std::unique_ptr<WF_FFT_FrameEngine> engine;
};
} // namespace

TEST (WF_FFT_Processor, SizeTable)
{
    struct Case
    {
        int index, size;
    };

    // Sizes are 8 shifted left by the index: index 8 gives 8 x 256 = 2048. An index outside 0 to
    // 13 falls back to 8.
    for (const auto& c : { Case { 0, 8 }, Case { 1, 16 }, Case { 2, 32 }, Case { 8, 2048 }, Case { 13, 65536 }, Case { 14, 8 },
                           Case { -1, 8 } })
        EXPECT_EQ (fftSizeForResolutionIndex (c.index), c.size) << c.index;

    WF_FFT_Processor processor (48000.0, { 2 }, 1024);

    // Unlike the free function, the processor ignores a bad index and keeps its size. The two bad
    // ones come first, while the starting size of 2048 still holds.
    for (const auto& c : { Case { 14, 2048 }, Case { -1, 2048 }, Case { 0, 8 }, Case { 13, 65536 }, Case { 5, 256 } })
    {
        processor.setResolutionIndex (c.index);
        EXPECT_EQ (processor.getFftSize(), c.size) << c.index;
    }

    for (int i = 0; i < WF_FFT_Processor::numResolutions; ++i)
        EXPECT_EQ (processor.getEngine (i)->getFftSize(), fftSizeForResolutionIndex (i));

    // Half of the largest size, 65536 / 2, since a frame holds only the bins below n / 2.
    EXPECT_EQ (WF_FFT_Processor::getMaxFrameLength(), 32768);
}

TEST (WF_FFT_FrameEngine, EveryHopGivesTheSpectrumOfTheLastFftSizeSamples)
{
    constexpr int n = 64;
    EngineRig rig (n, { 1 });
    // The hop is the size divided by the overlap, 64 / 4 = 16, so each frame shares 48 samples
    // with the one before.
    rig.engine->setOverlap (4);
    rig.engine->selectWindow (0); // rectangular
    EXPECT_EQ (rig.engine->getHop(), 16);

    std::vector<float> signal (20 * 16);
    juce::Random random (3);

    for (auto& x : signal)
        x = random.nextFloat() - 0.5f;

    std::vector<juce::AudioBuffer<float>> dest (1, juce::AudioBuffer<float> (1, n / 2));

    // Counted from 1 so that hop * 16 is the end of the samples written. The first three frames
    // still reach back into the silence before the signal.
    for (size_t hop = 1; hop <= 20; ++hop)
    {
        rig.write (signal, (hop - 1) * 16, 16);
        rig.hop();
        ASSERT_TRUE (rig.engine->pullFrame (dest, 0));

        const auto expected = dftMagnitudes (signal, hop * 16, n);

        for (int k = 0; k < n / 2; ++k)
            ASSERT_NEAR (dest[0].getSample (0, k), expected[(size_t) k], 1e-4) << "hop " << hop << " bin " << k;
    }

    // No hop since the last pull: nothing new, and the destination is left alone.
    dest[0].setSample (0, 3, 123.0f);
    EXPECT_FALSE (rig.engine->pullFrame (dest, 0));
    EXPECT_EQ (dest[0].getSample (0, 3), 123.0f);
}

TEST (WF_FFT_FrameEngine, ChannelModesCombineAStereoSource)
{
    // Layout 1: a mono source, then a stereo one whose right channel is half the left.
    constexpr int n = 32;
    EngineRig rig (n, { 1, 2 });
    EXPECT_EQ (rig.engine->getSourceLayout(), 1);
    std::vector<float> signal (n);

    for (int i = 0; i < n; ++i)
        signal[(size_t) i] = (float) std::sin (2.0 * testing::pi * 4 * i / n);

    // A bin-centred sine of unit amplitude through the rectangular window: N / 2 in bin 4.
    struct Case
    {
        int mode;
        float mono, stereo;
    };

    // The stereo source has 16 on the left and 8 on the right in bin 4. Mode 2 gives the right
    // channel, mode 3 the mean (16 + 8) / 2 = 12 and mode 4 half the difference (16 - 8) / 2 = 4.
    // A mono source has no difference, hence 0.
    for (const auto& c : { Case { 0, 16, 16 }, Case { 1, 16, 16 }, Case { 2, 16, 8 }, Case { 3, 16, 12 }, Case { 4, 0, 4 } })
    {
        rig.write (signal, 0, n);
        rig.hop();
        std::vector<juce::AudioBuffer<float>> dest (2, juce::AudioBuffer<float> (1, n / 2));
        ASSERT_TRUE (rig.engine->pullFrame (dest, c.mode));
        EXPECT_NEAR (dest[0].getSample (0, 4), c.mono, 1e-4) << c.mode;
        EXPECT_NEAR (dest[1].getSample (0, 4), c.stereo, 1e-4) << c.mode;
        // The sine fits a whole number of cycles into the frame, so nothing leaks into other bins.
        EXPECT_NEAR (dest[0].getSample (0, 7), 0.0f, 1e-4) << c.mode;
    }

    // An unknown mode takes the frame and writes nothing.
    rig.write (signal, 0, n);
    rig.hop();
    std::vector<juce::AudioBuffer<float>> dest (2, juce::AudioBuffer<float> (1, n / 2));
    dest[0].clear();
    EXPECT_FALSE (rig.engine->pullFrame (dest, 5));
    // A valid mode gets nothing either, because the call before has already used up the frame.
    EXPECT_FALSE (rig.engine->pullFrame (dest, 0));
    EXPECT_EQ (dest[0].getSample (0, 4), 0.0f);
}

TEST (WF_FFT_FrameEngine, DestinationsSmallerThanTheFrameAreNotOverrun)
{
    EngineRig rig (256, { 1 });
    std::vector<float> signal (256, 0.25f);
    rig.write (signal, 0, 256);
    rig.hop();

    // The frame has 128 bins but the buffer only 16, so the copy has to stop at the buffer's
    // length.
    std::vector<juce::AudioBuffer<float>> dest (1, juce::AudioBuffer<float> (1, 16));
    ASSERT_TRUE (rig.engine->pullFrame (dest, 0));
    EXPECT_NEAR (dest[0].getSample (0, 0), 64.0f, 1e-3); // DC: 0.25 x 256
}

TEST (WF_FFT_Processor, OnAndOffWithinTheTimerPeriodLeavesTheLastWord)
{
    WF_FFT_Processor processor (48000.0, { 1 }, 1024);
    // The return value is the previous state: false here, true on the next call.
    EXPECT_FALSE (processor.setAnalyserOn (true));
    EXPECT_TRUE (processor.setAnalyserOn (false));
    EXPECT_TRUE (processor.isTimerRunning());

    processor.timerCallback();
    // The callback acts on the last request alone, so the worker is never started, and the timer
    // stops itself.
    EXPECT_FALSE (processor.isTimerRunning());
    EXPECT_FALSE (processor.isThreadRunning());

    processor.setAnalyserOn (true);
    processor.timerCallback();
    EXPECT_TRUE (processor.isThreadRunning());

    processor.setAnalyserOn (false);
    processor.timerCallback();
    EXPECT_FALSE (processor.isThreadRunning());
}

TEST (WF_FFT_Processor, AWorkerWithNothingToDoWaitsInsteadOfSpinning)
{
    WF_FFT_Processor processor (48000.0, { 2 }, 8192);
    processor.setResolutionIndex (13); // hops of 32768: more than the ring will ever hold
    ASSERT_TRUE (processor.setOverlap (2));
    EXPECT_FALSE (processor.setOverlap (3));
    EXPECT_FALSE (processor.setOverlap (0));

    // A full ring that is less than a hop, and nobody pulling frames.
    juce::AudioBuffer<float> block (2, 8191);
    block.clear();
    const juce::AudioBuffer<float>* sources[] { &block };
    processor.pushAudio (sources, 1, 8191);
    EXPECT_EQ (processor.getNumReady(), 8191);

    processor.setAnalyserOn (true);
    processor.timerCallback();
    ASSERT_TRUE (processor.isThreadRunning());

    // It wakes at most every 10 ms: over 100 ms some ten passes, not thousands.
    const auto before = processor.getLoopPasses();
    // Nobody signals this event, so it simply sleeps for 100 ms.
    juce::WaitableEvent().wait (100);
    // The limit of 40 leaves room for extra wake-ups, while a spinning loop would pass it by far.
    EXPECT_LT (processor.getLoopPasses() - before, 40);
    EXPECT_EQ (processor.getNumReady(), 8191);
}

TEST (WF_FFT_Processor, StressWorkerTurnsPushedAudioIntoFramesWhileSizesSwitch)
{
    WF_FFT_Processor processor (48000.0, { 1, 2 }, 16384);
    processor.setResolutionIndex (5); // 256
    processor.setWindowIndex (0);
    processor.setAnalyserOn (true);
    processor.timerCallback();

    // Sized for the largest resolution, so the same buffers fit whichever size is selected below.
    std::vector<juce::AudioBuffer<float>> dest (2, juce::AudioBuffer<float> (1, WF_FFT_Processor::getMaxFrameLength()));
    juce::AudioBuffer<float> mono (1, 256), stereo (2, 256);

    for (int i = 0; i < 256; ++i)
    {
        // Eight whole cycles per block make repeated blocks join without a jump, so a 256-sample
        // window sees the same sine wherever it starts.
        mono.setSample (0, i, (float) std::sin (2.0 * testing::pi * 8 * i / 256));
        stereo.setSample (0, i, 0.5f);
        stereo.setSample (1, i, 0.5f);
    }

    const juce::AudioBuffer<float>* sources[] { &mono, &stereo };
    const int mode = 0;

    // Only waits for a first frame. Its values aren't checked, as the window may still contain
    // silence from before the audio.
    ASSERT_TRUE (testing::pumpUntil ([&]
                                     {
                                         processor.pushAudio (sources, 2, 256);
                                         return processor.pullFrame (dest, mode);
                                     }));

    // The frames come from windows of 256 samples: the sine's 128 in bin 8, DC 128 in bin 0.
    ASSERT_TRUE (testing::pumpUntil ([&]
                                     {
                                         processor.pushAudio (sources, 2, 256);
                                         // The result is ignored on purpose: without a new frame
                                         // the buffers keep the last one and the loop goes on
                                         // pushing.
                                         processor.pullFrame (dest, mode);
                                         return std::abs (dest[0].getSample (0, 8) - 128.0f) < 1e-2f;
                                     }));
    EXPECT_NEAR (dest[1].getSample (0, 0), 128.0f, 1e-2f);

    // Switching size and window while audio flows.
    for (const auto index : { 3, 10, 0, 8 })
    {
        processor.setResolutionIndex (index);
        processor.setWindowIndex (index % 8);
        ASSERT_TRUE (testing::pumpUntil ([&]
                                         {
                                             processor.pushAudio (sources, 2, 256);
                                             return processor.pullFrame (dest, mode);
                                         }));
    }
}
