#!/usr/bin/env bash
# Optional ThreadSanitizer run of the whole suite (the stress tests run longer here). Slow: CI
# runs scripts/test.sh only. Any report fails the test that made it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/packages.sh"

wfvorn_install_packages "${WFVORN_BUILD_PACKAGES[@]}" "${WFVORN_TEST_PACKAGES[@]}"

build="$root/build-tsan"
export CCACHE_BASEDIR="$root"
# Under ThreadSanitizer an entry takes up to three times as long as in the sanitizer run (a
# short test more, a stress test 20 s): every entry's timeout and each test's limit are four
# times as long.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
    -DWFVORN_BUILD_TESTS=ON -DWFVORN_SANITIZERS=thread -DWFVORN_TEST_TIME_SCALE=4
cmake --build "$build" -j 4

cd "$build"
export WFVORN_STRESS_MS="${WFVORN_STRESS_MS:-20000}"
# The suppressions name only JUCE's VST3 wrapper (see the file), which the module test loads.
export TSAN_OPTIONS="second_deadlock_stack=1 suppressions=$root/tests/formats/tsan-suppressions.txt ${TSAN_OPTIONS:-}"
# Newer kernels randomise the address space beyond what this TSan runtime maps: run without it.
# Windows, popups and the display refresh need an X server: every test runs under Xvfb.
exec setarch "$(uname -m)" -R xvfb-run -a --server-args="-screen 0 2800x2000x24" \
    ctest --output-on-failure -j "${WFVORN_TSAN_JOBS:-4}"
