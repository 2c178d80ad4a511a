# shellcheck shell=bash
# Every valid update name of tests/golden/update_names.txt (the rows without a reason; the core
# tests check that the others are refused) gives a default and a safe update program that Free
# Pascal compiles, with the resource file pelimar-cli.exe writes beside it. Compiled only.
# Sourced by scripts/test-proof.sh; run_update_name_scenarios adds to scenarios_passed and
# scenarios_failed.

# scenario_update_name NAME
scenario_update_name() {
  local name=$1 kind
  new_project "name-$name" Sales.dpr
  for kind in default safe; do
    local options=()
    [ "$kind" = safe ] && options=(--safe-update)
    wire_project "$project_dir" "$net_dir" "$name" "${options[@]}" || return 1
    grep -q "^program $name;"$'\r'"\$" "$project_dir/$name.dpr" ||
      fail "expected the line \"program $name;\" in the $kind $name.dpr"
    compile_update_program "$project_dir/$name.dpr" "$project_dir/build-$kind" || return 1
  done
}

run_update_name_scenarios() {
  local table=$PROOF_SOURCES/../golden/update_names.txt line
  while IFS= read -r line; do
    case $line in
    '#'* | *'|'?*) continue ;;
    esac
    run_scenario "update name ${line%|}: both update programs compile" scenario_update_name "${line%|}"
  done <"$table"
}
