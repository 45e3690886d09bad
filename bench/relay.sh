#!/usr/bin/env bash
# Relay benchmark: a child writes LINES lines to standard output and the component installer relays each
# one to its progress callback (under wine64). Prints the time to the last line, lines/s and MiB/s, checks
# that every line arrived in order, and compares with the child writing to NUL. Both write modes:
# 64 KiB writes ("block") and one write per line ("line"). Last, one report line for bench/report.sh.
#   bench/relay.sh [BUILD_DIR] [LINES] [REPEATS]        defaults: build/bench-win64 100000 3
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench-win64}"
lines="${2:-100000}"
repeats="${3:-3}"

cmake --preset win64 -S "$root" -B "$build" -DVELVIN_TESTS=OFF -DVELVIN_BENCH=ON >/dev/null
cmake --build "$build" -j "${VELVIN_JOBS:-4}" --target velvin_relay_bench velvin_relay_child >/dev/null
bench="$(find "$build" -name velvin_relay_bench.exe | head -1)"
child="$(find "$build" -name velvin_relay_child.exe | head -1)"

source "$root/scripts/wine-env.sh" "$build"
wine_prepare
work="$(mktemp -d)"
trap 'wine_stop; rm -rf "$work"' EXIT
winchild="Z:$(realpath "$child" | sed 's|/|\\|g')"
"$WINE64" "$bench" "$winchild" "$lines" block "$repeats" | tee "$work/block.txt"
# One write per line costs a round trip through the pipe per line: one repeat is enough.
"$WINE64" "$bench" "$winchild" "$lines" line 1
# For bench/report.sh: the relay of 64 KiB writes against a plain reader of the same pipe.
awk -v n="$repeats" '/^lines=/ { split($1, l, "="); lines = l[2] }
  /^relayed:/ { relay = $2 } /^plain pipe reader:/ { plain = $4 }
  END { if (relay > 0 && plain > 0)
          printf "report|relay of %d output lines to the progress callback (wine64)|%.0f lines/s|%.0f lines/s (plain pipe reader)|%.2fx|%d|best of the runs kept\n",
                 lines, lines / relay, lines / plain, plain / relay, n
        else print "report|relay of output lines|?|?|?|0|no result" }' "$work/block.txt"
