#!/usr/bin/env bash
# Benchmark (not a test) of what the safe check costs a desk at every start: the proof suite's
# Sales.dpr built unwired, with the default check and with the safe check (Free Pascal, 64-bit
# Windows), the share reachable and holding no newer copy, started in turn under Wine; prints
# the median whole-process time of each and the ratios to the unwired program.
#   bench-safe-check.sh [ROUNDS]   (default 15 starts of each)
# Needs build/win64/cli/pelimar-cli.exe (scripts/build-windows.sh x86_64); Wine prefix as the
# proof suite's (PELIMAR_PROOF_WINEPREFIX).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/common.sh
. "$root/scripts/common.sh"
rounds=${1:-15}
cli=$root/build/win64/cli/pelimar-cli.exe
[ -f "$cli" ] || { echo "no $cli: run scripts/build-windows.sh x86_64" >&2; exit 1; }
units=$("$root/scripts/build-fpc-units.sh" | tail -1)

export WINEPREFIX=${PELIMAR_PROOF_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/pelimar/wine-proof}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
[ -f "$WINEPREFIX/system.reg" ] || "$root/scripts/test-proof.sh" desk >/dev/null 2>&1 || true
[ -f "$WINEPREFIX/system.reg" ] || { echo "no Wine prefix at $WINEPREFIX" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pelimar-bench-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/net" "$work/user"
write_empty_resource() {
  printf '\x00\x00\x00\x00\x20\x00\x00\x00\xff\xff\x00\x00\xff\xff\x00\x00' >"$1"
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' >>"$1"
}

# build NAME [OPTION...]: Sales.dpr wired with OPTION (none: unwired), as $work/user/NAME.exe.
build() {
  local name=$1 dir=$work/$1
  shift
  mkdir -p "$dir/units"
  cp "$root/tests/proof/Sales.dpr" "$dir/Sales.dpr"
  write_empty_resource "$dir/Sales.RES"
  if [ "$name" != unwired ]; then
    (cd "$work" && "$wine64" "$cli" --project "$(windows_path "$dir/Sales.dpr")" \
      --net-dir "$(windows_path "$work/net")" "$@" >/dev/null 2>&1) || { echo "pelimar-cli could not wire $name" >&2; exit 1; }
  fi
  (cd "$dir" && ppcx64 -n -Twin64 -Px86_64 -Mdelphi -WG -ve -Fu"$units" -Fu"$root/tests/proof" \
    -FU"$dir/units" -FE"$dir" Sales.dpr >/dev/null) || { echo "$name did not compile" >&2; exit 1; }
  cp "$dir/Sales.exe" "$work/user/$name.exe"
  touch -d '2026-03-02 14:00' "$work/user/$name.exe"
}
build unwired
build default
build safe --safe-update
# The share holds an older copy: the check looks, compares and lets the program start.
cp "$work/user/unwired.exe" "$work/net/Sales.exe"
touch -d '2026-01-05 09:00' "$work/net/Sales.exe"

# The Wine server stays up between the starts, as Windows does.
wineserver -p 10
"$wine64" wineboot >/dev/null 2>&1 || true
declare -A times
for ((round = 0; round < rounds; round++)); do
  for name in unwired default safe; do
    started=$(date +%s%N)
    (cd "$work/user" && "$wine64" "$work/user/$name.exe" >/dev/null 2>&1)
    times[$name]+="$((($(date +%s%N) - started) / 1000)) "
  done
done
median() { tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
awk -v u="$(median unwired)" -v d="$(median default)" -v s="$(median safe)" -v n="$rounds" 'BEGIN {
  printf "a start under Wine, share reachable and no newer copy, median of %d alternating starts each:\n", n
  printf "  unwired %.1f ms, default check %.1f ms (%.2fx), safe check %.1f ms (%.2fx)\n", u / 1000, d / 1000, d / u, s / 1000, s / u }'
