#!/usr/bin/env bash
# The validator on the example plug-in (examples/gaggle), a plug-in that is
# not Vantorel: it keeps the host's contract and does none of Vantorel's
# behaviour.
#
#   example_plugin.sh EMULATOR PROGRAM PLUGIN LEVEL WORK_FOLDER
#
#   contract:  `validate --level contract` must pass every check (exit 0);
#   behaviour: `validate --level behaviour` without the contract's checks
#              (the contract test runs those) must exit 1, Vantorel's checks
#              failing, and no check crashing or timing out.
# EMULATOR runs PROGRAM (wine for the Windows build), or is empty. Random
# use's findings go to WORK_FOLDER/findings, for replay. On a failure the
# script prints each check's result line with the first lines of its message
# and the summary, not the whole output.
set -euo pipefail
emulator=$1 program=$2 plugin=$3 level=$4 work=$5
if [ "$level" != contract ] && [ "$level" != behaviour ]; then
  echo "usage: example_plugin.sh EMULATOR PROGRAM PLUGIN contract|behaviour WORK_FOLDER" >&2
  exit 2
fi
mkdir -p "$work"

run=("$program")
[ -z "$emulator" ] || run=("$emulator" "$program")

status=0
only=()
[ "$level" = contract ] || only=(--skip '^Contract')
output=$("${run[@]}" validate "$plugin" --level "$level" "${only[@]}" -j 2 \
  --findings "$work/findings" 2>&1) || status=$?
output=${output//$'\r'/}  # the Windows build ends its lines with CR LF

# Each check's result line and the first three lines under it, then the
# summary: enough to say what failed, however long the messages.
brief() {
  awk '/^(PASS|WARN|FAIL|CRASHED|TIMEOUT|OVERRUN|SKIP) /{shown = 0; print; next}
       /^(contract|behaviour[^:]*): [0-9]+ passed, /{print; next}
       /^ / && shown < 3 {shown++; print}' <<<"$output" | cut -c1-300
}
fail() {
  echo "FAIL example plug-in, --level $level: $*"
  brief
  exit 1
}

# The count of failed checks on a level's summary line ("contract: 16 passed,
# 0 failed"), or "" when there is none.
failed_of() {
  grep -E "^$1: [0-9]+ passed, [0-9]+ failed" <<<"$output" | tail -n 1 |
    sed -E 's/.* passed, ([0-9]+) failed.*/\1/' || true
}
contract=$(failed_of contract)
[ -n "$contract" ] || fail "no summary line 'contract: N passed, M failed' (exit status $status)"
summary=$(grep -E '^(contract|behaviour[^:]*): ' <<<"$output" | tr '\n' ';')
# (Without its checks, the contract's line counts the budgets on the calls.)
[ "$contract" -eq 0 ] || fail "expected every contract check to pass, got $summary"

case $level in
  contract)
    [ "$status" -eq 0 ] || fail "expected exit status 0, got $status ($summary)"
    ;;
  behaviour)
    behaviour=$(failed_of 'behaviour \(compared with Vantorel\)')
    [ "$status" -eq 1 ] || fail "expected exit status 1, got $status ($summary)"
    [ "${behaviour:-0}" -gt 0 ] || fail "expected Vantorel's behaviour checks to fail, got $summary"
    broken=$(grep -E '^(CRASHED|TIMEOUT|OVERRUN) ' <<<"$output" || true)
    [ -z "$broken" ] || fail "expected every check to end with PASS or FAIL, got:
$broken"
    ;;
esac
echo "ok example plug-in, --level $level: exit status $status, $summary"
