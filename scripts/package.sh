#!/usr/bin/env bash
# Builds both Windows programs in Release, stripped, and writes the zips a Windows developer
# downloads: build/dist/Pelimar-<version>-win64.zip and -win32.zip, each with Pelimar.exe,
# pelimar-cli.exe and README.md. The programs are those of build/win64 and build/win32, the
# builds the tests use (scripts/build-windows.sh). Prints the zips' paths.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist="$root/build/dist"
mkdir -p "$dist"

package() {
  local arch=$1 dir="$root/build/$2"
  "$root/scripts/build-windows.sh" "$arch" Pelimar pelimar-cli | { grep -v '^ninja: no work to do' || true; }
  (cd "$dir" && cpack -B "$dir/cpack" >/dev/null)
  local zip
  zip=$(ls "$dir"/cpack/Pelimar-*-"$2".zip)
  cp "$zip" "$dist/"
  echo "$dist/$(basename "$zip")"
}

package x86_64 win64
package i686 win32
