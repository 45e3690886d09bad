#!/usr/bin/env bash
# Relay benchmark: a child writes LINES lines to standard output and the component installer relays each
# one to its progress callback (under wine64). Prints the time to the last line, lines/s and MiB/s, checks
# that every line arrived in order, and compares with the child writing to NUL. Both write modes:
# 64 KiB writes ("block") and one write per line ("line").
#   bench/relay.sh [BUILD_DIR] [LINES] [REPEATS]        defaults: build/bench-win64 100000 3
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench-win64}"
lines="${2:-100000}"
repeats="${3:-3}"

cmake --preset win64 -S "$root" -B "$build" -DVELVIN_TESTS=OFF -DVELVIN_BENCH=ON >/dev/null
cmake --build "$build" --target velvin_relay_bench velvin_relay_child >/dev/null
bench="$(find "$build" -name velvin_relay_bench.exe | head -1)"
child="$(find "$build" -name velvin_relay_child.exe | head -1)"

source "$root/scripts/wine-env.sh" "$build"
wine_prepare
trap wine_stop EXIT
winchild="Z:$(realpath "$child" | sed 's|/|\\|g')"
"$WINE64" "$bench" "$winchild" "$lines" block "$repeats"
# One write per line costs a round trip through the pipe per line: one repeat is enough.
"$WINE64" "$bench" "$winchild" "$lines" line 1
