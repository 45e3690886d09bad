#!/usr/bin/env bash
# Installs what building and testing need (Debian 12). Safe to run again.
set -euo pipefail
packages=(cmake ninja-build mingw-w64 g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 mingw-w64-tools
  libz-mingw-w64-dev wine64 xvfb xauth googletest libfmt-dev osslsigncode clang zlib1g-dev
  libbenchmark-dev zip unzip openssl python3 imagemagick file zopfli nginx-light clang-format)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
export DEBIAN_FRONTEND=noninteractive
# The build fetches Wine's .idl files (libwine-dev) with `apt-get download`: the package lists must know it.
if ((${#missing[@]})) || ! apt-cache show libwine-dev >/dev/null 2>&1; then
  apt-get update -q
fi
if ((${#missing[@]})); then
  apt-get install -y -q "${missing[@]}"
fi
