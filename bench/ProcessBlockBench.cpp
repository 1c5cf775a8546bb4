// The whole audio path of the processor against the filter engine alone.
#include "BenchSupport.h"
#include "plugin/ORNqPluginInstance.h"
#include "tests/support/TemporaryHome.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;

/** JUCE's message manager (the registry posts to it) and a throw-away home folder: every
    processor writes the factory presets into the documents folder when it is built. JUCE is
    never shut down: at static destruction its shutdown would delete objects after statics they
    use are gone, and the crash would swallow the ratios printed at the end. */
void ensureEnvironment()
{
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    static testing::TemporaryHome home;
    juce::ignoreUnused (juceInitialiser);
}

juce::AudioBuffer<float> makeInput (int blockSize)
{
    juce::AudioBuffer<float> input (2, blockSize);
    juce::Random random (2);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, random.nextFloat() - 0.5f);

    return input;
}

/** The processor with 24 dB/oct on both sides of both channels, settled. Args: block size. */
void BM_ProcessBlock (benchmark::State& state)
{
    ensureEnvironment();
    const juce::ScopedNoDenormals noDenormals;
    const auto blockSize = (int) state.range (0);
    const auto input = makeInput (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    auto processor = std::make_unique<ORNqPluginInstance>();
    auto& params = processor->getParamsManager();

    for (int ch = 0; ch < 2; ++ch)
    {
        params.setAutomatableValue (nullptr, dspHpfFrequencyCh1 + ch, 100.0f);
        params.setAutomatableValue (nullptr, dspHpfSlopeCh1 + ch, 24.0f);
        params.setAutomatableValue (nullptr, dspLpfFrequencyCh1 + ch, 5000.0f);
        params.setAutomatableValue (nullptr, dspLpfSlopeCh1 + ch, 24.0f);
    }

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    for (int i = 0; i < 2048 / blockSize + 10; ++i)
    {
        buffer.makeCopyOf (input, true);
        processor->processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, 0, blockSize);

        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    processor->releaseResources();
}

/** The engine alone with the same settings. Args: block size. */
void BM_EngineAlone (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto blockSize = (int) state.range (0);
    const auto input = makeInput (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);

    VORN_DspFilterEngine engine;
    engine.prepare (sampleRate, 2, blockSize);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (auto side : { VORN_DspFilterEngine::Side::highPass, VORN_DspFilterEngine::Side::lowPass })
        {
            engine.writeCutoff (side, ch, side == VORN_DspFilterEngine::Side::highPass ? 100.0 : 5000.0);
            engine.writeSlope (side, ch, VORN_DspFilterEngine::slope24);
        }

        engine.markPending (ch);
    }

    for (int i = 0; i < 2048 / blockSize + 10; ++i)
    {
        buffer.makeCopyOf (input, true);
        engine.process (buffer);
    }

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, 0, blockSize);

        engine.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (BM_ProcessBlock)->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK (BM_EngineAlone)->Arg (64)->Arg (512)->Arg (2048);

BENCH_RATIO ("processBlock vs engine alone, 512 samples", "BM_ProcessBlock/512", "BM_EngineAlone/512", 1.15);
BENCH_RATIO ("processBlock vs engine alone, 64 samples", "BM_ProcessBlock/64", "BM_EngineAlone/64", 1.15);
BENCH_RATIO ("processBlock vs engine alone, 2048 samples", "BM_ProcessBlock/2048", "BM_EngineAlone/2048", 1.15);

// The whole path (block copies for the analyser, meter feed, both channels' filters) against
// the floor of its filtering: both channels' four stages as a per-sample cascade.
BENCH_RATIO ("processBlock 24/24 vs 4-stage cascade, 512 samples", "BM_ProcessBlock/512", "BM_BareTptCascade<4>", 1.5);
