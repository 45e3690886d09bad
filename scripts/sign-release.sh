#!/usr/bin/env bash
# Signs a program (Authenticode, SHA-256) with osslsigncode; the unsigned input stays as it is.
#   scripts/sign-release.sh UNSIGNED.exe SIGNED.exe TEST_CERT_DIR
# The maker's certificate and key come from the environment:
#   VELVIN_SIGN_PKCS12          a PKCS#12 file with the code-signing certificate, its chain and its key
#   VELVIN_SIGN_PASSWORD_FILE   a file whose first line is that file's password (none: no password)
#   VELVIN_SIGN_TIMESTAMP_URL   an RFC 3161 timestamp server (none: no timestamp; needs the network)
# Without VELVIN_SIGN_PKCS12 the program gets a test signature from a throw-away certificate made in
# TEST_CERT_DIR (a root "Velvin Test Signature Root" and a signer it issued; the keys stay there).
set -euo pipefail
in="$1"; out="$2"; certs="$3"
description="Velvin Desktop Installer"

# The signature goes behind the file, which osslsigncode first pads to 8 bytes: a file of another length would
# not come back byte for byte when the signature is removed. The linker's output is whole 512-byte blocks.
size="$(stat -c %s "$in")"
if (( size % 8 )); then
  echo "$in is $size bytes, not a multiple of 8: without its signature it would not be the same file" >&2
  exit 1
fi

options=(-h sha256 -n "$description")
if [ -n "${VELVIN_SIGN_TIMESTAMP_URL:-}" ]; then
  options+=(-ts "$VELVIN_SIGN_TIMESTAMP_URL")
fi

if [ -n "${VELVIN_SIGN_PKCS12:-}" ]; then
  [ -f "$VELVIN_SIGN_PKCS12" ] || { echo "VELVIN_SIGN_PKCS12: no such file: $VELVIN_SIGN_PKCS12" >&2; exit 1; }
  key=(-pkcs12 "$VELVIN_SIGN_PKCS12")
  if [ -n "${VELVIN_SIGN_PASSWORD_FILE:-}" ]; then
    [ -f "$VELVIN_SIGN_PASSWORD_FILE" ] || {
      echo "VELVIN_SIGN_PASSWORD_FILE: no such file: $VELVIN_SIGN_PASSWORD_FILE" >&2; exit 1; }
    key+=(-readpass "$VELVIN_SIGN_PASSWORD_FILE")
  fi
  what="signed with $VELVIN_SIGN_PKCS12"
else
  mkdir -p "$certs"
  if [ ! -f "$certs/signer-chain.pem" ]; then
    (
      cd "$certs"
      umask 077
      printf 'basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\nsubjectKeyIdentifier=hash\n' > ca.ext
      printf 'basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\nsubjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n' > signer.ext
      openssl req -new -newkey rsa:2048 -nodes -keyout root.key -out root.csr \
        -subj "/CN=Velvin Test Signature Root" 2>/dev/null
      openssl x509 -req -in root.csr -signkey root.key -out root.crt -days 3650 -extfile ca.ext 2>/dev/null
      openssl req -new -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr \
        -subj "/CN=Velvin Test Signature" 2>/dev/null
      openssl x509 -req -in signer.csr -CA root.crt -CAkey root.key -CAcreateserial -out signer.crt \
        -days 3650 -extfile signer.ext 2>/dev/null
      cat signer.crt root.crt > signer-chain.pem.tmp
      rm -f root.csr signer.csr ca.ext signer.ext
      mv signer-chain.pem.tmp signer-chain.pem
    )
  fi
  key=(-certs "$certs/signer-chain.pem" -key "$certs/signer.key")
  what="TEST SIGNATURE: signed with a throw-away certificate ($certs/root.crt); set VELVIN_SIGN_PKCS12 to ship"
fi

rm -f "$out" "$out.tmp"
trap 'rm -f "$out.tmp"' EXIT
osslsigncode sign "${key[@]}" "${options[@]}" -in "$in" -out "$out.tmp" >/dev/null
chmod --reference="$in" "$out.tmp"
mv "$out.tmp" "$out"
echo "$out: $what"
