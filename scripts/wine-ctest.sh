#!/usr/bin/env bash
# Runs ctest of a Windows build (64-bit, or 32-bit under emulation) under a warm, private Wine prefix.
# Expects a display (xvfb-run).
set -euo pipefail
build="$1"; shift
# A 32-bit build's programs run in a 32-bit prefix under the emulated 32-bit Wine.
if grep -q '^CMAKE_TOOLCHAIN_FILE:.*mingw-i686' "$build/CMakeCache.txt"; then
  source "$(dirname "$0")/wine32-env.sh" "$build"
else
  source "$(dirname "$0")/wine-env.sh" "$build"
fi
wine_prepare
trap wine_stop EXIT
# A Wine process that hangs at start (seen rarely right after the prefix boots) gets a second try.
ctest --test-dir "$build" --output-on-failure --repeat after-timeout:2 "$@"
