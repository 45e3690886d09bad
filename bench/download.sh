#!/usr/bin/env bash
# Download benchmark: our downloader (WinHTTP under wine64) against curl, same file, same loopback server
# (scripts/content_server.py), in one run. Prints throughput of both, their ratio, and the peak memory of
# our download for a small and a large file (it must not grow with the file: the body is streamed to disk).
#   bench/download.sh [BUILD_DIR] [SIZE_MIB] [REPEATS]      defaults: build/bench-win64 200 3
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench-win64}"
size="${2:-200}"
repeats="${3:-3}"
small=$((size / 10))

cmake --preset win64 -S "$root" -B "$build" -DVELVIN_TESTS=OFF -DVELVIN_BENCH=ON >/dev/null
cmake --build "$build" --target velvin_download_bench >/dev/null
exe="$(find "$build" -name velvin_download_bench.exe | head -1)"

source "$root/scripts/wine-env.sh" "$build"
wine_prepare

work="$(mktemp -d)"
server=""
cleanup() {
  [ -n "$server" ] && kill -TERM "$server" 2>/dev/null && wait "$server" 2>/dev/null || true
  wine_stop
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/serve"
head -c $((size * 1048576)) /dev/urandom > "$work/serve/big.bin"
head -c $((small * 1048576)) /dev/urandom > "$work/serve/small.bin"

python3 "$root/scripts/content_server.py" --root "$work/serve" --port-file "$work/port" &
server=$!
for _ in $(seq 100); do [ -f "$work/port" ] && break; sleep 0.1; done
port="$(cat "$work/port")"
base="http://127.0.0.1:$port"

ours() {  # url, output; prints "seconds peak_private_kib max_rss_kib"
  local out
  out="$(/usr/bin/time -f 'max_rss_kib=%M' -o "$work/time.txt" "$WINE64" "$exe" "$1" "$2" 2>/dev/null)"
  local seconds peak rss
  seconds="$(sed -n 's/^seconds=//p' <<<"$out")"
  peak="$(sed -n 's/^peak_private_kib=//p' <<<"$out")"
  rss="$(sed -n 's/^max_rss_kib=//p' "$work/time.txt")"
  echo "$seconds $peak $rss"
}

best_ours=""; best_curl=""
for i in $(seq "$repeats"); do
  read -r s_curl < <(curl -s -o "$work/curl.bin" -w '%{time_total}\n' "$base/big.bin")
  cmp -s "$work/curl.bin" "$work/serve/big.bin" || { echo "curl copy differs"; exit 1; }
  rm -f "$work/curl.bin"
  read -r s_ours peak_big rss_big < <(ours "$base/big.bin" "$work/ours.bin")
  cmp -s "$work/ours.bin" "$work/serve/big.bin" || { echo "our copy differs"; exit 1; }
  rm -f "$work/ours.bin"
  echo "run $i: curl ${s_curl}s, ours ${s_ours}s"
  best_curl="$(printf '%s\n%s\n' "$best_curl" "$s_curl" | grep . | sort -g | head -1)"
  best_ours="$(printf '%s\n%s\n' "$best_ours" "$s_ours" | grep . | sort -g | head -1)"
done
read -r s_small peak_small rss_small < <(ours "$base/small.bin" "$work/small.bin")
cmp -s "$work/small.bin" "$work/serve/small.bin" || { echo "our small copy differs"; exit 1; }

awk -v size="$size" -v small="$small" -v c="$best_curl" -v o="$best_ours" \
    -v pb="$peak_big" -v ps="$peak_small" -v rb="$rss_big" -v rs="$rss_small" 'BEGIN {
  printf "file: %d MiB over loopback, best of runs\n", size
  printf "curl:  %.3f s  %.0f MiB/s\n", c, size / c
  printf "ours:  %.3f s  %.0f MiB/s\n", o, size / o
  printf "throughput ratio ours/curl: %.2f\n", c / o
  printf "peak private memory (Windows view): %d KiB for %d MiB, %d KiB for %d MiB (growth %d KiB)\n", pb, size, ps, small, pb - ps
  printf "peak RSS of the wine64 process:     %d KiB for %d MiB, %d KiB for %d MiB (growth %d KiB)\n", rb, size, rs, small, rb - rs
}'
