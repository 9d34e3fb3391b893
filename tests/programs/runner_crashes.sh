#!/usr/bin/env bash
# A flight whose plug-in crashes, hangs or leaves a callback unset: the
# runner reports it (what happened, the handler, the frame, the slot in
# progress), exits with its own status, and keeps the log and the trace of
# the frames before.
#   runner_crashes.sh EMULATOR RUNNER FAULTY_PLUGIN WORK_DIR [SANITIZERS]
# EMULATOR runs a program of the build (wine for the Windows build), or is
# empty. SANITIZERS: those the build has, if any. The faulty plug-in takes its fault and the frame of it from
# VANTOREL_FAULT and VANTOREL_FAULT_FRAME (tests/plugins/faulty_plugin/faults.h).
set -uo pipefail
emulator=$1 runner=$2 faulty=$3 work=$4 sanitizers=${5:-}
rm -rf "$work" && mkdir -p "$work"
failures=0

# Five seconds at 30 frames a second; the tow plane's take-off is in the log
# at 0.5 s, before any fault (frame 40 is at 1.33 s).
cat >"$work/flight.scn" <<'SCN'
title "A flight for the faulty plug-in"
frame-rate 30
elevation 0
aircraft 0 0 heading 0
duration 5
at 0.5 tow take-off accel 1.5 speed 32 climb 3
SCN

# The hang limit of a row: a second where the row expects the hang (exit
# status 4), and far more where it does not, since a sanitizer's report of
# the crash can take longer than a second on a loaded machine.
HangLimit() {
  if [ "$1" -eq 4 ]; then echo 1; else echo 30; fi
}

fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

# name | fault number | its frame | exit status | on standard error | last line of the log |
# the last frame in the trace | in the trace's last line (the call that did not return)
cases=(
  "crash in the time slice|14|40|3|the plug-in crashed: SIGSEGV at address 0x00000000, instruction vantorel_faulty_plugin.so+|Flight stopped: the plug-in crashed|40|\"name\":\"HandleTimeSlice"
  "crash in a slot the host serves|13|40|3|in HandleTimeSlice (frame 40); serving slot 119 SetObjectPosition(|Flight stopped: the plug-in crashed|40|\"slot\":119,\"name\":\"SetObjectPosition\",\"args\":[{\"handle\":"
  "hang in the time slice|15|40|4|the plug-in hung: no return after 1 s; in HandleTimeSlice (frame 40)|Flight stopped: the plug-in hung|40|\"name\":\"HandleTimeSlice"
  "unset callback|12|1|1|the plug-in installed no SetUpMenus handler|Report: |150|\"export\",\"name\":\"unload"
)
if [ -n "$sanitizers" ]; then
  # A sanitizer may see the null pointer first; made to abort, it leaves
  # the host a crash to report (SIGABRT, or SIGSEGV where it did not look).
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}abort_on_error=1"
  cases[0]="crash in the time slice|14|40|3|; in HandleTimeSlice (frame 40)|Flight stopped: the plug-in crashed|40|\"name\":\"HandleTimeSlice\""
elif [ -n "$emulator" ]; then
  # Windows reports an exception, not a signal.
  cases[0]="crash in the time slice|14|40|3|the plug-in crashed: EXCEPTION_ACCESS_VIOLATION at address 0x00000000, instruction vantorel_faulty_plugin.dll+|Flight stopped: the plug-in crashed|40|\"name\":\"HandleTimeSlice\""
fi

for row in "${cases[@]}"; do
  IFS='|' read -r name fault frame status error last traceFrame traceLast <<<"$row"
  trace="$work/$fault.jsonl"
  VANTOREL_FAULT=$fault VANTOREL_FAULT_FRAME=$frame timeout 60 \
    ${emulator:+"$emulator"} "$runner" --hang-after "$(HangLimit "$status")" --plugin "$faulty" --trace "$trace" \
    --json "$work/$fault.json" --report "$work/$fault.html" \
    "$work/flight.scn" >"$work/$fault.log" 2>"$work/$fault.err"
  got=$?
  ok=1
  [ "$got" -eq "$status" ] || { fail "$name: exit status $got, expected $status"; ok=0; }
  grep -qF -- "$error" "$work/$fault.err" "$work/$fault.log" ||
    { fail "$name: no '$error' in the report"; ok=0; }
  grep -qF "tow plane: take-off" "$work/$fault.log" ||
    { fail "$name: the log lost the lines before the fault"; ok=0; }
  tail -n 1 "$work/$fault.log" | grep -qF -- "$last" ||
    { fail "$name: the log ends with '$(tail -n 1 "$work/$fault.log")', expected '$last'"; ok=0; }
  lastFrame=$(tail -n 1 "$trace" | sed -n 's/^{"frame":\([0-9]*\),.*/\1/p')
  [ "$lastFrame" = "$traceFrame" ] ||
    { fail "$name: the trace ends in frame '$lastFrame', expected $traceFrame"; ok=0; }
  tail -n 1 "$trace" | grep -qF -- "$traceLast" ||
    { fail "$name: the trace ends with '$(tail -n 1 "$trace")', expected '$traceLast'"; ok=0; }
  # A flight that stopped still leaves its summary and report for CI, with
  # what stopped it and what was flown up to there.
  if [ "$status" -ge 3 ]; then
    result=$([ "$status" -eq 3 ] && echo crashed || echo hung)
    for want in "\"result\": \"$result\"" "\"stopped\": \"${last#Flight stopped: }" \
      "\"frames\": $traceFrame," "\"checked\": false"; do
      grep -qF -- "$want" "$work/$fault.json" ||
        { fail "$name: the summary has no '$want'"; ok=0; }
    done
    for want in "$last" "tow plane: take-off"; do
      grep -qF -- "$want" "$work/$fault.html" ||
        { fail "$name: the report has no '$want'"; ok=0; }
    done
  fi
  [ "$(grep -c '"name":"HandleTimeSlice"' "$trace")" -ge "$((traceFrame > 1 ? traceFrame - 1 : 1))" ] ||
    { fail "$name: the trace lost time slices before the fault"; ok=0; }
  if [ "$ok" -eq 0 ]; then
    sed 's/^/    /' "$work/$fault.err" | head -5
    tail -n 3 "$work/$fault.log" | sed 's/^/    /'
  else
    echo "ok: $name -> $status: $error"
  fi
done

# The summary and the report of a crashed flight hold the state and the
# findings as of the last frame flown: the glider where frame 39 left it,
# 390 m on and 300 m up, heading 180, and the findings the log printed.
# Its number: its place in the enum of tests/plugins/faulty_plugin/faults.h.
fault=$(awk '/enum class Fault/{on = 1; n = 0; next} on && /^ *k[A-Za-z0-9]+,/{
  if ($1 == "kCrashWithAGliderAloft,") {print n; exit}; n++}' "$(dirname "$0")/../plugins/faulty_plugin/faults.h")
VANTOREL_FAULT=$fault VANTOREL_FAULT_FRAME=40 timeout 60 ${emulator:+"$emulator"} "$runner" \
  --plugin "$faulty" --json "$work/aloft.json" --report "$work/aloft.html" "$work/flight.scn" \
  >"$work/aloft.log" 2>"$work/aloft.err"
got=$?
logged=$(grep -c "finding: " "$work/aloft.log")
ok=1
[ "$got" -eq 3 ] || { fail "glider aloft: exit status $got, expected 3"; ok=0; }
[ "$logged" -gt 0 ] || { fail "glider aloft: the log printed no finding"; ok=0; }
for want in '"position": [' '390.0,' '300.0' '"heading": 180,' '"height": 300.0,' \
  '"largest_heading_jump": {'; do
  tr -d ' \n' <"$work/aloft.json" | grep -qF -- "$(tr -d ' \n' <<<"$want")" ||
    { fail "glider aloft: the summary has no '$want'"; ok=0; }
done
listed=$(grep -c '"kind": ' "$work/aloft.json")
[ "$listed" -eq "$logged" ] ||
  { fail "glider aloft: the summary lists $listed findings, the log printed $logged"; ok=0; }
unlisted=$(sed -n 's/.*"not_listed": \([0-9]*\).*/\1/p' "$work/aloft.json")
grep -qF "$((logged + ${unlisted:-0})) findings." "$work/aloft.html" ||
  { fail "glider aloft: the report does not count the findings the log printed"; ok=0; }
[ "$ok" -eq 0 ] || echo "ok: glider aloft -> 3, the summary and report as of frame 39, $logged findings"

# The frame-rate sweep flies under the same guard: a crash or a hang in one
# of its flights ends it with the same status and line.
# name | fault number | exit status | on standard error
sweeps=(
  "sweep: crash in the time slice|14|3|; in HandleTimeSlice (frame 40)"
  "sweep: hang in the time slice|15|4|the plug-in hung: no return after 1 s; in HandleTimeSlice (frame 40)"
)
for row in "${sweeps[@]}"; do
  IFS='|' read -r name fault status error <<<"$row"
  VANTOREL_FAULT=$fault VANTOREL_FAULT_FRAME=40 timeout 60 \
    ${emulator:+"$emulator"} "$runner" sweep --hang-after "$(HangLimit "$status")" --plugin "$faulty" \
    --frame-rates 30,60 "$work/flight.scn" >"$work/sweep$fault.log" 2>"$work/sweep$fault.err"
  got=$?
  if [ "$got" -ne "$status" ] || ! grep -qF -- "$error" "$work/sweep$fault.err"; then
    fail "$name: exit status $got, expected $status with '$error'"
    sed 's/^/    /' "$work/sweep$fault.err" | head -5
  else
    echo "ok: $name -> $status: $error"
  fi
done

[ "$failures" -eq 0 ]
