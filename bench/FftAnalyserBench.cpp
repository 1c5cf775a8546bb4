/*
 * Times the two halves of an analyser frame separately: from samples to spectrum, and from
 * spectrum to chart paths. The first half calls the processor's frame function directly and is
 * compared with bare JUCE transforms of the same size, one per channel. The second half computes
 * one spectrum up front, feeds it to the chart builder repeatedly and is compared with another
 * draw mode or a fixed amount of processor time. PreparedAnalyser does the set-up for both halves
 * outside the timed loops. The sizes passed as arguments become part of the benchmark names, which
 * the ratios look up.
 */
#include "BenchSupport.h"

#include "dsp/WfFftChartBuilder.h"
#include "dsp/WfFftProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <time.h>

namespace
{
using Frame = std::vector<juce::AudioBuffer<float>>;

/** The processor's settings timer needs a message manager (never run here). Left alive
    on purpose: JUCE's own shut-down lists are gone by the time static objects are destroyed. */
void ensureMessageManager()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
}

// Processor time used by the calling thread, which stands still while the thread is not scheduled.
// For example, 2 s and 500000000 ns give 2500 ms.
double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

// The power of two for an FFT size: 1024 gives 10. A size that is not a power of two is rounded to
// a nearby order, so 3000 gives 12, which stands for 4096 points.
int orderOf (int n)
{
    return juce::roundToInt (std::log2 ((double) n));
}

// The seed fixes the noise, so each run transforms the same samples. nextFloat lies in 0 to 1,
// with 1 excluded, and is mapped to -1 to 1.
void fillNoise (juce::AudioBuffer<float>& buffer, int seed)
{
    juce::Random random (seed);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
}

/** A processor with one source of the given channels, its chart attached and its settings
    applied, ready for its frame function to be called directly. */
struct PreparedAnalyser
{
    PreparedAnalyser (int channels, int fftSize, int chartWidth = 1000)
    {
        ensureMessageManager();
        processor.setFftOrder (orderOf (fftSize));

        FftSourceList list;
        list.sources = { { true, channels, true } };
        list.sampleRate = 48000;
        list.maximumBlockSize = 512;
        processor.prepareToPlay (48000.0, list);
        builder.setFrequencyRange (10.0f, 35000.0f);
        builder.setSize (chartWidth, 400);
        // Called by hand because no message loop fires the timer. It comes after the order, the
        // source list and the chart size are set, and before the frame function is used.
        processor.timerCallback();

        input.emplace_back (channels, fftSize);
        // Twice the length of the input, the same room per channel as the plain transforms below
        // give their work buffer.
        output.emplace_back (channels, 2 * fftSize);
        fillNoise (input[0], 3);
    }

    // Stops the timer while both members still exist; the builder is then destroyed before the
    // processor it refers to.
    ~PreparedAnalyser() { processor.stopTimer(); }

    // Declared before the builder, which takes a reference to it on construction.
    WfFftProcessor processor;
    WfFftChartBuilder builder { processor };
    Frame input, output;
};

//==============================================================================
void BM_FrequencyOnlyTransform (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    juce::dsp::FFT fft (orderOf (n));
    // The transform works in place and needs room for 2 * n floats, although only the first n are
    // input.
    juce::AudioBuffer<float> input (1, n), work (1, 2 * n);
    fillNoise (input, 3);

    for (auto _ : state)
    {
        // The transform overwrites its buffer, so the input is copied in afresh each time; the
        // copy is part of the measured time.
        work.copyFrom (0, 0, input, 0, 0, n);
        fft.performFrequencyOnlyForwardTransform (work.getWritePointer (0));
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }
}

// The baseline for a stereo source: two channels, each with its own copy and transform, in one
// iteration.
void BM_FrequencyOnlyTransformTwice (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    juce::dsp::FFT fft (orderOf (n));
    juce::AudioBuffer<float> input (2, n), work (2, 2 * n);
    fillNoise (input, 3);

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            work.copyFrom (ch, 0, input, ch, 0, n);
            fft.performFrequencyOnlyForwardTransform (work.getWritePointer (ch));
        }

        benchmark::DoNotOptimize (work.getReadPointer (0));
    }
}

void BM_SpectrumFrameMono (benchmark::State& state)
{
    PreparedAnalyser analyser (1, (int) state.range (0));
    // Fetched once outside the loop, so only the call itself is timed.
    const auto& frameFunction = analyser.processor.getFrameFunction();

    for (auto _ : state)
    {
        frameFunction (analyser.output, analyser.input);
        benchmark::DoNotOptimize (analyser.output[0].getReadPointer (0));
    }
}

void BM_SpectrumFrameStereo (benchmark::State& state)
{
    PreparedAnalyser analyser (2, (int) state.range (0));
    const auto& frameFunction = analyser.processor.getFrameFunction();

    for (auto _ : state)
    {
        frameFunction (analyser.output, analyser.input);
        benchmark::DoNotOptimize (analyser.output[0].getReadPointer (0));
    }
}

// A multiplier of 4 from 256 to 65536 yields the sizes 256, 1024, 4096, 16384 and 65536. The
// ratios below name each of these, so a change to the range must be made there too, or the ratio
// is left out of the print.
BENCHMARK (BM_FrequencyOnlyTransform)->RangeMultiplier (4)->Range (256, 65536);
BENCHMARK (BM_SpectrumFrameMono)->RangeMultiplier (4)->Range (256, 65536);
BENCHMARK (BM_FrequencyOnlyTransformTwice)->RangeMultiplier (4)->Range (256, 65536);
BENCHMARK (BM_SpectrumFrameStereo)->RangeMultiplier (4)->Range (256, 65536);

BENCH_RATIO ("Spectrum frame, mono source, N = 256", "BM_SpectrumFrameMono/256", "BM_FrequencyOnlyTransform/256", 2.0);
BENCH_RATIO ("Spectrum frame, mono source, N = 1024", "BM_SpectrumFrameMono/1024", "BM_FrequencyOnlyTransform/1024", 2.0);
BENCH_RATIO ("Spectrum frame, mono source, N = 4096", "BM_SpectrumFrameMono/4096", "BM_FrequencyOnlyTransform/4096", 2.0);
BENCH_RATIO ("Spectrum frame, mono source, N = 16384", "BM_SpectrumFrameMono/16384", "BM_FrequencyOnlyTransform/16384", 2.0);
BENCH_RATIO ("Spectrum frame, mono source, N = 65536", "BM_SpectrumFrameMono/65536", "BM_FrequencyOnlyTransform/65536", 2.0);
BENCH_RATIO ("Spectrum frame, stereo source, N = 256", "BM_SpectrumFrameStereo/256", "BM_FrequencyOnlyTransformTwice/256", 2.0);
BENCH_RATIO ("Spectrum frame, stereo source, N = 1024", "BM_SpectrumFrameStereo/1024", "BM_FrequencyOnlyTransformTwice/1024", 2.0);
BENCH_RATIO ("Spectrum frame, stereo source, N = 4096", "BM_SpectrumFrameStereo/4096", "BM_FrequencyOnlyTransformTwice/4096", 2.0);
BENCH_RATIO ("Spectrum frame, stereo source, N = 16384", "BM_SpectrumFrameStereo/16384", "BM_FrequencyOnlyTransformTwice/16384", 2.0);
BENCH_RATIO ("Spectrum frame, stereo source, N = 65536", "BM_SpectrumFrameStereo/65536", "BM_FrequencyOnlyTransformTwice/65536", 2.0);

//==============================================================================
/** The budget of a chart frame: 1 ms of this thread's processor time, so that a loaded
    machine stretches it as much as the work it is compared with. */
void BM_OneMillisecondBudget (benchmark::State& state)
{
    for (auto _ : state)
    {
        // Spins on the thread's own clock, while the reporter records elapsed time. On a machine
        // that gives this thread half a core, one iteration takes about 2 ms, and the chart frame
        // it is compared with stretches likewise.
        const auto end = threadCpuMs() + 1.0;

        while (threadCpuMs() < end)
        {
        }
    }
}

/** One chart frame of a 65536-point FFT on a 2664-pixel chart: every bin reduced, every
    column interpolated, smoothed and drawn. */
void BM_BuildSpectrumPaths (benchmark::State& state)
{
    PreparedAnalyser analyser (1, (int) state.range (0), 2664);
    analyser.builder.setSourceVisible (0, true);
    // Run once before the loop, so that the builder gets a real spectrum but the transform is not
    // timed.
    analyser.processor.getFrameFunction() (analyser.output, analyser.input);
    analyser.builder.buildFrame (analyser.output); // builds the point grid once

    for (auto _ : state)
    {
        analyser.builder.buildFrame (analyser.output);
        benchmark::DoNotOptimize (analyser.builder.getPaths()[0].getBounds());
    }
}

/** The same frame in another draw mode (1 bars, 2 dots, 3 columns only, 4 correlation, fed
    with the noise frame as its three spectra). Args: mode, FFT size. */
void BM_BuildFrameInDrawMode (benchmark::State& state)
{
    // Both arguments appear in the name in this order, so mode 1 is registered as
    // BM_BuildFrameInDrawMode/1/65536.
    const auto mode = (int) state.range (0);
    PreparedAnalyser analyser (1, (int) state.range (1), 2664);
    analyser.builder.setSourceVisible (0, true);
    analyser.builder.setDrawMode (mode);
    analyser.processor.getFrameFunction() (analyser.output, analyser.input);

    // Used for the first build and for the timed ones, so both take the same branch for the mode.
    const auto build = [&]
    {
        if (mode == 4)
            analyser.builder.buildCorrelationPaths (analyser.output, analyser.output, analyser.output);
        else
            analyser.builder.buildFrame (analyser.output);
    };

    build(); // builds the point grid once

    for (auto _ : state)
    {
        build();
        benchmark::DoNotOptimize (analyser.builder.getColumns (0).data());
        benchmark::DoNotOptimize (analyser.builder.getPaths()[0].getBounds());
    }
}

BENCHMARK (BM_OneMillisecondBudget);
BENCHMARK (BM_BuildSpectrumPaths)->Arg (65536);
// The product of four modes and one size registers four benchmarks, one for each of the ratios
// below.
BENCHMARK (BM_BuildFrameInDrawMode)->ArgsProduct ({ { 1, 2, 3, 4 }, { 65536 } });

BENCH_RATIO ("Chart frame in draw mode 1 (bars) / mode 0", "BM_BuildFrameInDrawMode/1/65536", "BM_BuildSpectrumPaths/65536", 1.5);
BENCH_RATIO ("Chart frame in draw mode 2 (dots) / mode 0", "BM_BuildFrameInDrawMode/2/65536", "BM_BuildSpectrumPaths/65536", 2.0);
// A target of 1.0 means that this mode may take no longer than mode 0.
BENCH_RATIO ("Chart frame in draw mode 3 (columns) / mode 0", "BM_BuildFrameInDrawMode/3/65536", "BM_BuildSpectrumPaths/65536", 1.0);
BENCH_RATIO ("Chart frame in draw mode 4 (correlation) / mode 0", "BM_BuildFrameInDrawMode/4/65536", "BM_BuildSpectrumPaths/65536", 1.5);

// The baseline is about 1 ms, so the ratio reads as milliseconds of work: 0.60x is a frame of
// roughly 0.6 ms.
BENCH_RATIO ("Chart frame (N = 65536, 2664 px) / 1 ms", "BM_BuildSpectrumPaths/65536", "BM_OneMillisecondBudget", 1.0);
} // namespace
