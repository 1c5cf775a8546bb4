#!/usr/bin/env bash
# Builds the plug-in in Release and installs the VST3 bundle into ~/.vst3 and the VST2
# module into ~/.vst.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/packages.sh"

wfvorn_install_packages "${WFVORN_BUILD_PACKAGES[@]}"

build="$root/build-release"
export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target WFvORN_VST3 WFvORN_VST

artefacts="$build/formats/WFvORN_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.vst"
rm -rf "$HOME/.vst3/WF vORN.vst3"
cp -R "$artefacts/VST3/WF vORN.vst3" "$HOME/.vst3/"
cp "$artefacts/VST/libWF vORN.so" "$HOME/.vst/"

echo "Installed VST3: $HOME/.vst3/WF vORN.vst3"
echo "Installed VST2: $HOME/.vst/libWF vORN.so"
