#!/usr/bin/env bash
# Sets up, builds and runs every test: the pure modules natively under ASan/UBSan, everything under
# wine64 (with an Xvfb display), builds and signs the 32-bit release executable and checks that the release
# builds byte for byte the same in two folders. Warnings are errors here.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${VELVIN_SKIP_SETUP:-}" = 1 ] || bash scripts/setup.sh

jobs=$(nproc)
echo "== host build (ASan/UBSan)"
cmake --preset host -DVELVIN_WERROR=ON >/dev/null
cmake --build --preset host -j "$jobs"
ctest --preset host -j "$jobs"

echo "== Windows test build (wine64)"
cmake --preset win64 -DVELVIN_WERROR=ON >/dev/null
cmake --build --preset win64 -j "$jobs"
xvfb-run -a -s '-screen 0 1024x768x24' bash scripts/wine-ctest.sh build/win64

echo "== release build (PE32), signed"
VELVIN_WERROR=ON bash scripts/build-release.sh

echo "== reproducible release: two builds of the commit in two folders"
bash scripts/reproducible.sh
