// The filter engine against bare JUCE state-variable stages doing the same filtering work.
#include "BenchSupport.h"
#include "dsp/VORN_DspFilterEngine.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** A stereo block of noise-like material, copied in before each pass so that every
    iteration filters the same signal (filtering in place again and again would drift
    towards denormals). */
juce::AudioBuffer<float> makeInput()
{
    juce::AudioBuffer<float> input (2, blockSize);
    juce::Random random (1);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, random.nextFloat() - 0.5f);

    return input;
}

void copyInput (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& input)
{
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, input, ch, 0, blockSize);
}

void setSides (VORN_DspFilterEngine& engine, int hpSlope, int lpSlope, double hp, double lp)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        engine.writeCutoff (VORN_DspFilterEngine::Side::highPass, ch, hp);
        engine.writeSlope (VORN_DspFilterEngine::Side::highPass, ch, hpSlope);
        engine.writeCutoff (VORN_DspFilterEngine::Side::lowPass, ch, lp);
        engine.writeSlope (VORN_DspFilterEngine::Side::lowPass, ch, lpSlope);
        engine.markPending (ch);
    }
}

/** Baseline: the given number of single-channel stages per channel, each run over the
    channel's block through its process call. Args: stages per channel. */
void BM_BareTptStages (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto stagesPerChannel = (int) state.range (0);
    const auto input = makeInput();
    juce::AudioBuffer<float> buffer (2, blockSize);

    std::vector<juce::dsp::StateVariableTPTFilter<double>> stages ((size_t) (2 * stagesPerChannel));

    for (size_t i = 0; i < stages.size(); ++i)
    {
        stages[i].prepare ({ sampleRate, (juce::uint32) blockSize, 1 });
        stages[i].setType (i % 2 == 0 ? juce::dsp::StateVariableTPTFilterType::highpass : juce::dsp::StateVariableTPTFilterType::lowpass);
        stages[i].setResonance (1.0 / std::sqrt (2.0));
        stages[i].setCutoffFrequency (i % 2 == 0 ? 100.0 : 5000.0);
    }

    for (auto _ : state)
    {
        copyInput (buffer, input);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            juce::dsp::AudioBlock<float> block (&data, 1, (size_t) blockSize);

            for (int s = 0; s < stagesPerChannel; ++s)
                stages[(size_t) (ch * stagesPerChannel + s)].process (juce::dsp::ProcessContextReplacing<float> (block));
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

/** The floor of the job: the same stages, each sample taken through all of a channel's
    stages before the next, the two channels side by side. Args: stages per channel. */
template <int stagesPerChannel>
void BM_BareTptCascade (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto input = makeInput();
    juce::AudioBuffer<float> buffer (2, blockSize);
    std::array<std::array<juce::dsp::StateVariableTPTFilter<double>, (size_t) stagesPerChannel>, 2> stages;

    for (auto& channel : stages)
    {
        for (size_t k = 0; k < channel.size(); ++k)
        {
            const bool highPass = (int) k < (stagesPerChannel + 1) / 2;
            channel[k].prepare ({ sampleRate, (juce::uint32) blockSize, 1 });
            channel[k].setType (highPass ? juce::dsp::StateVariableTPTFilterType::highpass : juce::dsp::StateVariableTPTFilterType::lowpass);
            channel[k].setResonance (1.0 / std::sqrt (2.0));
            channel[k].setCutoffFrequency (highPass ? 100.0 : 5000.0);
        }
    }

    for (auto _ : state)
    {
        copyInput (buffer, input);
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);

        for (int i = 0; i < blockSize; ++i)
        {
            auto l = (double) left[i];
            auto r = (double) right[i];

            for (size_t k = 0; k < (size_t) stagesPerChannel; ++k)
            {
                l = stages[0][k].processSample (0, l);
                r = stages[1][k].processSample (0, r);
            }

            left[i] = (float) l;
            right[i] = (float) r;
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

/** The engine settled on a slope per side (0 off, 1 = 12, 2 = 24 dB/oct). Args: hp, lp. */
void BM_EngineSteady (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto input = makeInput();
    juce::AudioBuffer<float> buffer (2, blockSize);
    VORN_DspFilterEngine engine;
    engine.prepare (sampleRate, 2, blockSize);
    setSides (engine, (int) state.range (0), (int) state.range (1), 100.0, 5000.0);

    // Past every glide: the steady processors run.
    for (int i = 0; i < 10; ++i)
    {
        copyInput (buffer, input);
        engine.process (buffer);
    }

    for (auto _ : state)
    {
        copyInput (buffer, input);
        engine.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

/** A new cutoff on every side of both channels before every block: the engine never
    leaves its per-sample retuning. Args: hp, lp slope. */
void BM_EngineNewCutoffEveryBlock (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto input = makeInput();
    juce::AudioBuffer<float> buffer (2, blockSize);
    VORN_DspFilterEngine engine;
    engine.prepare (sampleRate, 2, blockSize);
    const auto hpSlope = (int) state.range (0), lpSlope = (int) state.range (1);
    setSides (engine, hpSlope, lpSlope, 100.0, 5000.0);
    bool flip = false;

    for (auto _ : state)
    {
        flip = ! flip;
        setSides (engine, hpSlope, lpSlope, flip ? 120.0 : 100.0, flip ? 6000.0 : 5000.0);
        copyInput (buffer, input);
        engine.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (BM_BareTptStages)->DenseRange (1, 4);
BENCHMARK (BM_EngineSteady)->ArgsProduct ({ { 0, 1, 2 }, { 0, 1, 2 } });
BENCHMARK (BM_EngineNewCutoffEveryBlock)->Args ({ 1, 1 })->Args ({ 2, 2 });

BENCHMARK_TEMPLATE (BM_BareTptCascade, 1);
BENCHMARK_TEMPLATE (BM_BareTptCascade, 2);
BENCHMARK_TEMPLATE (BM_BareTptCascade, 3);
BENCHMARK_TEMPLATE (BM_BareTptCascade, 4);

// Steady state against the floor: the same stages as a per-sample cascade (off/off has none).
BENCH_RATIO ("engine steady, hp off / lp 12 vs 1-stage cascade", "BM_EngineSteady/0/1", "BM_BareTptCascade<1>", 1.3);
BENCH_RATIO ("engine steady, hp off / lp 24 vs 2-stage cascade", "BM_EngineSteady/0/2", "BM_BareTptCascade<2>", 1.3);
BENCH_RATIO ("engine steady, hp 12 / lp off vs 1-stage cascade", "BM_EngineSteady/1/0", "BM_BareTptCascade<1>", 1.3);
BENCH_RATIO ("engine steady, hp 12 / lp 12 vs 2-stage cascade", "BM_EngineSteady/1/1", "BM_BareTptCascade<2>", 1.3);
BENCH_RATIO ("engine steady, hp 12 / lp 24 vs 3-stage cascade", "BM_EngineSteady/1/2", "BM_BareTptCascade<3>", 1.3);
BENCH_RATIO ("engine steady, hp 24 / lp off vs 2-stage cascade", "BM_EngineSteady/2/0", "BM_BareTptCascade<2>", 1.3);
BENCH_RATIO ("engine steady, hp 24 / lp 12 vs 3-stage cascade", "BM_EngineSteady/2/1", "BM_BareTptCascade<3>", 1.3);
BENCH_RATIO ("engine steady, hp 24 / lp 24 vs 4-stage cascade", "BM_EngineSteady/2/2", "BM_BareTptCascade<4>", 1.3);

// The automated path (glides and cross-fades on every block) against the same floor.
BENCH_RATIO ("engine, new cutoff every block, 12/12 vs 2-stage cascade", "BM_EngineNewCutoffEveryBlock/1/1", "BM_BareTptCascade<2>", 2.0);
BENCH_RATIO ("engine, new cutoff every block, 24/24 vs 4-stage cascade", "BM_EngineNewCutoffEveryBlock/2/2", "BM_BareTptCascade<4>", 2.0);
