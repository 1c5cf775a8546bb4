#include "BenchSupport.h"

#include "editor/ORNqAudioProcessorEditor.h"
#include "plugin/ORNqPluginInstance.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

// One analyser frame of the chart area as the window draws it: a new frame enters the chart
// builder, the analyser composes it and names the area it changed, and the window repaints that
// area as its peer does: cleared, then every component over it paints, clipped to it (the
// editor's background, the analyser view, the chart panel with its EQ curves, the read-out).
// Each frame is a new noisy spectrum, so most columns change every frame. Against the floor of
// the job: one solid fill of the whole area plus one fill of the same spectrum path. Three ways to a scale: 1; a desktop scaled by 2 (the window at
// its scale-1 layout drawn through a 2x transform, as the window's peer does when a host asks for
// a content scale of 2); the plug-in's own window scale 2 (everything laid out twice as large).

namespace
{
using Frame = WfFftChartBuilder::Frame;

/** Left alive on purpose: JUCE's own shut-down lists are gone by the time static objects are
    destroyed. */
void ensureJuce()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
}

/** The plug-in's window with the analyser on and curves on the chart, prepared to play. */
struct AnalyserWindow
{
    AnalyserWindow (double windowScale, float desktopScale) : desktop (desktopScale)
    {
        processor.prepareToPlay (48000.0, 512);
        editor = std::make_unique<ORNqAudioProcessorEditor> (processor, processor.getParamsManager());

        auto& registry = processor.getParamsManager();
        registry.setNonAutomatableValue (nullptr, analyserOnOff, true);
        registry.setNonAutomatableValue (nullptr, scaleFactor, windowScale);

        // Curves with some shape: both bands boosted and cut, the channel engaged.
        for (const auto& [id, value] : { std::pair { engageCh1, 1.0f }, { loBoostCh1, 6.0f }, { loCutCh1, 3.0f },
                                         { hiBoostCh1, 5.0f }, { hiCutCh1, 4.0f }, { gainCh1, 2.0f } })
            registry.setAutomatableValue (nullptr, id, value);

        auto& view = editor->getChartView().getAnalyserView();
        view.getProcessor().timerCallback(); // applies the analyser's settings (FFT size)
        area = editor->getLocalArea (&view, view.getLocalBounds());
        image = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) editor->getWidth() * desktop),
                             juce::roundToInt ((float) editor->getHeight() * desktop), true);

        // Eight frames of a falling, noisy spectrum (each bin's level as a y position), used in turn.
        auto& builder = view.getChartBuilder();
        const auto n = view.getProcessor().getAppliedFftSize();
        const auto clip = builder.getClipY();

        for (int f = 0; f < 8; ++f)
        {
            juce::Random random (f + 1);
            auto& frame = frames.emplace_back();

            for (int s = 0; s < 2; ++s)
            {
                auto& bins = frame.emplace_back (2, 2 * n);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 2 * n; ++i)
                        bins.setSample (ch, i, clip * (0.2f + 0.5f * std::log ((float) i + 2.0f) / std::log (2.0f * (float) n + 2.0f)
                                                       + 0.08f * random.nextFloat() + 0.1f * (float) s));
            }
        }

        builder.buildFrame (frames[0]);
        spectrum = builder.getPaths().empty() ? juce::Path() : builder.getPaths()[0];
        spectrum.applyTransform (juce::AffineTransform::translation (area.toFloat().getPosition()));
    }

    ~AnalyserWindow() { editor = nullptr; }

    /** A graphics context on the window's image, as the peer gives one for a repaint of `clip`. */
    std::unique_ptr<juce::Graphics> repaintContext (const juce::RectangleList<int>& clip)
    {
        auto g = std::make_unique<juce::Graphics> (image);
        g->addTransform (juce::AffineTransform::scale (desktop));
        g->reduceClipRegion (clip);
        return g;
    }

    /** A new frame, then what the peer does with the area it changed: clears it in the window's
        image and has every component over it paint there. */
    void frame (int index)
    {
        auto& view = editor->getChartView().getAnalyserView();
        view.getChartBuilder().buildFrame (frames[(size_t) index % frames.size()]);
        auto changed = view.composeFrame();

        if (changed.isEmpty())
            return;

        changed.offsetAll (area.getPosition());
        for (const auto& r : changed)
            image.clear (r.toFloat().transformedBy (juce::AffineTransform::scale (desktop)).getSmallestIntegerContainer());

        editor->paintEntireComponent (*repaintContext (changed), true);
    }

    void floor()
    {
        auto g = repaintContext (area);
        g->setColour (juce::Colour (0xff0f0a0f));
        g->fillRect (area);
        g->setColour (juce::Colour (0xbf3c323c));
        g->fillPath (spectrum);
    }

    const float desktop;
    ORNqPluginInstance processor;
    std::unique_ptr<ORNqAudioProcessorEditor> editor;
    juce::Rectangle<int> area;
    juce::Image image;
    std::vector<Frame> frames;
    juce::Path spectrum;
};

void analyserFrame (benchmark::State& state, double windowScale, float desktopScale)
{
    ensureJuce();
    AnalyserWindow window (windowScale, desktopScale);
    int index = 1;

    for (auto _ : state)
    {
        window.frame (index++);
        benchmark::DoNotOptimize (window.image.getPixelAt (1, window.area.getCentreY()));
    }
}

void analyserFrameFloor (benchmark::State& state, double windowScale, float desktopScale)
{
    ensureJuce();
    AnalyserWindow window (windowScale, desktopScale);

    for (auto _ : state)
    {
        window.floor();
        benchmark::DoNotOptimize (window.image.getPixelAt (1, window.area.getCentreY()));
    }
}

void BM_AnalyserFrameOfWindow (benchmark::State& state) { analyserFrame (state, 1.0, 1.0f); }
void BM_AnalyserFrameFloor (benchmark::State& state) { analyserFrameFloor (state, 1.0, 1.0f); }
void BM_AnalyserFrameOfWindowDesktop2 (benchmark::State& state) { analyserFrame (state, 1.0, 2.0f); }
void BM_AnalyserFrameFloorDesktop2 (benchmark::State& state) { analyserFrameFloor (state, 1.0, 2.0f); }
void BM_AnalyserFrameOfWindowScale2 (benchmark::State& state) { analyserFrame (state, 2.0, 1.0f); }
void BM_AnalyserFrameFloorScale2 (benchmark::State& state) { analyserFrameFloor (state, 2.0, 1.0f); }
} // namespace

BENCHMARK (BM_AnalyserFrameOfWindow)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_AnalyserFrameFloor)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_AnalyserFrameOfWindowDesktop2)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_AnalyserFrameFloorDesktop2)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_AnalyserFrameOfWindowScale2)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_AnalyserFrameFloorScale2)->Unit (benchmark::kMicrosecond);

BENCH_RATIO ("Analyser frame of the window's chart area at scale 1 (new frame, EQ curves, every component over it), "
             "to one solid fill of the area plus one fill of the spectrum path",
             "BM_AnalyserFrameOfWindow", "BM_AnalyserFrameFloor", 2.0);
BENCH_RATIO ("The same on a desktop scaled by 2 (2x transform), to its floor", "BM_AnalyserFrameOfWindowDesktop2",
             "BM_AnalyserFrameFloorDesktop2", 2.0);
BENCH_RATIO ("The same at the window's own scale 2 (layout twice as large), to its floor", "BM_AnalyserFrameOfWindowScale2",
             "BM_AnalyserFrameFloorScale2", 2.0);
