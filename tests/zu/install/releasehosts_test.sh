#!/usr/bin/env bash
# releasehosts_test.sh <source dir>: configures the release build (cmake --preset release, in a temporary
# folder). With the default hosts it configures, and the generated velvin/hosts.h holds the https
# production hosts and takes nothing from the environment; any download host set to http stops it with
# the https rule's message, the movie's host included.
set -u
cd "$1" || exit 1
source_dir="$PWD"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! output=$(cmake -S "$source_dir" --preset release -B "$work/default" 2>&1); then
  fail "the release build does not configure: $output"
else
  header="$work/default/generated/velvin/hosts.h"
  for line in 'kContentServer[] = "https://content.velvindesktop.com";' \
              'kDotNetServer[] = "https://download.microsoft.com";' \
              'kFlashServer[] = "https://fpdownload.macromedia.com";' \
              'kFromEnvironment = false;'; do
    grep -qF "$line" "$header" || fail "hosts.h lacks '$line': $(cat "$header")"
  done
fi

for name in VELVIN_CONTENT_SERVER VELVIN_DOTNET_SERVER VELVIN_FLASH_SERVER; do
  if output=$(cmake -S "$source_dir" --preset release -B "$work/$name" -D$name=http://127.0.0.1:8080 2>&1); then
    fail "$name=http://127.0.0.1:8080 was accepted"
  # CMake wraps its messages: compare with the line breaks taken out.
  elif ! tr -s ' \n' ' ' <<<"$output" | grep -qF "$name must use https in a release build: http://127.0.0.1:8080"; then
    fail "$name refused without the message: $output"
  fi
done
[ $failures -eq 0 ] && echo "all cases pass"
exit $failures
