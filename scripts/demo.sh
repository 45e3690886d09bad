#!/usr/bin/env bash
# The installer's main job on a fresh machine, in one command: installs the packages, builds the 64-bit
# test build of the program (same sources as the release executable), and runs it under wine64 on a
# virtual X display against the loopback content server with the sample movie
# (tests/e2e/movies/sample.movie). The Flash control starts out missing, so the whole bootstrap runs:
# the signed stand-in control installer, the movie download, the trust file, the movie window.
# Then it prints what happened: the windows and status texts, the movie's transcript and the debug log.
#
#   bash scripts/demo.sh [MOVIE] [--flash present]     another movie script, or the control already there
set -euo pipefail
cd "$(dirname "$0")/.."
movie=tests/e2e/movies/sample.movie
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then movie="$1"; shift; fi
flash=(--flash missing)
if [ "${1:-}" = "--flash" ]; then flash=(--flash "$2"); shift 2; fi

[ "${VELVIN_SKIP_SETUP:-}" = 1 ] || bash scripts/setup.sh
build="${VELVIN_BUILD:-build/win64}"
cmake --preset win64 >/dev/null
cmake --build "$build" -j "$(nproc)" --target velvin_e2e_programs velvin_trust_root

xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
  set -euo pipefail
  source scripts/wine-env.sh "$1"
  wine_prepare
  trap wine_stop EXIT
  # The stand-in control installer is signed by a test root made for this build; trust it in the prefix.
  "$WINE64" "$1/tests/fixtures/signing/velvin_trust_root.exe" "$1/signing/root.der" >/dev/null 2>&1
  python3 tests/e2e/e2e.py --config "$1/tests/e2e/e2e-config.json" run "$2" "${@:3}"
' demo "$build" "$movie" "${flash[@]}" "$@"
