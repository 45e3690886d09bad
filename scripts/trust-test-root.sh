#!/usr/bin/env bash
# Trusts a build's throw-away test root (made at configure time in <build>/signing) in that build's Wine
# prefix, so the signed stand-in programs pass the signature check outside ctest (demo, manual runs).
# ctest does the same through the fixture test velvin_trust_test_root.
#   scripts/trust-test-root.sh BUILD_DIR
set -euo pipefail
build="$(realpath "$1")"
source "$(dirname "$0")/wine-env.sh" "$build"
cmake --build "$build" --target velvin_trust_root >/dev/null
"$WINE64" "$build/tests/fixtures/signing/velvin_trust_root.exe" "$build/signing/root.der"
echo "trusted $build/signing/root.der in $WINEPREFIX"
