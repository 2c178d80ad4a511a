#!/usr/bin/env bash
# Runs one Windows test program under Wine, for ctest. Every test program prints a line as its
# main begins ("Running main() from ..."). Under load, Wine now and then ends a program with a
# failure before that line, not one byte printed: the program never ran. Such a start is tried
# again, at most twice, and said on stderr; a program that printed anything keeps its status.
# With PELIMAR_GTEST_SUMMARIES set to a folder, the program's GoogleTest summary is written there
# as "PASSED SKIPPED FAILED" in a file named after the program, which scripts/test-windows.sh
# adds up; a program that ended before its summary leaves no file.
set -uo pipefail
# shellcheck source=scripts/common.sh
. "$(dirname "$0")/common.sh"
printed=$(mktemp)
trap 'rm -f "$printed"' EXIT
for attempt in 1 2 3; do
  "$wine64" "$@" | tee "$printed"
  status=${PIPESTATUS[0]}
  if [ "$status" -eq 0 ] || [ -s "$printed" ] || [ "$attempt" -eq 3 ]; then
    break
  fi
  echo "wine-test-run: Wine ended $(basename "$1") with status $status before it printed anything (start $attempt of 3); starting it again" >&2
done
if [ -n "${PELIMAR_GTEST_SUMMARIES:-}" ] && tr -d '\r' <"$printed" | grep -qE '^\[==========\] [0-9]+ tests? from .* ran'; then
  # The summary's "[  PASSED  ] N tests." and, where there are any, "[  SKIPPED ] N tests, ..." and
  # "[  FAILED  ] N tests, ...": 0 where a line is missing.
  count() { tr -d '\r' <"$printed" | sed -nE "s/^\[ *$1 *\] ([0-9]+) tests?[,.].*/\1/p" | tail -1 | grep . || echo 0; }
  echo "$(count PASSED) $(count SKIPPED) $(count FAILED)" >"$PELIMAR_GTEST_SUMMARIES/$(basename "$1" .exe)"
fi
exit "$status"
