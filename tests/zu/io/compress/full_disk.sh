#!/usr/bin/env bash
# full_disk.sh mount|unmount DIR : a 1 MiB tmpfs at DIR, a full disk for the extraction tests. Needs root
# (as the tests run in CI); a failed mount fails the fixture, and with it the tests that need it.
set -euo pipefail
action="$1"; dir="$2"
case "$action" in
  mount)
    if mountpoint -q "$dir"; then umount "$dir"; fi
    mkdir -p "$dir"
    if ! mount -t tmpfs -o size=1m tmpfs "$dir"; then
      echo "full_disk.sh: cannot mount a tmpfs at $dir (root is needed)" >&2
      exit 1
    fi
    ;;
  unmount)
    # Wine may still hold the folder open for a moment after the test process ends.
    if mountpoint -q "$dir"; then umount "$dir" || umount -l "$dir"; fi
    ;;
  *) echo "usage: full_disk.sh mount|unmount DIR" >&2; exit 2 ;;
esac
