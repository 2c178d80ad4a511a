# shellcheck shell=bash
# The proof scenarios: the "Sales" fixture is wired by pelimar-cli.exe, compiled as
# version 1 (the user's copy) and version 2 (the network's copy) together with the
# generated update program, and started under Wine from the user's folder.
# Sourced by scripts/test-proof.sh after proof-lib.sh; run_all_scenarios sets
# scenarios_passed and scenarios_failed.

old='2026-01-05 09:00'
new='2026-03-02 14:00'
newer='2026-04-20 08:00'

question='box "Upgrade Time!" "Would you like the new version of Sales.exe?"'
copy_error='box "Copy Error!" "Unable to copy the file.  Please do it manually."'

updated_trace="start <user>\\Sales.exe
$question -> OK
start <user>\\Update.exe
start <user>\\Sales.exe
Sales version 2"

# The usual project, wired and built once for the scenarios that only change what
# lies in the user's and the network folder.
usual_ready=false

prepare_usual_project() {
  new_project usual Sales.dpr
  wire_project "$project_dir" "$net_dir" &&
    build_release "$project_dir" || return 1
  # An outdated update program that a user's folder may still hold.
  mkdir -p "$PROOF_WORK/stale"
  cp "$PROOF_SOURCES/StaleUpdate.dpr" "$PROOF_WORK/stale/"
  compile_program "$PROOF_WORK/stale/StaleUpdate.dpr" "$PROOF_WORK/stale/build" || return 1
  usual_ready=true
}

# use_usual_project [USER_FOLDER]: the usual project's programs, with empty folders.
use_usual_project() {
  if ! $usual_ready; then
    fail "not run: the usual project did not wire and compile (see that scenario)"
    return 1
  fi
  use_built_project usual "$PROOF_WORK/usual/${1:-user}"
}

# scenario_update_flow [USER_FOLDER]
scenario_update_flow() {
  use_usual_project "$@" || return 1
  place "$v1" "$user_dir/Sales.exe" "$old"
  place "$v2" "$net_dir/Sales.exe" "$new"
  place "$update_exe" "$net_dir/Update.exe" "$new"
  start_user_program OK
  expect_trace "the question, then the update program fetched from the network and started, then version 2 running" \
    "$updated_trace"
  expect_same_file "version 2 in the user's folder" "$user_dir/Sales.exe" "$net_dir/Sales.exe"
  expect_same_file "the update program in the user's folder" "$user_dir/Update.exe" "$net_dir/Update.exe"
}

scenario_not_newer() {
  local network_time
  for network_time in "$old" '2025-11-20 17:00'; do
    use_usual_project || return 1
    place "$v1" "$user_dir/Sales.exe" "$old"
    place "$v2" "$net_dir/Sales.exe" "$network_time"
    place "$update_exe" "$net_dir/Update.exe" "$new"
    start_user_program OK
    expect_trace "no question and version 1 running (network copy from $network_time, user's from $old)" \
      'start <user>\Sales.exe
Sales version 1'
    expect_same_file "version 1 left in place (network copy from $network_time)" "$user_dir/Sales.exe" "$v1"
    expect_no_file "no update program fetched (network copy from $network_time)" "$user_dir/Update.exe"
  done
}

scenario_cancel() {
  use_usual_project || return 1
  place "$v1" "$user_dir/Sales.exe" "$old"
  place "$v2" "$net_dir/Sales.exe" "$new"
  place "$update_exe" "$net_dir/Update.exe" "$new"
  start_user_program Cancel
  expect_trace "the question answered Cancel, then version 1 going on" "start <user>\\Sales.exe
$question -> Cancel
Sales version 1"
  expect_same_file "version 1 left in place" "$user_dir/Sales.exe" "$v1"
  expect_no_file "nothing copied" "$user_dir/Update.exe"
}

# The error box offers OK and Cancel; the program ends whichever the user picks.
scenario_update_program_missing() {
  local second
  for second in OK Cancel; do
    use_usual_project || return 1
    place "$v1" "$user_dir/Sales.exe" "$old"
    place "$v2" "$net_dir/Sales.exe" "$new"
    start_user_program "OK,$second"
    expect_trace "the \"Copy Error!\" box after OK, then the end of the program (box answered $second)" \
      "start <user>\\Sales.exe
$question -> OK
$copy_error -> $second"
    expect_same_file "version 1 left in place (box answered $second)" "$user_dir/Sales.exe" "$v1"
  done
}

scenario_update_cannot_copy() {
  use_usual_project || return 1
  place "$v1" "$user_dir/Sales.exe" "$old"
  place "$v2" "$net_dir/Sales.exe" "$new"
  place "$update_exe" "$net_dir/Update.exe" "$new"
  # The network copy disappears between the question and the update program's copy.
  start_user_program OK "$net_dir/Sales.exe"
  expect_trace "the update program started and reporting that it could not copy" "start <user>\\Sales.exe
$question -> OK
start <user>\\Update.exe
box \"Error!\" \"Could not copy Sales.exe from the server.\" -> OK"
  expect_same_file "version 1 left in place" "$user_dir/Sales.exe" "$v1"
}

# The user's folder already holds an update program: it is refreshed only when
# the network's copy is newer.
scenario_local_update_program() {
  local stale=$PROOF_WORK/stale/build/StaleUpdate.exe
  use_usual_project || return 1
  place "$v1" "$user_dir/Sales.exe" "$old"
  place "$v2" "$net_dir/Sales.exe" "$new"
  place "$update_exe" "$net_dir/Update.exe" "$new"
  place "$stale" "$user_dir/Update.exe" "$old"
  start_user_program OK
  expect_trace "an older local update program replaced by the network's, then version 2 running" "$updated_trace"
  expect_same_file "the network's update program in the user's folder" "$user_dir/Update.exe" "$net_dir/Update.exe"

  use_usual_project || return 1
  place "$v1" "$user_dir/Sales.exe" "$old"
  place "$v2" "$net_dir/Sales.exe" "$new"
  place "$update_exe" "$net_dir/Update.exe" "$new"
  place "$stale" "$user_dir/Update.exe" "$newer"
  start_user_program OK
  expect_trace "a newer local update program kept and started as it is" "start <user>\\Sales.exe
$question -> OK
start <user>\\Update.exe
stale update program"
  expect_same_file "the local update program kept" "$user_dir/Update.exe" "$stale"
}

variants_made=0

# scenario_variant FIXTURE NET_FOLDER_NAME WIRINGS LINE_ENDS UPDATE_NAME TRACE_TAIL
# A project of its own, wired WIRINGS times, compiled, and updated from version 1
# to version 2: the generated literals must compile and name the right files.
scenario_variant() {
  local fixture=$1 net_name=$2 wirings=$3 line_ends=$4 update=$5 tail=$6
  variants_made=$((variants_made + 1))
  new_project "variant-$variants_made" "$fixture" "$net_name"
  [ "$line_ends" = lf ] && sed -i 's/\r$//' "$project_dir/Sales.dpr"
  local i
  for ((i = 0; i < wirings; i++)); do
    wire_project "$project_dir" "$net_dir" "$update" || return 1
  done
  build_release "$project_dir" "$update" || return 1
  place "$project_dir/build/v1/Sales.exe" "$user_dir/Sales.exe" "$old"
  place "$project_dir/build/v2/Sales.exe" "$net_dir/Sales.exe" "$new"
  place "$project_dir/build/$update.exe" "$net_dir/$update.exe" "$new"
  start_user_program OK
  expect_trace "the check at the start of the main block and a full update to version 2 through $update.exe" \
    "${updated_trace//Update.exe/$update.exe}$tail"
  expect_same_file "version 2 in the user's folder" "$user_dir/Sales.exe" "$net_dir/Sales.exe"
  expect_same_file "$update.exe in the user's folder" "$user_dir/$update.exe" "$net_dir/$update.exe"
}

# scenario_layout FIXTURE TRACE [PREPARE]
# A project laid out otherwise than usual, wired once, compiled, and updated from version 1
# to version 2; TRACE is what its programs must record. PREPARE, a function, completes the
# project's folder first.
scenario_layout() {
  local fixture=$1 trace=$2 prepare=${3:-}
  variants_made=$((variants_made + 1))
  new_project "variant-$variants_made" "$fixture"
  if [ -n "$prepare" ]; then "$prepare" || return 1; fi
  wire_project "$project_dir" "$net_dir" &&
    build_release "$project_dir" || return 1
  place "$project_dir/build/v1/Sales.exe" "$user_dir/Sales.exe" "$old"
  place "$project_dir/build/v2/Sales.exe" "$net_dir/Sales.exe" "$new"
  place "$project_dir/build/Update.exe" "$net_dir/Update.exe" "$new"
  start_user_program OK
  expect_trace "the check at the start of the main block and a full update to version 2" "$trace"
  expect_same_file "version 2 in the user's folder" "$user_dir/Sales.exe" "$net_dir/Sales.exe"
}

# The resource script of SalesResourceScript.dpr, and the Sales.res the IDE would make of it:
# Free Pascal reads only the first name of {$R 'Sales.res' 'Sales.rc'}.
resource_script_made() {
  cp "$PROOF_SOURCES/SalesResourceScript.rc" "$project_dir/Sales.rc" &&
    x86_64-w64-mingw32-windres -i "$project_dir/Sales.rc" -O res -o "$project_dir/Sales.res" ||
    fail "expected windres to make Sales.res of Sales.rc"
}

scenarios_passed=0
scenarios_failed=0

run_scenario() {
  local title=$1 started=$SECONDS
  shift
  problems=()
  if ! "$@" && ((${#problems[@]} == 0)); then
    fail "stopped early: a set-up step failed (see the output above)"
  fi
  if ((${#problems[@]} == 0)); then
    echo "ok   $title ($((SECONDS - started)) s)"
    scenarios_passed=$((scenarios_passed + 1))
  else
    echo "FAIL $title ($((SECONDS - started)) s)"
    local problem
    for problem in "${problems[@]}"; do
      printf '%s\n' "$problem" | sed 's/^/    /'
    done
    scenarios_failed=$((scenarios_failed + 1))
  fi
}

run_all_scenarios() {
  run_scenario "the usual project wires and its programs compile" prepare_usual_project
  run_scenario "1 a newer network copy: question, update program, version 2 runs" scenario_update_flow
  run_scenario "2 the network copy is not newer: no question, version 1 runs" scenario_not_newer
  run_scenario "3 the user answers Cancel: nothing copied, version 1 goes on" scenario_cancel
  run_scenario "4 no update program anywhere: \"Copy Error!\" and the program ends" scenario_update_program_missing
  run_scenario "5 the update program cannot copy the executable: its \"Error!\" box" scenario_update_cannot_copy
  run_scenario "an update program in the user's folder is refreshed only from a newer one" scenario_local_update_program
  run_scenario "a user's folder with blanks and an apostrophe" scenario_update_flow "Program Files/O'Neil Sales"
  run_scenario "6 a network folder with an apostrophe" scenario_variant Sales.dpr "net'share" 1 crlf Update ''
  run_scenario "6 a network folder with blanks" scenario_variant Sales.dpr "net  share folder" 1 crlf Update ''
  run_scenario "6 a project wired twice in a row" scenario_variant Sales.dpr net 2 crlf Update ''
  run_scenario "6 a project source with LF-only line ends" scenario_variant Sales.dpr net 1 lf Update ''
  local procedure_tail=$'\nSales closing'
  run_scenario "6 a procedure before the main block" scenario_variant SalesWithProcedure.dpr net 1 crlf Update "$procedure_tail"
  run_scenario "an update program named other than Update" scenario_variant Sales.dpr net 1 crlf Sales_Upd2 ''
  run_scenario "a uses clause that already names Windows and SysUtils" \
    scenario_variant SalesNamingUnits.dpr net 2 crlf Update ''
  local nested_tail=$'\nSales nested block'
  run_scenario "a block at column 0 inside the main block" \
    scenario_variant SalesNestedBlock.dpr net 1 crlf Update "$nested_tail"
  run_scenario "a var section right after {\$R *.RES}: the variables go ahead of the main begin" \
    scenario_layout SalesVarSection.dpr "$updated_trace"
  local first=$'FirstUnit initialised before SysUtils\n'
  run_scenario "a unit ahead of Forms still initialises before the inserted SysUtils" \
    scenario_layout SalesFirstUnit.dpr "start <user>\\Sales.exe
${first}$question -> OK
start <user>\\Update.exe
start <user>\\Sales.exe
${first}Sales version 2"
  run_scenario "scoped unit names: Vcl.Forms, Winapi.Windows, System.SysUtils" \
    scenario_layout SalesScoped.dpr "$updated_trace"
  run_scenario "SysUtils ahead of Forms: Windows goes ahead of it, DeleteFile and FindClose stay SysUtils'" \
    scenario_layout SalesDeleteFile.dpr "$updated_trace"
  run_scenario "{\$R *.RES} inside a const section: the variables go ahead of the main begin" \
    scenario_layout SalesConstSection.dpr "$updated_trace"
  run_scenario "{\$R *.RES} after a routine's header: the variables stay the program's" \
    scenario_layout SalesRoutineHeader.dpr "$updated_trace"
  run_scenario "comments that close on the uses and resource lines" \
    scenario_layout SalesCommentedAnchors.dpr "$updated_trace"
  run_scenario "more blanks inside {\$R *.RES}" scenario_layout SalesResourceBlanks.dpr "$updated_trace"
  run_scenario "{\$RESOURCE *.RES}" scenario_layout SalesResourceLongName.dpr "$updated_trace"
  run_scenario "region branches that each open a begin one end closes" \
    scenario_layout SalesBranches.dpr "$updated_trace"
  run_scenario "a console only in debug builds: the release build is wired" \
    scenario_layout SalesConsoleDebug.dpr "$updated_trace"
  run_scenario "uses, Windows and SysUtils on one line: no entry, the clause as it was" \
    scenario_layout SalesOneLineUses.dpr "$updated_trace"
  run_scenario "only {\$R 'Sales.res' 'Sales.rc'}: the variables go ahead of the main begin" \
    scenario_layout SalesResourceScript.dpr "$updated_trace" resource_script_made
  run_scenario "a trial build's begin and a full build's try, each closed in a region of its own" \
    scenario_layout SalesTrialBranches.dpr "$updated_trace"
  run_scenario "a record field Fn inside a typed constant's value: the program's Fn is the inserted one" \
    scenario_layout SalesRecordField.dpr "$updated_trace"
}
