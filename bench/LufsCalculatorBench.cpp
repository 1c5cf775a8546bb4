// The loudness calculator against a bare per-sample K-weighting cascade on the same buffer.
#include "BenchSupport.h"
#include "extras/QT3_LufsCalculator.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 4800; // one 100 ms hop

juce::AudioBuffer<float> makeInput()
{
    juce::AudioBuffer<float> input (2, blockSize);
    juce::Random random (1);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, random.nextFloat() - 0.5f);

    return input;
}

/** Baseline: the two K-weighting biquads (the published 48 kHz stages), direct form I in
    double, per sample and channel, into a scratch buffer. */
void BM_BareKWeightingCascade (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto input = makeInput();
    juce::AudioBuffer<float> output (2, blockSize);

    struct Biquad
    {
        double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        float process (float in) noexcept
        {
            const auto x = (double) in;
            const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return (float) y;
        }
    };

    Biquad stages[2][2] {};

    for (auto& channel : stages)
    {
        channel[0] = { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
        channel[1] = { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };
    }

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* in = input.getReadPointer (ch);
            auto* out = output.getWritePointer (ch);

            for (int i = 0; i < blockSize; ++i)
                out[i] = stages[ch][1].process (stages[ch][0].process (in[i]));
        }

        benchmark::DoNotOptimize (output.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

/** Ours: the audio-side push (K-weighting into the FIFO) and the measurement of the hop. */
void BM_LufsCalculator (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto input = makeInput();
    QT3_LufsCalculator calculator;
    calculator.prepare (sampleRate, 2, blockSize);

    for (auto _ : state)
    {
        calculator.pushBlock (input);

        while (calculator.processBlock())
        {
        }

        benchmark::DoNotOptimize (calculator.getIntegratedLoudness());
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (BM_BareKWeightingCascade);
BENCHMARK (BM_LufsCalculator);

BENCH_RATIO ("loudness calculator per stereo sample vs bare K-weighting", "BM_LufsCalculator", "BM_BareKWeightingCascade", 1.5);
