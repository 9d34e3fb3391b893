# The runner the source checks' own tests share, sourced by each: every
# case of the array `cases` ("name|status|line|specs", the specs separated by
# ";") is a small source tree made here, in WORK/caseN, by the test's own
# add_to_tree TREE SPEC; the check (bash CHECK TREE) must exit with the
# status and, unless the line is empty, print a line holding it.
#
#   run_cases CHECK WORK   prints a line a case, exits 1 when one failed

run_cases() {
  local check=$1 work=$2 entry name status expected specs spec spec_list tree output got
  local failed=0 number=0
  rm -rf "$work"
  mkdir -p "$work"
  for entry in "${cases[@]}"; do
    IFS='|' read -r name status expected specs <<<"$entry"
    number=$((number + 1))
    tree=$work/case$number
    mkdir -p "$tree"
    IFS=';' read -ra spec_list <<<"$specs"
    for spec in "${spec_list[@]}"; do
      add_to_tree "$tree" "$spec"
    done
    got=0
    output=$(bash "$check" "$tree" 2>&1) || got=$?
    if [ "$got" != "$status" ]; then
      echo "FAIL $name: exit status $got, wanted $status; output:"
      echo "$output"
      failed=1
    elif [ -n "$expected" ] && ! grep -qF -- "$expected" <<<"$output"; then
      echo "FAIL $name: no line holding"
      echo "  $expected"
      echo "in:"
      echo "$output"
      failed=1
    else
      echo "ok   $name"
    fi
  done
  return $failed
}
