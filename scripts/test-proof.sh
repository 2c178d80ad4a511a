#!/usr/bin/env bash
# Proves the generated programs: wires a fixture project with pelimar-cli.exe,
# compiles both generated sources with Free Pascal (Delphi mode, 64-bit Windows)
# and runs real updates under Wine, with a local folder as the network share.
# Needs no display. Last line: "proof: N passed, N failed".
#   test-proof.sh [GROUP...]   only these groups of scenarios: all safe handover update_name manifest desk
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/common.sh
. "$root/scripts/common.sh"
counts_for proof
groups=("$@")
((${#groups[@]})) || groups=(all safe handover update_name manifest desk)
for group in "${groups[@]}"; do
  case $group in
    all | safe | handover | update_name | manifest | desk) ;;
    *) echo "usage: $0 [all|safe|handover|update_name|manifest|desk]..." >&2; exit 2 ;;
  esac
done

setup_failed() {
  echo "proof: set-up failed: $1"
  failed=$((failed + 1))
  finish
}

echo "-- Free Pascal units for 64-bit Windows"
units=$("$root/scripts/build-fpc-units.sh") || setup_failed "scripts/build-fpc-units.sh did not build the units"
units=$(tail -1 <<<"$units")
echo "$units"

echo "-- pelimar-cli.exe (scripts/build-windows.sh x86_64)"
build_log=$(mktemp)
if ! "$root/scripts/build-windows.sh" x86_64 >"$build_log" 2>&1; then
  tail -40 "$build_log"
  rm -f "$build_log"
  setup_failed "scripts/build-windows.sh x86_64 failed"
fi
rm -f "$build_log"
cli=$root/build/win64/cli/pelimar-cli.exe
[ -f "$cli" ] || setup_failed "scripts/build-windows.sh x86_64 made no $cli"

# The UTF-8 update program is what the Linux pelimar-cli writes for a project with a byte-order mark.
echo "-- pelimar-cli for Linux (build/native)"
build_log=$(mktemp)
if ! { cmake -S "$root" -B "$root/build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
  cmake --build "$root/build/native" --target pelimar-cli; } >"$build_log" 2>&1; then
  tail -40 "$build_log"
  rm -f "$build_log"
  setup_failed "the Linux pelimar-cli did not build"
fi
rm -f "$build_log"
linux_cli=$root/build/native/cli/pelimar-cli
command -v x86_64-w64-mingw32-windres >/dev/null ||
  setup_failed "x86_64-w64-mingw32-windres, which reads the built programs' resources, is missing (binutils-mingw-w64-x86-64)"

# A prefix of our own, never another run's: waiting for "every program has ended" then means ours
# only. Copied from the template on first use (scripts/wine-prefix.sh).
export WINEPREFIX=${PELIMAR_PROOF_WINEPREFIX:-$root/build/proof-prefix}
export WINEDEBUG=-all
# No Mono or Gecko installer prompts.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
echo "-- Wine prefix $WINEPREFIX"
timeout 300 "$root/scripts/wine-prefix.sh" "$WINEPREFIX" || setup_failed "scripts/wine-prefix.sh could not make $WINEPREFIX"

PROOF_WORK=$(mktemp -d "${TMPDIR:-/tmp}/pelimar-proof.XXXXXX")
# A mount or an immutable folder left by a scenario is undone first, whatever ends the suite.
trap '! declare -F run_exit_steps >/dev/null || run_exit_steps; rm -rf "$PROOF_WORK"' EXIT
trap 'exit 130' INT TERM HUP
PROOF_SOURCES=$root/tests/proof
PROOF_UNITS=$units
PROOF_CLI=$cli
PROOF_LINUX_CLI=$linux_cli
PROOF_GOLDEN_RES=$root/tests/golden/usual/Update.expected.res

# shellcheck source=SCRIPTDIR/../tests/proof/proof-lib.sh
source "$PROOF_SOURCES/proof-lib.sh"
# shellcheck source=SCRIPTDIR/../tests/proof/scenarios.sh
source "$PROOF_SOURCES/scenarios.sh"
# shellcheck source=SCRIPTDIR/../tests/proof/safe_scenarios.sh
source "$PROOF_SOURCES/safe_scenarios.sh"
# shellcheck source=SCRIPTDIR/../tests/proof/handover_scenarios.sh
source "$PROOF_SOURCES/handover_scenarios.sh"
# shellcheck source=SCRIPTDIR/../tests/proof/update_name_scenarios.sh
source "$PROOF_SOURCES/update_name_scenarios.sh"
# shellcheck source=SCRIPTDIR/../tests/proof/manifest_scenarios.sh
source "$PROOF_SOURCES/manifest_scenarios.sh"
# shellcheck source=SCRIPTDIR/../tests/proof/desk_scenarios.sh
source "$PROOF_SOURCES/desk_scenarios.sh"

echo "-- scenarios"
for group in "${groups[@]}"; do
  "run_${group}_scenarios"
done
passed=$scenarios_passed
failed=$scenarios_failed
finish
