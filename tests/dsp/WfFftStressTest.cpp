/*
 * Runs the analyser under load from several threads at once and checks that it neither stalls nor
 * yields paths with non-finite bounds. One thread pushes audio, a second prepares the processor
 * again at random times, and the message thread alternates between dispatching timers, the chart's
 * pull among them, and changing a random setting. At the end the preparing thread is stopped first
 * and the audio thread last, because the final check needs audio to bring new frames.
 */
#include "dsp/WfFftChartBuilder.h"
#include "dsp/WfFftProcessor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <thread>

namespace
{
/** How long the threads run: short in the everyday test run, longer when asked for
    (the thread-sanitizer run sets WFVORN_STRESS_MS). */
int stressMilliseconds()
{
    // Text that is not a number reads as 0, and the lower limit of 100 ms then applies.
    if (const auto* text = std::getenv ("WFVORN_STRESS_MS"))
        return juce::jmax (100, std::atoi (text));

    return 1500;
}

/** A provider whose curve changes on every update. */
struct WobblePlot : WfFilterSpectralPlot
{
    // Sizes the curves for the FFT in use. The update below fills what it finds here and never
    // resizes.
    int computeCurve (double, int fftSize, Curves& curvesPerChannel, Curves&) override
    {
        for (auto& c : curvesPerChannel)
            c.assign ((size_t) fftSize / 2, 0.0f);

        return fftSize / 2;
    }

    void updateCurves (Curves& curvesPerChannel, Curves&) override
    {
        phase += 0.1f;

        for (auto& c : curvesPerChannel)
            for (size_t i = 0; i < c.size(); ++i)
                c[i] = 3.0f * std::sin (phase + (float) i * 0.01f);
    }

    float phase = 0.0f;
};

/** The analyser view's vertical blank: pulls a frame at about 60 Hz and checks the paths. */
struct ChartSide : juce::Timer
{
    explicit ChartSide (WfFftChartBuilder& b) : builder (b) {}

    void timerCallback() override
    {
        // Has to come before the pull, which takes the frame and so clears what is being counted.
        if (processor != nullptr && processor->hasNewFrame())
            ++newFrames;

        builder.pullFrame();

        for (const auto& path : builder.getPaths())
        {
            const auto bounds = path.getBounds();

            // Any NaN or infinity in the bounds counts the path as bad. Counting instead of
            // asserting keeps the timer running, and the total is checked once at the end.
            if (! std::isfinite (bounds.getX()) || ! std::isfinite (bounds.getBottom()))
                ++badPaths;
        }
    }

    WfFftChartBuilder& builder;
    WfFftProcessor* processor = nullptr;
    std::atomic<int> newFrames { 0 };
    // A plain int is enough: the timer callback and the final check both run on the message
    // thread.
    int badPaths = 0;
};

// Two sources, the first with the input channels and the second with the output channels. The
// block size given here must cover the blocks pushed later.
FftSourceList makeSources (int inputChannels, int outputChannels, int block)
{
    FftSourceList list;
    list.sources = { { true, inputChannels, true }, { false, outputChannels, true } };
    list.sampleRate = 48000;
    list.maximumBlockSize = block;
    return list;
}
} // namespace

TEST (WfFftStress, SettingsAudioWorkerAndChartSideRunTogether)
{
    constexpr int block = 256;
    WfFftProcessor processor;
    auto builder = std::make_unique<WfFftChartBuilder> (processor);
    ChartSide chart (*builder);
    chart.processor = &processor;

    // The host never prepares while a block is processed; the harness gives the same promise.
    std::mutex hostLock;
    processor.prepareToPlay (48000.0, makeSources (2, 2, block));
    builder->setFrequencyRange (10.0f, 35000.0f);
    builder->setSize (800, 200);
    processor.setAnalyserOn (true);
    chart.startTimerHz (60);

    // Two flags, because the threads end at different times: the host stops before the final check
    // and the audio only after it.
    std::atomic<bool> running { true }, hostRunning { true };
    std::atomic<int> pushes { 0 };

    std::thread audio ([&]
                       {
                           // The blocks keep two sources of two channels throughout, while the
                           // host thread prepares one or two channels per source, so the pushed
                           // and the prepared channel counts often differ.
                           std::vector<juce::AudioBuffer<float>> blocks (2, juce::AudioBuffer<float> (2, block));
                           juce::Random noise (1);
                           double phase = 0.0;

                           while (running)
                           {
                               for (auto& b : blocks)
                                   for (int i = 0; i < block; ++i)
                                   {
                                       phase += 0.05;
                                       b.setSample (0, i, (float) std::sin (phase));
                                       b.setSample (1, i, noise.nextFloat() - 0.5f);
                                   }

                               {
                                   // The lock covers the push alone. Sleeping while holding it
                                   // would keep the host thread from preparing.
                                   const std::lock_guard<std::mutex> host (hostLock);
                                   processor.pushAudio (blocks, block);
                               }

                               ++pushes;
                               // Below 2 ms between blocks, while 256 samples at 48 kHz last about
                               // 5.3 ms: audio arrives faster than real time and presses on the
                               // FIFO.
                               std::this_thread::sleep_for (std::chrono::microseconds (noise.nextInt (2000)));
                           }
                       });

    // The host prepares again now and then, from a thread of its own.
    std::thread host ([&]
                      {
                          juce::Random choice (3);

                          while (hostRunning)
                          {
                              // Waits 50 to 299 ms before taking the lock, so the audio thread
                              // runs freely between two prepares.
                              std::this_thread::sleep_for (std::chrono::milliseconds (50 + choice.nextInt (250)));
                              const std::lock_guard<std::mutex> hostHoldsAudio (hostLock);
                              processor.prepareToPlay (48000.0, makeSources (1 + choice.nextInt (2), 1 + choice.nextInt (2), block));
                          }
                      });

    // A fixed seed repeats the order of the random choices, though not how the threads interleave.
    juce::Random random (42);
    const auto end = juce::Time::getMillisecondCounterHiRes() + stressMilliseconds();

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        // Timers fire only in here, so each setting below falls between chart pulls, never in the
        // middle of one.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1 + random.nextInt (30));

        // The draw is 0 to 15, and 15 has no case of its own, so it reaches the default.
        switch (random.nextInt (16))
        {
            // Orders 4 to 14, that is FFT sizes from 16 to 16384.
            case 0: processor.setFftOrder (4 + random.nextInt (11)); break;
            case 1: processor.setOverlapOrder (random.nextInt (4)); break;
            case 2: processor.setWindowType (random.nextInt (8)); break;
            case 3: processor.setAnalysisMode (random.nextInt (7)); break;
            case 4: processor.setAnalyserOn (random.nextInt (4) != 0); break;
            // The lower end stays below -20 and the upper end at -5 or above, so the range is
            // never empty or reversed.
            case 5: builder->setLevelRange (-120.0f + random.nextFloat() * 100.0f, random.nextFloat() * 10.0f - 5.0f); break;
            case 6: builder->setTilt (random.nextFloat() * 9.0f - 4.5f); break;
            case 7: builder->setSpeed (random.nextFloat()); break;
            case 8: builder->setFreeze (random.nextBool()); break;
            case 9: builder->setSourceVisible (random.nextInt (2), random.nextInt (3) != 0); break;
            case 10: builder->clear(); break;
            case 11:
                // Half the time a new plot goes in, otherwise null puts the placeholder back, for
                // either of the two sources.
                if (random.nextBool())
                    processor.setFilterSpectralPlot (std::make_unique<WobblePlot>(), random.nextInt (2));
                else
                    processor.setFilterSpectralPlot (nullptr, random.nextInt (2));
                break;
            case 12:
                if (auto* plot = processor.getFilterSpectralPlot())
                    plot->markDirty();
                break;
            case 13: processor.setOverlapOrder (random.nextInt (3)); break;
            case 14: builder->setSize (200 + random.nextInt (1200), 50 + random.nextInt (300)); break;
            default: builder->setFrequencyRange (10.0f + random.nextFloat() * 20.0f, 20000.0f + random.nextFloat() * 20000.0f); break;
        }
    }

    // No prepare may come after this point, so the settings made next are not disturbed from
    // outside.
    hostRunning = false;
    host.join();

    // Whatever the random settings left, switching on with mode 0 brings frames back.
    processor.setFftOrder (11);
    processor.setAnalysisMode (0);
    processor.setAnalyserOn (true);
    builder->setSourceVisible (0, true);
    const auto before = chart.newFrames.load();
    // More than three new frames, since a single one could be left over from before. Audio is
    // still being pushed, as the worker needs it to make them.
    EXPECT_TRUE (testing::pumpUntil ([&] { return chart.newFrames.load() > before + 3; }, 20000));

    running = false;
    audio.join();
    chart.stopTimer();

    EXPECT_GT (pushes.load(), 0);
    EXPECT_EQ (chart.badPaths, 0);
}
