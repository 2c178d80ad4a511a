#!/usr/bin/env bash
# Builds and runs the rewrite benchmark; prints ratios (not part of the tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build-native.sh" >/dev/null
"$root/build/native/bench/rewrite_bench"
