#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/packages.sh"

wfvorn_install_packages "${WFVORN_BUILD_PACKAGES[@]}" "${WFVORN_TEST_PACKAGES[@]}"

build="$root/build-test"
# Line tables are all the sanitizers' reports need; JUCE's flags build Debug at -O0.
export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g1" \
    -DCMAKE_C_FLAGS_DEBUG="-g1" \
    -DWFVORN_BUILD_TESTS=ON \
    -DWFVORN_SANITIZERS=address,undefined
cmake --build "$build"

cd "$build"
# Windows, popups and the display refresh need an X server: every test runs under Xvfb. Many
# tests wait on the message loop or the display, so twice as many entries as cores run at once.
status=0
xvfb-run -a --server-args="-screen 0 2800x2000x24" \
    ctest --output-on-failure -j "$((2 * $(nproc)))" || status=$?

# A CTest entry is a suite or part of one; each ends with its tests' "N passed, N skipped,
# N failed" (a skip is only counted there when it is listed with its reason, else it fails).
awk '/^[0-9]+ passed, [0-9]+ skipped, [0-9]+ failed$/ { passed += $1; skipped += $3; failed += $5 }
     END { printf "tests: %d passed, %d skipped, %d failed\n", passed, skipped, failed }' Testing/Temporary/LastTest.log
exit "$status"
