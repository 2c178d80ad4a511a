# shellcheck shell=bash
# Sourced by the scripts that need these: one place for what they share.

# Wine's 64-bit loader, where the distribution's wine64 package puts it.
# shellcheck disable=SC2034 # read by the scripts that source this
wine64=/usr/lib/wine/wine64

# "PASSED FAILED" from the summary line of ctest's output in the file $1; fails without one.
ctest_counts() {
  local line total bad
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -1)
  [ -n "$line" ] || return 1
  bad=$(sed -E 's/.*tests passed, ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.*tests passed, ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
  echo "$((total - bad)) $bad"
}
