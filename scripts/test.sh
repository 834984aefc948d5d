#!/usr/bin/env bash
# Installs what is missing, checks that the sources keep the tree's format
# (.clang-format), builds under AddressSanitizer and UBSan, checks that
# clang builds the tree warning-free too, and runs the whole test suite
# headless. Exits non-zero on any failure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
# Every C++ source and header in the format of .clang-format.
find "$top" \( -path "$top/build" -o -path "$top/database" -o -path "$top/.git" \) -prune -o \
  \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run --Werror
build="$top/build/test"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKONFERRA_SANITIZE=ON -DKONFERRA_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
# The same tree must also build warning-free with clang.
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build/clang" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKONFERRA_WERROR=ON >/dev/null
cmake --build "$top/build/clang" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
