#!/usr/bin/env bash
# Builds and signs the 32-bit release executable and checks that it is one self-contained PE32 GUI program
# of at most 563,200 bytes, signature included. VELVIN_JOBS sets the build's parallel jobs (default: all
# processors). The signature comes from VELVIN_SIGN_PKCS12 / VELVIN_SIGN_PASSWORD_FILE, else it is a test
# signature (scripts/sign-release.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build/release/src/installer
exe=$dir/VelvinDesktopInstaller.exe
unsigned=$dir/VelvinDesktopInstaller.unsigned.exe
cmake --preset release -DVELVIN_WERROR="${VELVIN_WERROR:-ON}" >/dev/null
# No signed file of an earlier build survives: the build signs afresh, or there is none.
rm -f "$exe"
cmake --build --preset release -j "${VELVIN_JOBS:-$(nproc)}"
file "$unsigned" | grep -q 'PE32 executable (GUI) Intel 80386' || { echo "not a PE32 GUI executable: $unsigned"; exit 1; }
if i686-w64-mingw32-objdump -p "$unsigned" | grep -iE 'DLL Name: (libstdc|libgcc|libwinpthread|zlib)'; then
  echo "release executable depends on a runtime DLL"; exit 1
fi
bash scripts/check-imports.sh "$unsigned"
# Signed, and without its signature the same file as the linker's output: what a maker checks a shipped file by.
stripped="$(mktemp -u)"
osslsigncode remove-signature -in "$exe" -out "$stripped" >/dev/null 2>&1 || { echo "not signed: $exe"; exit 1; }
if ! cmp -s "$stripped" "$unsigned"; then
  rm -f "$stripped"; echo "$exe without its signature is not $unsigned"; exit 1
fi
rm -f "$stripped"
# What a user downloads first: the build fails when it grows past its limit.
limit=563200
size="$(stat -c %s "$exe")"
echo "release: $exe $size bytes, signed (limit $limit); unsigned $(stat -c %s "$unsigned") bytes: $unsigned"
echo "sha256 of the unsigned executable: $(sha256sum "$unsigned" | cut -d' ' -f1)"
if (( size > limit )); then
  echo "release executable is $size bytes, over the limit of $limit; see bash bench/size.sh"; exit 1
fi
