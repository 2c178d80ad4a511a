# shellcheck shell=bash
# Scenarios for the safe update program's side of the handover: it waits for the program that
# started it, starts the new copy with that program's arguments and current folder, reports a
# new copy it cannot start, and keeps old copies that other sessions still hold.
# HandoverSales.dpr stands in for a program whose check starts the update program: version 1
# starts Update.exe beside it as the safe check does (a handle of its process after
# /PELIMAR-WAIT=, then its own arguments) and ends two seconds later; both versions record their
# arguments, the rest of their command line and their current folder. Launch.dpr starts a
# program with an exact command line from another current folder.
# Sourced by scripts/test-proof.sh after safe_scenarios.sh, whose project and Holder.exe it
# uses; run_handover_scenarios adds to scenarios_passed and scenarios_failed.

handover_ready=false

prepare_handover() {
  if ! $safe_ready; then
    fail "not run: the safe project did not wire and compile (see that scenario)"
    return 1
  fi
  local src=$PROOF_WORK/handover/src
  handover_dir=$PROOF_WORK/handover
  mkdir -p "$src"
  cp "$PROOF_SOURCES/HandoverSales.dpr" "$PROOF_SOURCES/Launch.dpr" "$src/"
  compile_program "$src/HandoverSales.dpr" "$handover_dir/v1" &&
    compile_program "$src/HandoverSales.dpr" "$handover_dir/v2" -dSALES_V2 &&
    compile_program "$src/Launch.dpr" "$handover_dir/tools" || return 1
  # An older build: the fixture wired with the default check, which starts the update program
  # with no command line, for the safe project's share.
  new_project handover-older Sales.dpr
  wire_project "$project_dir" "$PROOF_WORK/safe/net" &&
    compile_program "$project_dir/Sales.dpr" "$project_dir/build/v1" || return 1
  older_v1=$project_dir/build/v1/Sales.exe
  handover_ready=true
}

# use_handover: the safe project's programs, with a user's folder whose name holds a blank and
# an empty folder elsewhere to start from; handover_v1, handover_v2 and launch_exe.
use_handover() {
  if ! $handover_ready; then
    fail "not run: the handover programs did not compile (see that scenario)"
    return 1
  fi
  use_safe_project safe "$PROOF_WORK/handover/user folder" || return 1
  elsewhere="$PROOF_WORK/handover/else where"
  mkdir -p "$elsewhere"
  handover_v1=$handover_dir/v1/HandoverSales.exe
  handover_v2=$handover_dir/v2/HandoverSales.exe
  launch_exe=$handover_dir/tools/Launch.exe
}

# launch_from_elsewhere COMMAND_LINE [VARIABLE=VALUE...]: starts COMMAND_LINE exactly (<user>
# standing for the user's folder) from the other folder, and waits until every program ended.
launch_from_elsewhere() {
  local line=${1//<user>/$(win_path "$user_dir")}
  proof_log=$PROOF_WORK/proof.log
  : >"$proof_log"
  (cd "$elsewhere" && env "${@:2}" PELIMAR_PROOF_LOG="$(win_path "$proof_log")" \
    PELIMAR_PROOF_COMMAND_LINE="$line" timeout "$proof_timeout" "$wine64" "$launch_exe")
  wait_for_programs
}

# recorded VERSION ARGUMENTS REST FOLDER: the lines HandoverSales.exe records at its start.
recorded() {
  printf 'Sales version %s arguments:%s\nSales version %s after its name: [%s]\nSales version %s current folder: %s' \
    "$1" "$2" "$1" "$3" "$1" "$4"
}

# Each row: the command line the user's program is started with | its arguments as ParamStr
# reads them | what follows its name.
handover_command_lines='"<user>\Sales.exe"  /db=branch2   "Customer List.txt" say"hi there"| [/db=branch2] [Customer List.txt] [sayhi there]|  /db=branch2   "Customer List.txt" say"hi there"
"<user>\Sales.exe"||
"<user>\Sales.exe" /db=branch2| [/db=branch2]| /db=branch2'

scenario_handover_arguments_and_wait() {
  local line arguments rest folder
  while IFS='|' read -r line arguments rest; do
    use_handover || return 1
    place "$handover_v1" "$user_dir/Sales.exe" "$safe_old_time" &&
      place "$update_exe" "$user_dir/Update.exe" "$safe_new_time" &&
      place "$handover_v2" "$net_dir/Sales.exe" "$safe_new_time" || return 1
    launch_from_elsewhere "$line"
    folder=$(win_path "$elsewhere")
    expect_trace "for $line: the update program waiting for version 1 to end, then version 2 started with the same arguments in the same folder" \
      "start <user>\\Sales.exe
$(recorded 1 "$arguments" "$rest" "$folder")
start <user>\\Update.exe
Sales version 1 ends
start <user>\\Sales.exe
$(recorded 2 "$arguments" "$rest" "$folder")"
    expect_same_file "version 2 in the user's folder ($line)" "$user_dir/Sales.exe" "$handover_v2"
    expect_user_files "no copy left ($line)" "Sales.exe Update.exe"
  done <<<"$handover_command_lines"
}

# Version 1 takes 40 s to end: the update program waits 30 s, then renames it aside while it
# runs (Windows and Wine allow that) and starts version 2 before it ended.
scenario_handover_wait_limit() {
  local proof_timeout=120 expected actual
  use_handover || return 1
  place "$handover_v1" "$user_dir/Sales.exe" "$safe_old_time" &&
    place "$update_exe" "$user_dir/Update.exe" "$safe_new_time" &&
    place "$handover_v2" "$net_dir/Sales.exe" "$safe_new_time" || return 1
  local started=$SECONDS
  launch_from_elsewhere '"<user>\Sales.exe"' PELIMAR_PROOF_LINGER_MS=40000
  expected="start <user>\\Sales.exe
$(recorded 1 "" "" "$(win_path "$elsewhere")")
start <user>\\Update.exe
start <user>\\Sales.exe
$(recorded 2 "" "" "$(win_path "$elsewhere")")
Sales version 1 ends"
  actual=$(trace)
  [ "$actual" = "$expected" ] ||
    fail "expected version 2 to start after the update program's 30 s wait, before version 1 ended at 40 s; the programs recorded:"$'\n'"$(indent <<<"$actual")"
  expect_same_file "version 2 in the user's folder" "$user_dir/Sales.exe" "$handover_v2"
  observe "the scenario took $((SECONDS - started)) s, version 1 lingering 40 s"
}

# An older build's check starts the update program with no command line; Windows then gives it
# its own path, unquoted, as its command line, which Wine quotes: HandoverSales.exe with
# PELIMAR_PROOF_HANDOVER=unquoted does what Windows does. The user's folder holds a blank.
scenario_handover_no_arguments() {
  use_handover || return 1
  place "$older_v1" "$user_dir/Sales.exe" "$safe_old_time" &&
    place "$handover_v2" "$net_dir/Sales.exe" "$safe_new_time" &&
    place "$update_exe" "$net_dir/Update.exe" "$safe_new_time" || return 1
  start_user_program OK
  expect_trace "an older build's check starting the update program with no arguments: version 2 started with none" \
    "$safe_update_started
start <user>\\Sales.exe
$(recorded 2 "" "" "<user>")"
  expect_same_file "version 2 in the user's folder" "$user_dir/Sales.exe" "$handover_v2"
  expect_user_files "no copy left" "Sales.exe Update.exe"

  use_handover || return 1
  place "$handover_v1" "$user_dir/Sales.exe" "$safe_old_time" &&
    place "$update_exe" "$user_dir/Update.exe" "$safe_new_time" &&
    place "$handover_v2" "$net_dir/Sales.exe" "$safe_new_time" || return 1
  launch_from_elsewhere '"<user>\Sales.exe" /db=branch2' PELIMAR_PROOF_HANDOVER=unquoted
  local folder expected actual
  folder=$(win_path "$elsewhere")
  # Without a handle the update program does not wait: when version 1 ends is left out.
  expected="start <user>\\Sales.exe
$(recorded 1 " [/db=branch2]" " /db=branch2" "$folder")
start <user>\\Update.exe
start <user>\\Sales.exe
$(recorded 2 "" "" "$folder")"
  actual=$(trace | grep -vx 'Sales version 1 ends')
  [ "$actual" = "$expected" ] ||
    fail "expected the update program started with its own path, unquoted, as its command line to start version 2 with no arguments; the programs recorded:"$'\n'"$(indent <<<"$actual")"
  expect_same_file "version 2 in the user's folder (unquoted)" "$user_dir/Sales.exe" "$handover_v2"
}

# The update program started by hand, not by a check: all after its own name is passed on, a
# blank put in front when it has none (here a tab follows the name), and a switch whose digits
# run into other text is no switch.
scenario_handover_started_by_hand() {
  local tab=$'\t' line arguments rest
  while IFS='|' read -r line arguments rest; do
    use_handover || return 1
    place "$v1" "$user_dir/Sales.exe" "$safe_old_time" &&
      place "$update_exe" "$user_dir/Update.exe" "$safe_new_time" &&
      place "$handover_v2" "$net_dir/Sales.exe" "$safe_new_time" || return 1
    launch_from_elsewhere "$line"
    expect_trace "for $line: version 2 started with all that followed the update program's name" \
      "start <user>\\Update.exe
start <user>\\Sales.exe
$(recorded 2 "$arguments" "$rest" "$(win_path "$elsewhere")")"
  done <<EOF2
"<user>\Update.exe"${tab}/db=branch2| [/db=branch2]| ${tab}/db=branch2
"<user>\Update.exe" /PELIMAR-WAIT=5x /db| [/PELIMAR-WAIT=5x] [/db]| /PELIMAR-WAIT=5x /db
EOF2
}

# hold_unreadable FILE TAG: as hold_file, but others may rename or delete FILE, not read it.
hold_unreadable() {
  rm -f "$PROOF_WORK/$2.ready" "$PROOF_WORK/$2.release"
  "$wine64" "$holder_exe" "$(win_path "$1")" "$(win_path "$PROOF_WORK/$2.ready")" \
    "$(win_path "$PROOF_WORK/$2.release")" unreadable &
  holders+=($!)
}

# Old copies that other sessions still run: Sales.exe.old and Sales.exe.old.3 held, an unheld
# Sales.exe.old.2 between them. The update puts the program aside as Sales.exe.old.4.
scenario_handover_old_copies_held() {
  local holders=() copy
  use_safe_project safe || return 1
  place_release || return 1
  for copy in old old.2 old.3; do
    place "$v1" "$user_dir/Sales.exe.$copy" "$safe_old_time" || return 1
  done
  hold_file "$user_dir/Sales.exe.old" old
  hold_file "$user_dir/Sales.exe.old.3" old3
  if ! wait_for_file "$PROOF_WORK/old.ready" 30 || ! wait_for_file "$PROOF_WORK/old3.ready" 30; then
    fail "expected Holder.exe to hold Sales.exe.old and Sales.exe.old.3"
    touch "$PROOF_WORK/old.release" "$PROOF_WORK/old3.release"
    wait "${holders[@]}"
    return 1
  fi
  # start_user_program empties this log too, but only once it runs; this shell reads it first.
  proof_log=$PROOF_WORK/proof.log
  : >"$proof_log"
  # It returns once every program has ended, the holders too: they let go once version 2 runs.
  start_user_program OK &
  local user=$! waited=0
  until grep -q 'Sales version 2' "$proof_log" || ((waited++ > 600)); do
    sleep 0.1
  done
  touch "$PROOF_WORK/old.release" "$PROOF_WORK/old3.release"
  wait "$user"
  wait "${holders[@]}"
  expect_trace "the update with old copies held, then version 2 running" "$safe_updated_trace"
  expect_same_file "version 2 in the user's folder" "$user_dir/Sales.exe" "$v2"
  # Nothing deletes them once let go: what is left is what the update kept.
  expect_user_files "the held old copies kept, the unheld one and this update's removed" \
    "Sales.exe Sales.exe.old Sales.exe.old.3 Update.exe"
  expect_same_file "the held Sales.exe.old unchanged" "$user_dir/Sales.exe.old" "$v1"
  expect_same_file "the held Sales.exe.old.3 unchanged" "$user_dir/Sales.exe.old.3" "$v1"

  # Let go, they go at the next update.
  start_update_program
  expect_trace "the next update, then version 2 running" "$safe_direct_update_trace"
  expect_user_files "no old copy left after the next update" "Sales.exe Update.exe"
}

# An update cut off between its renames while an older copy was still held: Sales.exe.old is
# that older copy (version 2, and the newer file), Sales.exe.old.2 the program put aside last
# (version 1). With the share's copy missing, version 1 gets the program's name back.
# Sales.exe.old.010 is not a name the update program gives: it is the user's, and stays.
scenario_handover_recovery_newest() {
  use_safe_project safe || return 1
  place "$v2" "$user_dir/Sales.exe.old.010" "$safe_new_time" &&
    place "$v2" "$user_dir/Sales.exe.old" "$safe_new_time" &&
    place "$v1" "$user_dir/Sales.exe.old.2" "$safe_old_time" &&
    place "$v2" "$user_dir/Sales.exe.new" "$safe_new_time" &&
    place "$update_exe" "$user_dir/Update.exe" "$safe_new_time" || return 1
  start_update_program
  expect_trace "the newest old copy renamed back, then the error box (no network copy)" "start <user>\\Update.exe
$safe_error"
  expect_same_file "version 1, put aside last, back under its name" "$user_dir/Sales.exe" "$v1"
  expect_user_files "the other old copy and the new copy removed" "Sales.exe Sales.exe.old.010 Update.exe"
}

# The new copy cannot be started: Sales.exe is held until the new copy is whole, then the new
# copy is held so that it can be renamed but not read, so the swap succeeds and its start fails.
scenario_handover_start_fails() {
  local holders=() user waited=0 whole
  use_safe_project safe || return 1
  place_release || return 1
  hold_file "$user_dir/Sales.exe" program
  wait_for_file "$PROOF_WORK/program.ready" 30 ||
    { fail "expected Holder.exe to hold Sales.exe"; touch "$PROOF_WORK/program.release"; wait "${holders[@]}"; return 1; }
  proof_log=$PROOF_WORK/proof.log
  : >"$proof_log"
  start_user_program OK &
  user=$!
  whole=$(stat -c %s "$v2")
  until [ "$(stat -c %s "$user_dir/Sales.exe.new" 2>/dev/null)" = "$whole" ] || ((waited++ > 300)); do
    sleep 0.1
  done
  hold_unreadable "$user_dir/Sales.exe.new" new
  wait_for_file "$PROOF_WORK/new.ready" 30 || fail "expected Holder.exe to hold Sales.exe.new"
  touch "$PROOF_WORK/program.release"
  waited=0
  until grep -q '"Error!"' "$proof_log" || ((waited++ > 900)); do
    sleep 0.1
  done
  touch "$PROOF_WORK/new.release"
  wait "$user"
  wait "${holders[@]}"
  local box
  box=$(grep -F 'box "Error!" "Could not start Sales.exe: ' "$proof_log" | tr -d '\r')
  expect_trace "the update program's box naming the program and the system's reason" \
    "$safe_update_started
${box:-box \"Error!\" \"Could not start Sales.exe: <reason>\" -> OK}"
  [[ $box =~ :\ [^\ \"][^\"]*\"\ -\>\ OK$ ]] || fail "expected the box to give the system's reason; it reads: ${box:-(no box)}"
  expect_same_file "version 2 in place all the same" "$user_dir/Sales.exe" "$v2"
  expect_user_files "no copy left" "Sales.exe Update.exe"
  [ -z "$box" ] || observe "$box"
}

run_handover_scenarios() {
  run_scenario "handover: the handover's stand-in programs compile" prepare_handover
  run_safe_scenario "handover: started with arguments from another folder, version 1 ending 2 s after starting the update program: version 2 starts after it ended, with the same arguments and folder" \
    scenario_handover_arguments_and_wait
  run_safe_scenario "handover: version 1 taking 40 s to end: the update program waits 30 s, then goes on" \
    scenario_handover_wait_limit
  run_safe_scenario "handover: started with no arguments, as an older build's check starts it: version 2 runs, with none" \
    scenario_handover_no_arguments
  run_safe_scenario "handover: the update program started by hand with arguments: they are passed on" \
    scenario_handover_started_by_hand
  run_safe_scenario "handover: Sales.exe.old and Sales.exe.old.3 held by other sessions: the update succeeds, held copies kept, unheld ones removed" \
    scenario_handover_old_copies_held
  run_safe_scenario "handover: an update cut off between its renames: the newest old copy is put back" \
    scenario_handover_recovery_newest
  run_safe_scenario "handover: the new copy cannot be started: the box names it and the system's reason" \
    scenario_handover_start_fails
}
