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
cli_kb=$(kb "$build/cli/pelimar-cli.exe")
pelimar_kb=$(kb "$build/ui/Pelimar.exe")
echo "size, x86_64, stripped: Pelimar.exe $pelimar_kb (goal <= 256 KB, 262,144 bytes), pelimar-cli.exe $cli_kb"
imports=$(x86_64-w64-mingw32-objdump -p "$build/ui/Pelimar.exe" | awk '/DLL Name:/ { print tolower($NF) }' | sort -u)
echo "Pelimar.exe imports (loaded at start):" $imports
# Delay-loaded DLLs are not in the import table, which is what the start loads; their names are
# in the program's data, as are those of DLLs it looks up itself.
named=$(strings -a "$work/stripped.exe" | grep -i -x -E '[a-z0-9_]+\.dll' | tr A-Z a-z | sort -u | comm -23 - <(echo "$imports"))
echo "Pelimar.exe loads later, by name (delay-loaded, or looked up by the code):" $named
