#!/usr/bin/env bash
# The runner's command line: what it refuses, with a clear message and exit
# status 2, the output files it will not write, its commands and their help,
# several scenarios in one call, and the demo flight it flies with no
# scenario given.
#   runner_command_line.sh EMULATOR RUNNER BROKEN_PLUGIN SOURCE_DIR WORK_DIR
# EMULATOR runs a program of the build (wine for the Windows build), or is
# empty.
set -uo pipefail
emulator=$1 runner=$2 broken=$3 source=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
failures=0

# show_output: $output indented, its beginning and its end where it is long
# (the end is where a flight says why it stopped).
show_output() {
  if [ "$(wc -l <<<"$output")" -le 40 ]; then
    sed 's/^/    /' <<<"$output"
  else
    sed 's/^/    /' <<<"$output" | head -20
    echo "    ..."
    sed 's/^/    /' <<<"$output" | tail -20
  fi
}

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
    show_output
    failures=$((failures + 1))
  else
    echo "ok: vantorel-host $* -> $status: $text"
  fi
}

# has TEXT...: each text is in $output; fails the call named by $call otherwise.
has() {
  local text
  for text in "$@"; do
    grep -qF -- "$text" <<<"$output" && continue
    echo "FAIL: vantorel-host $call: no '$text' in:"
    sed 's/^/    /' <<<"$output" | head -8
    failures=$((failures + 1))
  done
}
# run_not EXPECTED_STATUS TEXT ARGS...: the status, and the text nowhere in the output.
run_not() {
  local status=$1 text=$2
  shift 2
  local output got
  output=$(${emulator:+"$emulator"} "$runner" "$@" 2>&1)
  got=$?
  if [ "$got" -ne "$status" ] || grep -qF -- "$text" <<<"$output"; then
    echo "FAIL: vantorel-host $* (status $got, expected $status, and no '$text')"
    show_output
    failures=$((failures + 1))
  else
    echo "ok: vantorel-host $* -> $status, without: $text"
  fi
}

printf 'aircraft 0 0 heading 0\nat 1 ok\nat 3 jump\n' >"$work/jump.scn"
run 2 "$work/jump.scn:3:6: unknown action 'jump'" "$work/jump.scn"
run 2 "$work/none.scn: cannot read the scenario file: no such file" "$work/none.scn"
if [ -z "$emulator" ]; then
  ln -s loop-b.scn "$work/loop-a.scn"
  ln -s loop-a.scn "$work/loop-b.scn"
  run 2 "$work/loop-a.scn: cannot read the scenario file: a loop of links" "$work/loop-a.scn"
  if [ "$(id -u)" -ne 0 ]; then  # root reads whatever the mode
    printf 'aircraft 0 0 heading 0\n' >"$work/locked.scn"
    chmod 000 "$work/locked.scn"
    run 2 "$work/locked.scn: cannot read the scenario file: permission denied" "$work/locked.scn"
  fi
fi
mkdir -p "$work/folder.scn"
run 2 "$work/folder.scn: is a folder, not a scenario file" "$work/folder.scn"
run 2 "$work/folder.scn: is a folder, not a scenario file" sweep "$work/folder.scn"
run 2 "$work/missing.plugin: cannot load the plug-in: no such file" --plugin "$work/missing.plugin"
# A plug-in of the other system's build is named as such, with the build
# that loads it.
printf 'MZ\220\0\3\0\0\0' >"$work/Other.dll"
printf '\177ELF\1\1\1\0' >"$work/Other.so"
if [ -n "$emulator" ]; then
  run 2 "Other.so: cannot load the plug-in: a Linux shared object, not a Windows DLL" \
    --plugin "$work/Other.so"
  run 2 "Other.dll: cannot load the plug-in: not a Windows DLL" --plugin "$work/Other.dll"
else
  run 2 "Other.dll: cannot load the plug-in: a Windows file (a DLL?), not a Linux shared object" \
    --plugin "$work/Other.dll"
  run 2 "Other.so: cannot load the plug-in: not an ELF file" --plugin "$work/Other.so"
fi
run 2 "the plug-in does not export DLLInitPrivate" --plugin "$broken"
# A plug-in named without a folder is the file in the current folder, not
# one the loader finds on its search path; messages name it as given.
mkdir -p "$work/plugin-folder"
cp "$broken" "$work/plugin-folder/"
cd "$work/plugin-folder" || exit 1
run 2 "$(basename "$broken"): the plug-in does not export DLLInitPrivate" --plugin "$(basename "$broken")"
cd - >/dev/null || exit 1

mkdir -p "$work/windows"
cp "$source/data/Vantorel_Options.win" "$work/windows/"
printf 'window "Broken"\nslider npop "Number of gliders"\n' >"$work/windows/Broken.win"
run 2 "Broken.win:2:" --windows "$work/windows"
run 2 "no such window folder" --windows "$work/no-windows"

# The command line itself: a mistyped command is named as one, with the
# command meant; help of the program and of each command.
run 2 "'validat' is no command and no scenario file; did you mean 'validate'?" validat x.so
run 2 "did you mean 'compare'?" comapre a.jsonl b.jsonl
run 2 "did you mean 'help'?" hlep
run 2 "$work/validat: cannot read the scenario file: no such file" "$work/validat"
run 0 "vantorel-host help COMMAND" help
run 0 "Usage: vantorel-host validate" help validate
run 2 "vantorel-host help: 'swep' is no command; did you mean 'sweep'?" help swep
run 2 "vantorel-host help: give one command at most" help fly sweep
run 0 "vantorel-host 1.0" --version
run 0 "vantorel-host 1.0" fly --version
run 0 "vantorel-host 1.0" -V
run 0 "vantorel-host 1.0" version
# The command may be left out, and help and version are commands too.
output=$(${emulator:+"$emulator"} "$runner" --help 2>&1) call=--help
has "4  the plug-in hung" "Usage: vantorel-host [COMMAND] [OPTIONS] [ARGUMENTS]" "  help     " \
  "  version  "
run_not 0 "SUBCOMMAND" --help
run_not 0 "--version" fly --help
for command in fly compare validate replay sweep; do
  run 0 "Usage: vantorel-host $command" "$command" --help
done
run 0 "name       Vantorel" --info
run 2 "--info prints the plug-in's record and flies nothing" --info "$work/jump.scn"

# The parser's complaints in the house's words, one prefix, each saying what
# would be right; never the parser's own texts.
rows=(
  "vantorel-host fly: --plto is no option of fly; did you mean --plot?|--plto|x"
  "vantorel-host fly: --fly is no option of fly; 'vantorel-host fly --help' lists them|--fly"
  "vantorel-host compare: --fly is no option of compare|compare|--fly|a.jsonl|b.jsonl"
  "vantorel-host validate: --levl is no option of validate; did you mean --level?|validate|--levl|contract"
  "vantorel-host sweep: --frame-rate is no option of sweep; did you mean --frame-rates?|sweep|--frame-rate|20|x.scn"
  "vantorel-host fly: --level foo: expected contract or behaviour (or behavior)|--level|foo"
  "vantorel-host replay: --level foo: expected contract or behaviour|replay|--level|foo|x.script"
  "vantorel-host compare: the second trace (B.jsonl) is missing: vantorel-host compare [OPTIONS] A.jsonl B.jsonl|compare|x"
  "vantorel-host compare: --labels takes 2 values, given 1|compare|--labels|a|x|y"
  "vantorel-host compare: 'c' is one argument too many|compare|a|b|c"
  "vantorel-host replay: the script (FILE) is missing: vantorel-host replay [OPTIONS] FILE|replay"
  "vantorel-host sweep: the scenario file (SCENARIO) is missing|sweep"
  "vantorel-host validate: --timeout needs a value: --timeout S|validate|x.so|--timeout"
  "vantorel-host fly: --frame-rate needs a value: --frame-rate N|--frame-rate"
  "vantorel-host version: 'x' is one argument too many|version|x"
)
for row in "${rows[@]}"; do
  IFS='|' read -r -a fields <<<"$row"
  call=${fields[*]:1}
  output=$(${emulator:+"$emulator"} "$runner" "${fields[@]:1}" 2>&1)
  got=$?
  [ "$got" -eq 2 ] || { echo "FAIL: vantorel-host $call: exit status $got, expected 2"; failures=$((failures + 1)); }
  has "${fields[0]}"
  if grep -qE "was not expected|is required|At least|FAILED|Check |vantorel-host: " <<<"$output"; then
    echo "FAIL: vantorel-host $call: the parser's own words: $output"
    failures=$((failures + 1))
  fi
done

# One name and one default for each option in every command: the hang
# limit is --hang-after (validate takes its older --timeout too), --plugin
# defaults to this build's, --level to behaviour, -q is everywhere.
for command in fly sweep compare validate replay; do
  call="$command --help"
  output=$(${emulator:+"$emulator"} "$runner" "$command" --help 2>&1)
  has "-q,--quiet"
  case $command in
    fly | validate | replay) has "--hang-after S" "time is a hang (10; 0: wait for ever)" \
      "--plugin FILE" "(behaviour)" ;;
    sweep) has "--hang-after S" "time is a hang (10; 0: wait for ever)" "--plugin FILE" ;;
  esac
  if [ "$command" = validate ] && grep -qF -- "--timeout" <<<"$output"; then
    echo "FAIL: validate --help shows --timeout, the older name"
    failures=$((failures + 1))
  fi
done
run 0 "ContractLoad.TheFileLoadsWithTheFiveExports" validate --list
# The frame-rate sweep and the report.
run 2 "frame rates: 'abc' is not a whole number of frames a second" sweep --frame-rates 20,abc "$source/scenarios/menu-counts.scn"
run 2 "frame rates: 30 is in the list twice" sweep --frame-rates 30,60,30 "$source/scenarios/menu-counts.scn"
run 2 "--report $work/report.svg: the file name must end in .html" --report "$work/report.svg"
run 2 "--report $work/report.svg: the file name must end in .html" sweep --report "$work/report.svg" "$source/scenarios/menu-counts.scn"

# The overrides, within the scenario file's own limits.
# Numbers are checked in our own words, never the parser's.
rows=(
  "--frame-rate 0: expected a whole number from 1 to 1000|fly|--frame-rate|0"
  "--frame-rate 2.5: expected a whole number from 1 to 1000|fly|--frame-rate|2.5"
  "--frame-rate abc: expected a whole number from 1 to 1000|fly|--frame-rate|abc"
  "--duration 86401: expected a number above 0, at most 86400|fly|--duration|86401"
  "--duration 0: expected a number above 0, at most 86400|fly|--duration|0"
  "--timeout -1: expected a number of seconds, 0 or more|validate|--timeout|-1"
  "--hang-after x: expected a number of seconds, 0 or more|validate|--hang-after|x"
  "--hang-after -1: expected a number of seconds, 0 or more|replay|--hang-after|-1"
  "--call-budget 0: expected a number above 0|validate|--call-budget|0"
  "--sequences x: expected a whole number from 1 to 1000000|validate|--sequences|x"
  "--events 401: expected a whole number from 1 to 400|validate|--events|401"
  "--seed -1: expected a whole number from 0 to 4294967295|validate|--seed|-1"
  "--jobs 1.5: expected a whole number, 0 or more|validate|--jobs|1.5"
  "--max x: expected a whole number from 0 to 1000000000|compare|--max|x"
)
for row in "${rows[@]}"; do
  IFS='|' read -r text command option value <<<"$row"
  run 2 "vantorel-host $command: $text" "$command" "$option" "$value" a.jsonl b.jsonl
done
for word in "Could not convert" "not in range" "INT:INT" "POSITIVE" "1797693"; do
  run_not 2 "$word" validate --timeout -1 x.so
  run_not 0 "$word" validate --help
  run_not 0 "$word" --help
done
for seconds in x -1 1e999; do
  run 2 "--hang-after $seconds: expected a number of seconds, 0 or more" --hang-after "$seconds"
  run 2 "--hang-after $seconds: expected a number of seconds, 0 or more" sweep \
    --hang-after "$seconds" "$source/scenarios/menu-counts.scn"
done
# A shorter flight leaves out the actions after its end, and says so.
run 1 "5.00 s  not done: the action of $source/scenarios/menu-counts.scn:17, at 6 s, comes after the flight's end" \
  --duration 5 "$source/scenarios/menu-counts.scn"

# Output files, all checked before anything flies: the extension of the
# kind, a folder that is there, and no file the runner did not write.
cp "$source/scenarios/menu-counts.scn" "$work/menu-counts.scn"
scenario_sum=$(cksum <"$work/menu-counts.scn")
printf 'notes of mine\n' >"$work/notes.svg"
notes_sum=$(cksum <"$work/notes.svg")
mkdir -p "$work/out"
run 2 "--plot $work/menu-counts.scn: the file name must end in .svg" --plot "$work/menu-counts.scn"
run 2 "--plot $work/out/x.png: the file name must end in .svg" --plot "$work/out/x.png"
run 2 "--trace $work/out/x.json: the file name must end in .jsonl" --trace "$work/out/x.json"
run 2 "--json $work/out/x.jsonl: the file name must end in .json" --json "$work/out/x.jsonl"
run 2 "--plot $work/none/x.svg: there is no folder $work/none" --plot "$work/none/x.svg"
run 2 "--trace $work/out: the file name must end in .jsonl" --trace "$work/out"
run 2 "--plot $work/notes.svg: the file is there and the runner did not write it; --force" \
  --plot "$work/notes.svg"
run 2 "--json $work/menu-counts.scn: the file name must end in .json" \
  --plot "$work/out/x.svg" --json "$work/menu-counts.scn"
run 2 "--plot $work/out/x.png: the file name must end in .svg" --plot "$work/out/x.png" \
  "$work/menu-counts.scn" "$source/scenarios/no-airport.scn"
for file in "$work/menu-counts.scn:$scenario_sum" "$work/notes.svg:$notes_sum"; do
  if [ "$(cksum <"${file%%:*}")" != "${file#*:}" ]; then
    echo "FAIL: ${file%%:*} was changed by a refused call"
    failures=$((failures + 1))
  fi
done
if [ -e "$work/out/x.svg" ] || [ -d "$work/none" ]; then
  echo "FAIL: a refused call wrote a file or made a folder"
  failures=$((failures + 1))
fi
# No output is a file the run reads, nor another output, --force or not:
# as the same name, through a link or as ./x.
cp "$work/menu-counts.scn" "$work/scenario.svg"
ln -s scenario.svg "$work/link.svg"
ln -s "$source/data/Vantorel_Options.win" "$work/window.svg"
run 2 "--plot $work/scenario.svg: that is the scenario $work/scenario.svg, which this run reads" \
  --force --plot "$work/scenario.svg" "$work/scenario.svg"
run 2 "--plot $work/link.svg: that is the scenario $work/scenario.svg, which this run reads" \
  --force --plot "$work/link.svg" "$work/scenario.svg"
run 2 "--plot $work/window.svg: that is the window file $source/data/Vantorel_Options.win" \
  --force --windows "$source/data" --plot "$work/window.svg" "$work/menu-counts.scn"
cd "$work" || exit 1
run 2 "--plot ./scenario.svg: that is the scenario scenario.svg, which this run reads" \
  --force --plot ./scenario.svg scenario.svg
cd - >/dev/null || exit 1
ln -s notes.svg "$work/notes-link.html"
run 2 "--report $work/notes-link.html: that is the file --plot $work/notes.svg writes too" \
  --force --plot "$work/notes.svg" --report "$work/notes-link.html" "$work/menu-counts.scn"
if [ "$(cksum <"$work/scenario.svg")" != "$scenario_sum" ]; then
  echo "FAIL: $work/scenario.svg, a scenario, was written over"
  failures=$((failures + 1))
fi
# A .jsonl is the runner's only when its first line has a trace line's form.
printf '{"frame":1}\n' >"$work/foreign.jsonl"
run 2 "--trace $work/foreign.jsonl: the file is there and the runner did not write it; --force" \
  --trace "$work/foreign.jsonl" "$work/menu-counts.scn"
# Forced, the foreign file is overwritten; then it is the runner's own.
run 0 ": met" --quiet --plot "$work/notes.svg" --force "$work/menu-counts.scn"
run 0 ": met" --quiet --plot "$work/notes.svg" "$work/menu-counts.scn"

# Several scenarios: one after another, a picture and a trace each, a
# table at the end, one summary.
printf 'aircraft 0 0 heading 0\nexpect gliders 2\n' >"$work/not-met.scn"
run 1 "  not met    0 of 1        0" --plot "$work/out/f.svg" \
  --trace "$work/out/f.jsonl" --json "$work/out/summary.json" \
  "$source/scenarios/menu-counts.scn" "$work/not-met.scn" "$source/scenarios/no-airport.scn"
run 1 "2 of 3 flights met" "$source/scenarios/menu-counts.scn" "$work/not-met.scn" \
  "$source/scenarios/no-airport.scn"
for name in menu-counts not-met no-airport; do
  for file in "$work/out/f.$name.svg" "$work/out/f.$name.jsonl"; do
    if ! [ -s "$file" ]; then
      echo "FAIL: the flight of $name.scn wrote no $file"
      failures=$((failures + 1))
    fi
  done
done
if [ "$(grep -c '"scenario":' "$work/out/summary.json")" -ne 3 ] ||
  ! grep -q '"result": "not met"' "$work/out/summary.json"; then
  echo "FAIL: the summary does not have the three flights:"
  head -20 "$work/out/summary.json"
  failures=$((failures + 1))
fi
# The same names again: the runner's own files, overwritten.
run 0 ": met" --quiet --plot "$work/out/f.svg" --trace "$work/out/f.jsonl" \
  --json "$work/out/summary.json" "$source/scenarios/menu-counts.scn"

# --quiet: the result line alone.
quiet=$(${emulator:+"$emulator"} "$runner" --quiet "$source/scenarios/menu-counts.scn" | tr -d '\r')
if [ "$quiet" != "$source/scenarios/menu-counts.scn: met (all 5 expectations met, no contract violation)" ]; then
  echo "FAIL: --quiet printed more or other than the result line:"
  sed 's/^/    /' <<<"$quiet"
  failures=$((failures + 1))
fi

# Two traces compared: the same, and one value changed.
sed 's/"slot":388/"slot":387/' "$work/out/f.menu-counts.jsonl" >"$work/out/changed.jsonl"
run 0 "the same trace, call for call" compare "$work/out/f.menu-counts.jsonl" \
  "$work/out/f.menu-counts.jsonl"
run 1 "/slot: 388 against 387" compare "$work/out/f.menu-counts.jsonl" "$work/out/changed.jsonl"
run 2 "$work/none.jsonl: cannot read the trace: no such file" compare "$work/none.jsonl" "$work/out/changed.jsonl"
run 2 "$work/none.jsonl: cannot read the trace: no such file" compare "$work/out/changed.jsonl" "$work/none.jsonl"
# A file that is no trace is bad input, named; its bytes are shown escaped.
printf 'aircraft 0 0 heading 0\n' >"$work/not-a-trace.jsonl"
printf '\001\033[2J\377\376 bytes\n' >"$work/bytes.jsonl"
run 2 "$work/not-a-trace.jsonl: not a trace: its first line is no trace line (aircraft 0 0 heading 0)" \
  compare "$work/out/changed.jsonl" "$work/not-a-trace.jsonl"
run 2 "$work/bytes.jsonl: not a trace: its first line is no trace line (\\x01\\x1b[2J\\xff\\xfe bytes)" \
  compare "$work/bytes.jsonl" "$work/out/changed.jsonl"
if ${emulator:+"$emulator"} "$runner" compare "$work/bytes.jsonl" "$work/out/changed.jsonl" 2>&1 |
  LC_ALL=C grep -q "$(printf '[\001\033\377]')"; then
  echo "FAIL: compare printed raw bytes of a file that is no trace"
  failures=$((failures + 1))
fi
# - is standard input for one trace.
run 1 "/slot: 388 against 387" compare "$work/out/f.menu-counts.jsonl" - <"$work/out/changed.jsonl"
run 2 "- (standard input) is given for both traces" compare - - </dev/null
run 2 "$work/out: is a folder, not a trace" compare "$work/out" "$work/out/changed.jsonl"
run 2 "$work/out: is a folder, not a trace" compare "$work/out/changed.jsonl" "$work/out"

# The first 20 differences and their count; --max 0 lists them all.
sed 's/"slot":\([0-9]*\)/"slot":9\1/g' "$work/out/f.menu-counts.jsonl" >"$work/out/many.jsonl"
compared=$(${emulator:+"$emulator"} "$runner" compare "$work/out/f.menu-counts.jsonl" \
  "$work/out/many.jsonl" | tr -d '\r')
if [ "$(grep -c '^  line ' <<<"$compared")" -ne 20 ] ||
  ! grep -qE '^  and [0-9]+ more \(--max 0 lists them all\)$' <<<"$compared"; then
  echo "FAIL: compare did not list the first 20 differences and the count of the rest:"
  tail -3 <<<"$compared" | sed 's/^/    /'
  failures=$((failures + 1))
fi
run_not 1 "more (--max 0" compare --max 0 "$work/out/f.menu-counts.jsonl" "$work/out/many.jsonl"
quiet=$(${emulator:+"$emulator"} "$runner" compare -q "$work/out/f.menu-counts.jsonl" \
  "$work/out/many.jsonl" | tr -d '\r')
if [ "$(wc -l <<<"$quiet")" -ne 1 ] || ! grep -q "the traces part at line" <<<"$quiet"; then
  echo "FAIL: compare -q printed more or other than the verdict:"
  head -3 <<<"$quiet" | sed 's/^/    /'
  failures=$((failures + 1))
fi

# sweep has fly's --trace, --json, --duration and -q: a trace a rate, one
# summary, the result line alone.
run 1 "menu-counts.scn: 0 of 2 frame rates met" sweep -q --frame-rates 20,60 --duration 5 \
  --trace "$work/out/sweep.jsonl" --json "$work/out/sweep.json" "$work/menu-counts.scn"
for rate in 20 60; do
  if ! [ -s "$work/out/sweep.$rate.jsonl" ] ||
    ! grep -q "\"frame_rate\": $rate" "$work/out/sweep.json"; then
    echo "FAIL: sweep wrote no trace or summary for $rate frames a second"
    failures=$((failures + 1))
  fi
done
run 2 "--trace $work/out/sweep.json: the file name must end in .jsonl" sweep \
  --trace "$work/out/sweep.json" "$work/menu-counts.scn"

# --junit - as --json -: the results alone on standard output.
junit=$(${emulator:+"$emulator"} "$runner" validate --only '^ContractLoad' --junit - 2>/dev/null |
  tr -d '\r')
if [ "$(head -n 1 <<<"$junit")" != '<?xml version="1.0" encoding="UTF-8"?>' ]; then
  echo "FAIL: validate --junit - put more or other than the JUnit file on standard output:"
  head -n 3 <<<"$junit" | sed 's/^/    /'
  failures=$((failures + 1))
fi
run 2 "--json - and --junit - both take standard output" validate --json - --junit -

# - is standard input as a scenario, and standard output as --json: the
# summary alone there, the log on standard error.
run 0 "stdin: met" --quiet - <"$work/menu-counts.scn"
run 2 "stdin:1:1: unknown statement" - <<<"jump"
run 2 "- (standard input) is given twice as a scenario" - - </dev/null
summary=$(${emulator:+"$emulator"} "$runner" --json - - <"$work/menu-counts.scn" 2>/dev/null)
if [ "$(head -n 2 <<<"$summary" | tr -d '\r')" != $'{\n  "format": "vantorel-host summary 1",' ]; then
  echo "FAIL: --json - put more or other than the summary on standard output:"
  head -n 5 <<<"$summary" | sed 's/^/    /'
  failures=$((failures + 1))
fi

# No scenario: the demo flight, its log and its picture.
mkdir -p "$work/demo"
run 0 "Expectations: all" --plot "$work/demo/flight.svg" --trace "$work/demo/trace.jsonl"
if ! grep -q "</svg>" "$work/demo/flight.svg" 2>/dev/null; then
  echo "FAIL: the demo flight wrote no picture"
  failures=$((failures + 1))
fi
if ! [ -s "$work/demo/trace.jsonl" ]; then
  echo "FAIL: the demo flight wrote no trace"
  failures=$((failures + 1))
fi

# The validator's commands: their own exit statuses in --help, and a folder
# named as one.
run 0 "0  every check passed" validate --help
run 0 "0  the script kept the contract" replay --help
for command in validate replay; do
  if ${emulator:+"$emulator"} "$runner" "$command" --help | grep -q "every flight met"; then
    echo "FAIL: $command --help lists fly's exit statuses"
    failures=$((failures + 1))
  fi
done
run 2 "$work: a folder, not a file" validate "$work"
run 2 "$work: a folder, not a script file" replay "$work" --plugin "$broken"

# Airports: a scenario at one, and the survey, refused with the reason; the
# fixture's made-up airports (tests/airports/fixture.dat).
fixture="$source/tests/airports/fixture.dat"
printf 'airport XVZZ\naircraft 0 0 heading 0\n' >"$work/nowhere.scn"
run 2 "$work/nowhere.scn:1:9: no airport 'XVZZ' in the airport database" \
  --airports "$fixture" "$work/nowhere.scn"
run 0 "Survey: 2 airports, 4 runway ends flown" survey --airports "$fixture" --near XVTA --radius 6
# The rest once, natively: the gtest suites cover the reader under wine.
if [ -z "$emulator" ]; then
  run 2 "$work/no.dat: cannot read the airport file: no such file" \
    --airports "$work/no.dat" "$work/nowhere.scn"
  run 2 "$source/scenarios/default.scn:1:1: an airport file starts with 'I' or 'A'" \
    survey --airports "$source/scenarios/default.scn" --all
  run 2 "which airports? --near ICAO" survey --airports "$fixture"
  run 2 "--radius needs --near ICAO" survey --airports "$fixture" --radius 5
  run 2 "--near XVHP: a heliport without a land runway" survey --airports "$fixture" --near XVHP
  run 2 "--sample 0: expected a whole number" survey --airports "$fixture" --sample 0
  run 0 "at another runway than the aircraft's    18" survey --airports "$fixture" --all -q
fi

[ "$failures" -eq 0 ]
