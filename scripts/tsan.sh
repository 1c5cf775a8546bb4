#!/usr/bin/env bash
# Optional ThreadSanitizer run of the threaded tests (analyser stress test, HID layer and unit
# manager, state calls from a host thread), longer than in the regular sanitizer build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/packages.sh"

wfvorn_install_packages "${WFVORN_BUILD_PACKAGES[@]}" "${WFVORN_TEST_PACKAGES[@]}"

build="$root/build-tsan"
export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
    -DWFVORN_BUILD_TESTS=ON -DWFVORN_SANITIZERS=thread
cmake --build "$build" --target WFvORNTests

# Newer kernels randomise the address space beyond what this TSan runtime maps: run without it.
WFVORN_STRESS_MS="${WFVORN_STRESS_MS:-20000}" setarch "$(uname -m)" -R \
    "$build/tests/WFvORNTests" --gtest_filter='*Stress*:HidLayer*:UnitManager*:*Fft*:*StateCallsOnAHostThread*'
