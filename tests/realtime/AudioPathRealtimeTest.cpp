/*
 * Drives the plugin's processBlock the way a host would and checks that the audio thread neither
 * allocates, frees nor locks. The fixture prepares one instance and resets the interposer's
 * counters; a scenario then changes parameters outside the mark, runs blocks inside it and ends
 * with expectClean. Most scenarios do this on a single thread, while one keeps blocks running on a
 * second thread as settings change. Two also check that the output stays finite, for odd block
 * lengths and after not-a-number input.
 */
#include "plugin/ORNqPluginInstance.h"
#include "support/MessagePump.h"
#include "support/RealtimeInterposer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int preparedBlock = 512;

/** A prepared stereo processor fed a sine; every processBlock call runs marked as the audio
    callback, and a scenario passes when nothing was counted. */
class AudioPathRealtimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<ORNqPluginInstance>();
        params().setAutomatableValue (nullptr, channelLinked, 0.0f);
        processor->setRateAndBufferSizeDetails (sampleRate, preparedBlock);
        processor->prepareToPlay (sampleRate, preparedBlock);

        // Room for the largest block any scenario passes, allocated before counting.
        buffer.setSize (2, 4 * preparedBlock);
        // Last in the set-up, so counts left by an earlier test in the same process do not reach
        // this one.
        testing::resetRealtimeCounts();
    }

    void TearDown() override
    {
        processor->releaseResources();
        processor.reset();
    }

    ORNqParamsManager& params() { return processor->getParamsManager(); }

    void set (int id, float value) { params().setAutomatableValue (nullptr, id, value); }

    void fill (int numSamples)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, 0.5f * (float) std::sin (phase + 0.07 * i + ch));

        // Carries the sine on across calls: after 512 samples the phase has grown by 35.84, which
        // is where sample 512 would have been, so block edges add no jump of their own.
        phase += 0.07 * numSamples;
    }

    /** One block of the given length, processed in place inside the marked region. */
    void process (int numSamples)
    {
        fill (numSamples);
        processMarked (numSamples);
    }

    // Apart from process() so that a scenario can supply its own samples; process() would
    // overwrite them with the sine.
    void processMarked (int numSamples)
    {
        // A view of the buffer's first samples, made before the mark: the host's buffer.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, numSamples);
        // Declared after the view, so it is destroyed first and the view's own clean-up falls
        // outside the counted region.
        const testing::ScopedAudioCallback inCallback;
        processor->processBlock (block, midi);
    }

    // Processing is in place, so this reads the last block's output. Pass the length just
    // processed: samples beyond it are left from earlier, longer blocks.
    bool outputIsFinite (int numSamples) const
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;

        return true;
    }

    void expectClean()
    {
        const auto counts = testing::getRealtimeCounts();
        EXPECT_EQ (counts.allocations, 0u) << "allocations on the audio thread";
        EXPECT_EQ (counts.frees, 0u) << "frees on the audio thread";
        EXPECT_EQ (counts.locks, 0u) << "mutex locks on the audio thread";
    }

    std::unique_ptr<ORNqPluginInstance> processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double phase = 0.0;
};
} // namespace

TEST_F (AudioPathRealtimeTest, SteadyBlocks)
{
    set (dspHpfSlopeCh1, 24.0f);
    set (dspLpfSlopeCh1, 12.0f);
    set (dspHpfSlopeCh2, 12.0f);
    set (dspLpfSlopeCh2, 24.0f);

    for (int i = 0; i < 200; ++i)
        process (preparedBlock);

    expectClean();
}

TEST_F (AudioPathRealtimeTest, SlopesChangeOffTwelveTwentyFourOff)
{
    // The order takes in all six changes between two different slopes: 0 to 12, 12 to 24, 24 to 0,
    // 0 to 24, 24 to 12 and 12 to 0.
    for (auto slope : { 0.0f, 12.0f, 24.0f, 0.0f, 24.0f, 12.0f, 0.0f })
    {
        for (auto id : { dspHpfSlopeCh1, dspHpfSlopeCh2, dspLpfSlopeCh1, dspLpfSlopeCh2 })
            set (id, slope);

        // Long enough for every cross-fade to end and the steady processor to take over.
        for (int i = 0; i < 6; ++i)
            process (preparedBlock);
    }

    expectClean();
}

TEST_F (AudioPathRealtimeTest, NewCutoffEveryBlock)
{
    set (dspHpfSlopeCh1, 24.0f);
    set (dspLpfSlopeCh1, 24.0f);

    for (int i = 0; i < 100; ++i)
    {
        // Over the 100 blocks the high-pass cutoff climbs from 20 to 416 and the low-pass cutoff
        // falls from 20000 to 5150, so no two blocks share a setting.
        set (dspHpfFrequencyCh1, 20.0f + 4.0f * (float) i);
        set (dspLpfFrequencyCh1, 20000.0f - 150.0f * (float) i);
        process (preparedBlock);
    }

    expectClean();
}

TEST_F (AudioPathRealtimeTest, AuditionOnAndOff)
{
    params().setNonAutomatableValue (nullptr, auditingOption, true);

    for (int band = 1; band <= 6; ++band)
    {
        params().setNonAutomatableValue (nullptr, filterAuditionLeft, band);

        for (int i = 0; i < 4; ++i)
            process (preparedBlock);

        params().setNonAutomatableValue (nullptr, filterAuditionLeft, 0);

        for (int i = 0; i < 4; ++i)
            process (preparedBlock);
    }

    // Here the option goes off while a band is still selected, unlike the loop above, which
    // returns the selection to 0 first.
    params().setNonAutomatableValue (nullptr, filterAuditionRight, 5);
    process (preparedBlock);
    params().setNonAutomatableValue (nullptr, auditingOption, false);
    process (preparedBlock);

    expectClean();
}

TEST_F (AudioPathRealtimeTest, SettingsChangedFromAnotherThreadWhileBlocksRun)
{
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // The thread has its own audio and MIDI buffers, so the processor and the two atomics are all
    // that both threads touch.
    juce::AudioBuffer<float> audio (2, preparedBlock);

    std::thread audioThread ([&]
                             {
                                 juce::MidiBuffer threadMidi;

                                 while (! stop.load())
                                 {
                                     for (int ch = 0; ch < 2; ++ch)
                                         for (int i = 0; i < preparedBlock; ++i)
                                             audio.setSample (ch, i, 0.25f * (float) std::sin (0.03 * i));

                                     const testing::ScopedAudioCallback inCallback;
                                     processor->processBlock (audio, threadMidi);
                                     blocks.fetch_add (1);
                                 }
                             });

    params().setNonAutomatableValue (nullptr, auditingOption, true);

    for (int i = 0; i < 400; ++i)
    {
        const auto ch = i % 2;
        // Adding ch to a Ch1 id relies on the Ch2 id following it directly. The differing divisors
        // keep the settings from changing in step: i = 100 gives channel 0 a high-pass at 60 with
        // slope 0, a low-pass at 15000 with slope 24, audition 0 and the link on.
        set (dspHpfFrequencyCh1 + ch, 20.0f + (float) (i % 48) * 10.0f);
        set (dspHpfSlopeCh1 + ch, (float) ((i / 3) % 3) * 12.0f);
        set (dspLpfFrequencyCh1 + ch, 20000.0f - (float) (i % 19) * 1000.0f);
        set (dspLpfSlopeCh1 + ch, (float) ((i / 5) % 3) * 12.0f);
        params().setNonAutomatableValue (nullptr, filterAuditionLeft + ch, (i / 7) % 7);
        set (channelLinked, (float) ((i / 11) % 2));

        if (i % 50 == 0)
            testing::pumpMessages();

        std::this_thread::yield();
    }

    // Every change above must have met running blocks, not an idle audio thread.
    const auto target = blocks.load() + 20;

    // One block may already be under way when the target is taken, so at least 19 start after the
    // last change.
    while (blocks.load() < target)
        std::this_thread::yield();

    stop.store (true);
    // Joined before the counts are read, so they are final and the captured locals outlive the
    // thread.
    audioThread.join();

    expectClean();
}

TEST_F (AudioPathRealtimeTest, BlocksSmallerAndLargerThanPrepared)
{
    set (dspHpfSlopeCh1, 12.0f);
    set (dspLpfSlopeCh2, 24.0f);

    for (auto size : { 1, 7, 64, 511, preparedBlock, 1000, 4 * preparedBlock })
    {
        // Gives each size a cutoff of its own, such as 107 for 7 samples and 200 for 1000, so a
        // change is pending when the length changes.
        set (dspHpfFrequencyCh1, (float) (100 + size % 300));

        for (int i = 0; i < 4; ++i)
        {
            process (size);
            ASSERT_TRUE (outputIsFinite (size)) << size;
        }
    }

    expectClean();
}

TEST_F (AudioPathRealtimeTest, BlockOfNotANumbers)
{
    set (dspHpfSlopeCh1, 24.0f);
    set (dspLpfSlopeCh1, 12.0f);
    set (dspHpfSlopeCh2, 12.0f);

    // Lets the filters run on normal input first, so the bad block meets state already in use.
    for (int i = 0; i < 4; ++i)
        process (preparedBlock);

    buffer.clear();

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < preparedBlock; ++i)
            buffer.setSample (ch, i, std::numeric_limits<float>::quiet_NaN());

    processMarked (preparedBlock);

    // A cutoff change right after makes the next blocks run the per-sample transition.
    set (dspHpfFrequencyCh1, 300.0f);

    for (int i = 0; i < 6; ++i)
    {
        process (preparedBlock);
        // The input is finite again here, so a not-a-number in the output must come from state
        // kept inside the processor.
        EXPECT_TRUE (outputIsFinite (preparedBlock)) << "block " << i << " after the not-a-numbers";
    }

    expectClean();
}
