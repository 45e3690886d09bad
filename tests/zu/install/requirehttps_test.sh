#!/usr/bin/env bash
# requirehttps_test.sh <source dir>: the release rule for download hosts (cmake/requirehttps.cmake),
# run by cmake -P for each case: https passes; http, an empty value and a look-alike stop with the message.
set -u
source_dir="$1"
script=$(mktemp --suffix=.cmake)
trap 'rm -f "$script"' EXIT
failures=0
check() {  # check VALUE EXPECTED(pass|fail)
  printf 'include("%s/cmake/requirehttps.cmake")\nset(HOST "%s")\nvelvin_require_https(HOST)\n' \
    "$source_dir" "$1" > "$script"
  output=$(cmake -P "$script" 2>&1); rc=$?
  if [ "$2" = pass ] && [ $rc -ne 0 ]; then echo "FAIL: '$1' was refused: $output"; failures=$((failures + 1)); fi
  if [ "$2" = fail ]; then
    if [ $rc -eq 0 ]; then echo "FAIL: '$1' was accepted"; failures=$((failures + 1));
    elif ! grep -qF "HOST must use https in a release build:${1:+ $1}" <<<"$output"; then
      echo "FAIL: '$1' without the message: $output"; failures=$((failures + 1)); fi
  fi
}
check "https://download.microsoft.com" pass
check "https://127.0.0.1:8443" pass
check "https://content.velvindesktop.com" pass
check "http://download.microsoft.com" fail
check "HTTP://content.velvindesktop.com" fail
check "" fail
check "ftp://https://x" fail
check "httpss://x" fail
[ $failures -eq 0 ] && echo "all cases pass"
exit $failures
