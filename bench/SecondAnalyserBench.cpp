// The second analyser's frame (window, transform, magnitudes, publishing) per source against
// one plain frequency-only transform of the same size.
#include "BenchSupport.h"
#include "extras/WF_FFT_FrameEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
juce::AudioBuffer<float> noise (int channels, int n)
{
    juce::AudioBuffer<float> b (channels, n);
    juce::Random random (2);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            b.setSample (ch, i, random.nextFloat() - 0.5f);

    return b;
}

/** Baseline: copy a block into a 2N work area and run the frequency-only transform. Args: order. */
void BM_PlainFrequencyOnlyTransform (benchmark::State& state)
{
    const auto order = (int) state.range (0);
    const auto n = 1 << order;
    juce::dsp::FFT fft (order);
    const auto input = noise (1, n);
    std::vector<float> work ((size_t) (2 * n));

    for (auto _ : state)
    {
        std::copy (input.getReadPointer (0), input.getReadPointer (0) + n, work.begin());
        fft.performFrequencyOnlyForwardTransform (work.data());
        benchmark::DoNotOptimize (work.data());
    }
}

/** Ours: one hop of a mono source through the engine (overlap 1, Hann), which windows,
    transforms, takes magnitudes and publishes the frame. Args: order. */
void BM_SecondAnalyserFrame (benchmark::State& state)
{
    const auto order = (int) state.range (0);
    const auto n = 1 << order;
    std::vector<juce::AudioBuffer<float>> ring { noise (1, n) };
    WF_FFT_FrameEngine engine (n, ring);
    engine.selectWindow (juce::dsp::WindowingFunction<float>::hann);

    for (auto _ : state)
    {
        engine.processHop (0, n, 0, 0);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (BM_PlainFrequencyOnlyTransform)->Arg (12)->Arg (16);
BENCHMARK (BM_SecondAnalyserFrame)->Arg (12)->Arg (16);

BENCH_RATIO ("second analyser frame per source, N = 4096, vs plain transform", "BM_SecondAnalyserFrame/12", "BM_PlainFrequencyOnlyTransform/12", 2.0);
BENCH_RATIO ("second analyser frame per source, N = 65536, vs plain transform", "BM_SecondAnalyserFrame/16", "BM_PlainFrequencyOnlyTransform/16", 2.0);
