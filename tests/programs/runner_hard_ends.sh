#!/usr/bin/env bash
# Runs that end otherwise than they should: Ctrl-C in the middle, an output
# folder that takes no file, a disk that fills, a plug-in file cut short.
# Each ends with its own exit status and message, cleans up after itself,
# and leaves no half-written file under an output's name.
#   runner_hard_ends.sh EMULATOR RUNNER PLUGIN SOURCE_DIR WORK_DIR
# EMULATOR runs a program of the build (wine for the Windows build), or is
# empty. Ctrl-C and the small file systems need Linux; the small file
# systems need root (a tmpfs mounted for the test), and are left out
# without.
set -uo pipefail
emulator=$1 runner=$2 plugin=$3 source=$4 work=$5
mounts=()
cleanup() {
  for folder in "${mounts[@]}"; do umount "$folder" 2>/dev/null; done
}
trap cleanup EXIT
rm -rf "$work" && mkdir -p "$work"
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
run=("$runner")
[ -z "$emulator" ] || run=("$emulator" "$runner")
scenario=$source/scenarios/default.scn

# A tmpfs of SIZE at FOLDER, with OPTIONS; false when none can be mounted.
small_disk() {
  local folder=$1 options=$2
  mkdir -p "$folder"
  [ -z "$emulator" ] && [ "$(id -u)" -eq 0 ] || return 1
  mount -t tmpfs -o "$options" tmpfs "$folder" 2>/dev/null || return 1
  mounts+=("$folder")
}

# expect NAME STATUS TEXT FILE: the exit status, and the text in the file.
expect() {
  local name=$1 status=$2 text=$3 file=$4 got=$5
  if [ "$got" -ne "$status" ] || ! grep -qF -- "$text" "$file"; then
    fail "$name: expected status $status and '$text', got status $got and:"
    head -n 20 "$file" | sed 's/^/    /'
    return 1
  fi
  echo "ok: $name -> $status: $text"
}

# Starts ARGS... in the background in a process group of its own, as a
# shell with job control starts a command, with its output in FILE; sends
# the group Ctrl-C's signal once TEXT is in FILE; sets `got` to its status.
interrupt_when() {
  local text=$1 file=$2
  shift 2
  set -m
  "$@" >"$file" 2>&1 &
  local pid=$!
  set +m
  for _ in $(seq 300); do
    grep -qF -- "$text" "$file" && break
    sleep 0.05
  done
  kill -INT -- "-$pid"
  wait "$pid"
  got=$?
}

# A plug-in file cut short is bad input, named before it is mapped, in
# every command that loads it: the loader would map its segments beyond the
# file's end, and the first touch of them would crash the host.
head -c 3000 "$plugin" >"$work/cut-short.${plugin##*.}"
cut=$work/cut-short.${plugin##*.}
kind=ELF
[ -z "$emulator" ] || kind=PE
commands=(
  "fly|--plugin|$cut"
  "fly --info|--info|--plugin|$cut"
  "validate|validate|$cut"
  "replay|replay|$scenario|--plugin|$cut"
)
for row in "${commands[@]}"; do
  IFS='|' read -r -a words <<<"$row"
  "${run[@]}" "${words[@]:1}" >"$work/cut-short.log" 2>&1
  expect "${words[0]}, a plug-in file cut short" 2 \
    "not a complete $kind file: it ends at byte 3000, its headers need " \
    "$work/cut-short.log" $?
done

if [ -z "$emulator" ]; then
  # Ctrl-C in validate: the children end, the temporary folder goes, the
  # results of the checks run so far are written whole, the rest not run.
  mkdir -p "$work/tmp"
  TMPDIR=$work/tmp interrupt_when "PASS " "$work/validate.log" \
    "${run[@]}" validate "$plugin" -j 2 --junit "$work/validate.xml"
  expect "validate, Ctrl-C" 130 "interrupted (Ctrl-C) after " "$work/validate.log" "$got"
  [ -z "$(ls -A "$work/tmp")" ] || fail "validate, Ctrl-C: left $(ls "$work/tmp") in its temporary folder"
  grep -qF "</testsuites>" "$work/validate.xml" && grep -qF 'message="interrupted (Ctrl-C)"' "$work/validate.xml" ||
    fail "validate, Ctrl-C: the JUnit file is not whole, or does not say the rest were not run"
  if grep -qE '^(CRASHED|FAIL) ' "$work/validate.log"; then
    fail "validate, Ctrl-C: a check that Ctrl-C ended is reported as its failure"
  fi

  # Ctrl-C in fly: the flight stops after its frame, the plug-in is unloaded,
  # and the log, the trace, the summary, the report and the picture hold
  # what was flown.
  interrupt_when "plug-in Vantorel" "$work/fly.log" "${run[@]}" --duration 86400 \
    --trace "$work/fly.jsonl" --json "$work/fly.json" --report "$work/fly.html" \
    --plot "$work/fly.svg" "$scenario"
  expect "fly, Ctrl-C" 130 "Flight stopped: interrupted at frame " "$work/fly.log" "$got"
  frame=$(sed -n 's/.*Flight stopped: interrupted at frame \([0-9]*\).*/\1/p' "$work/fly.log" | head -n 1)
  for want in '"result": "interrupted"' "\"stopped\": \"interrupted at frame $frame\"" \
    "\"frames\": $frame," '"checked": false'; do
    grep -qF -- "$want" "$work/fly.json" || fail "fly, Ctrl-C: the summary has no '$want'"
  done
  grep -qF "interrupted at frame $frame" "$work/fly.html" || fail "fly, Ctrl-C: the report does not say where it stopped"
  grep -qF "</svg>" "$work/fly.svg" || fail "fly, Ctrl-C: no whole picture"
  tail -n 1 "$work/fly.jsonl" | grep -qF '"name":"unload"' ||
    fail "fly, Ctrl-C: the trace does not end with the plug-in unloaded: $(tail -c 200 "$work/fly.jsonl")"
fi

# An output folder that takes no file is refused before any work.
readonly_disk=$work/read-only
if [ -z "$emulator" ] && { small_disk "$readonly_disk" "ro,size=64k" ||
  { [ "$(id -u)" -ne 0 ] && chmod 555 "$readonly_disk"; }; }; then
  "${run[@]}" validate "$plugin" --only ContractLoad --junit "$readonly_disk/results.xml" >"$work/ro-validate.log" 2>&1
  expect "validate --junit in a read-only folder" 2 "--junit $readonly_disk/results.xml: cannot make a file in $readonly_disk" \
    "$work/ro-validate.log" $?
  ! grep -q "^PASS " "$work/ro-validate.log" || fail "validate ran checks before it refused its --junit file"
  "${run[@]}" --report "$readonly_disk/report.html" "$scenario" >"$work/ro-fly.log" 2>&1
  expect "fly --report in a read-only folder" 2 "--report $readonly_disk/report.html: cannot make a file in $readonly_disk" \
    "$work/ro-fly.log" $?
  ! grep -q "loaded" "$work/ro-fly.log" || fail "fly flew before it refused its --report file"
else
  echo "skipped: an output folder that takes no file (needs root for a read-only tmpfs, or a user)"
fi

# A disk that fills: its own exit status, and nothing half written under an
# output's name; a file there before stays as it was.
full=$work/full
if small_disk "$full" "size=256k"; then
  "${run[@]}" validate "$plugin" --only ContractLoad --junit "$full/results.xml" >/dev/null 2>&1
  before=$(cksum <"$full/results.xml")
  head -c 300k /dev/zero >"$full/filler" 2>/dev/null
  "${run[@]}" validate "$plugin" --only ContractLoad --junit "$full/results.xml" >"$work/full-validate.log" 2>&1
  expect "validate on a full disk" 5 "results.xml: cannot write the file: no space left on the device" \
    "$work/full-validate.log" $?
  [ "$(cksum <"$full/results.xml")" = "$before" ] || fail "validate on a full disk changed the results file there before"
  "${run[@]}" --report "$full/report.html" --json "$full/summary.json" "$scenario" >"$work/full-fly.log" 2>&1
  expect "fly on a full disk" 5 "report.html: cannot write the file: no space left on the device" \
    "$work/full-fly.log" $?
  for file in report.html summary.json; do
    [ ! -s "$full/$file" ] || fail "fly on a full disk left $full/$file"
  done
  [ -z "$(find "$full" -name '*.part')" ] || fail "a write that failed left $(find "$full" -name '*.part')"
else
  echo "skipped: a disk that fills (needs root, for a small tmpfs)"
fi

[ "$failures" -eq 0 ]
