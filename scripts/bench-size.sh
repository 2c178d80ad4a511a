#!/usr/bin/env bash
# Size benchmark (not a test): builds both Windows programs for x86_64 and prints their stripped
# sizes and the DLLs Pelimar.exe loads at start and on first use.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/win64"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake" >/dev/null
cmake --build "$build" --target Pelimar pelimar-cli >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
kb() {
  x86_64-w64-mingw32-strip -o "$work/stripped.exe" "$1"
  awk -v bytes="$(stat -c %s "$work/stripped.exe")" 'BEGIN { printf "%.1f KB", bytes / 1024 }'
}
echo "size, x86_64, stripped: Pelimar.exe $(kb "$build/ui/Pelimar.exe") (goal <= 200 KB), pelimar-cli.exe $(kb "$build/cli/pelimar-cli.exe")"
dlls() { x86_64-w64-mingw32-objdump -p "$build/ui/Pelimar.exe" | awk -v table="$1" '
  /^The Import Tables/ { in_table = (table == "import") } /^The Delay Import Tables/ { in_table = (table == "delay") }
  in_table && /DLL Name:/ { printf "%s ", $NF }'; }
echo "Pelimar.exe loads at start: $(dlls import)"
delayed=$(dlls delay)
echo "Pelimar.exe loads on first use: ${delayed:-(none)}"
