# shellcheck shell=bash
# Helpers for the proof scenarios: generating with pelimar-cli.exe, compiling with
# Free Pascal for 64-bit Windows, running under Wine, and checking what happened.
# Sourced by scripts/test-proof.sh, which sets:
#   PROOF_SOURCES  this folder (Forms.pas, ProofLog.pas, the fixture projects)
#   PROOF_UNITS    Free Pascal's Windows units (scripts/build-fpc-units.sh)
#   PROOF_CLI      pelimar-cli.exe
#   PROOF_LINUX_CLI the Linux pelimar-cli
#   PROOF_GOLDEN_RES the resource file a run writes beside the update program
#   PROOF_WORK     an empty scratch folder
#   WINEPREFIX     the Wine prefix the scenarios run in
# and sources scripts/common.sh, which gives wine64, Wine's 64-bit loader.

proof_timeout=60

# What went wrong in the current scenario, one entry per fault.
problems=()

# Commands that undo what a scenario set up beyond its files (a mount, an immutable flag):
# run_exit_steps runs them, last first, at the scenario's end and on every exit of the suite.
exit_steps=()

run_exit_steps() {
  local i
  for ((i = ${#exit_steps[@]} - 1; i >= 0; i--)); do
    eval "${exit_steps[i]}"
  done
  exit_steps=()
}

fail() {
  problems+=("$1")
}

# The Windows name Wine gives a Unix path (drive Z: is the Unix root).
win_path() {
  local path=$1
  printf 'Z:%s' "${path//\//\\}"
}

indent() {
  sed 's/^/      /'
}

# Waits until every program started in the prefix has ended, detached ones included.
wait_for_programs() {
  if ! timeout "$proof_timeout" wineserver -w; then
    fail "expected every program to end within ${proof_timeout} s; some were still running and were killed"
    wineserver -k 2>/dev/null
    return 1
  fi
}

# Writes the smallest valid resource file (one empty 32-byte header), which {$R *.RES} needs:
# the fixture projects' own, which the IDE would have written.
write_empty_resource() {
  printf '\x00\x00\x00\x00\x20\x00\x00\x00\xff\xff\x00\x00\xff\xff\x00\x00' >"$1"
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' >>"$1"
}

# compile_program SOURCE OUT_DIR [COMPILER OPTION...]
# Compiles a program as Delphi code for 64-bit Windows into OUT_DIR, with the NAME.res beside
# it, or an empty one where there is none. On failure the compiler's errors are reported
# together with the source lines they point at.
compile_program() {
  local source=$1 out=$2
  shift 2
  local dir name log
  dir=$(dirname "$source")
  name=$(basename "$source" .dpr)
  if [ -f "$dir/$name.res" ]; then
    # Free Pascal looks for {$R *.RES} as NAME.RES, which on Windows names the same file.
    ln -sfn "$name.res" "$dir/$name.RES"
  else
    write_empty_resource "$dir/$name.RES"
  fi
  mkdir -p "$out/units"
  if log=$(cd "$dir" && ppcx64 -n -Twin64 -Px86_64 -Mdelphi -WG -ve -Fu"$PROOF_UNITS" \
      -Fu"$PROOF_SOURCES" -FU"$out/units" -FE"$out" "$@" "$name.dpr" 2>&1); then
    return 0
  fi
  local report="expected $name.dpr (in ${dir#"$PROOF_WORK"/}) to compile; Free Pascal said:"
  local line file row
  while IFS= read -r line; do
    [[ $line =~ (Error|Fatal) ]] || continue
    report+=$'\n'"  $line"
    if [[ $line =~ ^([^\(]+)\(([0-9]+),[0-9]+\) ]]; then
      file=${BASH_REMATCH[1]}
      row=${BASH_REMATCH[2]}
      [ -f "$dir/$file" ] && report+=$'\n'"    line $row: $(sed -n "${row}p" "$dir/$file" | tr -d '\r')"
    fi
  done <<<"$log"
  fail "$report"
  return 1
}

# wire_project PROJECT_DIR NET_DIR [UPDATE_NAME [OPTION...]]
# Runs the real generator on PROJECT_DIR/Sales.dpr, as a developer would on Windows.
wire_project() {
  local project=$1 net=$2 update=${3:-Update}
  local options=("${@:4}")
  local output rc
  output=$(cd "$PROOF_WORK" && timeout "$proof_timeout" "$wine64" "$PROOF_CLI" \
    --project "$(win_path "$project/Sales.dpr")" --net-dir "$(win_path "$net")" --update-name "$update" \
    "${options[@]}" 2>&1)
  rc=$?
  if [ "$rc" -ne 0 ]; then
    fail "expected pelimar-cli.exe to wire $(win_path "$project/Sales.dpr") (exit 0); it exited with $rc:"$'\n'"$(tr -d '\r' <<<"$output" | indent)"
    return 1
  fi
}

# res_manifest FILE: the program manifest (type 24, name 1) of a resource file, on standard
# output; fails when the file holds none. Entries are stepped over by their sizes, so named
# resources before it are no obstacle.
res_manifest() {
  local file=$1 size at=0 data_size header_size type name
  size=$(stat -c %s "$file") || return 1
  while ((at + 32 <= size)); do
    read -r data_size header_size < <(od -An -t u4 -j "$at" -N 8 "$file")
    read -r type name < <(od -An -t x4 -j $((at + 8)) -N 8 "$file")
    if [ "$type" = 0018ffff ] && [ "$name" = 0001ffff ]; then
      tail -c +$((at + header_size + 1)) "$file" | head -c "$data_size"
      return 0
    fi
    ((header_size >= 32)) || return 1
    at=$(((at + header_size + data_size + 3) / 4 * 4))
  done
  return 1
}

# expect_manifest_in EXE: the built program carries Pelimar's manifest, asking for asInvoker:
# its resources, read back by windres, hold the manifest of the golden Update.res.
expect_manifest_in() {
  local exe=$1 back expected actual
  back=$(mktemp "$PROOF_WORK/resources.XXXXXX")
  if ! x86_64-w64-mingw32-windres -i "$exe" -O res -o "$back" 2>/dev/null; then
    fail "expected windres to read the resources of ${exe#"$PROOF_WORK"/}; it could not"
    return 1
  fi
  expected=$(res_manifest "$PROOF_GOLDEN_RES" | od -An -tx1)
  actual=$(res_manifest "$back" | od -An -tx1)
  rm -f "$back"
  if [ -z "$actual" ] || [ "$actual" != "$expected" ]; then
    fail "expected ${exe#"$PROOF_WORK"/} to carry the manifest of Update.res; its resources hold ${actual:+another}${actual:-none}"
    return 1
  fi
  res_manifest "$PROOF_GOLDEN_RES" | grep -q '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' ||
    fail "expected the golden Update.res to ask for asInvoker"
}

# compile_update_program SOURCE OUT_DIR: compile_program with the resource file pelimar-cli.exe
# wrote beside SOURCE, which must be there and be the one with the manifest; the built program
# must carry that manifest.
compile_update_program() {
  local res=${1%.dpr}.res name
  name=$(basename "$1" .dpr)
  if [ ! -f "$res" ]; then
    fail "expected pelimar-cli.exe to write ${res#"$PROOF_WORK"/} beside the update program; there is none"
    return 1
  fi
  if ! cmp -s "$res" "$PROOF_GOLDEN_RES"; then
    fail "expected ${res#"$PROOF_WORK"/} to be the resource file with the manifest (tests/golden/usual/Update.expected.res); it is $(stat -c %s "$res") bytes of something else"
    return 1
  fi
  compile_program "$@" && expect_manifest_in "$2/$name.exe"
}

# build_release PROJECT_DIR [UPDATE_NAME]
# Compiles a wired project as version 1 and version 2, and its update program:
# PROJECT_DIR/build/v1/Sales.exe, PROJECT_DIR/build/v2/Sales.exe, PROJECT_DIR/build/UPDATE_NAME.exe.
build_release() {
  local project=$1 update=${2:-Update}
  compile_update_program "$project/$update.dpr" "$project/build" &&
    compile_program "$project/Sales.dpr" "$project/build/v1" &&
    compile_program "$project/Sales.dpr" "$project/build/v2" -dSALES_V2
}

# new_project NAME FIXTURE [NET_FOLDER_NAME]
# A fresh project folder NAME/src holding FIXTURE as Sales.dpr, with empty folders
# NAME/user (the user's machine) and NAME/NET_FOLDER_NAME (the network share).
# Sets project_dir, user_dir, net_dir.
new_project() {
  local name=$1 fixture=$2 net_name=${3:-net}
  project_dir=$PROOF_WORK/$name/src
  user_dir=$PROOF_WORK/$name/user
  net_dir=$PROOF_WORK/$name/$net_name
  mkdir -p "$project_dir" "$user_dir" "$net_dir"
  cp "$PROOF_SOURCES/$fixture" "$project_dir/Sales.dpr"
}

# Empties the user's folder and the network folder for the next scenario.
clear_machines() {
  rm -rf "${user_dir:?}"/* "${net_dir:?}"/*
}

# use_built_project NAME USER_DIR
# The programs build_release made for project NAME, in v1, v2 and update_exe, with USER_DIR
# as the user's folder and NAME/net as the network folder, both empty.
# Sets project_dir, user_dir, net_dir, v1, v2, update_exe.
use_built_project() {
  project_dir=$PROOF_WORK/$1/src
  user_dir=$2
  net_dir=$PROOF_WORK/$1/net
  v1=$project_dir/build/v1/Sales.exe
  v2=$project_dir/build/v2/Sales.exe
  update_exe=$project_dir/build/Update.exe
  mkdir -p "$user_dir"
  clear_machines
}

# place FILE DEST WHEN: copies FILE to DEST with the modification time WHEN (touch -d).
# FileAge counts in two-second steps, so times in a scenario lie minutes apart.
place() {
  cp "$1" "$2" && touch -d "$3" "$2"
}

# start_user_program ANSWERS [FILE_TO_DELETE_AFTER_ANSWER]
# Starts the user's Sales.exe with the scripted answers and waits until it and
# everything it started have ended. The proof log is then in $proof_log.
start_user_program() {
  local answers=$1 doomed=${2:-}
  proof_log=$PROOF_WORK/proof.log
  : >"$proof_log"
  local doomed_win=
  [ -z "$doomed" ] || doomed_win=$(win_path "$doomed")
  (cd "$user_dir" && PELIMAR_PROOF_LOG=$(win_path "$proof_log") PELIMAR_PROOF_ANSWER=$answers \
    PELIMAR_PROOF_DELETE_AFTER_ANSWER=$doomed_win timeout "$proof_timeout" "$wine64" "$user_dir/Sales.exe")
  wait_for_programs
}

# The proof log with the two folders written as <user> and <net>.
trace() {
  local line
  while IFS= read -r line; do
    line=${line%$'\r'}
    line=${line//"$(win_path "$user_dir")"/<user>}
    line=${line//"$(win_path "$net_dir")"/<net>}
    printf '%s\n' "$line"
  done <"$proof_log"
}

# expect_trace WHAT EXPECTED_LINES: the programs' log must read exactly EXPECTED_LINES.
expect_trace() {
  local what=$1 expected=$2 actual
  actual=$(trace)
  if [ "$actual" != "$expected" ]; then
    fail "expected $what; the programs recorded something else."$'\n'"    expected:"$'\n'"$(indent <<<"$expected")"$'\n'"    happened:"$'\n'"$(indent <<<"${actual:-(nothing)}")"
  fi
}

# expect_same_file WHAT FILE REFERENCE
expect_same_file() {
  local what=$1 file=$2 reference=$3
  if [ ! -f "$file" ]; then
    fail "expected $what: ${file#"$PROOF_WORK"/} to exist; it does not"
  elif ! cmp -s "$file" "$reference"; then
    fail "expected $what: ${file#"$PROOF_WORK"/} to equal ${reference#"$PROOF_WORK"/}; it differs"
  fi
}

# expect_no_file WHAT FILE
expect_no_file() {
  if [ -e "$2" ]; then
    fail "expected $1: ${2#"$PROOF_WORK"/} not to exist; it does"
  fi
}
