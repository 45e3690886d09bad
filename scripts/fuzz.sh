#!/usr/bin/env bash
# Builds the fuzz preset and runs one libFuzzer target for a bounded number of runs (one process).
#   scripts/fuzz.sh <fuzzer> [runs] [extra libFuzzer options...]
# Seeds come from fuzz/corpus/<fuzzer>/ when it exists; new inputs go to <build>/corpus/<fuzzer>/.
# FUZZ_BUILD chooses the build folder (default build/fuzz); FUZZ_MAX_TIME bounds the seconds (default 3600).
set -euo pipefail
if [[ $# -lt 1 ]]; then
  echo "usage: $0 <fuzzer> [runs] [libFuzzer options...]" >&2
  exit 2
fi
name="$1"; shift
runs="${1:-1000000}"; [[ $# -gt 0 ]] && shift
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD:-$root/build/fuzz}"

cmake --preset fuzz -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-2}" --target "$name"

# UBSan findings end the run like ASan ones.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
work="$build/corpus/$name"
mkdir -p "$work" "$build/artifacts"
seeds=()
[[ -d "$root/fuzz/corpus/$name" ]] && seeds=("$root/fuzz/corpus/$name")
exe="$(find "$build" -type f -name "$name" -perm -u+x | head -n1)"
exec "$exe" -runs="$runs" -max_total_time="${FUZZ_MAX_TIME:-3600}" -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" "$@" "$work" "${seeds[@]}"
