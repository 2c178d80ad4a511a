#!/usr/bin/env bash
# Makes a Wine prefix ready for Pelimar's window, as the start script, the tests and the
# benchmark use it: created on first use, Wine drawing the window frames itself (so the window's
# own caption shows, as on Windows, whatever the X server or its window manager) and Wine's
# Marlett font in C:\windows\Fonts for the caption buttons' glyphs. Idempotent.
#   wine-prefix.sh PREFIX
# Wine's first-start messages (such as "failed to open ...syswow64\rundll32.exe") are harmless;
# they are kept in PREFIX/wineboot.log rather than shown.
set -euo pipefail
# shellcheck source=scripts/common.sh
. "$(dirname "$0")/common.sh"
[ $# -eq 1 ] || { echo "usage: $0 PREFIX" >&2; exit 2; }
mkdir -p "$1"
export WINEPREFIX
WINEPREFIX=$(cd "$1" && pwd)
export WINEDEBUG=-all
# No offers to install Mono or Gecko: nothing here needs them, and their dialogs would wait.
export WINEDLLOVERRIDES="mscoree,mshtml="
marlett=/usr/share/wine/fonts/marlett.ttf

changed=
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  changed=1
  echo "creating the Wine prefix $WINEPREFIX (once, some seconds)"
  "$wine64" wineboot -i </dev/null >"$WINEPREFIX/wineboot.log" 2>&1
fi

# Without a window manager's frame, Wine draws the frames itself, caption included.
if ! grep -qs '"Decorated"="N"' "$WINEPREFIX/user.reg" || ! grep -qs '"Managed"="N"' "$WINEPREFIX/user.reg"; then
  changed=1
  for value in Decorated Managed; do
    "$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v "$value" /t REG_SZ /d N /f </dev/null >>"$WINEPREFIX/wineboot.log" 2>&1
  done
fi

fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [ ! -f "$fonts/marlett.ttf" ]; then
  [ -f "$marlett" ] || { echo "$marlett is missing (package fonts-wine)" >&2; exit 1; }
  mkdir -p "$fonts"
  cp "$marlett" "$fonts/"
fi

# Wine's session ends before the caller's starts: a session begun here, without the caller's
# display, would serve the caller's programs too, and they could open no window.
[ -z "$changed" ] || wineserver -w
