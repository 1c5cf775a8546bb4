#pragma once

#include <string>
#include <vector>

namespace bench
{
/** A figure printed after the run: the time per iteration of `ours` divided by that of
    `baseline`, both measured in this run, with the target it should stay within. */
struct Ratio
{
    std::string figure;
    std::string ours;
    std::string baseline;
    double target;
};

std::vector<Ratio>& ratios();

/** Registers a ratio at static initialisation, next to the benchmarks it compares. */
struct RatioRegistrar
{
    RatioRegistrar (std::string figure, std::string ours, std::string baseline, double target)
    {
        ratios().push_back ({ std::move (figure), std::move (ours), std::move (baseline), target });
    }
};
} // namespace bench

#define WFVORN_BENCH_CONCAT2(a, b) a##b
#define WFVORN_BENCH_CONCAT(a, b) WFVORN_BENCH_CONCAT2 (a, b)
/** BENCH_RATIO ("figure", "BM_ours/arg", "BM_baseline/arg", target) */
#define BENCH_RATIO(...) static bench::RatioRegistrar WFVORN_BENCH_CONCAT (benchRatio, __LINE__) { __VA_ARGS__ }
