#!/usr/bin/env bash
# Makes a Wine prefix ready for Pelimar's window, as the start script, the tests and the
# benchmark use it: Wine drawing the window frames itself (so the window's own caption shows, as
# on Windows, whatever the X server or its window manager) and Wine's Marlett font in
# C:\windows\Fonts for the caption buttons' glyphs. Idempotent.
#   wine-prefix.sh PREFIX
# A new prefix is a copy of a template kept outside the clone (in ~/.cache/pelimar, keyed by
# this script and Wine's version), made once: creating a prefix takes Wine a quarter of a
# minute or more, copying one a few seconds. Every prefix is then its own, never shared by two
# runs: a suite that ends its Wine server ends only what it started.
# Wine's first-start messages (such as "failed to open ...syswow64\rundll32.exe") are harmless;
# they are kept in PREFIX/wineboot.log rather than shown.
set -euo pipefail
# shellcheck source=scripts/common.sh
. "$(dirname "$0")/common.sh"
[ $# -eq 1 ] || { echo "usage: $0 PREFIX" >&2; exit 2; }
export WINEDEBUG=-all
# No offers to install Mono or Gecko: nothing here needs them, and their dialogs would wait.
export WINEDLLOVERRIDES="mscoree,mshtml="
marlett=/usr/share/wine/fonts/marlett.ttf

# Brings the prefix $1 to the settings above, creating it when it is not there.
set_up() {
  export WINEPREFIX=$1
  local changed=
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
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ ! -f "$fonts/marlett.ttf" ]; then
    [ -f "$marlett" ] || { echo "$marlett is missing (package fonts-wine)" >&2; exit 1; }
    mkdir -p "$fonts"
    cp "$marlett" "$fonts/"
  fi
  # Wine's session ends before the caller's starts: a session begun here, without the caller's
  # display, would serve the caller's programs too, and they could open no window. The
  # template is copied only once its session has ended, all written.
  [ -z "$changed" ] || wineserver -w
}

mkdir -p "$1"
prefix=$(cd "$1" && pwd)
if [ ! -f "$prefix/system.reg" ]; then
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/pelimar
  key=$({ cat "$0"; "$wine64" --version; } | sha256sum | cut -c1-16)
  template=$cache/wine-template-$key
  mkdir -p "$cache"
  # Made aside and moved into place whole, under a lock, so a concurrent or interrupted run
  # never copies half a template.
  (
    flock 9
    if [ ! -f "$template/system.reg" ]; then
      staging=$(mktemp -d "$cache/wine-template-build.XXXXXX")
      set_up "$staging"
      mv "$staging" "$template"
    fi
  ) 9>"$cache/wine-template.lock"
  copy=$(mktemp -d "$prefix.copy.XXXXXX")
  cp -a "$template/." "$copy/"
  rm -rf "$prefix"
  mv "$copy" "$prefix"
fi
set_up "$prefix"
