#include "extras/WfFftCorrelationProcessor.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
/** Pushes blocks whose samples count 1, 2, 3 ... (channel 1 negated), exact in single
    precision, so a frame shows which stretch of the stream it holds (0 = before the start). */
struct CountingSource
{
    void push (WfFftCorrelationProcessor& p, int n)
    {
        juce::AudioBuffer<float> block (2, n);

        for (int i = 0; i < n; ++i)
        {
            block.setSample (0, i, (float) (next + i));
            block.setSample (1, i, -(float) (next + i));
        }

        p.pushBlock (block);
        next += n;
    }

    long long next = 1;
};

/** Expects the frame to be the N samples that end at `end` (the last one counted), in order. */
void expectFrameEndsAt (const WfFftCorrelationProcessor& p, long long end)
{
    const auto& frame = p.getFrame();
    const auto n = frame.getNumSamples();

    for (int i = 0; i < n; ++i)
    {
        const auto expected = (float) juce::jmax (0LL, end - n + 1 + i);
        ASSERT_EQ (frame.getSample (0, i), expected) << "sample " << i << ", frame ending at " << end;
        ASSERT_EQ (frame.getSample (1, i), -expected) << "sample " << i;
    }
}

/** Gives the audio side's and the consumer's acknowledgements and runs one settings tick. */
void parkAndApply (WfFftCorrelationProcessor& p)
{
    p.pushBlock (juce::AudioBuffer<float> (2, 16));
    p.acknowledgeConsumerPause();
    p.timerCallback();
}
} // namespace

TEST (WfFftCorrelationProcessor, EveryHopCompletesOneWindowHoldingTheLastFftSizeSamples)
{
    WfFftCorrelationProcessor p;
    p.prepare (2, 512);
    ASSERT_EQ (p.getFftSize(), 2048);
    ASSERT_EQ (p.getOverlap(), 4);
    EXPECT_EQ (p.getHop(), 512);
    CountingSource source;
    long long consumed = 0;

    // Hop-sized and odd-sized blocks alike: every hop hands over one complete window.
    for (const auto blockSize : { 512, 300 })
    {
        for (int b = 0; b < 24; ++b)
        {
            source.push (p, blockSize);

            while (true)
            {
                p.requestFrame();

                if (! p.processNextHop())
                    break;

                consumed += p.getHop();
                ASSERT_TRUE (p.isFrameReady());
                expectFrameEndsAt (p, consumed);
            }
        }
    }

    EXPECT_GT (consumed, 8 * 2048);
}

TEST (WfFftCorrelationProcessor, AFrameIsCopiedOnlyOnRequestAndTheWorkBuffersAlternate)
{
    WfFftCorrelationProcessor p;
    p.prepare (2, 512);
    CountingSource source;
    const auto* first = p.getCurrentWorkBuffer();

    source.push (p, 512);
    ASSERT_TRUE (p.processNextHop());
    EXPECT_EQ (p.getFrame().getSample (0, 2047), 0.0f); // nobody asked

    for (int hop = 2; hop <= 7; ++hop)
    {
        source.push (p, 512);
        ASSERT_TRUE (p.processNextHop());
    }

    // Asked after seven hops: the window that the eighth completes.
    p.requestFrame();
    EXPECT_FALSE (p.isFrameReady());
    source.push (p, 512);
    ASSERT_TRUE (p.processNextHop());
    ASSERT_TRUE (p.isFrameReady());
    expectFrameEndsAt (p, 8 * 512);

    const auto* second = p.getCurrentWorkBuffer();
    EXPECT_NE (second, first);
    EXPECT_EQ (second->getNumSamples(), 2 * 2048);
    EXPECT_EQ (second->getNumChannels(), 2);

    p.requestFrame();
    source.push (p, 512);
    ASSERT_TRUE (p.processNextHop());
    EXPECT_EQ (p.getCurrentWorkBuffer(), first);
}

TEST (WfFftCorrelationProcessor, ASettingsChangeWhileTheWorkerIsStoppedIsTaken)
{
    WfFftCorrelationProcessor p;
    p.prepare (2, 512);
    ASSERT_TRUE (p.setOverlap (8));
    EXPECT_TRUE (p.isPauseRequested());

    // The consumer has not answered yet: nothing changes.
    p.pushBlock (juce::AudioBuffer<float> (2, 16));
    p.timerCallback();
    EXPECT_EQ (p.getHop(), 512);

    p.acknowledgeConsumerPause();
    p.timerCallback();
    EXPECT_FALSE (p.isPauseRequested());
    EXPECT_EQ (p.getHop(), 256);
    EXPECT_EQ (p.getNumWindows(), 8);

    // And a second change after the first is taken as well.
    ASSERT_TRUE (p.setOverlap (2));
    parkAndApply (p);
    EXPECT_EQ (p.getHop(), 1024);
}

TEST (WfFftCorrelationProcessor, ChangingTheSizeRebuildsWindowsAndTable)
{
    WfFftCorrelationProcessor p;
    p.prepare (2, 512);
    ASSERT_TRUE (p.setFftSize (1024));
    parkAndApply (p);

    EXPECT_EQ (p.getFftOrder(), 10);
    EXPECT_EQ (p.getFft()->getSize(), 1024);
    EXPECT_EQ (p.getHop(), 256);
    EXPECT_EQ (p.getFrame().getNumSamples(), 1024);
    EXPECT_EQ (p.getCurrentWorkBuffer()->getNumSamples(), 2048);

    // The Hann table of the new size: 0.5 - 0.5 cos (2 pi i / (N - 1)), not normalised.
    const auto& table = p.getWindowTable();
    ASSERT_EQ (table.size(), 1024u);

    for (const auto i : { 0, 100, 511, 1023 })
        EXPECT_NEAR (table[(size_t) i], 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / 1023.0), 1e-6);

    ASSERT_TRUE (p.setWindowType (juce::dsp::WindowingFunction<float>::rectangular));
    parkAndApply (p);

    for (const auto v : p.getWindowTable())
        ASSERT_EQ (v, 1.0f);

    // The new framing still completes one window per hop.
    CountingSource source;

    for (int hop = 1; hop <= 6; ++hop)
    {
        source.push (p, 256);
        p.requestFrame();
        ASSERT_TRUE (p.processNextHop());
        expectFrameEndsAt (p, hop * 256);
    }
}

TEST (WfFftCorrelationProcessor, OnlyPowerOfTwoDivisorsAreAcceptedAsOverlap)
{
    WfFftCorrelationProcessor p;
    p.prepare (2, 512);

    for (const auto bad : { 0, -4, 3, 6, 12, 4096 })
        EXPECT_FALSE (p.setOverlap (bad)) << bad;

    for (const auto bad : { 0, 1000, 3072, 8, 131072 })
        EXPECT_FALSE (p.setFftSize (bad)) << bad;

    EXPECT_FALSE (p.isPauseRequested());
    EXPECT_EQ (p.getHop(), 512);

    for (const auto good : { 1, 2, 16, 2048 })
    {
        ASSERT_TRUE (p.setOverlap (good)) << good;
        parkAndApply (p);
        EXPECT_EQ (p.getHop(), 2048 / good);
    }

    // Shrinking the size below the window count takes the count down with it.
    ASSERT_TRUE (p.setFftSize (16));
    parkAndApply (p);
    EXPECT_EQ (p.getOverlap(), 16);
    EXPECT_EQ (p.getHop(), 1);
}

TEST (WfFftCorrelationProcessor, WorkerFramesAudioAndTakesChangesWhileRunning)
{
    WfFftCorrelationProcessor p;
    p.prepare (2, 256);
    CountingSource source;

    // The timer runs on this thread too, so the audio side and the consumer answer only
    // while the pause lasts and nothing is pushed once a change is applied.
    const auto settle = [&p]
    {
        return testing::pumpUntil ([&p]
                                   {
                                       if (p.isPauseRequested())
                                       {
                                           p.pushBlock (juce::AudioBuffer<float> (2, 1));
                                           p.acknowledgeConsumerPause();
                                       }

                                       return ! p.isPauseRequested();
                                   });
    };

    p.setThreadOn (true);
    ASSERT_TRUE (settle());
    ASSERT_TRUE (p.isThreadRunning());

    // What was pushed before the last change, which emptied the windows: hops count from there.
    long long offset = 0;

    const auto takeFrames = [&] (int frames)
    {
        for (int f = 0; f < frames; ++f)
        {
            p.requestFrame();
            ASSERT_TRUE (testing::pumpUntil ([&]
                                             {
                                                 if (p.getFreeSpace() >= 256)
                                                     source.push (p, 256);

                                                 return p.isFrameReady();
                                             }));

            // Some N consecutive samples that end on a hop boundary.
            const auto& frame = p.getFrame();
            const auto n = frame.getNumSamples();
            const auto last = (long long) frame.getSample (0, n - 1);
            EXPECT_EQ ((last - offset) % p.getHop(), 0);

            for (int i = 1; i < n; ++i)
            {
                if (frame.getSample (0, i - 1) != 0.0f)
                {
                    ASSERT_EQ (frame.getSample (0, i), frame.getSample (0, i - 1) + 1.0f);
                }
            }
        }
    };

    takeFrames (20);

    // A change while running: the worker parks, the audio side and the consumer answer.
    ASSERT_TRUE (p.setOverlap (2));
    ASSERT_TRUE (settle());
    EXPECT_EQ (p.getHop(), 1024);
    offset = source.next - 1;
    takeFrames (10);

    // Stopping the worker with a change pending still applies the change.
    ASSERT_TRUE (p.setWindowType (juce::dsp::WindowingFunction<float>::triangular));
    p.setThreadOn (false);
    ASSERT_TRUE (settle());
    EXPECT_FALSE (p.isThreadRunning());
    EXPECT_EQ (p.getWindowType(), (int) juce::dsp::WindowingFunction<float>::triangular);
}
