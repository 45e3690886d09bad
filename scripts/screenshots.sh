#!/usr/bin/env bash
# PNG screenshots of the status window and of the movie window, taken from the virtual X display while
# the program runs under wine64 (after scripts/demo.sh or any win64 build):
#   bash scripts/screenshots.sh [OUTPUT_DIR]     (default build/screenshots)
# The program runs twice, with the screen at 96 DPI (100 %) and at 144 DPI (150 %): status-96dpi.png,
# movie-96dpi.png, status-144dpi.png and movie-144dpi.png (each cut to its window), the whole desktop
# beside each (NAME-desktop.png), and the 96-DPI pictures also as status-window.png and movie-window.png.
# The Wine prefix's own DPI setting is put back afterwards.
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
  for dpi in 96 144; do
    python3 tests/e2e/e2e.py --config "$1/tests/e2e/e2e-config.json" run tests/e2e/screenshots.movie \
      --flash present --screenshots "$2" --dpi "$dpi" >/dev/null
  done
' shots "$build" "$out"
for window in status movie; do
  cp "$out/$window-96dpi.png" "$out/$window-window.png"
  cp "$out/$window-96dpi-desktop.png" "$out/$window-window-desktop.png"
done
ls -l "$out"/*.png
