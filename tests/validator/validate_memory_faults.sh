#!/usr/bin/env bash
# The faults of a plug-in's memory, each committed by the faulty plug-in, failed
# at the contract level by random use with the host's words, the reason in
# --json too: of its own blocks (the page heap's), one written past its end
# within its alignment, past it onto the closed page, written after free,
# freed twice, and a free of what no heap gave; of the host's records, the
# slot table changed in DLLInitPrivate and written later, the information
# record written after DLLInit, a word written past a callback's out, and the
# runway list of a query read in the frame after it.
#   validate_memory_faults.sh EMULATOR HOST FAULTY_PLUGIN FAULTS_HEADER MODULE_FILE
# EMULATOR runs a program of the build (wine for the Windows build), or is
# empty. FAULTS_HEADER is tests/plugins/faulty_plugin/faults.h, whose enum gives each
# fault its number; MODULE_FILE the plug-in's file name as a crash names it.
set -uo pipefail
emulator=$1 host=$2 faulty=$3 header=$4 file=$5
failures=0
findings=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-memory-faults.XXXXXX")
trap 'rm -rf "$findings"' EXIT

# The number of a fault by its name, as the enum in faults.h counts.
number() {
  awk -v name="$1" '
    /enum class Fault/ { inside = 1; n = 0; next }
    inside && /^[[:space:]]*k[A-Za-z0-9]+/ {
      sub(/^[[:space:]]*/, ""); sub(/[,[:space:]].*/, "")
      if ($0 == name) { print n; exit }
      n++
    }' "$header"
}

# fault | status | in the message | and in it too
cases=(
  "kWritePastTheEnd|FAIL|past the end by 4 bytes: the 60-byte block that malloc gave in HandleTimeSlice (frame 1) at $file+0x|found when HandleTimeSlice (frame 1) returned"
  "kWriteOverTheGuard|CRASHED|past the end by 5 bytes: a write to the 60-byte block that malloc gave in HandleTimeSlice (frame 1)|; instruction $file+0x"
  "kWriteAfterFree|CRASHED|after free: a write to the 60-byte block that malloc gave in HandleTimeSlice (frame 1)|, freed by free in HandleTimeSlice (frame 1) at $file+0x"
  "kFreeTwice|FAIL|freed twice: the 60-byte block that|freed it again"
  "kFreeNotFromTheHeap|FAIL|not from this heap: 0x|, a place in a module's image ($file+0x"
  "kSlotTablePatched|FAIL|DLLInitPrivate changed the host's slot table (entry 119 (SetObjectPosition))|a plug-in copies the table and never patches it"
  "kSlotTableWrittenLater|CRASHED|a write to entry 119 (SetObjectPosition) of the host's slot table, which is read-only after DLLInitPrivate|; instruction $file+0x"
  "kInfoRecordKept|CRASHED|a write to the information record (its byte 0), which the host lends only to DLLInit; instruction $file+0x|in HandleTimeSlice (frame 1)"
  "kOutPastTheEnd|CRASHED|past the end by 1 byte: a write past CreateWindowObject's out (4 bytes); instruction $file+0x|in CreateWindowObject (frame"
  "kRunwayListKept|CRASHED|a read of the runway list of slot 87 (its byte 60), which the host lends only until the call that asked for it returns; instruction $file+0x|in HandleTimeSlice (frame 2)"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r fault status text also <<<"$entry"
  n=$(number "$fault")
  if [ -z "$n" ]; then
    echo "FAIL: $fault is not in $header"
    failures=$((failures + 1))
    continue
  fi
  json=$(VANTOREL_FAULT=$n $emulator "$host" validate "$faulty" --level contract \
    --only ContractRandomUse --sequences 2 --findings "$findings" --json - 2>/dev/null)
  status_seen=$?
  line=$(printf '%s\n' "$json" | sed -n '/"name": "ContractRandomUse\./,/"reproduce"/p')
  for want in "\"status\": \"$status\"" "$text" "$also"; do
    if ! printf '%s' "$line" | grep -qF -- "$want"; then
      echo "FAIL: $fault: expected $want in the JSON, got: $line"
      failures=$((failures + 1))
    fi
  done
  if [ "$status_seen" -ne 1 ]; then
    echo "FAIL: $fault: exit status $status_seen, not 1"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "all ${#cases[@]} memory faults named"
exit $((failures > 0))
