#!/usr/bin/env bash
# Builds the Linux parts (core, command-line front end, tests, benchmark) into build/native.
# `build-native.sh scalar`: only the core and large-input tests, with the 16-byte readers
# switched off, into build/native-scalar.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = scalar ]; then
  cmake -S "$root" -B "$root/build/native-scalar" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELIMAR_SCALAR_ONLY=ON >/dev/null
  cmake --build "$root/build/native-scalar" --target core_tests large_tests
  exit
fi
cmake -S "$root" -B "$root/build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/native"
