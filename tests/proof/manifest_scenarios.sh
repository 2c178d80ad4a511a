# shellcheck shell=bash
# The update program's manifest and its text: both update programs, with plain and with scoped
# unit names, compile with the Update.res pelimar-cli.exe writes and carry its manifest; a UTF-8
# update program, as the Linux pelimar-cli writes it for a project with a byte-order mark,
# fetches from a network directory with a non-ASCII name.
# Sourced by scripts/test-proof.sh after scenarios.sh; run_manifest_scenarios adds to
# scenarios_passed and scenarios_failed.

# Each compile_update_program reads the manifest back from the built program.
scenario_manifest_in_every_update_program() {
  local fixture kind
  for fixture in Sales.dpr SalesScoped.dpr; do
    new_project "manifest-${fixture%.dpr}" "$fixture"
    for kind in default safe; do
      local options=()
      [ "$kind" = safe ] && options=(--safe-update)
      wire_project "$project_dir" "$net_dir" Update "${options[@]}" &&
        compile_update_program "$project_dir/Update.dpr" "$project_dir/build-$kind" || return 1
    done
  done
}

# wire_with_linux_cli PROJECT_DIR NET_DIR: the Linux pelimar-cli in a UTF-8 locale, the network
# directory given in its Windows form.
wire_with_linux_cli() {
  local output
  if ! output=$(cd "$PROOF_WORK" && LC_ALL=C.UTF-8 timeout "$proof_timeout" "$PROOF_LINUX_CLI" \
    --project "$1/Sales.dpr" --net-dir "$(win_path "$2")" 2>&1); then
    fail "expected the Linux pelimar-cli to wire $1/Sales.dpr; it said:"$'\n'"$(indent <<<"$output")"
    return 1
  fi
}

# The scoped fixture: its stand-in units call Windows' Unicode functions with the text a literal
# spells, as Delphi XE2 and later do (Winapi.Windows.pas). Without its mark, the same update
# program reads the path in the ANSI code page and misses the folder.
scenario_utf8_update_program() {
  new_project utf8 SalesScoped.dpr "réseau été"
  printf '\xEF\xBB\xBF' | cat - "$PROOF_SOURCES/SalesScoped.dpr" >"$project_dir/Sales.dpr"
  wire_with_linux_cli "$project_dir" "$net_dir" || return 1
  local literal="'$(win_path "$net_dir")\\Sales.exe'"
  if [ "$(head -c 3 "$project_dir/Update.dpr" | od -An -tx1 | tr -d ' ')" != efbbbf ]; then
    fail "expected Update.dpr to begin with a UTF-8 byte-order mark"
  fi
  grep -qF "$literal" "$project_dir/Update.dpr" ||
    fail "expected Update.dpr to name $literal in UTF-8"
  build_release "$project_dir" || return 1
  place "$project_dir/build/v1/Sales.exe" "$user_dir/Sales.exe" "$old"
  place "$project_dir/build/v2/Sales.exe" "$net_dir/Sales.exe" "$new"
  place "$project_dir/build/Update.exe" "$net_dir/Update.exe" "$new"
  start_user_program OK
  expect_trace "an update from the network directory with a non-ASCII name, version 2 running" "$updated_trace"
  expect_same_file "version 2 in the user's folder" "$user_dir/Sales.exe" "$net_dir/Sales.exe"

  local unmarked=$PROOF_WORK/utf8/unmarked
  mkdir -p "$unmarked"
  tail -c +4 "$project_dir/Update.dpr" >"$unmarked/Update.dpr"
  cp "$project_dir/Update.res" "$unmarked/Update.res"
  compile_update_program "$unmarked/Update.dpr" "$unmarked/build" || return 1
  clear_machines
  place "$project_dir/build/v1/Sales.exe" "$user_dir/Sales.exe" "$old"
  place "$unmarked/build/Update.exe" "$user_dir/Update.exe" "$old"
  place "$project_dir/build/v2/Sales.exe" "$net_dir/Sales.exe" "$new"
  proof_log=$PROOF_WORK/proof.log
  : >"$proof_log"
  (cd "$user_dir" && PELIMAR_PROOF_LOG=$(win_path "$proof_log") PELIMAR_PROOF_ANSWER=OK \
    timeout "$proof_timeout" "$wine64" "$user_dir/Update.exe")
  wait_for_programs
  expect_trace "the same update program without its mark missing the folder: its \"Error!\" box" \
    "start <user>\\Update.exe
box \"Error!\" \"Could not copy Sales.exe from the server.\" -> OK"
}

run_manifest_scenarios() {
  run_scenario "the default and the safe update program, plain and scoped, carry the manifest of Update.res" \
    scenario_manifest_in_every_update_program
  run_scenario "a UTF-8 update program fetches from a network directory with a non-ASCII name" \
    scenario_utf8_update_program
}
