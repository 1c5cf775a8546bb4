/*
 * Runs the analyser with a marked thread pushing audio without pause while the test thread
 * switches resolution and window and pulls frames. After each switch a frame has to arrive before
 * the next one, so pushing, the worker and pulling all meet the new settings. The counters are
 * read once the pushing thread has been joined.
 */
#include "extras/WF_FFT_Processor.h"
#include "support/MessagePump.h"
#include "support/RealtimeInterposer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The second analyser: its audio side allocates nothing while the size and
// the window are switched under them.
TEST (WF_FFT_ProcessorRealtime, SwitchingSizeAndWindowAllocatesNothingOnTheAudioSide)
{
    WF_FFT_Processor processor (48000.0, { 1, 2 }, 65536 * 2 + 1);
    processor.setOverlap (4);
    processor.setAnalyserOn (true);
    processor.timerCallback();
    ASSERT_TRUE (processor.isThreadRunning());

    std::atomic<bool> stop { false };
    std::atomic<int> pushes { 0 };

    // A stand-in audio thread, marked for its whole life, pushing 512-sample blocks.
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> mono (1, 512), stereo (2, 512);
                           juce::Random random (5);

                           for (auto* b : { &mono, &stereo })
                               for (int ch = 0; ch < b->getNumChannels(); ++ch)
                                   for (int i = 0; i < 512; ++i)
                                       b->setSample (ch, i, random.nextFloat() - 0.5f);

                           // Same order as the channel counts given to the constructor: mono
                           // first, then stereo.
                           const juce::AudioBuffer<float>* sources[] { &mono, &stereo };
                           // Made after the buffers are allocated and filled, and destroyed before
                           // them, so neither their allocation nor their release is counted.
                           const testing::ScopedAudioCallback marked;

                           while (! stop)
                           {
                               processor.pushAudio (sources, 2, 512);
                               ++pushes;
                               std::this_thread::yield();
                           }
                       });

    std::vector<juce::AudioBuffer<float>> dest (2, juce::AudioBuffer<float> (1, WF_FFT_Processor::getMaxFrameLength()));
    const int mode = 3;
    // The pushing thread may already be running, and pushes is not reset with the counters, so the
    // lock limit below can only be looser than the pushes counted, never tighter.
    testing::resetRealtimeCounts();

    for (const auto index : { 13, 2, 10, 0, 7, 13, 8 })
    {
        processor.setResolutionIndex (index);
        // The window index wraps at 8, so 13 gives 5 and 10 gives 2. Going from 2 to 10 therefore
        // changes the resolution alone.
        processor.setWindowIndex (index % 8);
        ASSERT_TRUE (testing::pumpUntil ([&] { return processor.pullFrame (dest, mode); }, 20000)) << index;
    }

    stop = true;
    audio.join();

    const auto counts = testing::getRealtimeCounts();
    EXPECT_GT (pushes.load(), 0);
    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.frees, 0u);
    EXPECT_LE (counts.locks, (uint64_t) pushes.load()); // at most waking the worker
}
