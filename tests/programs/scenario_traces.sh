#!/usr/bin/env bash
# Flies every scenario twice, through the Linux build and through the Windows
# DLL under wine, and compares the two traces call for call, and the two
# flight logs line for line.
#   scenario_traces.sh LINUX_RUNNER EMULATOR WINDOWS_RUNNER DLL SOURCE_DIR WORK_DIR
# LINUX_RUNNER comes from the linux-i386 build, and compares the traces too
# (its compare command); without it the test is skipped (exit status 77).
# EMULATOR runs a Windows program (wine).
set -uo pipefail
linux_runner=$1 emulator=$2 windows_runner=$3 dll=$4 source=$5 work=$6

if [ ! -x "$linux_runner" ]; then
  echo "skipped: $linux_runner is missing; build the linux-i386 preset first"
  exit 77
fi

# One wine prefix for all the flights, unless the caller set one.
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-wine.XXXXXX")
  export WINEPREFIX
  trap 'WINEPREFIX=$WINEPREFIX wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
fi

rm -rf "$work" && mkdir -p "$work"
failures=0
for scenario in "$source"/scenarios/*.scn; do
  name=$(basename "$scenario" .scn)
  "$linux_runner" --windows "$source/data" --trace "$work/$name.linux.jsonl" \
    "$scenario" >"$work/$name.linux.log" 2>"$work/$name.linux.err"
  linux_status=$?
  "$emulator" "$windows_runner" --plugin "$dll" --windows "$source/data" \
    --trace "$work/$name.windows.jsonl" "$scenario" >"$work/$name.windows.log" 2>"$work/$name.windows.err"
  windows_status=$?
  if [ "$linux_status" -ne "$windows_status" ]; then
    echo "FAIL $name.scn: the Linux flight ends with status $linux_status, the Windows one with $windows_status"
    for side in linux windows; do
      echo "  the $side flight's log ($work/$name.$side.log, .err) ends:"
      tail -n 8 "$work/$name.$side.log" "$work/$name.$side.err" | sed 's/^/    /'
    done
    failures=$((failures + 1))
    continue
  fi
  if ! "$linux_runner" compare --name "scenarios/$name.scn" --labels linux windows --max 20 \
    "$work/$name.linux.jsonl" "$work/$name.windows.jsonl"; then
    echo "  (the traces are in $work)"
    failures=$((failures + 1))
    continue
  fi
  # The flight logs too, but for the names of the plug-in and trace files.
  for side in linux windows; do
    tr -d '\r' <"$work/$name.$side.log" | grep -v -e '^  plug-in ' -e '^Trace: ' >"$work/$name.$side.report"
  done
  if ! diff -u --label "$name.scn on linux" --label "$name.scn on windows" \
    "$work/$name.linux.report" "$work/$name.windows.report"; then
    echo "FAIL $name.scn: the flight logs differ"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
