#!/usr/bin/env bash
# Fails when a C or C++ file of the project is not in the layout of .clang-format; prints the places.
#   scripts/check-format.sh            (fix with: git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format -i)
set -euo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.h' '*.c')
clang-format --dry-run --Werror $files
echo "format: $(wc -w <<<"$files") files in the .clang-format layout"
