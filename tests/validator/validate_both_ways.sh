#!/usr/bin/env bash
# validate gives the same results whether its children run checks in turn
# (the default) or each check runs in a child of its own (--child-per-check):
# for each case, both runs' exit statuses, and in their --json files every
# check's status, message, place, note, the output of a crashed child and the
# reproduce line, and the count of calls and allocations per entry.
#
#   validate_both_ways.sh EMULATOR PROGRAM SOURCE_DIR WORK_FOLDER CASES
#                         FAULTY VANTOREL BROKEN ALLOCATING GAGGLE [CALLOC]
#
# CASES: faults-odd or faults-even, the faulty plug-in with each of its
# faults of odd or even number (tests/plugins/faulty_plugin/faults.h) at the contract
# level; plugins, Vantorel at both levels, the example plug-in
# (examples/gaggle) at the contract level, the broken plug-in, the allocating
# module (no plug-in: it does not load as one) and, when given, the plug-in
# on the C library's heap (tests/plugins/calloc_plugin); few, for wine: a crash, a
# hang, a foreign thread and a changed x87 unit of the faulty plug-in. The
# contract level runs without the two
# checks that measure the process, which run alone either way, but for
# Vantorel's.
#
# Left out of the comparison: the times (of checks and calls), and what
# depends on them: the budgets on the calls' costs, and the measured figures
# of the checks that measure the process.
set -euo pipefail
emulator=$1 program=$2 source=$3 work=$4 scope=$5
faulty=$6 vantorel=$7 broken=$8 allocating=$9 gaggle=${10} calloc=${11:-}
mkdir -p "$work"

run=("$program")
[ -z "$emulator" ] || run=("$emulator" "$program")

# The faults by number, in the order of their enum (kNone is 0).
mapfile -t faults < <(sed -n '/^enum class Fault/,/kFaultCount/p' "$source/tests/plugins/faulty_plugin/faults.h" |
  grep -oE '^  k[A-Za-z0-9]+' | sed 's/^  //' | grep -v '^kFaultCount$')
fault_number() {
  local i
  for i in "${!faults[@]}"; do
    [ "${faults[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo "validate_both_ways.sh: no fault $1 in faults.h" >&2
  exit 2
}

# Each case, its fields apart by tabs: its name, the fault (a number, 0 for
# none), the plug-in file and the options.
cases=()
# The two checks that measure the process run alone either way: Vantorel's
# run has them, the faults' runs leave them out.
contract="--level contract --skip ContractManyLoads|ContractLongFlight"
# The hang limit of a fault's run: a second for the fault that hangs, so that
# its case ends soon, and room to spare for every other, whose slow frames or
# crash reports must not be taken for a hang on a loaded machine.
hang_limit() {
  if [ "$1" = kHangInHandler ]; then echo "--hang-after 1"; else echo "--hang-after 30"; fi
}
if [ "$scope" = faults-odd ] || [ "$scope" = faults-even ]; then
  parity=1
  [ "$scope" = faults-odd ] || parity=0
  for i in "${!faults[@]}"; do
    [ "$i" -eq 0 ] || [ $((i % 2)) -ne "$parity" ] && continue
    cases+=("${faults[$i]}"$'\t'"$i"$'\t'"$faulty"$'\t'"$contract $(hang_limit "${faults[$i]}")")
  done
elif [ "$scope" = plugins ]; then
  cases+=("Vantorel"$'\t'0$'\t'"$vantorel"$'\t'
          "example"$'\t'0$'\t'"$gaggle"$'\t'"--level contract"
          "broken"$'\t'0$'\t'"$broken"$'\t'
          "allocating module"$'\t'0$'\t'"$allocating"$'\t')
  [ -z "$calloc" ] || cases+=("calloc plug-in"$'\t'0$'\t'"$calloc"$'\t')
elif [ "$scope" = few ]; then
  # Under wine a process start costs a fifth of a second: the checks that
  # load, boot, use at random and fly a scenario, both before and after the
  # one that meets the fault.
  few="--level contract --only ^Contract(Load|Boot|RandomUse)|/default$"
  for fault in kCrashInHandler kHangInHandler kSlotFromAnotherThread kX87PrecisionChanged; do
    cases+=("$fault"$'\t'"$(fault_number "$fault")"$'\t'"$faulty"$'\t'"$few $(hang_limit "$fault")")
  done
else
  echo "validate_both_ways.sh: CASES is faults-odd, faults-even, plugins or few, not $scope" >&2
  exit 2
fi

failed=0
n=0
for entry in "${cases[@]}"; do
  IFS=$'\t' read -r name fault plugin options <<<"$entry"
  n=$((n + 1))
  read -r -a args <<<"$options"
  statuses=()
  started=$SECONDS
  for way in shared own; do
    extra=()
    [ "$way" = own ] && extra=(--child-per-check)
    status=0
    VANTOREL_FAULT=$fault "${run[@]}" validate "$plugin" "${args[@]}" "${extra[@]}" -j 4 \
      --findings "$work/$n-findings" --json "$work/$n-$way.json" --force \
      >"$work/$n-$way.log" 2>&1 || status=$?
    statuses+=("$status")
  done
  if [ "${statuses[0]}" != "${statuses[1]}" ]; then
    echo "FAIL $name: exit status ${statuses[0]} in turn, ${statuses[1]} each in its own child"
    failed=1
    continue
  fi
  if ! /usr/bin/python3 - "$work/$n-shared.json" "$work/$n-own.json" <<'PY'; then
import json, re, sys

def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)

# The budgets are judged on the calls' times; the two checks that measure the
# process print what they measured.
timed = ("ContractCost.",)
measured = ("ContractManyLoads.", "ContractLongFlight.")

# Addresses (the code's, the heap's and the stack's, in a crash's place, a
# slot's raw arguments and a saved register) differ from process to process.
address = re.compile(r"0x0*[1-9a-fA-F][0-9a-fA-F]{6,7}\b")
register = re.compile(r"(E[BS]X|E[SD]I|EBP) changed \([^)]*\)")

def shown(check):
    fields = {k: check.get(k, "") for k in
              ("level", "status", "message", "where", "note", "output", "reproduce")}
    for k in ("message", "output"):
        fields[k] = address.sub("ADDRESS", register.sub(r"\1 changed (VALUES)", fields[k]))
    if check["name"].startswith(measured):
        for k in ("message", "note"):
            fields[k] = re.sub(r"[-+]?[0-9]+", "N", fields[k])
    return fields

a, b = load(sys.argv[1]), load(sys.argv[2])
wrong = []
names_a = [c["name"] for c in a["checks"]]
names_b = [c["name"] for c in b["checks"]]
if names_a != names_b:
    wrong.append("the checks differ: %s against %s" % (names_a, names_b))
for ca, cb in zip(a["checks"], b["checks"]):
    if ca["name"].startswith(timed):
        continue
    fa, fb = shown(ca), shown(cb)
    for k in fa:
        if fa[k] != fb[k]:
            wrong.append("%s, %s: %r in turn, %r in its own child" % (ca["name"], k, fa[k], fb[k]))
counts = lambda r: {e: (c["calls"], c["allocations"]) for e, c in r["costs"].items()}
if counts(a) != counts(b):
    wrong.append("calls and allocations per entry: %s in turn, %s each in its own child"
                 % (counts(a), counts(b)))
for line in wrong[:10]:
    print("  " + line)
sys.exit(1 if wrong else 0)
PY
    echo "FAIL $name: the results differ (above; the logs are $work/$n-*.log)"
    failed=1
    continue
  fi
  echo "ok $name, both ways in $((SECONDS - started)) s"
done
[ "$failed" -eq 0 ] || exit 1
echo "ok: ${#cases[@]} cases give the same results both ways"
