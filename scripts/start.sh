#!/usr/bin/env bash
# Installs what is missing, builds Pelimar and starts it: the Windows program under Wine.
# The window needs a display (DISPLAY); pass --cli to build and run the command-line front end instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/common.sh
. "$root/scripts/common.sh"

"$root/scripts/install-deps.sh"

if [ "${1:-}" = "--cli" ]; then
  shift
  "$root/scripts/build-native.sh" >/dev/null
  exec "$root/build/native/cli/pelimar-cli" "$@"
fi

"$root/scripts/build-windows.sh" x86_64
if [ -z "${DISPLAY:-}" ]; then
  echo "Pelimar is built (build/win64/ui/Pelimar.exe) but needs a display to start: set DISPLAY, or run 'Xvfb :1 &' and 'DISPLAY=:1 $0'." >&2
  exit 1
fi
exec env WINEDEBUG=-all "$wine64" "$root/build/win64/ui/Pelimar.exe"
