#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/packages.sh"

wfvorn_install_packages "${WFVORN_BUILD_PACKAGES[@]}" "${WFVORN_TEST_PACKAGES[@]}"

build="$root/build-test"
export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
    -DWFVORN_BUILD_TESTS=ON \
    -DWFVORN_SANITIZERS=address,undefined
cmake --build "$build"

cd "$build"
# Windows, popups and the display refresh need an X server: every test runs under Xvfb.
exec xvfb-run -a --server-args="-screen 0 2800x2000x24" ctest --output-on-failure -j "$(nproc)"
