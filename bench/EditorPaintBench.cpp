/*
 * Paints the complete editor into an image at two window scales and compares the times. Both
 * benchmarks share one function that builds a processor and its editor, switches optional layers
 * on, sets the scale and only then enters the timed loop, so construction and layout are not
 * measured.
 */
#include "BenchSupport.h"

#include "editor/ORNqAudioProcessorEditor.h"
#include "plugin/ORNqPluginInstance.h"

#include <benchmark/benchmark.h>

// Painting the whole window, all layers, at the largest scale against the same window at 1.0:
// the cost should grow with the pixels (4x), not faster.

namespace
{
void paintWindow (benchmark::State& state, double scale)
{
    // Declared first so that it outlives the processor and the editor, which are destroyed before
    // it.
    const juce::ScopedJuceInitialiser_GUI gui;
    ORNqPluginInstance processor;
    ORNqAudioProcessorEditor editor (processor, processor.getParamsManager());
    auto& registry = processor.getParamsManager();
    registry.setNonAutomatableValue (nullptr, snapshotVisible, true);
    registry.setNonAutomatableValue (nullptr, analyserOnOff, true);
    registry.setNonAutomatableValue (nullptr, hintsVisible, true);
    registry.setNonAutomatableValue (nullptr, scaleFactor, scale);

    // Sized from the editor, so the scale has to be set before this line.
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
}

void BM_EditorPaintScale100 (benchmark::State& state) { paintWindow (state, 1.0); }
void BM_EditorPaintScale200 (benchmark::State& state) { paintWindow (state, 2.0); }
} // namespace

BENCHMARK (BM_EditorPaintScale100)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorPaintScale200)->Unit (benchmark::kMillisecond);
// Twice the width and height is four times the pixels, so cost in step with the pixels gives 4.0;
// the target leaves 0.5 above that.
BENCH_RATIO ("window paint at scale 2.0 vs 1.0", "BM_EditorPaintScale200", "BM_EditorPaintScale100", 4.5);
