# shellcheck shell=bash
# Sourced by the scripts that need these: one place for what they share.

# Wine's 64-bit loader, where the distribution's wine64 package puts it.
# shellcheck disable=SC2034 # read by the scripts that source this
wine64=/usr/lib/wine/wine64

# A suite's counts and its last line, "NAME: N passed, N failed", which scripts/test.sh adds up.
# counts_for NAME starts them; pass and fail count one check and say which; finish prints the
# line and ends the script, failing when anything failed.
counts_for() {
  suite_name=$1
  passed=0
  failed=0
}
pass() { passed=$((passed + 1)); echo "ok   $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1"; }
finish() {
  echo "$suite_name: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

# "PASSED FAILED" from the summary line of ctest's output in the file $1; fails without one.
ctest_counts() {
  local line total bad
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -1)
  [ -n "$line" ] || return 1
  bad=$(sed -E 's/.*tests passed, ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.*tests passed, ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
  echo "$((total - bad)) $bad"
}

# Exports what every Wine run here wants in the prefix $1: quiet, and no offers to install Mono
# or Gecko (nothing here needs them, and their dialogs would wait).
use_wine_prefix() {
  export WINEPREFIX=$1
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
}

# The Windows name Wine gives a Linux path: its Z: drive is the Linux root.
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }

# Sets DISPLAY to :$1 and, unless an X server answers there already, starts a private Xvfb on it
# with the screen $2 (WIDTHxHEIGHTxDEPTH); its process id is then in xvfb_pid, for stop_xvfb.
# Fails when no server answers within 10 seconds.
start_xvfb() {
  local number=$1 screen=$2 lock=/tmp/.X$1-lock
  export DISPLAY=:$number
  xvfb_pid=
  xdpyinfo >/dev/null 2>&1 && return 0
  # A server that ended without cleaning up leaves its lock behind, and Xvfb would refuse.
  if [ -e "$lock" ] && ! kill -0 "$(tr -d ' ' <"$lock")" 2>/dev/null; then
    rm -f "$lock" "/tmp/.X11-unix/X$number"
  fi
  Xvfb "$DISPLAY" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# Ends the Xvfb that start_xvfb started, if it did.
stop_xvfb() {
  [ -z "${xvfb_pid:-}" ] || kill "$xvfb_pid" 2>/dev/null || true
}
