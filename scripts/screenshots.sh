#!/usr/bin/env bash
# PNG screenshots of the status window and of the movie window, taken from the virtual X display while
# the program runs under wine64 (after scripts/demo.sh or any win64 build):
#   bash scripts/screenshots.sh [OUTPUT_DIR]     (default build/screenshots)
# Writes status-window.png and movie-window.png (each cut to its window) and the whole desktop beside them.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/screenshots}")"
build="${VELVIN_BUILD:-build/win64}"
[ -f "$build/tests/e2e/e2e-config.json" ] || { cmake --preset win64 >/dev/null; }
cmake --build "$build" -j "$(nproc)" --target velvin_e2e_programs velvin_trust_root >/dev/null
xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
  set -euo pipefail
  source scripts/wine-env.sh "$1"
  wine_prepare
  trap wine_stop EXIT
  python3 tests/e2e/e2e.py --config "$1/tests/e2e/e2e-config.json" run tests/e2e/screenshots.movie \
    --flash present --screenshots "$2" >/dev/null
' shots "$build" "$out"
ls -l "$out"/*.png
