#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of the tests): the rewrite, the Windows programs' sizes
# and their start-up under Wine. Prints ratios.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build-native.sh" >/dev/null
"$root/build/native/bench/rewrite_bench"
"$root/scripts/bench-size.sh"
# Runs Wine: on a shared machine, under the same lock as the Windows tests.
"$root/scripts/bench-startup.sh"
