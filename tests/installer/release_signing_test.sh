#!/usr/bin/env bash
# The release signing (scripts/sign-release.sh) on a real program, checked by osslsigncode and by
# WinVerifyTrust with the signer's chain under Wine (the build's test root is trusted in the prefix):
#   release_signing_test.sh SOURCE_DIR BUILD_DIR PROGRAM.exe CHECKER.exe
set -euo pipefail
source_dir="$1"; build="$2"; built="$3"; checker="$4"
certs="$build/signing"               # the test root (trusted) and its code-signing certificate
work="$build/tests/release-signing"
rm -rf "$work"; mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# The test build's program has its debug information moved out, which leaves it at an odd length; the
# release is the linker's output, whole 512-byte blocks. The copy signed here is padded as that is.
# (The header's checksum counts the length: it is made anew for the padded copy, as the linker makes it.)
program="$work/program.exe"
python3 - "$built" "$program" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
data += bytes(-len(data) % 512)
field = struct.unpack_from('<I', data, 0x3c)[0] + 88
struct.pack_into('<I', data, field, 0)
total = 0
for (word,) in struct.iter_unpack('<H', data):
    total += word
    total = (total & 0xffff) + (total >> 16)
struct.pack_into('<I', data, field, total + len(data))
open(sys.argv[2], 'wb').write(data)
PY
check() {  # FILE: the checker's answer under Wine (its exit status is in the answer's words)
  { "${WINE64:-/usr/lib/wine/wine64}" "$checker" "$1" 2>/dev/null || true; } | tr -d '\r'
}
sign() {  # OUTPUT, then the environment assignments for the signing
  local out="$1"; shift
  env "$@" bash "$source_dir/scripts/sign-release.sh" "$program" "$out" "$work/throw-away" 2>&1
}

# The maker's certificate: a PKCS#12 file with the test signer, its chain and key, behind a password.
printf 'maker password\n' > "$work/password"
openssl pkcs12 -export -in "$certs/signer.crt" -certfile "$certs/root.crt" -inkey "$certs/signer.key" \
  -passout "file:$work/password" -out "$work/maker.p12"

output="$(sign "$work/maker.exe" VELVIN_SIGN_PKCS12="$work/maker.p12" VELVIN_SIGN_PASSWORD_FILE="$work/password")"
echo "$output"
grep -q "TEST SIGNATURE" <<<"$output" && fail "a maker's signature is called a test signature"
verify="$(osslsigncode verify -CAfile "$certs/root.crt" -in "$work/maker.exe" 2>&1)" || fail "osslsigncode verify: $verify"
grep -q "Message digest algorithm *: SHA256" <<<"$verify" || fail "not a SHA-256 signature: $verify"
grep -q "Subject: .*CN *= *Velvin Test Signer" <<<"$verify" || fail "not signed by the maker's certificate: $verify"
answer="$(check "$work/maker.exe")"
[ "$answer" = trusted ] || fail "WinVerifyTrust on the maker's signature: $answer"
# A maker's check of a shipped file: without its signature it is the unsigned program, byte for byte.
osslsigncode remove-signature -in "$work/maker.exe" -out "$work/maker.stripped.exe" >/dev/null
cmp "$work/maker.stripped.exe" "$program" || fail "the file without its signature is not the unsigned program"

# One changed byte in the code breaks the signature.
python3 - "$work/maker.exe" "$work/changed.exe" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
pe = struct.unpack_from('<I', data, 0x3c)[0]
sections = pe + 24 + struct.unpack_from('<H', data, pe + 20)[0]
raw = struct.unpack_from('<I', data, sections + 20)[0]  # the first section's file offset
data[raw + 100] ^= 0x01
open(sys.argv[2], 'wb').write(data)
PY
if osslsigncode verify -CAfile "$certs/root.crt" -in "$work/changed.exe" >/dev/null 2>&1; then
  fail "osslsigncode accepts a changed file"
fi
answer="$(check "$work/changed.exe")"
grep -q "is not valid (0x80096010" <<<"$answer" || fail "WinVerifyTrust on a changed file: $answer"

# No certificate given: a throw-away one, said to be a test signature, valid but from an untrusted root.
output="$(sign "$work/test.exe" VELVIN_SIGN_PKCS12=)"
echo "$output"
grep -q "TEST SIGNATURE" <<<"$output" || fail "the output does not say it is a test signature: $output"
osslsigncode verify -CAfile "$work/throw-away/root.crt" -in "$work/test.exe" >/dev/null 2>&1 ||
  fail "osslsigncode does not verify the test signature"
answer="$(check "$work/test.exe")"
grep -q "is not trusted" <<<"$answer" || fail "WinVerifyTrust with an untrusted throw-away root: $answer"

# A wrong password signs nothing.
printf 'not the password\n' > "$work/wrong"
if sign "$work/wrong.exe" VELVIN_SIGN_PKCS12="$work/maker.p12" VELVIN_SIGN_PASSWORD_FILE="$work/wrong" >/dev/null; then
  fail "signing with a wrong password succeeded"
fi
[ ! -e "$work/wrong.exe" ] || fail "a wrong password left a file behind"

# A file that would not come back byte for byte without its signature is refused.
cp "$program" "$work/odd-length.exe"; printf '\0' >> "$work/odd-length.exe"
if bash "$source_dir/scripts/sign-release.sh" "$work/odd-length.exe" "$work/odd.exe" "$work/throw-away" 2>/dev/null; then
  fail "a file of a length not a multiple of 8 was signed"
fi
[ ! -e "$work/odd.exe" ] || fail "signing a file of an odd length left a file behind"

# The unsigned program gets no trust.
answer="$(check "$program")"
grep -q "is not valid (0x800B0100" <<<"$answer" || fail "WinVerifyTrust on the unsigned program: $answer"

if (( failures )); then echo "$failures failure(s)"; exit 1; fi
echo "release signing: all checks passed"
