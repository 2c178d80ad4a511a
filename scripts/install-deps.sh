#!/usr/bin/env bash
# Installs what Pelimar needs, only what is missing. Idempotent.
#   install-deps.sh start   starting the window: the Windows cross compiler and Wine
#   install-deps.sh cli     starting pelimar-cli on Linux: the native compiler
#   install-deps.sh [all]   everything, for the tests and the benchmarks too (the default)
set -euo pipefail

start=(cmake ninja-build g++-mingw-w64-x86-64-posix wine wine64 fonts-wine)
cli=(cmake ninja-build g++)
tests=(
  "${start[@]}" g++ googletest libgtest-dev
  g++-mingw-w64-i686-posix
  binutils-mingw-w64-x86-64 libxml2-utils
  xvfb x11-utils imagemagick
  fp-compiler fpc-source-3.2.2 fp-utils-3.2.2
  clang libclang-rt-14-dev
  procps e2fsprogs
  fuse3 python3-fusepy
  patch
)

case ${1:-all} in
  start) packages=("${start[@]}") ;;
  cli) packages=("${cli[@]}") ;;
  all) packages=("${tests[@]}") ;;
  *) echo "usage: $0 [start|cli|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0

echo "installing: ${missing[*]} (with apt; Wine and the compilers take some minutes)"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${missing[@]}"
