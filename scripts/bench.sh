#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; each figure is printed as a ratio to a
# baseline measured in the same run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/packages.sh"

wfvorn_install_packages "${WFVORN_BUILD_PACKAGES[@]}" libbenchmark-dev

build="$root/build-bench"
export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWFVORN_BUILD_BENCHMARKS=ON
cmake --build "$build" --target WFvORNBenchmarks
# Three repetitions each; a ratio takes the fastest of them on both sides.
"$build/bench/WFvORNBenchmarks" --benchmark_repetitions=3 "$@"
