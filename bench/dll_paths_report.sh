#!/usr/bin/env bash
# Runs vantorel_dll_paths under wine and maps every address it traced in the
# plug-in file onto the file's disassembly.
#
#   dll_paths_report.sh table   OBJDUMP DLL EMULATOR PROGRAM
#   dll_paths_report.sh check   OBJDUMP DLL EMULATOR PROGRAM
#   dll_paths_report.sh listing OBJDUMP DLL EMULATOR PROGRAM CASE
#
# Every mode fails (exit 1) when the program reports traced calls of a case
# that do not follow one path, or when a traced address in the DLL is not the
# start of an instruction in `OBJDUMP -d DLL`. Then:
#   table    prints, per case, the instructions in the DLL and in the system
#            DLLs, the floor's, and the ratio, as a Markdown table;
#   check    prints one line saying what was checked;
#   listing  prints the plug-in's path in CASE: the functions in the order
#            the path visits them, then per function (by the listing's symbol
#            labels) each instruction executed, in listing order, with the
#            number of times it ran.
# Exits 2 on bad usage.
set -euo pipefail

usage() {
  sed -n '5,7p' "$0" | sed 's/^# *//' >&2
  exit 2
}
[ $# -ge 5 ] || usage
mode=$1 objdump=$2 dll=$3 emulator=$4 program=$5
only=()
case "$mode" in
  table | check) [ $# -eq 5 ] || usage ;;
  listing)
    [ $# -eq 6 ] || usage
    only=(--case "$6")
    ;;
  *) usage ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-dll-paths.XXXXXX")
trap 'rm -rf "$work"' EXIT

traced=0
"$emulator" "$program" --plugin "$dll" "${only[@]}" >"$work/trace.crlf" 2>"$work/stderr" || traced=$?
# The program's standard output is in Windows text mode: its lines end in CR LF.
tr -d '\r' <"$work/trace.crlf" >"$work/trace"
"$objdump" -p "$dll" >"$work/headers"
"$objdump" -d -C "$dll" >"$work/listing"

if [ "$traced" -ne 0 ] && ! grep -q '^count ' "$work/trace"; then
  echo "dll-paths: $program exited with $traced:" >&2
  cat "$work/stderr" >&2
  exit 1
fi

awk -v mode="$mode" -v traced="$traced" '
  function hex(text,   i, n, d) {
    n = 0
    text = tolower(text)
    for (i = 1; i <= length(text); i++) {
      d = index("0123456789abcdef", substr(text, i, 1))
      if (d == 0) break
      n = n * 16 + d - 1
    }
    return n
  }
  function tohex(n,   text) {
    text = ""
    do { text = substr("0123456789abcdef", n % 16 + 1, 1) text; n = int(n / 16) } while (n > 0)
    while (length(text) < 8) text = "0" text
    return text
  }
  function ratio(a, b) { return (b > 0) ? sprintf("%.2f", a / b) : "-" }

  # The image base, and the import address table: which slot holds which
  # imported function, for the listing of calls through it.
  FILENAME ~ /headers$/ {
    if ($1 == "ImageBase") base = hex($2)
    if ($0 ~ /^The Import Tables/) imports = 1
    if (imports && $0 ~ /^ [0-9a-f]+\t[0-9a-f]+ /) { split($0, f, /[ \t]+/); thunk[++dirs] = hex(f[7]) }
    if (imports && $0 ~ /^\tDLL Name:/) { dll = $3; sub(/\.[dD][lL][lL]$/, "", dll); slot = base + thunk[++named] }
    if (imports && dll != "" && $0 ~ /^\t[0-9a-f]+\t +[0-9]+  /) {
      name = $0; sub(/^\t[0-9a-f]+\t +[0-9]+  /, "", name)
      imported[tohex(slot)] = tolower(dll) "!" name; slot += 4
    }
    if ($0 ~ /^The Export Tables|^PE File Base Relocations/) imports = 0
    next
  }

  # The disassembly: every instruction start, its function and its text.
  FILENAME ~ /listing$/ {
    if (match($0, /^[0-9a-f]+ <.*>:$/)) {
      function_ = substr($0, index($0, "<") + 1); sub(/>:$/, "", function_)
      next
    }
    if ($0 ~ /^ *[0-9a-f]+:\t[0-9a-f ]+\t/) {
      split($0, f, "\t")
      address = f[1]; gsub(/[ :]/, "", address); address = tohex(hex(address))
      text = f[3]; gsub(/ +/, " ", text)
      if (match(text, /\*0x[0-9a-f]+$/)) {
        target = tohex(hex(substr(text, RSTART + 3)))
        if (target in imported) text = text " <" imported[target] ">"
      }
      instruction[address] = text; owner[address] = function_
    }
    next
  }

  # The program: counts, system DLLs, paths; and its complaints.
  $1 == "count" {
    key = $2 " " $3
    if (!($2 in seenCase)) { seenCase[$2] = 1; cases[++caseCount] = $2 }
    gliders[$2] = $4
    for (i = 5; i <= NF; i++) { split($i, kv, "="); value[key " " kv[1]] = kv[2] + 0 }
    if (value[key " first_own"] != value[key " own"] ||
        value[key " first_system"] != value[key " system"] + value[key " unattributed"])
      firstDiffers = firstDiffers sprintf("\n- %s, %s: the first call took %d + %d, the next %d + %d", $2, $3,
        value[key " first_own"], value[key " first_system"], value[key " own"], value[key " system"] + value[key " unattributed"])
    next
  }
  $1 == "module" { modules[$2 " " $3] = modules[$2 " " $3] sprintf("%s %s %s", (modules[$2 " " $3] == "") ? "" : ",", $4, $5); next }
  $1 == "path" && $3 == "own" {
    address = tohex(base + hex($4))
    if (!(address in instruction)) {
      bad++
      if (bad <= 10) printf "dll-paths: %s: traced address %s is not the start of an instruction in the listing\n", $2, address > "/dev/stderr"
      next
    }
    if (!((address) in distinct)) { distinct[address] = 1; distinctCount++ }
    steps[$2, ++stepCount[$2]] = address
    next
  }
  $1 == "path" && $3 == "system" { steps[$2, ++stepCount[$2]] = "system " $4 " " $5; next }
  $1 == "path" && $3 == "host" { steps[$2, ++stepCount[$2]] = "host " $4 " " $5 " " $6; next }
  $1 == "unstable" || $1 == "error" { problems = problems "\n" $0; next }

  END {
    if (base == 0) { print "dll-paths: no image base in the DLL'"'"'s headers" > "/dev/stderr"; exit 1 }
    if (bad > 0) { printf "dll-paths: %d traced addresses are not instruction starts\n", bad > "/dev/stderr"; exit 1 }
    if (traced != 0 || problems != "") {
      printf "dll-paths: the traced calls do not repeat one path:%s\n", problems > "/dev/stderr"; exit 1
    }
    if (caseCount == 0) { print "dll-paths: the program traced no case" > "/dev/stderr"; exit 1 }
    if (mode == "check") {
      printf "dll-paths: %d cases, each traced call repeating its path; %d distinct addresses in the DLL, each an instruction start\n", caseCount, distinctCount
      exit 0
    }
    if (mode == "table") {
      printf "| case | gliders | plug-in DLL instr | plug-in system instr | plug-in instr | floor program instr | floor system instr | floor instr | ratio |\n"
      printf "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n"
      for (i = 1; i <= caseCount; i++) {
        c = cases[i]
        ps = value[c " plugin system"] + value[c " plugin unattributed"]
        fs = value[c " floor system"] + value[c " floor unattributed"]
        pt = value[c " plugin own"] + ps; ft = value[c " floor own"] + fs
        printf "| %s | %s | %d | %d | %d | %d | %d | %d | %s |\n", c, (c == "frame_no_gliders") ? 0 : gliders[c],
          value[c " plugin own"], ps, pt, value[c " floor own"], fs, ft, ratio(pt, ft)
      }
      printf "\nSystem DLLs:"
      for (i = 1; i <= caseCount; i++) {
        c = cases[i]
        if (modules[c " plugin"] != "") printf "\n- %s, plug-in:%s", c, modules[c " plugin"]
        if (modules[c " floor"] != "") printf "\n- %s, floor:%s", c, modules[c " floor"]
      }
      printf "\n\n%d distinct addresses traced in the DLL, each an instruction start in the listing.\n", distinctCount
      if (firstDiffers != "") printf "\nThe warm-up call differs from the ones counted:%s\n", firstDiffers
      else printf "The warm-up call of every case took the same path as the calls counted.\n"
      exit 0
    }
    # The listing of one case.
    c = cases[1]; n = stepCount[c]
    printf "%s, plug-in, %s gliders: %d instructions in the DLL, %d in system DLLs\n\n", c, gliders[c],
      value[c " plugin own"], value[c " plugin system"] + value[c " plugin unattributed"]
    print "The path, function by function (instructions in each visit):"
    last = ""; run = 0; visits = 0
    for (i = 1; i <= n; i++) {
      s = steps[c, i]
      if (s ~ /^system /) {
        if (run > 0) printf "  %s  %d\n", last, run
        split(s, part, " "); printf "    [%s: %d]\n", part[2], part[3]
        last = ""; run = 0
        continue
      }
      if (s ~ /^host /) {
        if (run > 0) printf "  %s  %d\n", last, run
        split(s, part, " "); printf "    [host slot %d %s: %d, left out]\n", part[2], part[3], part[4]
        last = ""; run = 0
        continue
      }
      fn = owner[s]
      if (!(fn in order)) { order[fn] = ++functions; names[functions] = fn }
      executed[fn]++; times[s]++
      if (fn != last && run > 0) printf "  %s  %d\n", last, run
      if (fn != last) { last = fn; run = 0; visits++ }
      run++
    }
    if (run > 0) printf "  %s  %d\n", last, run
    # Every instruction of the listing, by address, so that a function reads
    # in listing order.
    for (k = 1; k <= functions; k++) {
      fn = names[k]; distinctHere = 0
      for (a in times) if (owner[a] == fn) list[++distinctHere] = a
      # Sort the addresses (fixed width, so text order is address order).
      for (x = 2; x <= distinctHere; x++) {
        v = list[x]; y = x - 1
        while (y > 0 && list[y] > v) { list[y + 1] = list[y]; y-- }
        list[y + 1] = v
      }
      printf "\n%s: %d instructions executed, %d distinct\n", fn, executed[fn], distinctHere
      for (x = 1; x <= distinctHere; x++) printf "  %6d  %s  %s\n", times[list[x]], list[x], instruction[list[x]]
    }
  }' "$work/headers" "$work/listing" "$work/trace"
