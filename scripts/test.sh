#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, and runs each suite in turn.
# Ends with each suite's time and one line "N passed, N failed" over all suites.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=scripts/common.sh
. "$root/scripts/common.sh"

"$root/scripts/install-deps.sh" || exit 1

passed=0
failed=0
suites_failed=()
times=()
# Runs the command after the name and notes its time under that name, for the summary at the end.
timed() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  times+=("$name: $((SECONDS - start)) s")
}

# Runs a ctest tree and adds its counts.
run_ctest() {
  local name=$1 dir=$2
  shift 2
  local log
  log=$(mktemp)
  (cd "$dir" && ctest --output-on-failure "$@") 2>&1 | tee "$log"
  local counts good bad
  if ! counts=$(ctest_counts "$log"); then
    echo "$name: no test summary" >&2
    failed=$((failed + 1))
    suites_failed+=("$name")
  else
    read -r good bad <<<"$counts"
    passed=$((passed + good))
    failed=$((failed + bad))
    [ "$bad" -eq 0 ] || suites_failed+=("$name")
  fi
  rm -f "$log"
}

# Runs a script that ends with its own "N passed, N failed" line and adds its counts.
run_script() {
  local name=$1
  shift
  local log
  log=$(mktemp)
  "$@" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local line
  line=$(grep -E '^([A-Za-z-]+: )?[0-9]+ passed, [0-9]+ failed' "$log" | tail -1)
  if [ -n "$line" ]; then
    passed=$((passed + $(sed -E 's/^([A-Za-z-]+: )?([0-9]+) passed.*/\2/' <<<"$line")))
    failed=$((failed + $(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$line")))
  fi
  if [ "$rc" -ne 0 ] || [ -z "$line" ]; then
    suites_failed+=("$name")
    [ -n "$line" ] || failed=$((failed + 1))
  fi
  rm -f "$log"
}

native() {
  if "$root/scripts/build-native.sh"; then
    run_ctest native "$root/build/native"
  else
    failed=$((failed + 1)); suites_failed+=("native build")
  fi
}
echo "== native build and tests"
timed native native

for suite in "$root"/scripts/test-*.sh; do
  [ -e "$suite" ] || continue
  name=$(basename "$suite" .sh)
  echo "== $name"
  timed "$name" run_script "$name" bash "$suite"
done

echo "== times"
printf '%s\n' "${times[@]}"
echo "all: $SECONDS s"

if ((${#suites_failed[@]})); then
  echo "failed suites: ${suites_failed[*]}"
fi
echo "total: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ ${#suites_failed[@]} -eq 0 ]
