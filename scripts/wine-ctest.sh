#!/usr/bin/env bash
# Runs ctest of a Windows build under a warm, private Wine prefix. Expects a display (xvfb-run).
set -euo pipefail
build="$1"; shift
source "$(dirname "$0")/wine-env.sh" "$build"
wine_prepare
trap wine_stop EXIT
ctest --test-dir "$build" --output-on-failure "$@"
