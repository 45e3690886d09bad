#!/usr/bin/env bash
# Builds the 32-bit release executable and checks that it is one self-contained PE32 GUI program of at
# most 819,712 bytes. VELVIN_JOBS sets the build's parallel jobs (default: all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release -DVELVIN_WERROR="${VELVIN_WERROR:-OFF}" >/dev/null
cmake --build --preset release -j "${VELVIN_JOBS:-$(nproc)}"
exe=build/release/src/installer/VelvinDesktopInstaller.exe
file "$exe" | grep -q 'PE32 executable (GUI) Intel 80386' || { echo "not a PE32 GUI executable: $exe"; exit 1; }
if i686-w64-mingw32-objdump -p "$exe" | grep -iE 'DLL Name: (libstdc|libgcc|libwinpthread|zlib)'; then
  echo "release executable depends on a runtime DLL"; exit 1
fi
bash scripts/check-imports.sh "$exe"
# What a user downloads first: the build fails when it grows past its limit.
limit=819712
size="$(stat -c %s "$exe")"
echo "release: $exe $size bytes (limit $limit)"
if (( size > limit )); then
  echo "release executable is $size bytes, over the limit of $limit; see bash bench/size.sh"; exit 1
fi

