#!/usr/bin/env bash
# Builds Free Pascal's 64-bit Windows units (system, sysinit, objpas, fpintres,
# windows, sysutils and what they pull in) from Debian's fpc-source-3.2.2, once:
# the result is cached outside the clone, keyed by this script and the compiler.
# Prints the unit folder as its last line.
#   build-fpc-units.sh [--print-key]
set -euo pipefail

source_dir=${PELIMAR_FPC_SOURCE:-/usr/share/fpcsrc/3.2.2}
rtl=$source_dir/rtl
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/pelimar

for tool in ppcx64 sha256sum; do
  command -v "$tool" >/dev/null || { echo "build-fpc-units: $tool not found (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
[ -f "$rtl/win64/system.pp" ] || { echo "build-fpc-units: no Free Pascal sources at $source_dir (package fpc-source-3.2.2)" >&2; exit 1; }

key=$( { cat "$0"; ppcx64 -iVTPTO; echo "$source_dir"; } | sha256sum | cut -c1-16)
if [ "${1:-}" = --print-key ]; then
  echo "$key"
  exit 0
fi
units=$cache_root/fpc-win64-3.2.2-$key
if [ -f "$units/sysutils.ppu" ]; then
  echo "$units"
  exit 0
fi

mkdir -p "$cache_root"
# Built aside and moved into place whole, so a concurrent or interrupted run never sees half a cache.
staging=$(mktemp -d "$cache_root/fpc-win64-build.XXXXXX")
trap 'rm -rf "$staging"' EXIT

# -n: ignore the host's fpc.cfg, whose Linux unit paths must not leak into a Windows build.
options=(-n -Twin64 -Px86_64 -O2 -Sg -vew -FE"$staging" -Fu"$staging"
  -Fi"$rtl/inc" -Fi"$rtl/x86_64" -Fi"$rtl/win" -Fi"$rtl/win/wininc" -Fi"$rtl/win64"
  -Fi"$rtl/objpas" -Fi"$rtl/objpas/sysutils" -Fu"$rtl/win" -Fu"$rtl/objpas" -Fu"$rtl/inc")

compile() {
  local log
  if ! log=$(ppcx64 "${options[@]}" "$@" 2>&1); then
    echo "build-fpc-units: compiling $* failed:" >&2
    grep -E 'Error|Fatal' <<<"$log" >&2 || echo "$log" >&2
    exit 1
  fi
}

# The system unit first (-Us: it is the system unit), then each unit on what it needs.
compile -Us "$rtl/win64/system.pp"
compile "$rtl/win64/sysinit.pp"
compile "$rtl/objpas/objpas.pp"
compile "$rtl/inc/fpintres.pp"
compile "$rtl/win64/windows.pp"
compile "$rtl/win/sysutils.pp"

rm -f "$staging"/*.rsj
chmod 755 "$staging"
if ! mv -T "$staging" "$units" 2>/dev/null; then
  # Another run got there first; its units are as good as ours.
  [ -f "$units/sysutils.ppu" ] || { echo "build-fpc-units: cannot store units in $units" >&2; exit 1; }
fi
trap - EXIT
rm -rf "$staging"
echo "$units"
