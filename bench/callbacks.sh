#!/usr/bin/env bash
# Progress callbacks end to end (under wine64; needs a display: xvfb-run): the stand-in installer prints
# LINES lines, the real program relays each to the movie as "OnProgress". Each run of the program is followed
# by one of the reference program (bench/callbacks/reference.cpp: the least a relay must do, through the same
# host library, control and watcher). Prints lines/s of every run, both medians and their ratio, ending with
# "report|progress callbacks, LINES lines (wine64)|ours|reference|ratio|runs|spread"; fails unless every line arrived
# once and in order in every run. Uses the Windows test build (its fixtures: the core packages, the signed
# stand-ins, the test root); the reference is built in BUILD_DIR's sibling bench-win64.
#   bench/callbacks.sh [BUILD_DIR] [LINES] [RUNS] [--winedebug CHANNELS]   defaults: build/win64 20000 5 -all
# (--winedebug -all,+timestamp,+debugstr,trace+win measures with the test harness's debug channels on)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build/win64}")"
lines="${2:-20000}"
runs="${3:-5}"

[ -f "$build/CMakeCache.txt" ] || { echo "configure the test build first: cmake --preset win64 ..." >&2; exit 2; }
cmake --build "$build" --target velvin_e2e_programs velvin_core_packages childwriter velvin_trust_root >/dev/null
reference_build="$(dirname "$build")/bench-win64"
[ -f "$reference_build/CMakeCache.txt" ] ||
  cmake --preset win64 -S "$root" -B "$reference_build" -DVELVIN_TESTS=OFF -DVELVIN_BENCH=ON >/dev/null
cmake --build "$reference_build" --target velvin_callbacks_reference >/dev/null
source "$root/scripts/wine-env.sh" "$build"
wine_prepare
trap wine_stop EXIT
"$WINE64" "$build/tests/fixtures/signing/velvin_trust_root.exe" "$build/signing/root.der" >/dev/null
python3 "$root/bench/callbacks/callbacks.py" --config "$build/tests/e2e/e2e-config.json" \
  --core-content "$build/tests/fixtures/core/content" --commondir "$build/tests/fixtures/core/commondir" \
  --redistributable "$build/signed/childwriter.signed.exe" --lines "$lines" --runs "$runs" \
  --reference "$reference_build/bench/callbacks/velvin_callbacks_reference.exe" --host "$build/flashhost/flashhost.dll" \
  --child "$build/tests/fixtures/core/staging/installer/Installer.exe" "${@:4}"
