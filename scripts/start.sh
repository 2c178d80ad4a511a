#!/usr/bin/env bash
# Starts Pelimar: installs what starting needs, builds only the program started, in a build
# folder of its own without the tests (a second start rebuilds nothing), and runs it.
#   start.sh              the window, Pelimar.exe, under Wine (needs a display: DISPLAY)
#   start.sh --cli ARGS   pelimar-cli, the Linux build, with ARGS
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/common.sh
. "$root/scripts/common.sh"

# Configures once; afterwards the build tool alone decides what, if anything, to rebuild.
build() {
  local dir=$1 target=$2
  shift 2
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    echo "configuring $dir"
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "$@" >/dev/null
  fi
  cmake --build "$dir" --target "$target" | { grep -v '^ninja: no work to do' || true; }
}

if [ "${1:-}" = "--cli" ]; then
  shift
  # Everything but the program's own output goes to standard error, for scripts that read it.
  {
    "$root/scripts/install-deps.sh" cli
    build "$root/build/start-native" pelimar-cli
  } >&2
  exec "$root/build/start-native/cli/pelimar-cli" "$@"
fi

"$root/scripts/install-deps.sh" start
build "$root/build/start-win64" Pelimar -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake"
program="$root/build/start-win64/ui/Pelimar.exe"
if [ -z "${DISPLAY:-}" ]; then
  echo "Pelimar is built ($program) but needs a display to start: set DISPLAY, or run 'Xvfb :1 &' and 'DISPLAY=:1 $0'." >&2
  exit 1
fi
export WINEPREFIX="$root/build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
"$root/scripts/wine-prefix.sh" "$WINEPREFIX"
exec "$wine64" "$program"
