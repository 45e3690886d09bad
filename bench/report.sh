#!/usr/bin/env bash
# Runs every benchmark, one after the other, and prints one table of their figures: what is measured, ours,
# the reference it is compared with, the ratio, the number of runs and their spread. Each benchmark script
# ends its output with one line "report|<figure>|<ours>|<reference>|<ratio>|<runs>|<spread>"; this
# collects those lines (a benchmark that gives none, or fails, is a row that says so) and notes the
# machine's load before and after, since the figures depend on what else runs. Needs what the benchmarks
# need: the release build (built when missing), the Windows test build `build/win64` (callbacks), the
# emulated 32-bit Wine (scripts/wine32-setup.sh) and a display server for xvfb-run.
#   bench/report.sh            run counts: start-up 21 (64-bit) and 7 (32-bit), download 5 of 100 MiB,
#                              relay best of 3, ZIP 5 repetitions, callbacks 5 of 20,000 lines
# Every benchmark's whole output goes to build/bench-report/NAME.log. VELVIN_JOBS sets the builds'
# parallel jobs (default 4).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
export VELVIN_JOBS="${VELVIN_JOBS:-4}"
# Also for the benchmarks' own `cmake --build` calls.
export CMAKE_BUILD_PARALLEL_LEVEL="$VELVIN_JOBS"
logs="$root/build/bench-report"
mkdir -p "$logs"
: > "$logs/lines"
display=(xvfb-run -a -s '-screen 0 1024x768x24')
load() { uptime | sed 's/.*load average: *//'; }
load_before="$(load)"

run() {  # name command...: runs a benchmark, keeps its log and its report line
  local name="$1"
  shift
  echo "== $name: $*" >&2
  local started=$SECONDS status=0
  "$@" > "$logs/$name.log" 2>&1 || status=$?
  local line
  line="$(grep '^report|' "$logs/$name.log" | tail -n 1)"
  if [ -z "$line" ]; then
    line="report|$name|?|?|?|0|no report line, exit status $status (build/bench-report/$name.log)"
  elif [ "$status" != 0 ]; then
    line="$line (exit status $status)"
  fi
  echo "$line" >> "$logs/lines"
  echo "   $((SECONDS - started)) s, load $(load)" >&2
}

run size bash bench/size.sh
run startup64 "${display[@]}" bash bench/startup.sh build/bench-win64 21
run startup32 "${display[@]}" bash bench/startup.sh --32 build/release 7
run download "${display[@]}" bash bench/download.sh build/bench-win64 100 5
run relay bash bench/relay.sh build/bench-win64 100000 3
run zip bash bench/zip.sh
run callbacks "${display[@]}" bash bench/callbacks.sh build/win64 20000 5

echo "| figure | ours | reference | ratio | runs | spread |"
echo "|---|---|---|---|---|---|"
awk -F'|' '{ row = "|"; for (i = 2; i <= NF; i++) row = row " " $i " |"; print row }' "$logs/lines"
echo
echo "machine: $(nproc) processors, $(. /etc/os-release && echo "$PRETTY_NAME"), $(/usr/lib/wine/wine64 --version 2>/dev/null);" \
     "load average (1, 5, 15 min) before: $load_before, after: $(load)"
