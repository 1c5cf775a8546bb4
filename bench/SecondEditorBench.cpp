#include "BenchSupport.h"

#include "editor/ORNqAudioProcessorEditor.h"
#include "plugin/ORNqPluginInstance.h"

#include <benchmark/benchmark.h>

#include <memory>

// Opening a second window while one is open reuses the panels' texture and every cached look;
// the first window of the process pays for making them. Both open the same window on the same
// processor, so the ratio is the share of the first opening that is not rendering looks. The
// cached looks live in JUCE's image cache only, so releasing its unused images before each
// first opening makes every one of them cold.

namespace
{
std::unique_ptr<ORNqAudioProcessorEditor> openWindow (ORNqPluginInstance& processor)
{
    return std::make_unique<ORNqAudioProcessorEditor> (processor, processor.getParamsManager());
}

/** Windows open with the analyser off by default; with it on they also lay out the chart. */
void setAnalyser (ORNqPluginInstance& processor, bool on)
{
    processor.getParamsManager().setNonAutomatableValue (nullptr, analyserOnOff, on);
}

void BM_OpenFirstEditor (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    ORNqPluginInstance processor;
    setAnalyser (processor, state.range (0) != 0);

    for (auto _ : state)
    {
        state.PauseTiming();
        juce::ImageCache::releaseUnusedImages();
        state.ResumeTiming();

        auto editor = openWindow (processor);
        benchmark::DoNotOptimize (editor.get());

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

void BM_OpenSecondEditor (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    ORNqPluginInstance processor;
    setAnalyser (processor, state.range (0) != 0);
    auto first = openWindow (processor);

    for (auto _ : state)
    {
        auto editor = openWindow (processor);
        benchmark::DoNotOptimize (editor.get());

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (BM_OpenFirstEditor)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_OpenSecondEditor)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCH_RATIO ("second editor opened vs the first", "BM_OpenSecondEditor/0", "BM_OpenFirstEditor/0", 0.3);
BENCH_RATIO ("second editor opened vs the first, analyser on", "BM_OpenSecondEditor/1", "BM_OpenFirstEditor/1", 0.3);
