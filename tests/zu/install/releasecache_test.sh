#!/usr/bin/env bash
# releasecache_test.sh <source dir> [scratch parent]: a build folder configured first as a test build keeps its settings in
# the cache; configuring it again as a release (-DVELVIN_RELEASE=ON) must refuse the test hosts and the test
# signer it kept, and take the release's own values once they are given.
set -u
cd "$1" || exit 1
source_dir="$PWD"
mkdir -p "${2:-${TMPDIR:-/tmp}}"
work=$(mktemp -d "${2:-${TMPDIR:-/tmp}}/release-cache.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
hosts=(VELVIN_CONTENT_SERVER VELVIN_DOTNET_SERVER VELVIN_FLASH_SERVER)
signers=(VELVIN_MAKER_SIGNERS VELVIN_FLASH_SIGNERS VELVIN_DOTNET_SIGNERS)
release_hosts=(-DVELVIN_CONTENT_SERVER=https://content.velvindesktop.com
               -DVELVIN_DOTNET_SERVER=https://download.microsoft.com
               -DVELVIN_FLASH_SERVER=https://fpdownload.macromedia.com)
pin="Velvin|O=Velvin|CA=Maker Code Signing CA"
release_signers=("-DVELVIN_MAKER_SIGNERS=$pin" "-DVELVIN_FLASH_SIGNERS=$pin" "-DVELVIN_DOTNET_SIGNERS=$pin")

# test_build FOLDER [cmake options]: a test build of the release's compiler, without the tests.
test_build() {
  local folder="$1"; shift
  cmake -S "$source_dir" -B "$folder" -G Ninja --toolchain "$source_dir/cmake/toolchains/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DVELVIN_TESTS=OFF "$@" >"$folder.log" 2>&1 || fail "the test build does not configure: $(cat "$folder.log")"
}
# release FOLDER [cmake options]: configures the folder again as a release; its output, line breaks taken out.
release() {
  local folder="$1"; shift
  output=$(cmake -S "$source_dir" -B "$folder" -DVELVIN_RELEASE=ON "$@" 2>&1); rc=$?
  output=$(tr -s ' \n' ' ' <<<"$output")
}

# The test build's own defaults: http loopback hosts, refused by the https rule.
test_build "$work/defaults"
release "$work/defaults"
[ $rc -ne 0 ] || fail "a release over the cached loopback http hosts configured"
grep -qF "VELVIN_CONTENT_SERVER must use https in a release build: http://127.0.0.1:47821" <<<"$output" ||
  fail "the cached http host is not named: $output"

# https on the loopback, and the test signer: every host and every signer list is named.
test_build "$work/https" -DVELVIN_CONTENT_SERVER=https://127.0.0.1:8443 -DVELVIN_DOTNET_SERVER=https://localhost \
  -DVELVIN_FLASH_SERVER=https://[::1]:9443
release "$work/https"
[ $rc -ne 0 ] || fail "a release over cached https loopback hosts and the test signer configured"
for name in "${hosts[@]}"; do
  grep -qF "$name names a test host in a release build" <<<"$output" || fail "$name is not refused: $output"
done
for name in "${signers[@]}"; do
  grep -qF "$name names the test signer in a release build: Velvin Test Signer" <<<"$output" ||
    fail "$name is not refused: $output"
done

# The hosts given, the signers still cached: only the signers are refused.
release "$work/https" "${release_hosts[@]}"
[ $rc -ne 0 ] || fail "a release with the cached test signer configured"
grep -qF "names a test host" <<<"$output" && fail "a release host was refused: $output"
grep -qF "VELVIN_MAKER_SIGNERS names the test signer" <<<"$output" || fail "the test signer is not refused: $output"

# A signer pinned by its name alone, and a thumbprint of a test certificate made in the folder.
bash "$source_dir/tests/fixtures/signing/make-ca.sh" "$work/https/signing" >/dev/null 2>&1
thumbprint=$(openssl x509 -in "$work/https/signing/twin-signer.crt" -noout -fingerprint -sha256 | sed 's/^.*=//')
release "$work/https" "${release_signers[@]}" -DVELVIN_FLASH_SIGNERS=Velvin "-DVELVIN_DOTNET_SIGNERS=$thumbprint"
[ $rc -ne 0 ] || fail "a name-only pin and a test certificate's thumbprint configured"
grep -qF 'VELVIN_FLASH_SIGNERS pins "Velvin" by name without its organization and CA' <<<"$output" ||
  fail "the name-only pin is not refused: $output"
grep -qF "VELVIN_DOTNET_SIGNERS names a test certificate in a release build: $thumbprint" <<<"$output" ||
  fail "the test certificate's thumbprint is not refused: $output"
grep -qF "VELVIN_MAKER_SIGNERS" <<<"$output" && fail "the maker's full pin was refused: $output"

# Everything given as a release has it: the folder configures, and the header holds the release's values.
release "$work/https" "${release_signers[@]}"
[ $rc -eq 0 ] || fail "the release values do not configure: $output"
grep -qF "kMaker[] = \"$pin\";" "$work/https/generated/velvin/publishers.h" ||
  fail "publishers.h lacks the maker's pin: $(cat "$work/https/generated/velvin/publishers.h")"
grep -qF 'kContentServer[] = "https://content.velvindesktop.com";' "$work/https/generated/velvin/hosts.h" ||
  fail "hosts.h lacks the release host: $(cat "$work/https/generated/velvin/hosts.h")"

[ $failures -eq 0 ] && echo "all cases pass"
exit $failures
