#!/usr/bin/env bash
# The installer's main job on a fresh machine, in one command: installs the packages, builds the 64-bit
# test build of the program (same sources as the release executable), and runs it under wine64 on a
# virtual X display against the loopback content server with the sample movie
# (tests/e2e/movies/sample.movie). The Flash control starts out missing, so the whole bootstrap runs:
# the signed stand-in control installer, the movie download, the trust file, the movie window.
# Then it prints what happened (the windows and status texts, the movie's transcript, the debug log and
# the log file's path) and ends with one verdict line, "demo passed: ..." or "demo FAILED: <reason>";
# the exit status is non-zero when the demo failed.
#
#   bash scripts/demo.sh [MOVIE] [--flash present|missing] [--no-server]    options in any order
set -euo pipefail
cd "$(dirname "$0")/.."
movie=tests/e2e/movies/sample.movie
flash=missing
options=()
usage="usage: bash scripts/demo.sh [MOVIE] [--flash present|missing] [--no-server]"
while [ $# -gt 0 ]; do
  case "$1" in
    --flash)
      if [ "${2:-}" != present ] && [ "${2:-}" != missing ]; then echo "demo FAILED: --flash takes present or missing. $usage"; exit 2; fi
      flash="$2"; shift 2 ;;
    --no-server) options+=(--no-server); shift ;;
    -h|--help) echo "$usage"; exit 0 ;;
    -*) echo "demo FAILED: unknown option $1. $usage"; exit 2 ;;
    *) movie="$1"; shift ;;
  esac
done
if [ ! -f "$movie" ]; then echo "demo FAILED: there is no movie script at $movie"; exit 2; fi

step="setting up the machine"
trap 'echo "demo FAILED: $step failed (see the output above)"' ERR
[ "${VELVIN_SKIP_SETUP:-}" = 1 ] || bash scripts/setup.sh
step="building the program"
build="${VELVIN_BUILD:-build/win64}"
cmake --preset win64 >/dev/null
cmake --build "$build" -j "$(nproc)" --target velvin_e2e_programs velvin_trust_root
trap - ERR

# e2e.py prints the run and the verdict line, and exits non-zero when the demo failed.
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
set +e
xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
  set -euo pipefail
  source scripts/wine-env.sh "$1"
  wine_prepare >/dev/null
  trap wine_stop EXIT
  # The stand-in control installer is signed by a test root made for this build; trust it in the prefix.
  "$WINE64" "$1/tests/fixtures/signing/velvin_trust_root.exe" "$1/signing/root.der" >/dev/null 2>&1
  python3 tests/e2e/e2e.py --config "$1/tests/e2e/e2e-config.json" run "$2" --flash "$3" "${@:4}"
' demo "$build" "$movie" "$flash" "${options[@]}" 2>&1 | tee "$out"
status=${PIPESTATUS[0]}
set -e
if ! tail -n 1 "$out" | grep -q '^demo '; then
  echo "demo FAILED: the run broke off with exit status $status (see the output above)"
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
