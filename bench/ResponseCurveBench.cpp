/*
 * Times two curve classes, each against a hand-written loop over an identical grid. A grid struct
 * owns the sample arrays and hands their storage to its curve, which then works on them in place.
 * Each timed pass resets the values to one, multiplies a single response into them and forces the
 * writes to memory. Grid building, component settings and filter design stay outside the timed
 * loops, so only the reset and the per-point evaluation are measured.
 */
#include "BenchSupport.h"

#include "dsp/DigitalResponseCurve.h"
#include "dsp/PassiveEqModel.h"

#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

// Per-point cost of the chart's curves: a 2664-column chart on a log grid, and an 8192-bin FFT
// grid for the analyser overlay. Each baseline evaluates one complex polynomial per point the
// plain way, with std::complex, and multiplies its modulus into the same values.

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

/** A grid of the benchmark's size: log columns for the chart width, FFT bins for 8192. */
struct PassiveGrid
{
    // The size alone picks the spacing: exactly 8192 gives the linear grid, and any other count,
    // such as 2664, a log grid from 10 to 35000.
    explicit PassiveGrid (int count)
        : values ((size_t) count)
        , omega ((size_t) count)
    {
        if (count == 8192)
            curve.initLinearGrid (48000.0, count, values.data(), omega.data());
        else
            curve.initLogGrid (10, 35000, count, values.data(), omega.data());
    }

    // The curve receives raw pointers into these vectors, so they must not be resized or
    // reallocated after construction.
    std::vector<float> values, omega;
    ResponseCurve curve;
};

/** A model away from its flat defaults, as a chart would hold it. */
void turnKnobs (PassiveEqModel& model)
{
    model.R1.setComponentValue (5000.0f);
    model.R2.setComponentValue (15002.0f);
    model.R5.setComponentValue (300.0f);
    model.C10.setComponentValue (5.2e-8f);
    model.R11.setComponentValue (2000.0f);
    model.R15.setComponentValue (800.0f);
}

void BM_PassiveCurve (benchmark::State& state)
{
    PassiveGrid grid ((int) state.range (0));
    PassiveEqModel model;
    turnKnobs (model);

    for (auto _ : state)
    {
        // Responses are multiplied in, so without this reset each iteration would compound the
        // last one's result and drift towards zero or infinity.
        grid.curve.fillWithUnity();
        model.multiplyMagnitudeInto (grid.curve);
        benchmark::DoNotOptimize (grid.values.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * state.range (0));
}

void BM_PassiveBaseline (benchmark::State& state)
{
    PassiveGrid grid ((int) state.range (0));
    PassiveEqModel model;
    turnKnobs (model);
    const auto& top = model.seriesTop;
    // Copied once, after the components are set. The loop below needs at least one coefficient,
    // because it starts from back() and computes size() - 1 unsigned.
    const std::vector<float> coefficients (top.numerator.get(), top.numerator.get() + top.numeratorCount);

    for (auto _ : state)
    {
        grid.curve.fillWithUnity();

        for (size_t i = 0; i < grid.values.size(); ++i)
        {
            // A point on the imaginary axis, s = j * omega, gives the steady-state frequency
            // response.
            const std::complex<float> s (0.0f, grid.omega[i]);
            std::complex<float> sum = coefficients.back();

            // Horner's scheme from the highest power down. With three coefficients the sum starts
            // at c[2], then k takes 1 and 0, giving (c[2] * s + c[1]) * s + c[0].
            for (size_t k = coefficients.size() - 1; k-- > 0;)
                sum = sum * s + coefficients[k];

            grid.values[i] *= std::abs (sum);
        }

        benchmark::DoNotOptimize (grid.values.data());
        benchmark::ClobberMemory();
    }

    // Items are grid points, so the reported rate can be compared across grid sizes.
    state.SetItemsProcessed (state.iterations() * state.range (0));
}

//==============================================================================
struct DigitalGrid
{
    // Unlike PassiveGrid, this one is logarithmic for every count, 8192 included.
    explicit DigitalGrid (int count)
        : values ((size_t) count)
        , frequencies ((size_t) count)
    {
        curve.initLogGrid (10, 35000, count, values.data(), frequencies.data());
    }

    std::vector<float> values, frequencies;
    DigitalResponseCurve curve;
};

void BM_DigitalCurve (benchmark::State& state)
{
    DigitalGrid grid ((int) state.range (0));

    for (auto _ : state)
    {
        grid.curve.fillWithUnity();
        // The baseline designs its filter from the same 1000 and 0.707, so change both places
        // together.
        grid.curve.multiplyLowPass ({ 1000.0f, 0.707f }, 0);
        benchmark::DoNotOptimize (grid.values.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * state.range (0));
}

void BM_DigitalBaseline (benchmark::State& state)
{
    DigitalGrid grid ((int) state.range (0));
    const auto coefficients = juce::dsp::IIR::Coefficients<double>::makeLowPass (88200.0, 1000.0, 0.707);
    // Points into the object held by coefficients, which must outlive the loop. JUCE stores b0,
    // b1, b2, a1, a2 already divided by a0, hence the literal 1.0 in the denominator below.
    const double* c = coefficients->getRawCoefficients();

    for (auto _ : state)
    {
        grid.curve.fillWithUnity();

        for (size_t i = 0; i < grid.values.size(); ++i)
        {
            // This is the one-sample delay, z to the minus one, at 88200 Hz. A 22050 Hz point
            // gives an angle of -pi / 2, so z is -j.
            const auto z = std::polar (1.0, -2.0 * pi * grid.frequencies[i] / 88200.0);
            const auto response = (c[0] + (c[1] + c[2] * z) * z) / (1.0 + (c[3] + c[4] * z) * z);
            grid.values[i] *= (float) std::abs (response);
        }

        benchmark::DoNotOptimize (grid.values.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * state.range (0));
}
} // namespace

BENCHMARK (BM_PassiveCurve)->Arg (2664)->Arg (8192);
BENCHMARK (BM_PassiveBaseline)->Arg (2664)->Arg (8192);
BENCHMARK (BM_DigitalCurve)->Arg (2664)->Arg (8192);
BENCHMARK (BM_DigitalBaseline)->Arg (2664)->Arg (8192);

// The strings are Google Benchmark's function/argument names, so they must follow any change to
// the functions or the Arg values above.
BENCH_RATIO ("Passive curve per point, 2664-column chart", "BM_PassiveCurve/2664", "BM_PassiveBaseline/2664", 1.5);
BENCH_RATIO ("Passive curve per point, 8192-bin FFT grid", "BM_PassiveCurve/8192", "BM_PassiveBaseline/8192", 1.5);
BENCH_RATIO ("Digital curve per point, 2664-column chart", "BM_DigitalCurve/2664", "BM_DigitalBaseline/2664", 1.5);
BENCH_RATIO ("Digital curve per point, 8192-point grid", "BM_DigitalCurve/8192", "BM_DigitalBaseline/8192", 1.5);
