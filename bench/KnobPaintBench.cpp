#include "BenchSupport.h"

#include "controls/ORNq_LAF.h"
#include "controls/ORNq_Slider.h"

#include <benchmark/benchmark.h>

#include <memory>

// A front-panel knob repainted after a value change, against the same knob's first paint in a
// process whose image cache is empty (every layer rendered, then composed). Once the layers are
// cached a repaint is six image draws and a table lookup.

namespace
{
constexpr int knobWidth = 117;

/** A gain knob on its look-and-feel's cap slot, without a registry. */
struct BenchKnob : ORNq_Slider
{
    explicit BenchKnob (int slot)
    {
        knobSlot = slot;
        paramId = 18;
        setRange (-8.0, 8.0);
        setSize (knobWidth, knobWidth);
    }
};

void ensureJuce()
{
    static juce::ScopedJuceInitialiser_GUI juce;
}

void paintKnob (ORNq_LAF& laf, BenchKnob& knob, juce::Image& canvas)
{
    canvas.clear (canvas.getBounds());
    juce::Graphics g (canvas);
    const auto& rotary = knob.getRotaryParameters();
    laf.drawRotarySlider (g, 0, 0, knobWidth, knobWidth, (float) knob.valueToProportionOfLength (knob.getValue()),
                          rotary.startAngleRadians, rotary.endAngleRadians, knob);
}

void BM_KnobFirstRender (benchmark::State& state)
{
    ensureJuce();
    juce::Image canvas (juce::Image::ARGB, knobWidth, knobWidth, true);

    for (auto _ : state)
    {
        juce::ImageCache::releaseUnusedImages();
        ORNq_LAF laf;
        laf.setKnobSize (knobWidth);
        BenchKnob knob (laf.registerKnob());
        paintKnob (laf, knob, canvas);
        benchmark::DoNotOptimize (canvas.getPixelAt (58, 10));
    }
}

void BM_KnobRepaint (benchmark::State& state)
{
    ensureJuce();
    juce::ImageCache::releaseUnusedImages();
    juce::Image canvas (juce::Image::ARGB, knobWidth, knobWidth, true);
    ORNq_LAF laf;
    laf.setKnobSize (knobWidth);
    BenchKnob knob (laf.registerKnob());
    double value = -8.0;

    for (auto _ : state)
    {
        value = value >= 8.0 ? -8.0 : value + 0.1;
        knob.setValue (value, juce::dontSendNotification);
        paintKnob (laf, knob, canvas);
        benchmark::DoNotOptimize (canvas.getPixelAt (58, 10));
    }
}
} // namespace

BENCHMARK (BM_KnobFirstRender)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_KnobRepaint)->Unit (benchmark::kMicrosecond);

BENCH_RATIO ("knob repaint / first render with an empty image cache", "BM_KnobRepaint", "BM_KnobFirstRender", 0.1);
