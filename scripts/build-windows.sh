#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64, each configuration once, in one folder that
# the tests and the zips share:
#   build-windows.sh [x86_64|i686|all] [TARGET...]   (default all, every target)
#     x86_64 -> build/win64: the programs, their tests (run under Wine) and the benchmark's programs
#     i686   -> build/win32: the programs only; no test runs them
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-all}
shift $(($# > 0 ? 1 : 0))
targets=()
(($# == 0)) || targets=(--target "$@")

build() {
  local arch=$1 dir=$2 testing=$3
  cmake -S "$root" -B "$root/build/$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING="$testing" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-w64-mingw32.cmake" >/dev/null
  cmake --build "$root/build/$dir" "${targets[@]}"
}

case $target in
  x86_64) build x86_64 win64 ON ;;
  i686) build i686 win32 OFF ;;
  all) build x86_64 win64 ON && build i686 win32 OFF ;;
  *) echo "usage: $0 [x86_64|i686|all] [TARGET...]" >&2; exit 2 ;;
esac
