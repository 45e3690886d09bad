#!/usr/bin/env bash
# Size of the release executable and where its bytes come from: the ten largest contributors from the
# linker map, grouped by library (archive) or object file, and the same for the packed host library.
# Last, one report line for bench/report.sh: the signed size against the release's limit.
#   bench/size.sh [BUILD_DIR] [COUNT]        defaults: build/release 10
# Builds the release first when BUILD_DIR holds no executable.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
count="${2:-10}"
exe="$build/src/installer/VelvinDesktopInstaller.exe"
[[ -f "$exe" ]] || bash "$root/scripts/build-release.sh" >/dev/null

echo "release executable: $(stat -c %s "$exe") bytes, signed ($exe);" \
     "unsigned: $(stat -c %s "${exe%.exe}.unsigned.exe") bytes"
echo "host library: $(stat -c %s "$build/flashhost/flashhost.dll") bytes, packed into the resources:" \
     "$(stat -c %s "$build/src/installer/flashhost.dll.packed") bytes"
echo
echo "executable, largest contributors:"
python3 "$root/bench/size/mapsizes.py" "$build/src/installer/VelvinDesktopInstaller.map" "$count"
echo
echo "host library, largest contributors (before packing):"
python3 "$root/bench/size/mapsizes.py" "$build/flashhost/flashhost.map" "$count"
# The size against its limit (scripts/build-release.sh): one build, and the build is reproducible.
limit="$(sed -n 's/^limit=//p' "$root/scripts/build-release.sh")"
awk -v s="$(stat -c %s "$exe")" -v l="$limit" 'function grouped(n) {
    return n >= 1000 ? grouped(int(n / 1000)) sprintf(",%03d", n % 1000) : n }
  BEGIN { printf "report|release executable, signed (32-bit)|%s bytes|%s bytes (limit)|%.2fx|1|none: reproducible\n",
          grouped(s), grouped(l), s / l }'
