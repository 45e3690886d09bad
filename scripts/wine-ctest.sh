#!/usr/bin/env bash
# Runs ctest of a Windows build under a warm, private Wine prefix. Expects a display (xvfb-run).
set -euo pipefail
build="$1"; shift
source "$(dirname "$0")/wine-env.sh" "$build"
wine_prepare
trap wine_stop EXIT
# A Wine process that hangs at start (seen rarely right after the prefix boots) gets a second try.
ctest --test-dir "$build" --output-on-failure --repeat after-timeout:2 "$@"
