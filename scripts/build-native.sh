#!/usr/bin/env bash
# Builds the Linux parts (core, command-line front end, tests, benchmark) into build/native.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/native"
