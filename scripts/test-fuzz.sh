#!/usr/bin/env bash
# Fuzzes the project rewriter under AddressSanitizer and UndefinedBehaviorSanitizer: builds the
# libFuzzer target with clang in its own tree (build/fuzz, CMake and Ninja, PELIMAR_FUZZ), replays
# the seed corpus and every saved crash input, then runs the fuzzer for a bounded time on a
# scratch copy of the corpus.
#   PELIMAR_FUZZ_SECONDS=3600 bash scripts/test-fuzz.sh   # a longer run (default 20 s, as in CI)
# A crash input is kept in build/fuzz/ and printed; add it to tests/fuzz/regressions/.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/common.sh
. "$root/scripts/common.sh"
out="$root/build/fuzz"
seconds=${PELIMAR_FUZZ_SECONDS:-20}
counts_for fuzz

cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cxx" ]; then
  echo "clang++ not found: the fuzz target is built only where clang is present"
  finish
fi

# A build type of its own: the sanitizers' -O1 and -g, and no NDEBUG, so the asserts run.
if cmake -S "$root" -B "$out" -G Ninja -DPELIMAR_FUZZ=ON -DCMAKE_BUILD_TYPE=Fuzz -DCMAKE_CXX_COMPILER="$cxx" >/dev/null &&
   cmake --build "$out" --target rewriter_fuzz; then
  pass "build rewriter_fuzz"
else
  fail "build rewriter_fuzz"
  finish
fi

# Each input frees all it allocates before the next one starts, and frees far less than 16 MB,
# so a smaller quarantine still holds every block a late use could touch; the default 256 MB
# only makes the process keep faulting in fresh pages.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:quarantine_size_mb=16
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Each seed and each saved crash input on its own, so a failure names its file.
for input in "$root"/tests/fuzz/corpus/* "$root"/tests/fuzz/regressions/*; do
  [ -f "$input" ] || continue
  name=${input#"$root"/tests/fuzz/}
  if log=$("$out/tests/fuzz/rewriter_fuzz" "$input" 2>&1); then
    pass "replay $name"
  else
    echo "$log" | tail -30
    fail "replay $name"
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/corpus" "$scratch/artifacts"
cp "$root"/tests/fuzz/corpus/* "$scratch/corpus/"
log="$out/fuzz.log"
# Inputs are capped at 4 KB: room for a rewritten project (1.4 KB) and as much source again;
# the target's cost grows with the input, and nothing in the rewriter changes past that size.
"$out/tests/fuzz/rewriter_fuzz" "$scratch/corpus" -max_total_time="$seconds" -max_len=4096 -timeout=20 \
  -print_final_stats=1 -artifact_prefix="$scratch/artifacts/" >"$log" 2>&1
rc=$?
executed=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -1)
echo "fuzzer: ${executed:-?} executions in ${seconds} s, corpus $(ls "$scratch/corpus" | wc -l) inputs (log: $log)"
if [ "$rc" -eq 0 ]; then
  pass "fuzz ${seconds} s"
else
  grep -E 'invariant broken|ERROR:|runtime error|SUMMARY' "$log" | head -20
  for crash in "$scratch"/artifacts/*; do
    [ -f "$crash" ] || continue
    cp "$crash" "$out/"
    echo "crash input kept as $out/$(basename "$crash"):"
    od -c "$crash" | head -20
  done
  fail "fuzz ${seconds} s"
fi
finish
