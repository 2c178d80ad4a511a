#!/usr/bin/env bash
# Builds both Windows targets and runs the x86_64 tests under Wine, on a private Xvfb display
# for the tests that open windows. Last line: "windows: N passed, N failed".
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/common.sh
. "$root/scripts/common.sh"

# One run at a time in a tree: runs share the build folders, the Wine prefix and the display.
# flock holds the lock itself, so no Wine or X process of ours can keep it after we end.
if [ -z "${PELIMAR_TEST_WINDOWS_LOCKED:-}" ]; then
  mkdir -p "$root/build"
  PELIMAR_TEST_WINDOWS_LOCKED=1 exec flock -o "$root/build/.test-windows.lock" bash "$0" "$@"
fi
display_number=$((91 + ${PELIMAR_DISPLAY_OFFSET:-0}))
counts_for windows

"$root/scripts/install-deps.sh" || { failed=1; finish; }

"$root/scripts/build-windows.sh" x86_64 || failed=$((failed + 1))
x86_64_built=$((failed == 0))
"$root/scripts/build-windows.sh" i686 || failed=$((failed + 1))
[ "$x86_64_built" -eq 1 ] || finish

# A prefix of our own, so other suites' Wine sessions (and their displays) do not meet ours.
use_wine_prefix "$root/build/wine64-prefix"

session_pid=
# The prefix is ours alone, so ending its Wine server ends only what this run started.
cleanup() {
  [ -z "$session_pid" ] || kill "$session_pid" 2>/dev/null
  wineserver -k 2>/dev/null
  stop_xvfb
}
trap cleanup EXIT
trap "exit 130" INT TERM

start_xvfb "$display_number" 1280x1024x24 || { echo "Xvfb $DISPLAY did not start" >&2; failed=$((failed + 1)); finish; }

# The prefix is made on first use (some seconds). One session then serves every test program;
# each would otherwise start Wine's services and desktop again, and those would inherit the
# test's output and hold ctest up until they end.
# Wine draws the window frames itself, caption included, and has Marlett for the caption buttons.
"$root/scripts/wine-prefix.sh" "$WINEPREFIX" || { failed=$((failed + 1)); finish; }
# What an interrupted run left in the temporary folder would meet the same names again: Wine
# hands out the same process ids in every session.
rm -rf "$WINEPREFIX"/drive_c/users/*/Temp/* 2>/dev/null
wineserver -p </dev/null >/dev/null 2>&1
"$wine64" wineboot -i </dev/null >/dev/null 2>&1
ready="$WINEPREFIX/session-ready"
rm -f "$ready"
"$wine64" "$root/build/win64/tests/win32/wine_session.exe" </dev/null >"$ready" 2>/dev/null &
session_pid=$!
for _ in $(seq 300); do
  grep -q ready "$ready" 2>/dev/null && break
  sleep 0.1
done
grep -q ready "$ready" 2>/dev/null || echo "the Wine session did not start; tests may be slow" >&2

# One Wine process a test program (tests/CMakeLists.txt); the count is of test cases, from each
# program's own summary. A program that ended without one (a crash, a time-out) counts as one
# failure, and so does one that failed after all its cases passed.
summaries=$(mktemp -d)
log=$(mktemp)
PELIMAR_GTEST_SUMMARIES=$summaries bash -c 'cd "$1" && ctest --output-on-failure' _ "$root/build/win64" 2>&1 | tee "$log"
ctest_failed=$(sed -n '/The following tests FAILED:/,$p' "$log" | sed -nE 's/^[[:space:]]+[0-9]+ - ([A-Za-z0-9_]+) .*/\1/p')
programs=$(cd "$root/build/win64" && ctest -N | sed -nE 's/^ *Test +#[0-9]+: ([A-Za-z0-9_]+)$/\1/p')
[ -n "$programs" ] || { echo "ctest lists no test program" >&2; failed=$((failed + 1)); }
for program in $programs; do
  if read -r good skipped bad 2>/dev/null <"$summaries/$program"; then
    echo "$program: $good passed, $skipped skipped, $bad failed"
    passed=$((passed + good + skipped))
    failed=$((failed + bad))
    if [ "$bad" -eq 0 ] && grep -qx "$program" <<<"$ctest_failed"; then
      echo "$program: failed after its cases passed" >&2
      failed=$((failed + 1))
    fi
  else
    echo "$program: no GoogleTest summary (it did not run to its end)" >&2
    failed=$((failed + 1))
  fi
done
rm -rf "$log" "$summaries"
finish
