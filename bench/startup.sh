#!/usr/bin/env bash
# Start-up benchmark (needs a display: xvfb-run): the time from process start to the status window being
# visible, and to its thread first answering a message sent to it (the caption asked for), for the program
# and for a bare Win32 program that shows one window, taken alternately in one run under the same Wine.
# Prints every run, the medians and their ratios, and last one report line (bench/report.sh) for the
# window being visible.
#   bench/startup.sh [BUILD_DIR] [RUNS]          64-bit, under wine64; defaults: build/bench-win64 21
#   bench/startup.sh --32 [BUILD_DIR] [RUNS]     the release itself, under the emulated 32-bit Wine
#                                                (scripts/wine32-setup.sh); defaults: build/release 7
# 64-bit: a test build of the program whose download hosts point at a closed loopback port, and the bare
# window, both built with the same toolchain and stripped; the bootstrap fails soon after the window is
# up (its waits between attempts shortened), which does not concern the measurement. 32-bit: the signed
# release as users download it (built when BUILD_DIR holds none) against the bare window built 32-bit
# (build/bench-win32); its production hosts are out of reach here, and a run that has not ended a few
# seconds after the window is ended by the watcher. VELVIN_JOBS sets the build's parallel jobs (default 4).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bits=64
if [ "${1:-}" = --32 ]; then
  bits=32
  shift
fi
jobs="${VELVIN_JOBS:-4}"
closed=http://127.0.0.1:9
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if [ "$bits" = 64 ]; then
  build="${1:-$root/build/bench-win64}"
  runs="${2:-21}"
  cmake --preset win64 -S "$root" -B "$build" -DVELVIN_TESTS=OFF -DVELVIN_BENCH=ON -DVELVIN_CONTENT_SERVER=$closed \
    -DVELVIN_DOTNET_SERVER=$closed -DVELVIN_FLASH_SERVER=$closed >/dev/null
  cmake --build "$build" -j "$jobs" --target VelvinDesktopInstaller velvin_bare_window velvin_startup_watcher >/dev/null
  tools="$build"
  strip="$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$build/CMakeCache.txt")"
  "$strip" -o "$work/program.exe" "$build/src/installer/VelvinDesktopInstaller.exe"
  # A test build takes its waits from the environment: the failed download ends in milliseconds.
  export VELVIN_DOWNLOAD_FIRST_WAIT_MS=10
  source "$root/scripts/wine-env.sh" "$build"
  wine="$WINE64"
  timeout=60
else
  build="${1:-$root/build/release}"
  runs="${2:-7}"
  release="$build/src/installer/VelvinDesktopInstaller.exe"
  [ -f "$release" ] || VELVIN_JOBS="$jobs" bash "$root/scripts/build-release.sh" >/dev/null
  cp "$release" "$work/program.exe"
  tools="$root/build/bench-win32"
  cmake --preset win32 -S "$root" -B "$tools" -DVELVIN_TESTS=OFF -DVELVIN_BENCH=ON >/dev/null
  cmake --build "$tools" -j "$jobs" --target velvin_bare_window velvin_startup_watcher >/dev/null
  strip="$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$tools/CMakeCache.txt")"
  source "$root/scripts/wine32-env.sh" "$tools"
  wine="$WINE32"
  # Each emulated start takes seconds; the download's failure after the window is not waited for.
  timeout=8
fi
"$strip" -o "$work/bare.exe" "$tools/bench/startup/velvin_bare_window.exe"
watcher="$tools/bench/startup/velvin_startup_watcher.exe"
wine_prepare
trap 'wine_stop; rm -rf "$work"' EXIT
winpath() { echo "Z:$(realpath "$1" | sed 's|/|\\|g')"; }
ls -l "$work/program.exe" "$work/bare.exe" | awk '{print $5, $NF}'

times() {  # exe: milliseconds from its start to its status window being visible, and to its answer
  rm -f "$work/report.txt"
  "$wine" "$watcher" --exe "$(winpath "$1")" --report "$(winpath "$work/report.txt")" --flash-version 10.1.53.64 \
    --timeout "$timeout" --dismiss-after 50 >/dev/null 2>&1 || true
  # A run the watcher ended leaves its host library's folder behind; every run starts from the same state.
  rm -rf "$WINEPREFIX"/drive_c/ProgramData/zev/temp/ZEV-* 2>/dev/null || true
  awk '$2 == "status-window" { v = $1 } $2 == "status-window-answers" { a = $1 }
       END { if (v != "" && a != "") print v, a }' "$work/report.txt"
}

# One run of each first, not counted: the first start after the prefix comes up loads everything cold.
times "$work/program.exe" >/dev/null; times "$work/bare.exe" >/dev/null
: > "$work/program.ms"; : > "$work/bare.ms"
for i in $(seq "$runs"); do
  p="$(times "$work/program.exe")"; b="$(times "$work/bare.exe")"
  echo "run $i: program ${p:-? ?} ms, bare window ${b:-? ?} ms (visible, answers)"
  [ -n "$p" ] && echo "$p" >> "$work/program.ms"
  [ -n "$b" ] && echo "$b" >> "$work/bare.ms"
done
if [ ! -s "$work/program.ms" ] || [ ! -s "$work/bare.ms" ]; then
  echo "report|start-up $bits-bit, window visible|?|?|?|0|no run saw both windows"
  exit 1
fi
median() {  # file column
  cut -d' ' -f"$2" "$1" | sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
for column in 1 2; do
  what=visible; [ "$column" = 2 ] && what=answers
  mp="$(median "$work/program.ms" "$column")"; mb="$(median "$work/bare.ms" "$column")"
  awk -v p="$mp" -v b="$mb" -v n="$(wc -l < "$work/program.ms")" -v w="$what" 'BEGIN {
    printf "median of %d runs, window %s: program %s ms, bare window %s ms, ratio %.2fx\n", n, w, p, b, p / b }'
done
wine_name=wine64; [ "$bits" = 32 ] && wine_name="emulated 32-bit Wine, the release"
awk -v p="$(median "$work/program.ms" 1)" -v b="$(median "$work/bare.ms" 1)" -v n="$(wc -l < "$work/program.ms")" \
    -v lo="$(cut -d' ' -f1 "$work/program.ms" | sort -n | head -1)" \
    -v hi="$(cut -d' ' -f1 "$work/program.ms" | sort -n | tail -1)" -v bits="$bits" -v w="$wine_name" 'BEGIN {
  printf "report|start-up %d-bit, window visible (%s)|%s ms|%s ms (bare window)|%.2fx|%d|ours %s to %s ms\n",
         bits, w, p, b, p / b, n, lo, hi }'
