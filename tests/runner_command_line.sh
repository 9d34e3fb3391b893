#!/usr/bin/env bash
# The runner's command line: what it refuses, with a clear message and exit
# status 2, and the demo flight it flies with no scenario given.
#   runner_command_line.sh EMULATOR RUNNER BROKEN_PLUGIN SOURCE_DIR WORK_DIR
# EMULATOR runs a program of the build (wine for the Windows build), or is
# empty.
set -uo pipefail
emulator=$1 runner=$2 broken=$3 source=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
failures=0

# run EXPECTED_STATUS EXPECTED_TEXT ARGS...: the status, and the text in the output.
run() {
  local status=$1 text=$2
  shift 2
  local output got
  output=$(${emulator:+"$emulator"} "$runner" "$@" 2>&1)
  got=$?
  if [ "$got" -ne "$status" ] || ! grep -qF -- "$text" <<<"$output"; then
    echo "FAIL: vantorel-host $*"
    echo "  expected status $status and: $text"
    echo "  got status $got and:"
    sed 's/^/    /' <<<"$output" | head -20
    failures=$((failures + 1))
  else
    echo "ok: vantorel-host $* -> $status: $text"
  fi
}

printf 'aircraft 0 0 heading 0\nat 1 ok\nat 3 jump\n' >"$work/jump.scn"
run 2 "$work/jump.scn:3:6: unknown action 'jump'" "$work/jump.scn"
run 2 "$work/none.scn: cannot read the scenario file" "$work/none.scn"
run 2 "$work/missing.plugin: cannot load the plug-in" --plugin "$work/missing.plugin"
run 2 "the plug-in does not export DLLInitPrivate" --plugin "$broken"

mkdir -p "$work/windows"
cp "$source/data/Vantorel_Options.win" "$work/windows/"
printf 'window "Broken"\nslider npop "Number of gliders"\n' >"$work/windows/Broken.win"
run 2 "Broken.win:2:" --windows "$work/windows"
run 2 "no such window folder" --windows "$work/no-windows"

run 2 "unknown option '--fly'" --fly
run 0 "usage: vantorel-host" --help
run 0 "name       Vantorel" --info

# No scenario: the demo flight, its log and its picture.
run 0 "Expectations: all" --plot "$work/demo/flight.svg" --trace "$work/demo/trace.jsonl"
if ! grep -q "</svg>" "$work/demo/flight.svg" 2>/dev/null; then
  echo "FAIL: the demo flight wrote no picture"
  failures=$((failures + 1))
fi
if ! [ -s "$work/demo/trace.jsonl" ]; then
  echo "FAIL: the demo flight wrote no trace"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ]
