#include "BenchSupport.h"

#include "editor/ORNqAudioProcessorEditor.h"
#include "plugin/ORNqPluginInstance.h"

#include <benchmark/benchmark.h>

#include <memory>

// Opening a second window while one is open reuses the panels' texture and every cached look;
// the first window of the process pays for making them. Both open the same window on the same
// processor, so the ratio is the share of the first opening that is not rendering looks.

namespace
{
std::unique_ptr<ORNqAudioProcessorEditor> openWindow (ORNqPluginInstance& processor)
{
    return std::make_unique<ORNqAudioProcessorEditor> (processor, processor.getParamsManager());
}

void BM_OpenFirstEditor (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    ORNqPluginInstance processor;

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

BENCHMARK (BM_OpenFirstEditor)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_OpenSecondEditor)->Unit (benchmark::kMillisecond);
BENCH_RATIO ("second editor opened vs the first", "BM_OpenSecondEditor", "BM_OpenFirstEditor", 0.3);
