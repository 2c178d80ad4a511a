#!/usr/bin/env bash
# Cross-builds the Windows programs and their tests with mingw-w64:
#   build-windows.sh [x86_64|i686|all]   (default all) -> build/win64, build/win32
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-all}

build() {
  local arch=$1 dir=$2
  cmake -S "$root" -B "$root/build/$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-w64-mingw32.cmake" >/dev/null
  cmake --build "$root/build/$dir"
}

case $target in
  x86_64) build x86_64 win64 ;;
  i686) build i686 win32 ;;
  all) build x86_64 win64 && build i686 win32 ;;
  *) echo "usage: $0 [x86_64|i686|all]" >&2; exit 2 ;;
esac
