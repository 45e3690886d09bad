#!/usr/bin/env bash
# Download benchmark: our downloader (WinHTTP under wine64) against two yardsticks, same file, same loopback
# server (scripts/content_server.py), taken in turn in one run: curl, and a bare WinHTTP read loop under the
# same Wine (Wine's WinHTTP reads the socket 8 KiB at a time, so curl is several times faster on loopback
# whatever a WinHTTP program does). Prints every run, the medians, the ratios of the medians, and the peak
# memory of our download for a small and a large file (it must not grow with the file: the body is
# streamed to disk). Two more runs of ours fetch the file from nginx (tests/fixtures/nginx: it answers
# ranges) through its relay: clean, and with the connection reset after every 50 MiB, which the
# downloader resumes with ranges; the waits between attempts are shortened to 10 ms (they are policy, not
# throughput), so the ratio of the two shows what resuming costs: nothing may be fetched twice.
# Last, one report line for bench/report.sh: ours against the WinHTTP loop.
#   bench/download.sh [BUILD_DIR] [SIZE_MIB] [REPEATS]      defaults: build/bench-win64 200 5
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench-win64}"
size="${2:-200}"
repeats="${3:-5}"
small=$((size / 10))

cmake --preset win64 -S "$root" -B "$build" -DVELVIN_TESTS=OFF -DVELVIN_BENCH=ON >/dev/null
cmake --build "$build" -j "${VELVIN_JOBS:-4}" --target velvin_download_bench velvin_winhttp_loop >/dev/null
exe="$(find "$build" -name velvin_download_bench.exe | head -1)"
loop="$(find "$build" -name velvin_winhttp_loop.exe | head -1)"

source "$root/scripts/wine-env.sh" "$build"
wine_prepare

work="$(mktemp -d)"
server=""
cleanup() {
  [ -n "$server" ] && kill -TERM "$server" 2>/dev/null && wait "$server" 2>/dev/null || true
  [ -n "${relay:-}" ] && bash "$root/tests/fixtures/nginx/nginx.sh" stop "$build" "$work/nginx" || true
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
mkdir -p "$work/nginx/root"
chmod a+rx "$work" "$work/serve"  # nginx's workers run as another user
ln "$work/serve/big.bin" "$work/nginx/root/big.bin"
bash "$root/tests/fixtures/nginx/nginx.sh" start "$build" "$work/nginx" >/dev/null
relay=started
relayed="http://127.0.0.1:$(cat "$work/nginx/cut-port")"
export VELVIN_DOWNLOAD_FIRST_WAIT_MS=10
cut_every=$((50 * 1048576))

ours() {  # url, output; prints "seconds peak_private_kib max_rss_kib"
  local out
  out="$(/usr/bin/time -f 'max_rss_kib=%M' -o "$work/time.txt" "$WINE64" "$exe" "$1" "$2" 2>/dev/null)"
  local seconds peak rss
  seconds="$(sed -n 's/^seconds=//p' <<<"$out")"
  peak="$(sed -n 's/^peak_private_kib=//p' <<<"$out")"
  rss="$(sed -n 's/^max_rss_kib=//p' "$work/time.txt")"
  echo "$seconds $peak $rss"
}

: > "$work/curl.s"; : > "$work/loop.s"; : > "$work/ours.s"; : > "$work/relay.s"; : > "$work/cut.s"
for i in $(seq "$repeats"); do
  read -r s_curl < <(curl -s -o "$work/curl.bin" -w '%{time_total}\n' "$base/big.bin")
  cmp -s "$work/curl.bin" "$work/serve/big.bin" || { echo "curl copy differs"; exit 1; }
  rm -f "$work/curl.bin"
  s_loop="$("$WINE64" "$loop" "$base/big.bin" "$work/loop.bin" 2>/dev/null | sed -n 's/^seconds=//p')"
  cmp -s "$work/loop.bin" "$work/serve/big.bin" || { echo "the WinHTTP loop's copy differs"; exit 1; }
  rm -f "$work/loop.bin"
  read -r s_ours peak_big rss_big < <(ours "$base/big.bin" "$work/ours.bin")
  cmp -s "$work/ours.bin" "$work/serve/big.bin" || { echo "our copy differs"; exit 1; }
  rm -f "$work/ours.bin"
  read -r s_relay _ _ < <(ours "$relayed/big.bin" "$work/ours.bin")
  cmp -s "$work/ours.bin" "$work/serve/big.bin" || { echo "our relayed copy differs"; exit 1; }
  rm -f "$work/ours.bin"
  for ((at = cut_every; at < size * 1048576; at += cut_every)); do echo "/big.bin $cut_every" >> "$work/nginx/cut-rules"; done
  read -r s_cut _ _ < <(ours "$relayed/big.bin" "$work/ours.bin")
  cmp -s "$work/ours.bin" "$work/serve/big.bin" || { echo "our copy through the cuts differs"; exit 1; }
  rm -f "$work/ours.bin"
  echo "run $i: curl ${s_curl}s, WinHTTP loop ${s_loop}s, ours ${s_ours}s, ours relayed ${s_relay}s, relayed and cut ${s_cut}s"
  echo "$s_curl" >> "$work/curl.s"; echo "$s_loop" >> "$work/loop.s"; echo "$s_ours" >> "$work/ours.s"
  echo "$s_relay" >> "$work/relay.s"; echo "$s_cut" >> "$work/cut.s"
done
read -r s_small peak_small rss_small < <(ours "$base/small.bin" "$work/small.bin")
cmp -s "$work/small.bin" "$work/serve/small.bin" || { echo "our small copy differs"; exit 1; }

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
awk -v size="$size" -v small="$small" -v n="$repeats" -v c="$(median "$work/curl.s")" -v l="$(median "$work/loop.s")" \
    -v o="$(median "$work/ours.s")" -v r="$(median "$work/relay.s")" -v x="$(median "$work/cut.s")" -v pb="$peak_big" -v ps="$peak_small" -v rb="$rss_big" -v rs="$rss_small" 'BEGIN {
  printf "file: %d MiB over loopback, median of %d runs\n", size, n
  printf "curl:          %.3f s  %.0f MiB/s\n", c, size / c
  printf "WinHTTP loop:  %.3f s  %.0f MiB/s\n", l, size / l
  printf "ours:          %.3f s  %.0f MiB/s\n", o, size / o
  printf "throughput ratio ours/WinHTTP loop: %.2f\n", l / o
  printf "throughput ratio ours/curl:         %.2f\n", c / o
  printf "ours relayed, clean:               %.3f s  %.0f MiB/s\n", r, size / r
  printf "ours relayed, cut every 50 MiB:    %.3f s  %.0f MiB/s\n", x, size / x
  printf "throughput ratio cut/clean (relayed): %.2f, cut/clean (direct): %.2f\n", r / x, o / x
  printf "peak private memory (Windows view): %d KiB for %d MiB, %d KiB for %d MiB (growth %d KiB)\n", pb, size, ps, small, pb - ps
  printf "peak RSS of the wine64 process:     %d KiB for %d MiB, %d KiB for %d MiB (growth %d KiB)\n", rb, size, rs, small, rb - rs
}'
# For bench/report.sh: ours against the WinHTTP loop, the spread of ours over the runs.
awk -v size="$size" -v n="$repeats" -v l="$(median "$work/loop.s")" -v o="$(median "$work/ours.s")" \
    -v fast="$(sort -g "$work/ours.s" | head -n 1)" -v slow="$(sort -g "$work/ours.s" | tail -n 1)" 'BEGIN {
  printf "report|download of %d MiB over loopback (wine64)|%.0f MiB/s|%.0f MiB/s (bare WinHTTP loop)|%.2fx|%d|ours %.0f to %.0f MiB/s\n",
         size, size / o, size / l, l / o, n, size / slow, size / fast }'
