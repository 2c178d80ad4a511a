# shellcheck shell=bash
# Scenarios for the safe update program (pelimar-cli --safe-update). The "Sales" fixture is
# wired with the default update program and then with the safe one; both are compiled, with
# version 1 and version 2 of the project, and updates run under Wine from the user's folder
# in the ways a user's machine goes wrong. Where the safe update program has to cope with
# trouble, the default one is run the same way and what it did is printed as an observation
# (not judged: its behaviour is fixed).
# Sourced by scripts/test-proof.sh after scenarios.sh; run_safe_scenarios adds to
# scenarios_passed and scenarios_failed.

safe_old_time='2026-01-05 09:00'
safe_new_time='2026-03-02 14:00'

safe_question='box "Upgrade Time!" "Would you like the new version of Sales.exe?" -> OK'
safe_error='box "Error!" "Could not copy Sales.exe from the server." -> OK'
safe_update_started="start <user>\\Sales.exe
$safe_question
start <user>\\Update.exe"
safe_updated_trace="$safe_update_started
start <user>\\Sales.exe
Sales version 2"
safe_failed_trace="$safe_update_started
$safe_error"

safe_ready=false
observations=()

observe() {
  observations+=("$1")
}

prepare_safe_project() {
  new_project safe Sales.dpr
  wire_project "$project_dir" "$net_dir" &&
    compile_update_program "$project_dir/Update.dpr" "$project_dir/build/default" &&
    wire_project "$project_dir" "$net_dir" Update --safe-update || return 1
  grep -q PutNewCopyInPlace "$project_dir/Update.dpr" ||
    fail "expected pelimar-cli.exe --safe-update to write the safe update program; Update.dpr is another"
  build_release "$project_dir" || return 1
  cp "$PROOF_SOURCES/Holder.dpr" "$PROOF_WORK/safe/"
  compile_program "$PROOF_WORK/safe/Holder.dpr" "$PROOF_WORK/safe/tools" || return 1
  holder_exe=$PROOF_WORK/safe/tools/Holder.exe
  head -c 1048576 /dev/zero | cat "$project_dir/build/v2/Sales.exe" - >"$PROOF_WORK/safe/tools/LargeSales.exe"
  safe_ready=true
}

# use_safe_project safe|default [USER_FOLDER]: empty folders, and the programs of an update
# through the safe or the default update program in v1, v2, update_exe.
use_safe_project() {
  if ! $safe_ready; then
    fail "not run: the project did not wire and compile (see that scenario)"
    return 1
  fi
  use_built_project safe "${2:-$PROOF_WORK/safe/user}"
  [ "$1" = safe ] || update_exe=$project_dir/build/default/Update.exe
}

# place_release [NETWORK_COPY]: version 1 in the user's folder; NETWORK_COPY (version 2
# unless given) and the update program on the share, both newer.
place_release() {
  network_copy=${1:-$v2}
  place "$v1" "$user_dir/Sales.exe" "$safe_old_time" &&
    place "$network_copy" "$net_dir/Sales.exe" "$safe_new_time" &&
    place "$update_exe" "$net_dir/Update.exe" "$safe_new_time"
}

# The names in the user's folder, sorted, on one line.
user_files() {
  find "$user_dir" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort | paste -sd ' '
}

# expect_user_files WHAT NAMES: the user's folder holds exactly NAMES.
expect_user_files() {
  local actual
  actual=$(user_files)
  [ "$actual" = "$2" ] || fail "expected $1: the user's folder to hold \"$2\"; it holds \"$actual\""
}

# What became of the user's program, in words.
program_state() {
  local file=$user_dir/Sales.exe
  if [ ! -e "$file" ]; then
    echo "Sales.exe is gone"
  elif cmp -s "$file" "$v1"; then
    echo "Sales.exe is still version 1"
  elif cmp -s "$file" "$network_copy"; then
    echo "Sales.exe is version 2"
  else
    echo "Sales.exe is broken ($(stat -c %s "$file") of $(stat -c %s "$network_copy") bytes, neither version)"
  fi
}

# observe_default CASE: what the default update program did, after the usual start.
observe_default() {
  local after
  after=$(trace | sed '1,/\\Update.exe$/d' | paste -sd '|' | sed 's/|/; then /g')
  observe "default update program, $1: ${after:-nothing recorded after its start}; $(program_state); user's folder: $(user_files)"
}

scenario_safe_update() {
  use_safe_project safe || return 1
  place_release || return 1
  # An old copy that an earlier update could not delete yet.
  place "$v1" "$user_dir/Sales.exe.old" "$safe_old_time"
  start_user_program OK
  expect_trace "the question, the update program, then version 2 running" "$safe_updated_trace"
  expect_same_file "version 2 in the user's folder" "$user_dir/Sales.exe" "$v2"
  expect_user_files "no temporary copy, and the earlier old copy deleted" "Sales.exe Update.exe"
}

# Waits up to SECONDS for a file to appear.
wait_for_file() {
  local file=$1 tenths=$(($2 * 10))
  while [ ! -e "$file" ] && ((tenths-- > 0)); do
    sleep 0.1
  done
  [ -e "$file" ]
}

# start_user_program_held: starts the user's program while Holder.exe holds its Sales.exe,
# and lets go three seconds after the update program started. held_trace: what the programs
# had recorded by then; held_program: what Sales.exe was by then.
start_user_program_held() {
  local ready=$PROOF_WORK/holder.ready release=$PROOF_WORK/holder.release
  rm -f "$ready" "$release"
  # shellcheck disable=SC2154 # wine64 comes from scripts/common.sh
  "$wine64" "$holder_exe" "$(win_path "$user_dir/Sales.exe")" "$(win_path "$ready")" \
    "$(win_path "$release")" &
  local holder=$!
  if ! wait_for_file "$ready" 30; then
    fail "expected Holder.exe to open Sales.exe; it did not"
    touch "$release"
    wait "$holder"
    return 1
  fi
  # start_user_program empties this log too, but only once it runs; this shell reads it first.
  proof_log=$PROOF_WORK/proof.log
  : >"$proof_log"
  start_user_program OK &
  local user=$!
  local started tenths=300
  started="start $(win_path "$user_dir")\\Update.exe"
  until grep -qF "$started" "$proof_log" || ((tenths-- <= 0)); do
    sleep 0.1
  done
  sleep 3
  held_trace=$(trace)
  held_program=$(program_state)
  touch "$release"
  wait "$user"
  wait "$holder"
  wait_for_programs
}

scenario_safe_program_held() {
  use_safe_project safe || return 1
  place_release || return 1
  start_user_program_held || return 1
  if [ "$held_trace" != "$safe_update_started" ] || [ "$held_program" != "Sales.exe is still version 1" ]; then
    fail "expected the update program to wait while Sales.exe was held; by then $held_program and the programs had recorded:"$'\n'"$(indent <<<"$held_trace")"
  fi
  expect_trace "the update finished once the file was let go, then version 2 running" "$safe_updated_trace"
  expect_same_file "version 2 in the user's folder" "$user_dir/Sales.exe" "$v2"
  expect_user_files "no temporary copy and no old copy" "Sales.exe Update.exe"

  use_safe_project default || return 1
  place_release || return 1
  start_user_program_held || return 1
  observe_default "Sales.exe held by another process for 3 s"
}

scenario_safe_network_copy_missing() {
  use_safe_project safe || return 1
  place_release || return 1
  # The share's copy disappears between the question and the update.
  start_user_program OK "$net_dir/Sales.exe"
  expect_trace "the update program's error box" "$safe_failed_trace"
  expect_same_file "version 1 left in place" "$user_dir/Sales.exe" "$v1"
  expect_user_files "no temporary copy" "Sales.exe Update.exe"

  use_safe_project default || return 1
  place_release || return 1
  start_user_program OK "$net_dir/Sales.exe"
  observe_default "Sales.exe missing from the share"
}

# start_update_program: starts the update program in the user's folder by itself, as a user
# does whose Sales.exe is gone, and waits until it and everything it started have ended.
start_update_program() {
  proof_log=$PROOF_WORK/proof.log
  : >"$proof_log"
  (cd "$user_dir" && PELIMAR_PROOF_LOG=$(win_path "$proof_log") PELIMAR_PROOF_ANSWER=OK \
    timeout "$proof_timeout" "$wine64" "$user_dir/Update.exe")
  wait_for_programs
}

safe_direct_update_trace="start <user>\\Update.exe
start <user>\\Sales.exe
Sales version 2"

# read_only_rounds safe|default: three updates in a row from a read-only Sales.exe on the
# share (version 2, 1, 2, each newer than the last); CopyFile brings the attribute along to
# the user's copy. The safe program must update every time; what the default one does is
# observed.
read_only_rounds() {
  local kind=$1 round copy version
  place "$v1" "$user_dir/Sales.exe" "$safe_old_time" && chmod a-w "$user_dir/Sales.exe" &&
    place "$update_exe" "$net_dir/Update.exe" "$safe_new_time" || return 1
  for round in 1 2 3; do
    if ((round % 2)); then copy=$v2 version=2; else copy=$v1 version=1; fi
    rm -f "$net_dir/Sales.exe"
    place "$copy" "$net_dir/Sales.exe" "2026-0$((round + 2))-02 14:00" && chmod a-w "$net_dir/Sales.exe" || return 1
    start_user_program OK
    if [ "$kind" = safe ]; then
      expect_trace "update $round of 3 from a read-only Sales.exe, then version $version running" \
        "$safe_update_started"$'\n'"start <user>\\Sales.exe"$'\n'"Sales version $version"
      expect_same_file "version $version in the user's folder after update $round" "$user_dir/Sales.exe" "$copy"
      expect_user_files "no copy left after update $round" "Sales.exe Update.exe"
    else
      local after state=other
      after=$(trace | sed '1,/\\Update.exe$/d' | paste -sd '|' | sed 's/|/; then /g')
      cmp -s "$user_dir/Sales.exe" "$copy" && state="version $version"
      observe "default update program, update $round of 3 from a read-only Sales.exe: ${after:-nothing recorded after its start}; Sales.exe is $state; user's folder: $(user_files)"
    fi
  done
}

scenario_safe_read_only_share() {
  use_safe_project safe || return 1
  read_only_rounds safe || return 1
  use_safe_project default || return 1
  read_only_rounds default
}

# An update cut off between its two renames: Sales.exe.old and a whole Sales.exe.new, no
# Sales.exe. The user starts the update program by hand.
scenario_safe_cut_off_update() {
  use_safe_project safe || return 1
  place_release || return 1
  mv "$user_dir/Sales.exe" "$user_dir/Sales.exe.old"
  place "$v2" "$user_dir/Sales.exe.new" "$safe_new_time"
  place "$update_exe" "$user_dir/Update.exe" "$safe_new_time"
  start_update_program
  expect_trace "the program renamed back, then updated: version 2 runs" "$safe_direct_update_trace"
  expect_same_file "version 2 in the user's folder" "$user_dir/Sales.exe" "$v2"
  expect_user_files "no copy left" "Sales.exe Update.exe"

  # The same with the share out of reach: version 1 is back under its name and runs.
  clear_machines
  place "$v1" "$user_dir/Sales.exe.old" "$safe_old_time"
  place "$v2" "$user_dir/Sales.exe.new" "$safe_new_time"
  place "$update_exe" "$user_dir/Update.exe" "$safe_new_time"
  start_update_program
  expect_trace "the program renamed back, then the error box (no network copy)" "start <user>\\Update.exe
$safe_error"
  expect_same_file "version 1 back under its name" "$user_dir/Sales.exe" "$v1"
  expect_user_files "no copy left" "Sales.exe Update.exe"
  start_user_program OK
  expect_trace "version 1 running" "start <user>\\Sales.exe
Sales version 1"
}

# hold_file FILE TAG: Holder.exe holds FILE (once it exists) until $PROOF_WORK/TAG.release
# appears; $PROOF_WORK/TAG.ready says it holds it. Adds its process to holders.
hold_file() {
  rm -f "$PROOF_WORK/$2.ready" "$PROOF_WORK/$2.release"
  "$wine64" "$holder_exe" "$(win_path "$1")" "$(win_path "$PROOF_WORK/$2.ready")" \
    "$(win_path "$PROOF_WORK/$2.release")" &
  holders+=($!)
}

# The swap's rename back fails: Sales.exe is held until Sales.exe.new is whole, then
# Sales.exe.new is held (so it cannot take the program's name, for 30 s of tries) and
# Sales.exe.old is held as soon as it appears (so it cannot be renamed back, for 30 s more).
scenario_safe_rename_back_fails() {
  local proof_timeout=150 holders=() user waited=0 at_box
  use_safe_project safe || return 1
  place_release || return 1
  hold_file "$user_dir/Sales.exe" program
  wait_for_file "$PROOF_WORK/program.ready" 30 || { fail "expected Holder.exe to hold Sales.exe"; touch "$PROOF_WORK/program.release"; wait "${holders[@]}"; return 1; }
  # start_user_program empties this log too, but only once it runs; this shell reads it first.
  proof_log=$PROOF_WORK/proof.log
  : >"$proof_log"
  start_user_program OK &
  user=$!
  local whole
  whole=$(stat -c %s "$v2")
  until [ "$(stat -c %s "$user_dir/Sales.exe.new" 2>/dev/null)" = "$whole" ] || ((waited++ > 300)); do
    sleep 0.1
  done
  # The update program now retries renaming the held Sales.exe.
  sleep 1
  hold_file "$user_dir/Sales.exe.new" new
  hold_file "$user_dir/Sales.exe.old" old
  wait_for_file "$PROOF_WORK/new.ready" 30 || fail "expected Holder.exe to hold Sales.exe.new"
  touch "$PROOF_WORK/program.release"
  # Sales.exe.new is let go while the rename back is being tried (from about 30 s to 60 s after
  # this), so that a failure branch that deleted it could.
  sleep 45
  touch "$PROOF_WORK/new.release"
  waited=0
  until grep -q '"Error!"' "$proof_log" || ((waited++ > 1200)); do
    sleep 0.1
  done
  sleep 1
  at_box=$(user_files)
  [ -e "$PROOF_WORK/old.ready" ] || fail "expected Holder.exe to hold Sales.exe.old"
  expect_same_file "version 1 kept as the old copy" "$user_dir/Sales.exe.old" "$v1"
  expect_same_file "version 2 kept as the new copy" "$user_dir/Sales.exe.new" "$v2"
  touch "$PROOF_WORK/new.release" "$PROOF_WORK/old.release"
  wait "$user"
  wait "${holders[@]}"
  wait_for_programs
  expect_trace "the update program's error box" "$safe_failed_trace"
  [ "$at_box" = "Sales.exe.new Sales.exe.old Update.exe" ] ||
    fail "expected the user's folder to hold both copies when the box showed; it held \"$at_box\""

  # The next update puts the old copy back and goes on.
  start_update_program
  expect_trace "the program renamed back, then updated: version 2 runs" "$safe_direct_update_trace"
  expect_same_file "version 2 in the user's folder" "$user_dir/Sales.exe" "$v2"
  expect_user_files "no copy left" "Sales.exe Update.exe"
}

pages() {
  echo $((($(stat -c %s "$1") + 4095) / 4096))
}

# mount_small_user_folder FREE_PAGES: a tmpfs over the user's folder with room for version 1
# and the update program, and FREE_PAGES pages of 4 KiB more.
mount_small_user_folder() {
  local size=$((($(pages "$v1") + $(pages "$update_exe") + $1) * 4096))
  mount -t tmpfs -o "size=$size,mode=0755" pelimar-proof "$user_dir" ||
    { fail "could not mount a tmpfs on ${user_dir#"$PROOF_WORK"/}"; return 1; }
}

unmount_small_user_folder() {
  umount "$user_dir" 2>/dev/null || umount -l "$user_dir"
}

# scenario_safe_small_folder ROOM NETWORK_COPY FREE_PAGES
scenario_safe_small_folder() {
  local room=$1 copy=$2 free=$3 kind
  for kind in safe default; do
    use_safe_project "$kind" "$PROOF_WORK/safe/small" || return 1
    mount_small_user_folder "$free" || return 1
    if place_release "$copy"; then
      start_user_program OK
      if [ "$kind" = safe ]; then
        expect_trace "the update program's error box ($room)" "$safe_failed_trace"
        expect_same_file "version 1 left byte for byte ($room)" "$user_dir/Sales.exe" "$v1"
        expect_user_files "no temporary copy ($room)" "Sales.exe Update.exe"
      else
        observe_default "$room"
      fi
    else
      fail "expected version 1 and the update program to fit on the small folder ($room)"
    fi
    unmount_small_user_folder
  done
}

# Mounting needs root and a kernel that lets this container mount; without, the case is skipped.
tmpfs_unavailable() {
  local probe=$PROOF_WORK/tmpfs-probe
  [ "$(id -u)" -eq 0 ] || { echo "not root"; return 0; }
  mkdir -p "$probe"
  mount -t tmpfs -o size=4k pelimar-probe "$probe" 2>/dev/null || { echo "cannot mount a tmpfs here"; return 0; }
  umount "$probe"
  return 1
}

run_safe_scenario() {
  observations=()
  run_scenario "$@"
  local seen
  for seen in "${observations[@]}"; do
    printf '     observed: %s\n' "$seen"
  done
}

run_safe_scenarios() {
  run_scenario "safe: the project wires with --safe-update and its programs compile" prepare_safe_project
  run_safe_scenario "safe: a newer network copy replaces version 1, version 2 runs" scenario_safe_update
  run_safe_scenario "safe: Sales.exe held by another process: the update waits, then version 2 runs" \
    scenario_safe_program_held
  run_safe_scenario "safe: the network copy missing: version 1 stays, the error box shows" \
    scenario_safe_network_copy_missing
  run_safe_scenario "safe: a read-only Sales.exe on the share, updated three times in a row: every update succeeds" \
    scenario_safe_read_only_share
  run_safe_scenario "safe: an update cut off between its two renames: the program is renamed back, the user ends on a working program" \
    scenario_safe_cut_off_update
  run_safe_scenario "safe: the swap's rename back fails: both copies stay, the error box shows, the next update recovers" \
    scenario_safe_rename_back_fails
  local titles=("safe: a small user's folder with room for the new copy only once the old one is gone"
    "safe: a small user's folder with less room than the new copy alone") reason
  if reason=$(tmpfs_unavailable); then
    echo "skip ${titles[0]} ($reason)"
    echo "skip ${titles[1]} ($reason)"
    return
  fi
  local v2_pages
  v2_pages=$(pages "$PROOF_WORK/safe/src/build/v2/Sales.exe" 2>/dev/null || echo 0)
  run_safe_scenario "${titles[0]}" scenario_safe_small_folder "room for the new copy only in place of the old" \
    "$PROOF_WORK/safe/src/build/v2/Sales.exe" $((v2_pages - 2))
  run_safe_scenario "${titles[1]}" scenario_safe_small_folder "64 KiB free, the new copy 1 MiB larger than the old" \
    "$PROOF_WORK/safe/tools/LargeSales.exe" 16
}
