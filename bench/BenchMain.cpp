/*
 * Runs the registered benchmarks, then prints the registered ratios of their times. The registrars
 * fill the list behind ratios() before main starts, the reporter collects times by benchmark name
 * during the run, and main joins the two by those names. A ratio above its target changes the
 * printed line only; the exit code stays 0.
 */
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>

std::vector<bench::Ratio>& bench::ratios()
{
    // Built on the first call, so a registrar in another source file can push to it during static
    // initialisation, whichever file is initialised first.
    static std::vector<Ratio> all;
    return all;
}

namespace
{
// Keeps the console output and remembers each benchmark's real time per iteration: the fastest
// of its repetitions, so that a busy machine's slow spells do not decide a ratio.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && ! run.error_occurred)
            {
                // The time is in the benchmark's own unit, so both sides of a ratio must be
                // registered with the same Unit.
                const auto time = run.GetAdjustedRealTime();
                const auto [entry, isNew] = times.emplace (run.benchmark_name(), time);

                if (! isNew)
                    entry->second = std::min (entry->second, time);
            }

        ConsoleReporter::ReportRuns (runs);
    }

    std::map<std::string, double> times;
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    std::printf ("\nRatios to the baseline measured in this run (lower is better):\n");

    for (const auto& r : bench::ratios())
    {
        const auto ours = reporter.times.find (r.ours);
        const auto base = reporter.times.find (r.baseline);

        // A benchmark filtered out of the run has no entry, so its ratio is skipped; so is one
        // whose baseline is zero, which cannot divide.
        if (ours == reporter.times.end() || base == reporter.times.end() || base->second <= 0.0)
            continue;

        const auto ratio = ours->second / base->second;
        std::printf ("  %-60s %6.2fx  (target <= %.2fx)%s\n", r.figure.c_str(), ratio, r.target,
                     ratio <= r.target ? "" : "  ABOVE TARGET");
    }

    benchmark::Shutdown();
    return 0;
}
