#include "BenchSupport.h"

#include "chart/ChartPanel.h"
#include "core/ORNqParamCatalogue.h"
#include "core/WfParamsManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// One frame of the EQ chart while a handle is dragged (the drag step that rebuilds the section's
// and the channel's curves, then a paint with the dragged fill, the handle's ring and its value
// box), against one paint of the same chart at rest with the pointer over the window.

namespace
{
constexpr int chartWidth = 1332;
constexpr int chartHeight = 420;

void ensureJuce()
{
    // Never destroyed: JUCE's own statics may already be gone when the process exits.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
}

struct PlainHostParameter : juce::AudioProcessorParameter
{
    float getValue() const override { return 0.0f; }
    void setValue (float) override {}
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int) const override { return "P"; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String&) const override { return 0.0f; }
};

/** A registry holding the product's defaults, a few knobs turned, and the chart laid out. */
struct BenchChart
{
    BenchChart()
    {
        for (int id = 0; id < numAutomatableParams; ++id)
        {
            hostParameters.push_back (std::make_unique<PlainHostParameter>());
            registry.addAutomatableParameter (hostParameters.back().get());
            registry.setAutomatableValue (nullptr, id, (float) getParamDefaultValue (id));
        }

        for (int id = 0; id < numNonAutomatableParams; ++id)
            registry.addNonAutomatableParameter (getNonAutomatableDefault (id));

        registry.setAutomatableValue (nullptr, loBoostCh1, 5.0f);
        registry.setAutomatableValue (nullptr, hiBoostCh1, 4.0f);
        registry.setAutomatableValue (nullptr, hiBoostKHzCh1, 8000.0f);
        registry.setAutomatableValue (nullptr, dspHpfSlopeCh1, 12.0f);
        registry.setAutomatableValue (nullptr, dspHpfFrequencyCh1, 60.0f);

        panel = std::make_unique<ChartPanel> (&registry);
        panel->setFrequencyRange (10.0f, 35000.0f);
        panel->setDecibelRange (-20.0f, 20.0f);
        panel->setBounds (0, 0, chartWidth, chartHeight);
        registry.setNonAutomatableValue (nullptr, mouseOverEditor, true);
        registry.setNonAutomatableValue (nullptr, mouseOverFilter, 16);
        panel->getGraphRoot().finishAnimation();
    }

    ~BenchChart()
    {
        panel.reset();
    }

    void paint()
    {
        canvas.clear (canvas.getBounds());
        juce::Graphics g (canvas);
        panel->paintEntireComponent (g, true);
    }

    std::vector<std::unique_ptr<PlainHostParameter>> hostParameters;
    WfParamsManager registry { nullptr };
    std::unique_ptr<ChartPanel> panel;
    juce::Image canvas { juce::Image::ARGB, chartWidth, chartHeight, true };
};

void BM_ChartPaintIdle (benchmark::State& state)
{
    ensureJuce();
    BenchChart chart;

    for (auto _ : state)
    {
        chart.paint();
        benchmark::DoNotOptimize (chart.canvas.getPixelAt (600, 200));
    }
}

void BM_ChartPaintDragging (benchmark::State& state)
{
    ensureJuce();
    BenchChart chart;
    auto& root = chart.panel->getGraphRoot();
    chart.registry.setNonAutomatableValue (nullptr, mouseDragFilter, 16);
    root.finishAnimation();

    const auto start = juce::Point<float> (900.0f, 150.0f);
    root.beginHandleDrag (16, start);
    int step = 0;

    for (auto _ : state)
    {
        // Up and down by a few pixels: every frame moves the Hi Boost level and frequency.
        const float offset = (float) (step++ % 40) - 20.0f;
        root.dragHandle (16, start + juce::Point<float> (offset * 2.0f, offset));
        chart.paint();
        benchmark::DoNotOptimize (chart.canvas.getPixelAt (600, 200));
    }

    root.endHandleDrag (16);
}
} // namespace

BENCHMARK (BM_ChartPaintIdle)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ChartPaintDragging)->Unit (benchmark::kMicrosecond);

BENCH_RATIO ("EQ chart frame during a handle drag, to the chart painted at rest", "BM_ChartPaintDragging", "BM_ChartPaintIdle", 2.0);
