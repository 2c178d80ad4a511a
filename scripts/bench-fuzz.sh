#!/usr/bin/env bash
# Measures the rewriter's fuzz target: executions per second as scripts/test-fuzz.sh runs it
# (AddressSanitizer and UndefinedBehaviorSanitizer), and the same target built without one or
# both sanitizers, to show what each costs. Every variant fuzzes the seed corpus for the same
# seconds with the same seeds, in turns; medians are printed, per second of wall time and per
# second of CPU time (the latter holds better on a busy machine).
#   bash scripts/bench-fuzz.sh [SECONDS] [ROUNDS]   # defaults: 30 s, 3 rounds; 0 rounds only builds
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/fuzz-bench"
seconds=${1:-30}
rounds=${2:-3}

cxx=$(command -v clang++-14 || command -v clang++ || true)
[ -n "$cxx" ] || { echo "clang++ not found"; exit 1; }

variants=(asan+ubsan asan ubsan none)
sanitizers() {
  case $1 in
    asan+ubsan) echo "address,undefined" ;;
    asan) echo "address" ;;
    ubsan) echo "undefined" ;;
    none) echo "none" ;;
  esac
}

# Each variant in a fuzz tree of its own, as scripts/test-fuzz.sh builds build/fuzz; Ninja builds
# again only what changed.
build() {
  local dir="$out/$1"
  cmake -S "$root" -B "$dir" -G Ninja -DPELIMAR_FUZZ=ON -DCMAKE_BUILD_TYPE=Fuzz -DCMAKE_CXX_COMPILER="$cxx" \
    -DPELIMAR_FUZZ_SANITIZERS="$(sanitizers "$1")" >/dev/null &&
    cmake --build "$dir" --target rewriter_fuzz >/dev/null
}
for v in "${variants[@]}"; do
  build "$v" || { echo "build $v failed"; exit 1; }
done
[ "$rounds" -gt 0 ] || exit 0

# The options scripts/test-fuzz.sh runs with.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:quarantine_size_mb=16
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

median() { sort -n | awk '{v[NR]=$1} END{print (NR%2) ? v[(NR+1)/2] : int((v[NR/2]+v[NR/2+1])/2)}'; }

TIMEFORMAT="cpu %U %S"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for round in $(seq 1 "$rounds"); do
  for v in "${variants[@]}"; do
    rm -rf "$scratch/corpus" && mkdir "$scratch/corpus" && cp "$root"/tests/fuzz/corpus/* "$scratch/corpus/"
    log="$scratch/log"
    { time "$out/$v/tests/fuzz/rewriter_fuzz" "$scratch/corpus" -seed="$round" -max_total_time="$seconds" \
        -max_len=4096 -timeout=20 -print_final_stats=1 >"$log" 2>&1; } 2>"$scratch/time"
    executed=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -1)
    cpu=$(awk '/^cpu/ {print $2 + $3}' "$scratch/time")
    echo "$executed $seconds" | awk '{printf "%d\n", $1 / $2}' >>"$scratch/wall.$v"
    echo "$executed $cpu" | awk '{printf "%d\n", $1 / $2}' >>"$scratch/cpu.$v"
    echo "round $round $v: $executed executions, $cpu s CPU"
  done
done

full_cpu=$(median <"$scratch/cpu.asan+ubsan")
echo "medians over $rounds rounds of $seconds s (executions per second):"
for v in "${variants[@]}"; do
  wall=$(median <"$scratch/wall.$v")
  cpu=$(median <"$scratch/cpu.$v")
  awk -v v="$v" -v w="$wall" -v c="$cpu" -v f="$full_cpu" \
    'BEGIN {printf "  %-11s %6d per wall second, %6d per CPU second, %.2fx the sanitized target\n", v, w, c, c / f}'
done
