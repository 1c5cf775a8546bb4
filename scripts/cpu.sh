#!/usr/bin/env bash
# Measures what the plug-in costs a user's machine: builds the VST3 module in Release and a small
# outside JUCE host (bench/host), then, on an Xvfb desktop, plays stereo pink noise through the
# module at real-time pace and prints the process's CPU time over wall time, as % of one core,
# for each state of the window, after subtracting the host alone.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

usage()
{
    cat <<USAGE
Usage: scripts/cpu.sh [--seconds S] [--settle S] [--no-build]

Builds the Release VST3 module (build-cpu/) and the measuring host (build-cpu/host/), then runs
the host under xvfb-run. The host loads the module as a user's host would (JUCE's VST3 hosting),
plays stereo pink noise through it at 48 kHz in 512-sample blocks, one block per 10.67 ms from
its own audio thread, and prints one line per state, as % of one core (process CPU time over
wall time, measured for S seconds, with the host alone subtracted):

  host alone      the same host and noise with no plug-in loaded (the figure subtracted)
  closed          plug-in loaded and playing, no editor
  first open      ms from the host's createEditor request until the window is shown, and ms of
                  message-thread CPU until the first paints are done (the process's CPU with
                  the audio share taken out is printed beside it), and how many pages of
                  memory the process touched for the first time meanwhile (on a virtual
                  machine each can cost several microseconds); the first window of the
                  process, so the panel texture is made here. The host shows no splash screen
                  and makes its desktop at start, as a host's is up long before: only the
                  plug-in's window and the host window around it are counted
  open, panel only (1332x222)
  open, analyser on (1332x518)
  open, analyser on, both panels (1332x716)
  open, analyser on, scale 2 (2664x1036)   the host asks the editor for a content scale of 2,
                  as a host on a desktop scaled by 2 does

The states are reached as a host reaches them: through the plug-in's state (analyser on and
both panels are settings held in it) and the host's content-scale request.

  --seconds S   seconds measured per state (default 10, or \$WFVORN_CPU_SECONDS)
  --settle S    seconds waited after each change before measuring (default 2)
  --no-build    use what build-cpu/ already holds
USAGE
}

seconds="${WFVORN_CPU_SECONDS:-10}"
settle=2
build_it=1
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds="$2"; shift 2 ;;
        --settle) settle="$2"; shift 2 ;;
        --no-build) build_it=0; shift ;;
        -h|--help) usage; exit 0 ;;
        *) usage >&2; exit 64 ;;
    esac
done

source "$root/scripts/packages.sh"
build="$root/build-cpu"
export CCACHE_BASEDIR="$root"

if [ "$build_it" -eq 1 ]; then
    wfvorn_install_packages "${WFVORN_BUILD_PACKAGES[@]}" xvfb xauth
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target WFvORN_VST3 -j "${WFVORN_BUILD_JOBS:-4}"
    cmake -S "$root/bench/host" -B "$build/host" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build/host" -j "${WFVORN_BUILD_JOBS:-4}"
fi

module="$build/formats/WFvORN_artefacts/Release/VST3/WF vORN.vst3"
# Every instance writes the factory presets into the user's folders: keep them out of the real ones.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

echo "Measuring ${seconds} s per state (load average now: $(cut -d ' ' -f 1-3 /proc/loadavg), $(nproc) cores)"
HOME="$home" xvfb-run -a --server-args="-screen 0 2800x2000x24" \
    "$build/host/WFvORNCpuHost" --module "$module" --seconds "$seconds" --settle "$settle"
