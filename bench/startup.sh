#!/usr/bin/env bash
# Start-up benchmark (under wine64; needs a display: xvfb-run): the time from process start to the status
# window being visible, and to its thread first answering a message sent to it (the caption asked for),
# for the program and for a bare Win32 program that shows one window, both built with the same toolchain
# and stripped, taken alternately in one run under the same Wine. Prints every run, the medians and
# their ratios. The program's download hosts point at a closed loopback port: its bootstrap fails after
# the window is up, which does not concern the measurement.
#   bench/startup.sh [BUILD_DIR] [RUNS]        defaults: build/bench-win64 21
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench-win64}"
runs="${2:-21}"
closed=http://127.0.0.1:9

cmake --preset win64 -S "$root" -B "$build" -DVELVIN_TESTS=OFF -DVELVIN_BENCH=ON -DVELVIN_CONTENT_SERVER=$closed \
  -DVELVIN_DOTNET_SERVER=$closed -DVELVIN_FLASH_SERVER=$closed >/dev/null
cmake --build "$build" --target VelvinDesktopInstaller velvin_bare_window velvin_startup_watcher >/dev/null
strip="$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$build/CMakeCache.txt")"

source "$root/scripts/wine-env.sh" "$build"
wine_prepare
work="$(mktemp -d)"
trap 'wine_stop; rm -rf "$work"' EXIT
"$strip" -o "$work/program.exe" "$build/src/installer/VelvinDesktopInstaller.exe"
"$strip" -o "$work/bare.exe" "$build/bench/startup/velvin_bare_window.exe"
watcher="$build/bench/startup/velvin_startup_watcher.exe"
winpath() { echo "Z:$(realpath "$1" | sed 's|/|\\|g')"; }
ls -l "$work/program.exe" "$work/bare.exe" | awk '{print $5, $NF}'

times() {  # exe: milliseconds from its start to its status window being visible, and to its answer
  rm -f "$work/report.txt"
  "$WINE64" "$watcher" --exe "$(winpath "$1")" --report "$(winpath "$work/report.txt")" --flash-version 10.1.53.64 \
    --timeout 60 --dismiss-after 50 >/dev/null 2>&1 || true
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
median() {  # file column
  cut -d' ' -f"$2" "$1" | sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
for column in 1 2; do
  what=visible; [ "$column" = 2 ] && what=answers
  mp="$(median "$work/program.ms" "$column")"; mb="$(median "$work/bare.ms" "$column")"
  awk -v p="$mp" -v b="$mb" -v n="$runs" -v w="$what" 'BEGIN {
    printf "median of %d runs, window %s: program %s ms, bare window %s ms, ratio %.2fx\n", n, w, p, b, p / b }'
done
