#!/usr/bin/env bash
# Checks the zips scripts/package.sh writes, as a Windows developer meets them: their contents,
# stripped programs that need no DLL beyond Windows' own, the project's version in both
# programs; then, under Wine on a private display and prefix, the win64 zip unpacked into a fresh
# folder: the window starts from there and closes with "Close", pelimar-cli.exe --version prints
# the version, and a full run wires a project. Last line: "package: N passed, N failed".
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/common.sh
. "$root/scripts/common.sh"
display_number=$((93 + ${PELIMAR_DISPLAY_OFFSET:-0}))
counts_for package

check() {
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}

version=$(sed -nE 's/^project\(Pelimar VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { fail "the project's version in CMakeLists.txt"; finish; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pelimar-package.XXXXXX")
cleanup() {
  [ -z "${WINEPREFIX:-}" ] || wineserver -k 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM

echo "-- scripts/package.sh"
if ! "$root/scripts/package.sh" >"$work/package.log" 2>&1; then
  tail -30 "$work/package.log"
  fail "scripts/package.sh builds both zips"
  finish
fi

# Windows' own DLLs: what a fresh Windows has, nothing from the compiler.
system_dlls='^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|ole32|mpr|advapi32|msvcrt)\.dll$'
only_system_dlls() {
  local dll
  for dll in $(x86_64-w64-mingw32-objdump -p "$1" | awk '/DLL Name:/ { print tolower($NF) }'); do
    grep -qE "$system_dlls" <<<"$dll" || { echo "  $(basename "$1") needs $dll"; return 1; }
  done
}
# Stripping a stripped program takes nothing away (it only writes a new time stamp).
stripped() {
  x86_64-w64-mingw32-strip -o "$work/stripped.exe" "$1" && [ "$(stat -c %s "$1")" -eq "$(stat -c %s "$work/stripped.exe")" ]
}
# The version resource's strings are UTF-16.
version_resource_has() { strings -a -el "$1" | grep -qx "$version"; }

for arch in win64 win32; do
  zip="$root/build/dist/Pelimar-$version-$arch.zip"
  unpacked="$work/$arch"
  mkdir -p "$unpacked"
  if [ ! -f "$zip" ] || ! (cd "$unpacked" && cmake -E tar xf "$zip"); then
    fail "$arch: $zip unpacks"
    continue
  fi
  folder="$unpacked/Pelimar-$version-$arch"
  listing=$(cd "$unpacked" && find . -type f | sort | tr '\n' ' ')
  check "$arch: the zip holds Pelimar.exe, pelimar-cli.exe and README.md in one folder" \
    test "$listing" = "./Pelimar-$version-$arch/Pelimar.exe ./Pelimar-$version-$arch/README.md ./Pelimar-$version-$arch/pelimar-cli.exe "
  for program in Pelimar.exe pelimar-cli.exe; do
    [ -f "$folder/$program" ] || continue
    check "$arch: $program is stripped" stripped "$folder/$program"
    check "$arch: $program needs no DLL beyond Windows' own" only_system_dlls "$folder/$program"
  done
  [ -f "$folder/Pelimar.exe" ] && check "$arch: Pelimar.exe's version resource says $version" version_resource_has "$folder/Pelimar.exe"
done

folder="$work/win64/Pelimar-$version-win64"
[ -f "$folder/Pelimar.exe" ] && [ -f "$folder/pelimar-cli.exe" ] || finish

echo "-- under Wine, from the unpacked win64 zip"
build="$root/build/win64"
if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
         -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake" >/dev/null &&
       cmake --build "$build" --target package_window_check >/dev/null; }; then
  fail "build the window check (tests/package)"
  finish
fi

use_wine_prefix "$root/build/package-prefix"
"$root/scripts/wine-prefix.sh" "$WINEPREFIX" || { fail "set up the Wine prefix"; finish; }
start_xvfb "$display_number" 1024x768x24 || { fail "Xvfb $DISPLAY starts"; finish; }
wineserver -p </dev/null >/dev/null 2>&1 || true
"$wine64" wineboot </dev/null >/dev/null 2>&1

result=$(cd "$folder" && "$wine64" "$build/tests/package/package_window_check.exe" "$(windows_path "$folder/Pelimar.exe")" </dev/null 2>&1 | tr -d '\r')
echo "$result"
check "Pelimar.exe starts from the unpacked folder and closes with \"Close\"" test "$(tail -1 <<<"$result")" = 'window: shown, closed with "Close", exit code 0'

printed=$(cd "$folder" && "$wine64" pelimar-cli.exe --version </dev/null 2>&1 | tr -d '\r')
echo "$printed"
check "pelimar-cli.exe --version prints $version" grep -qw -- "$version" <<<"$printed"

# A full run on the golden project: both files as expected, but for the run's time in the first line.
same_but_first_line() {
  local golden=$1 actual=$2 before=$3 after=$4 first
  [ -f "$actual" ] || { echo "  no $actual"; return 1; }
  first=$(head -1 "$actual" | tr -d '\r')
  [[ "$first" == "$before"?*"$after" ]] || { echo "  first line: $first"; return 1; }
  cmp <(tail -n +2 "$golden") <(tail -n +2 "$actual")
}
project="$work/project"
mkdir -p "$project"
cp "$root/tests/golden/usual/Sales.dpr" "$project/"
output=$(cd "$folder" && "$wine64" pelimar-cli.exe --project "$(windows_path "$project/Sales.dpr")" \
  --net-dir '\\server\share\sales' </dev/null 2>&1)
rc=$?
echo "$output" | tr -d '\r'
check "a full run exits 0" test "$rc" -eq 0
check "a full run rewrites Sales.dpr as expected" same_but_first_line "$root/tests/golden/usual/Sales.expected.dpr" \
  "$project/Sales.dpr" "(* Lines beginning with {*} were inserted by Pelimar " " *)"
check "a full run writes Update.dpr as expected" same_but_first_line "$root/tests/golden/usual/Update.expected.dpr" \
  "$project/Update.dpr" "{created " " by Pelimar}"
check "a full run writes Update.res with the manifest" cmp "$root/tests/golden/usual/Update.expected.res" "$project/Update.res"
finish
