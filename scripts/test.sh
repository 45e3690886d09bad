#!/usr/bin/env bash
# Sets up, builds and runs every test: the pure modules natively under ASan/UBSan, everything under
# wine64 (with an Xvfb display), the 32-bit test build's suite under emulated 32-bit Wine; builds and signs
# the 32-bit release executable, starts it under emulated 32-bit Wine and checks that the release builds
# byte for byte the same in two folders. First it checks the sources' layout and layer map.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${VELVIN_SKIP_SETUP:-}" = 1 ] || bash scripts/setup.sh

jobs=$(nproc)
echo "== source checks: layout, the layer map (and the layer check's own tests)"
bash scripts/check-format.sh
python3 scripts/check-layers-test.py
python3 scripts/check-layers.py

echo "== host build (ASan/UBSan)"
cmake --preset host -DVELVIN_WERROR=ON >/dev/null
cmake --build --preset host -j "$jobs"
ctest --preset host -j "$jobs"

echo "== Windows test build (wine64)"
cmake --preset win64 -DVELVIN_WERROR=ON >/dev/null
cmake --build --preset win64 -j "$jobs"
xvfb-run -a -s '-screen 0 1024x768x24' bash scripts/wine-ctest.sh build/win64

echo "== 32-bit Windows test build (emulated 32-bit Wine)"
cmake --preset win32 -DVELVIN_WERROR=ON >/dev/null
cmake --build --preset win32 -j "$jobs"
bash scripts/wine32-setup.sh
# Every Windows unit test, and the end-to-end cases that reach 32-bit-only code: the bootstrap with and
# without the control, movie calls, installs with progress and errors, quit during an install, DPI, the
# user's proxy, a second copy, a full disk. Each emulated process start costs seconds: the rest of the
# end-to-end cases run in the 64-bit suite above.
suite32='^(win32|zu|value|external|vantor|ui|installer|installerwindow|program|errorreport|finbox|flashhost|mainloop|script|moviescript|standincontrol|velvin_core)_|^e2e_(control_present|control_missing|server_down|movie_disk_full|second_copy|user_proxy|windows_fit_the_dpi|movie_sample|install_install|install_failure|quit_install_fscommand)$'
xvfb-run -a -s '-screen 0 1024x768x24' bash scripts/wine-ctest.sh build/win32 -R "$suite32"

echo "== release build (PE32), signed"
VELVIN_WERROR=ON bash scripts/build-release.sh

echo "== the release executable under emulated 32-bit Wine"
xvfb-run -a -s '-screen 0 1024x768x24' bash scripts/wine-ctest.sh build/release

echo "== reproducible release: two builds of the commit in two folders"
bash scripts/reproducible.sh
