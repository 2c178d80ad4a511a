#!/usr/bin/env bash
# Start-up benchmark (not a test): starts bench/bare_window.exe (kernel32, user32 and gdi32 only),
# the same with Pelimar's manifest, and Pelimar.exe in turn under Wine, on a private Xvfb display
# and Wine prefix, and prints the median time from process start to a visible main window for
# each, and the ratios to the bare window. A timer program running in the same Wine session
# measures from outside the programs.
#   bench-startup.sh [ROUNDS]   (default 15 starts of each)
# PELIMAR_EXE=path times that Pelimar.exe instead of this tree's build (an earlier one, say).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/common.sh
. "$root/scripts/common.sh"
rounds=${1:-15}
display_number=$((92 + ${PELIMAR_DISPLAY_OFFSET:-0}))
build="$root/build/win64"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake" >/dev/null
cmake --build "$build" --target Pelimar bare_window bare_window_manifest start_timer >/dev/null

use_wine_prefix "$root/build/bench-prefix"
"$root/scripts/wine-prefix.sh" "$WINEPREFIX"

# The prefix is the benchmark's alone, so ending its Wine server ends only what we started.
cleanup() {
  wineserver -k 2>/dev/null || true
  stop_xvfb
}
trap cleanup EXIT
start_xvfb "$display_number" 1280x1024x24 || { echo "Xvfb $DISPLAY did not start" >&2; exit 1; }

# The Wine session (server, services, desktop) is up before the first timed start, as it is on
# Windows; each timed start then pays for the program and its DLLs only.
wineserver -p </dev/null >/dev/null 2>&1 || true  # already running: as good
"$wine64" wineboot </dev/null >/dev/null 2>&1

if ! times=$("$wine64" "$build/bench/start_timer.exe" "$rounds" \
  "$(windows_path "$build/bench/bare_window.exe")" "Bare window" "" \
  "$(windows_path "$build/bench/bare_window_manifest.exe")" "Bare window, manifest" "Bare window, manifest" \
  "$(windows_path "${PELIMAR_EXE:-$build/ui/Pelimar.exe}")" "Pelimar" "" 2>&1 </dev/null | tr -d '\r'); then
  echo "$times" >&2
  exit 1
fi
median() {
  awk -v program="$1" '$1 == program { print $2 }' <<<"$times" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
[ -z "${PELIMAR_BENCH_VERBOSE:-}" ] || echo "$times"
bare=$(median 0) || { echo "$times" >&2; exit 1; }
manifest=$(median 1) || { echo "$times" >&2; exit 1; }
pelimar=$(median 2) || { echo "$times" >&2; exit 1; }
awk -v b="$bare" -v m="$manifest" -v p="$pelimar" -v n="$rounds" 'BEGIN {
  printf "start-up to a visible window under Wine, median of %d alternating starts each:\n", n
  printf "  bare window %.1f ms, Pelimar.exe %.1f ms, ratio %.2fx (goal <= 1.3x)\n", b, p, p / b
  printf "  bare window with Pelimar'"'"'s manifest (common controls 6) %.1f ms, %.2fx the bare window\n", m, m / b }'
