/*
 * Times two parts of the chart, each next to its own baseline. For the curves, one value set in
 * the registry drives the panel's update, and the baseline calls rebuildPaths on the nodes
 * directly. For the analyser, a prepared processor and a view are fed a ready-made frame, so no
 * audio or transform is timed, and the baseline fills an image of the same size. The registry has
 * to hold its parameters before a panel or view is built on it.
 */
#include "BenchSupport.h"

#include "chart/ChannelGraphNode.h"
#include "chart/ChartPanel.h"
#include "chart/VORNq_FftAnalyserView.h"
#include "core/ORNqParamCatalogue.h"
#include "core/WfParamsManager.h"
#include "dsp/WfFftProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// The chart's update after one knob change (only the touched section and its channel are
// recomputed), against rebuilding every curve node of both channels; and one analyser frame of
// the view (path build and paint) against one vertical gradient fill of the same area.

namespace
{
void ensureJuce()
{
    static juce::ScopedJuceInitialiser_GUI juce;
}

// A host parameter that ignores what it is set to; the values the chart works from live in the
// registry.
struct PlainParameter : juce::AudioProcessorParameter
{
    float getValue() const override { return 0.0f; }
    void setValue (float) override {}
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int) const override { return "P"; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String&) const override { return 0.0f; }
};

// The registry is given raw pointers to the parameters. Members are destroyed in reverse order, so
// with the registry declared last it goes first, while those pointers are still valid.
struct BenchRegistry
{
    BenchRegistry()
    {
        for (int id = 0; id < numAutomatableParams; ++id)
        {
            parameters.push_back (std::make_unique<PlainParameter>());
            registry.addAutomatableParameter (parameters.back().get());
            registry.setAutomatableValue (nullptr, id, (float) getParamDefaultValue (id));
        }

        for (int id = 0; id < numNonAutomatableParams; ++id)
            registry.addNonAutomatableParameter (getNonAutomatableDefault (id));
    }

    std::vector<std::unique_ptr<PlainParameter>> parameters;
    WfParamsManager registry { nullptr };
};

// The registry is a base class, so it is filled before the panel is built on it and is destroyed
// after the panel.
struct BenchPanel : BenchRegistry
{
    BenchPanel()
    {
        panel = std::make_unique<ChartPanel> (&registry);
        panel->setFrequencyRange (10.0f, 35000.0f);
        panel->setDecibelRange (-20.0f, 20.0f);
        panel->setBounds (0, 0, 1332, 420);
    }

    ~BenchPanel() { panel.reset(); }

    std::unique_ptr<ChartPanel> panel;
};

void BM_ChartKnobChange (benchmark::State& state)
{
    ensureJuce();
    BenchPanel chart;
    int step = 0;

    // The value runs from 0 to 9.9 in steps of 0.1 and wraps: step 99 gives 9.9 and step 100 gives
    // 0 again. Two successive iterations therefore set different values, so each one is a real
    // change to the knob.
    for (auto _ : state)
        chart.registry.setAutomatableValue (nullptr, loBoostCh1, (float) (step++ % 100) * 0.1f);
}

// The baseline for a knob change: it goes round the registry and asks each node for its paths, so
// the work does not depend on which value changed.
void BM_ChartRebuildAllNodes (benchmark::State& state)
{
    ensureJuce();
    BenchPanel chart;
    auto* channels = chart.panel->getGraphRoot().getChannelSwitch();

    for (auto _ : state)
    {
        for (int c = 0; c < channels->getNumChannels(); ++c)
        {
            auto* channel = channels->getChannel (c);

            for (int i = 0; i < channel->getNumChildNodes(); ++i)
                channel->getChildNode (i)->rebuildPaths();

            channel->rebuildPaths();
        }
    }
}

//==============================================================================
constexpr int frameWidth = 2664;
constexpr int frameHeight = 600;

void BM_VerticalGradientFill (benchmark::State& state)
{
    ensureJuce();
    juce::Image canvas (juce::Image::ARGB, frameWidth, frameHeight, true);

    for (auto _ : state)
    {
        // Made inside the loop, as in the analyser benchmark, so that both sides of the ratio pay
        // for setting up a context.
        juce::Graphics g (canvas);
        // Both end points have x = 0, so the colour changes only with y, over the full height of
        // the image.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3b4b60), 0, 0, juce::Colour (0xff223247), 0, (float) frameHeight, false));
        g.fillAll();
        benchmark::DoNotOptimize (canvas.getPixelAt (10, 10));
    }
}

void BM_AnalyserViewFrame (benchmark::State& state)
{
    ensureJuce();
    BenchRegistry r;
    WfFftProcessor processor;
    FftSourceList list;
    // Two sources of two channels each; the frame built further down has one buffer for each of
    // them, with the same number of channels.
    list.sources.push_back ({ true, 2, true });
    list.sources.push_back ({ false, 2, true });
    list.sampleRate = 48000;
    list.maximumBlockSize = 512;
    processor.setFftOrder (11);
    processor.prepareToPlay (48000.0, list);

    auto view = std::make_unique<VORNq_FftAnalyserView> (processor, &r.registry);
    view->setBounds (0, 0, frameWidth, frameHeight);
    // No message loop runs here to fire the timer, so its callback is called by hand. It applies
    // the pending settings, and must come before the applied FFT size is read to size the buffers.
    processor.timerCallback();

    // A frame of pink-ish levels: every bin of both sources, falling with frequency.
    const int n = processor.getAppliedFftSize();
    std::vector<juce::AudioBuffer<float>> frame;

    for (int s = 0; s < 2; ++s)
    {
        // Each channel has 2 * n samples for an FFT of n points. Bin i gets half the clip height
        // plus i % 97, so the level rises by 1 per bin and drops back after 96: bin 96 adds 96,
        // bin 97 adds 0.
        frame.emplace_back (2, 2 * n);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 2 * n; ++i)
                frame.back().setSample (ch, i, view->getChartBuilder().getClipY() * 0.5f + (float) (i % 97));
    }

    juce::Image canvas (juce::Image::ARGB, frameWidth, frameHeight, true);

    for (auto _ : state)
    {
        // The same frame is built again each time, and only the view's own paint runs, over
        // whatever the last iteration left on the canvas.
        view->getChartBuilder().buildFrame (frame);
        juce::Graphics g (canvas);
        view->paint (g);
        benchmark::DoNotOptimize (canvas.getPixelAt (10, 10));
    }

    // The view was given the processor and the registry by reference and pointer, so it goes
    // before either of them.
    view.reset();
}
} // namespace

BENCHMARK (BM_ChartKnobChange)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ChartRebuildAllNodes)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_VerticalGradientFill)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_AnalyserViewFrame)->Unit (benchmark::kMicrosecond);

// With these targets, an update of 35 us against a rebuild of 100 us gives 0.35 and still passes,
// since a ratio equal to its target counts as met.
BENCH_RATIO ("EQ chart update after one knob change, to rebuilding every node of both channels", "BM_ChartKnobChange",
             "BM_ChartRebuildAllNodes", 0.35);
BENCH_RATIO ("Analyser frame of the view at 2664 x 600 (paths and paint), to one vertical gradient fill", "BM_AnalyserViewFrame",
             "BM_VerticalGradientFill", 4.0);
