#!/bin/sh
# Runs a 32-bit Windows program under the emulated 32-bit Wine (the 32-bit builds' test launcher).
exec "${VELVIN_WINE:?source scripts/wine32-env.sh BUILD_DIR first}" "$@"
