/*
 * Runs a whole plugin instance and its analyser view under load from two threads for a limited
 * time. One thread feeds random blocks to processBlock while the test's own thread rewrites
 * parameters, triggers frames by hand and pumps messages. Both work on the same instance, so setup
 * ends before the audio thread starts, and the drawn paths are read after it has been joined.
 */
#include "chart/VORNq_FftAnalyserView.h"
#include "chart/VORNq_FilterSpectralPlot.h"
#include "core/ORNqParamCatalogue.h"
#include "plugin/ORNqPluginInstance.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
int stressMilliseconds()
{
    // Text that holds no number reads as 0 and so gives the 100 ms minimum, as "50" does; "5000"
    // runs for five seconds.
    if (const auto* text = std::getenv ("WFVORN_STRESS_MS"))
        return juce::jmax (100, std::atoi (text));

    return 1500;
}
} // namespace

// The message thread changes analyser settings and the EQ the overlay models while the audio
// thread pushes blocks, the worker computes frames and the overlay, and the chart takes frames.
TEST (AnalyserViewStressTest, settingsModelsAudioWorkerAndChartTogether)
{
    ORNqPluginInstance instance;
    auto& params = instance.getParamsManager();
    instance.setRateAndBufferSizeDetails (48000.0, 512);
    instance.prepareToPlay (48000.0, 512);

    VORNq_FftAnalyserView view (instance.getAnalyser(), &params);
    view.setBounds (0, 0, 800, 300);
    params.setNonAutomatableValue (nullptr, isConnected, true);
    params.setNonAutomatableValue (nullptr, analyserOnOff, true);
    // A failed ASSERT leaves the test at once, so this one has to come before the thread starts:
    // destroying a joinable std::thread ends the process.
    ASSERT_NE (dynamic_cast<VORNq_FilterSpectralPlot*> (instance.getAnalyser().getFilterSpectralPlot()), nullptr);

    std::atomic<bool> stop { false };
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> block (2, 512);
                           juce::MidiBuffer midi;
                           juce::Random random (1);

                           while (! stop.load())
                           {
                               // processBlock works in place, so the block is refilled each round
                               // instead of feeding the last output back in.
                               for (int ch = 0; ch < 2; ++ch)
                                   for (int i = 0; i < 512; ++i)
                                       block.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);

                               instance.processBlock (block, midi);
                               std::this_thread::yield();
                           }
                       });

    const auto end = juce::Time::getMillisecondCounterHiRes() + stressMilliseconds();
    int step = 0;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        ++step;
        params.setAutomatableValue (nullptr, loBoostCh1, (float) (step % 11));
        params.setAutomatableValue (nullptr, hiCutKHzCh2, step % 2 == 0 ? 5000.0f : 20000.0f);
        params.setAutomatableValue (nullptr, gainCh1, (float) (step % 7));

        if (step % 5 == 0)
            params.setNonAutomatableValue (nullptr, analyserZoom, step % 10 == 0 ? -60.0 : -100.0);

        // At step 13 the slope becomes 13 % 7 - 3 = 3, at step 26 it becomes 2; it stays within -3
        // to 3.
        if (step % 13 == 0)
            params.setNonAutomatableValue (nullptr, analyserSlope, (double) (step % 7 - 3));

        if (step % 29 == 0)
            params.setNonAutomatableValue (nullptr, analyserResolution, step % 58 == 0 ? 7 : 9);

        // The connection drops at step 82 and returns at step 123, so frames are also requested
        // while disconnected.
        if (step % 41 == 0)
            params.setNonAutomatableValue (nullptr, isConnected, step % 82 != 0);

        view.onVerticalBlank();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    stop = true;
    audio.join();

    // Every drawn point stays a finite number: no half-computed overlay reached a frame.
    for (const auto& path : view.getChartBuilder().getPaths())
        for (juce::PathFlatteningIterator it (path); it.next();)
            ASSERT_TRUE (std::isfinite (it.y2));

    params.setNonAutomatableValue (nullptr, analyserOnOff, false);
    testing::pumpMessages();
}
