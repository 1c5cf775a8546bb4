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

# --- USB access to the unit ---------------------------------------------------------------------
# A udev rule gives the logged-in user access to the unit's hidraw node (vendor 04d8, product
# f080). Rules are reloaded only where udev runs; in a container without it the rule just waits.
udev_rule_file=/etc/udev/rules.d/70-wf-vorn.rules
udev_rule='KERNEL=="hidraw*", SUBSYSTEM=="hidraw", ATTRS{idVendor}=="04d8", ATTRS{idProduct}=="f080", TAG+="uaccess"'
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)

if [ "$(cat "$udev_rule_file" 2>/dev/null)" != "$udev_rule" ]; then
    "${as_root[@]}" mkdir -p "$(dirname "$udev_rule_file")"
    printf '%s\n' "$udev_rule" | "${as_root[@]}" tee "$udev_rule_file" >/dev/null
fi
echo "Installed udev rule: $udev_rule_file"

if command -v udevadm >/dev/null 2>&1 && [ -S /run/udev/control ]; then
    "${as_root[@]}" udevadm control --reload-rules && "${as_root[@]}" udevadm trigger --subsystem-match=hidraw \
        || echo "Could not reload the udev rules; unplug and replug the unit."
fi
