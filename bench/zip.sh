#!/usr/bin/env bash
# ZIP extraction benchmark (native, the bench preset): builds and runs bench/zip_bench.cpp, which makes a
# ~200 MB archive in the temporary folder and reads it with our reader against raw zlib inflate and unzip.
# Its last line is the report line for bench/report.sh. VELVIN_JOBS sets the build's parallel jobs (default 4).
#   bench/zip.sh [BUILD_DIR]        default: build/bench
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench}"
cmake --preset bench -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j "${VELVIN_JOBS:-4}" --target zip_bench >/dev/null
"$build/bench/zip_bench"
