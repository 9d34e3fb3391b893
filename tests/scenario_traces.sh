#!/usr/bin/env bash
# Flies every scenario twice, through the Linux build and through the Windows
# DLL under wine, and compares the two traces call for call, and the two
# flight logs line for line.
#   scenario_traces.sh LINUX_RUNNER COMPARE EMULATOR WINDOWS_RUNNER DLL SOURCE_DIR WORK_DIR
# LINUX_RUNNER and COMPARE come from the linux-i386 build; without them the
# test is skipped (exit status 77). EMULATOR runs a Windows program (wine).
set -uo pipefail
linux_runner=$1 compare=$2 emulator=$3 windows_runner=$4 dll=$5 source=$6 work=$7

for tool in "$linux_runner" "$compare"; do
  if [ ! -x "$tool" ]; then
    echo "skipped: $tool is missing; build the linux-i386 preset first"
    exit 77
  fi
done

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
  if ! "$compare" "scenarios/$name.scn" linux "$work/$name.linux.jsonl" \
    windows "$work/$name.windows.jsonl"; then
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
