#!/usr/bin/env bash
# Renders the plug-in window in its main states (layouts, scales, one and two channels, the
# menu bar, the open strip and menus) to PNG files, under Xvfb and without a host.
# Usage: scripts/screenshots.sh [output folder]   (default: build-screenshots/png)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-screenshots"
out="$(realpath -m "${1:-$build/png}")"

export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWFVORN_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --target WFvORNTests

mkdir -p "$out"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
HOME="$home" WFVORN_SCREENSHOT_DIR="$out" \
    xvfb-run -a --server-args="-screen 0 2800x2000x24" \
    "$build/tests/WFvORNTests" --gtest_filter='Screenshots.*:OneChannelScreenshots.*:ChartScreenshots.*'
echo "Screenshots in $out"

# The channel panels: one and two, linked and not, with a unit bound and without.
HOME="$home" WFVORN_SCREENSHOT_DIR="$out" \
    xvfb-run -a --server-args="-screen 0 2800x2000x24" \
    "$build/tests/WFvORNTests" --gtest_filter='PanelScreenshots.*'
echo "Panel screenshots in $out"
