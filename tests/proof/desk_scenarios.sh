# shellcheck shell=bash
# The safe wiring at a desk (pelimar-cli --safe-update: the safe check and the safe update
# program): the check compiles with plain and scoped unit names; off the network it lets the
# program start after its 2-second look, where the default check waits for the share; in a
# folder the user cannot write it asks nothing; and an update keeps the program's arguments and
# current folder and starts the new copy only once the old one has ended.
# Sourced by scripts/test-proof.sh after proof-lib.sh; run_desk_scenarios adds to
# scenarios_passed and scenarios_failed.

desk_old_time='2026-01-05 09:00'
desk_new_time='2026-03-02 14:00'
# How long every look-up on the share that is off the network stalls, and how long the safe
# check may take to let the program start against it: its own 2 seconds, Wine's start-up, and
# room for a loaded machine.
desk_stall=30
desk_limit=10

desk_ready=false

# Both fixtures wired with the safe wiring, the share's folder inside $PROOF_WORK/desk/share,
# where the off-the-network scenario mounts the share that never answers; and the same project
# wired with the default check, for comparison.
prepare_desk_projects() {
  new_project desk SalesDesk.dpr share/net
  cp "$PROOF_SOURCES/DeskRecord.pas" "$project_dir/"
  wire_project "$project_dir" "$net_dir" Update --safe-update || return 1
  grep -qF 'PelimarLookAtShare' "$project_dir/Sales.dpr" ||
    fail "expected pelimar-cli.exe --safe-update to insert the safe check; Sales.dpr holds another"
  build_release "$project_dir" || return 1
  # What --publish looks for in a build: the wired path, here a Unicode literal.
  local check
  check="$(win_path "$net_dir")\\Sales.exe"
  /usr/bin/python3 -c 'import sys; sys.exit(sys.argv[1].encode("utf-16-le") not in open(sys.argv[2], "rb").read())' \
    "$check" "$project_dir/build/v1/Sales.exe" ||
    fail "expected the safe build to hold its check $check in UTF-16, as --publish looks for it"

  new_project desk-default SalesDesk.dpr
  cp "$PROOF_SOURCES/DeskRecord.pas" "$project_dir/"
  wire_project "$project_dir" "$PROOF_WORK/desk/share/net" || return 1
  compile_program "$project_dir/Sales.dpr" "$project_dir/build/v1" || return 1

  local fixture
  for fixture in SalesScoped.dpr Sales.dpr; do
    new_project "desk-${fixture%.dpr}" "$fixture"
    wire_project "$project_dir" "$net_dir" Update --safe-update &&
      compile_program "$project_dir/Sales.dpr" "$project_dir/build" || return 1
  done
  desk_ready=true
}

# use_desk_project [default]: empty folders, and the safe project's programs (with
# "default", the user's copy is the default-wired version 1).
use_desk_project() {
  if ! $desk_ready; then
    fail "not run: the desk projects did not wire and compile (see that scenario)"
    return 1
  fi
  use_built_project desk "$PROOF_WORK/desk/user"
  net_dir=$PROOF_WORK/desk/share/net
  mkdir -p "$net_dir"
  clear_machines
  [ "${1:-}" = default ] && v1=$PROOF_WORK/desk-default/src/build/v1/Sales.exe
  return 0
}

desk_place_release() {
  place "$v1" "$user_dir/Sales.exe" "$desk_old_time" &&
    place "$v2" "$net_dir/Sales.exe" "$desk_new_time" &&
    place "$update_exe" "$net_dir/Update.exe" "$desk_new_time"
}

# mount_stalling_share FOLDER SECONDS: FOLDER becomes a share every look-up below which stalls
# for SECONDS (stalling_share.py); unmounted, and its process ended, by run_exit_steps.
mount_stalling_share() {
  local folder=$1 seconds=$2 log=$PROOF_WORK/stalling-share.log tenths=100
  if [ ! -e /dev/fuse ] || ! /usr/bin/python3 -c 'import fusepy' 2>/dev/null; then
    fail "expected /dev/fuse and python3-fusepy (scripts/install-deps.sh) for the share that never answers"
    return 1
  fi
  mkdir -p "$folder"
  /usr/bin/python3 "$PROOF_SOURCES/stalling_share.py" "$folder" "$seconds" >"$log" 2>&1 &
  local pid=$!
  exit_steps+=("unmount_stalling_share '$folder' $pid")
  until awk -v at="$folder" '$5 == at { found = 1 } END { exit !found }' /proc/self/mountinfo; do
    if ((tenths-- <= 0)) || ! kill -0 "$pid" 2>/dev/null; then
      fail "expected the stalling share to be mounted at ${folder#"$PROOF_WORK"/}; it was not:"$'\n'"$(indent <"$log")"
      return 1
    fi
    sleep 0.1
  done
}

unmount_stalling_share() {
  fusermount3 -u -z "$1" 2>/dev/null
  kill "$2" 2>/dev/null
  wait "$2" 2>/dev/null
  return 0
}

# start_desk_program LIMIT [FOLDER [ARGUMENT...]]: starts the user's Sales.exe from FOLDER (the
# user's folder unless given) with the arguments, answering Cancel, and sets first_statement to
# the seconds until its main block recorded "Sales version 1" (empty when not within LIMIT
# seconds); then waits until every program has ended.
start_desk_program() {
  local limit=$1 folder=${2:-$user_dir}
  shift 2 2>/dev/null || shift $#
  proof_log=$PROOF_WORK/proof.log
  : >"$proof_log"
  local started now
  started=$(date +%s%N)
  (cd "$folder" && PELIMAR_PROOF_LOG=$(win_path "$proof_log") PELIMAR_PROOF_ANSWER=${desk_answer:-Cancel} \
    PELIMAR_PROOF_SLOW_EXIT=${desk_slow_exit:-0} timeout 120 "$wine64" "$user_dir/Sales.exe" "$@") &
  local program=$!
  first_statement=
  while :; do
    now=$(date +%s%N)
    if grep -qF 'Sales version 1' "$proof_log"; then
      first_statement=$(awk -v t=$((now - started)) 'BEGIN { printf "%.1f", t / 1e9 }')
      break
    fi
    (((now - started) / 1000000000 >= limit)) && break
    sleep 0.05
  done
  # A look-up still stalled holds the process's end up under Wine: the share goes away first.
  [ -z "${desk_then:-}" ] || eval "$desk_then"
  wait "$program"
  local saved=$proof_timeout
  proof_timeout=120
  wait_for_programs
  proof_timeout=$saved
}

desk_not_offered="start <user>\\Sales.exe
arguments in <user>
Sales version 1
ended <user>\\Sales.exe"

# Off the network: every look-up on the share stalls for 30 s. Under Wine, unlike Windows, a
# process lists one directory at a time: had the share's folder answered and only Sales.exe in
# it stalled, the check's thread would stall inside that listing, and with it the main thread's
# next file name. The share's folder itself stalls here too, as on an unreachable server.
scenario_desk_off_the_network() {
  use_desk_project || return 1
  desk_place_release || return 1
  start_desk_program "$desk_limit"
  local reachable=$first_statement
  expect_trace "with the share reachable, the question" \
    "start <user>\\Sales.exe
arguments in <user>
box \"Upgrade Time!\" \"Would you like the new version of Sales.exe?\" -> Cancel
Sales version 1
ended <user>\\Sales.exe"

  # The share's folder gone from sight: only an empty mount point is mounted over.
  rm -rf "$PROOF_WORK/desk/share/net"
  mount_stalling_share "$PROOF_WORK/desk/share" "$desk_stall" || return 1
  desk_then=run_exit_steps start_desk_program "$desk_limit"
  local safe=$first_statement
  expect_trace "the program to start without a question or a message" "$desk_not_offered"
  [ -n "$safe" ] ||
    fail "expected the program's first statement after the check within $desk_limit s of its start, against a ${desk_stall}-s stall; it took longer"

  place "$PROOF_WORK/desk-default/src/build/v1/Sales.exe" "$user_dir/Sales.exe" "$desk_old_time"
  mount_stalling_share "$PROOF_WORK/desk/share" "$desk_stall" || return 1
  desk_then=run_exit_steps start_desk_program $((desk_stall * 3))
  local usual=$first_statement
  echo "     measured: first statement after the check, share reachable ${reachable:-?} s;" \
    "off the network (every look-up stalls ${desk_stall} s): safe check ${safe:-over $desk_limit} s," \
    "default check ${usual:-over $((desk_stall * 3))} s"
  if [ -n "$usual" ] && awk -v u="$usual" -v s="$desk_stall" 'BEGIN { exit !(u < s) }'; then
    fail "expected the default check to wait for the stalled share (${desk_stall} s); the program started after $usual s"
  fi
}

# The user's folder cannot be written (immutable, closed even to root): the update program could
# not put the new copy there, so the check asks nothing and the program runs.
scenario_desk_folder_not_writable() {
  use_desk_project || return 1
  desk_place_release || return 1
  if ! chattr +i "$user_dir" 2>/dev/null; then
    echo "     skipped: chattr +i is not possible on $(df --output=fstype "$user_dir" | tail -1)"
    return 0
  fi
  exit_steps+=("chattr -i '$user_dir'")
  start_desk_program "$desk_limit"
  run_exit_steps
  expect_trace "the program to start without a question" "$desk_not_offered"
  expect_user_files "nothing left by the check's probe" "Sales.exe"
  expect_same_file "version 1 left in place" "$user_dir/Sales.exe" "$v1"
}

# Started with arguments from another folder, ending 2 s after its check handed over: the new
# copy gets the same arguments and current folder, and starts once the old one has ended.
scenario_desk_arguments_and_wait() {
  use_desk_project || return 1
  desk_place_release || return 1
  local elsewhere=$PROOF_WORK/desk/elsewhere
  mkdir -p "$elsewhere"
  desk_answer=OK desk_slow_exit=2000 start_desk_program "$desk_limit" "$elsewhere" /db=branch2 "Customer List.txt"
  local arguments="arguments [/db=branch2] [Customer List.txt] in $(win_path "$elsewhere")"
  local log ended started_again
  log=$(trace)
  ended=$(grep -n '^ended <user>\\Sales.exe$' <<<"$log" | head -1 | cut -d: -f1)
  started_again=$(grep -n '^start <user>\\Sales.exe$' <<<"$log" | sed -n 2p | cut -d: -f1)
  if [ "$(grep -cxF "$arguments" <<<"$log")" != 2 ] || ! grep -qx 'Sales version 2' <<<"$log"; then
    fail "expected version 1 and version 2 both to record \"$arguments\"; the programs recorded:"$'\n'"$(indent <<<"$log")"
  elif [ -z "$ended" ] || [ -z "$started_again" ] || ((ended > started_again)); then
    fail "expected the new copy to start after the old one ended; the programs recorded:"$'\n'"$(indent <<<"$log")"
  fi
  expect_same_file "version 2 in the user's folder" "$user_dir/Sales.exe" "$v2"
}

# undoing_after SCENARIO: runs it, then undoes what it set up, whichever way it ended.
undoing_after() {
  "$@"
  local status=$?
  run_exit_steps
  return $status
}

run_desk_scenarios() {
  run_scenario "desk: the safe check compiles, plain and scoped, and its build holds the wired path" prepare_desk_projects
  run_scenario "desk: off the network, the safe check lets the program start within ${desk_limit} s; the default waits" \
    undoing_after scenario_desk_off_the_network
  run_scenario "desk: a folder the user cannot write: no question, the program runs" \
    undoing_after scenario_desk_folder_not_writable
  run_scenario "desk: arguments and current folder kept, the new copy started once the old one ended" \
    scenario_desk_arguments_and_wait
}
