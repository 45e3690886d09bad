#!/usr/bin/env bash
# Builds the release of the committed tree (HEAD) twice, from clean copies in two different folders, and
# compares the unsigned executables byte for byte; also checks that neither names its build folder.
# Exit status 1 when they differ. Uncommitted changes are not part of the comparison.
#   scripts/reproducible.sh [WORK_DIR]     default: ${TMPDIR:-/tmp}/velvin-reproducible
# The folders are the same at every run, so ccache (when on) makes a repeat run fast. It cannot hide a
# difference: no compiler command of one folder is ever answered from the other, as each names its own
# folder (-ffile-prefix-map); CCACHE_BASEDIR is cleared so that no path is rewritten either.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(realpath -m "${1:-${TMPDIR:-/tmp}/velvin-reproducible}")"
commit="$(git -C "$root" rev-parse HEAD)"
[ -z "$(git -C "$root" status --porcelain --untracked-files=no)" ] ||
  echo "note: uncommitted changes are not compared; building $commit"
unset CCACHE_BASEDIR

# Two folders of different depth and name length, so that a path that slips into the output shows.
trees=("$work/one/velvin" "$work/second-build-folder/deeper/velvin-copy")
program=build/release/src/installer/VelvinDesktopInstaller.unsigned.exe
library=build/release/flashhost/flashhost.dll
for tree in "${trees[@]}"; do
  rm -rf "$tree"
  mkdir -p "$tree"
  git -C "$root" archive "$commit" | tar -x -C "$tree"
  echo "== building $commit in $tree"
  if ! (cd "$tree" && bash scripts/build-release.sh) >"$tree.log" 2>&1; then
    tail -n 30 "$tree.log"
    echo "the release build failed in $tree (log: $tree.log)"
    exit 1
  fi
done

status=0
for file in "$program" "$library"; do
  first="${trees[0]}/$file"; second="${trees[1]}/$file"
  echo "$(sha256sum "$first" | cut -d' ' -f1)  $first"
  echo "$(sha256sum "$second" | cut -d' ' -f1)  $second"
  if cmp "$first" "$second"; then
    echo "identical: $file"
  else
    echo "DIFFERENT: $file"
    status=1
  fi
done
for tree in "${trees[@]}"; do
  for file in "$program" "$library"; do
    if { strings -a "$tree/$file"; strings -a -e l "$tree/$file"; } |
        grep -F -e "$work" -e /one/velvin -e second-build-folder; then
      echo "BUILD PATH in $tree/$file"
      status=1
    fi
  done
done
if (( status == 0 )); then
  echo "reproducible: two builds of $commit give the same unsigned executable," \
       "sha256 $(sha256sum "${trees[0]}/$program" | cut -d' ' -f1)"
else
  echo "NOT reproducible: $commit"
fi
exit $status
