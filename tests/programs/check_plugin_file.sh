#!/usr/bin/env bash
# Checks a built plug-in file's export table, and what a Windows file imports.
#   windows OBJDUMP FILE.dll: the five exports, undecorated, ordinals 1 to 5 in
#     alphabetical order, each at an address in the code section, and no
#     import of a toolchain runtime DLL.
#   windows-imports OBJDUMP FILE.exe: no import of a toolchain runtime DLL (the
#     runner and the tests, which must run where only the system's DLLs are).
#   linux NM FILE.so: the five exports and no other defined dynamic symbol.
set -euo pipefail
mode=$1 tool=$2 file=$3
expected="DLLGetReferenceNumber DLLGetSDKVersion DLLInit DLLInitPrivate DLLKill"
fail() { echo "FAIL $file: $*" >&2; exit 1; }

# The DLLs that an objdump -p listing imports, when all are the system's.
system_imports() {
  local imports dll
  imports=$(awk '/DLL Name:/{print tolower($3)}' <<<"$1" | sort -u | tr '\n' ' ')
  [ -n "$imports" ] || fail "imports no DLL at all: is this a Windows file?"
  for dll in $imports; do
    case $dll in
      kernel32.dll|msvcrt.dll|user32.dll|api-ms-win-*) ;;
      *) fail "imports $dll, a DLL that users do not have" ;;
    esac
  done
  echo "$imports"
}

case $mode in
  windows)
    dump=$("$tool" -p "$file")
    # "[Ordinal/Name Pointer] Table" lists "[   N] NAME" in name order, where
    # N + the ordinal base is the export's ordinal.
    base=$(sed -n 's/.*Ordinal Base[[:space:]]*\([0-9]*\).*/\1/p' <<<"$dump" | head -n 1)
    rows=$(awk '/\[Ordinal\/Name Pointer\] Table/{t=1; next} t && /^[[:space:]]*$/{t=0} t' <<<"$dump")
    names=$(awk '{print $NF}' <<<"$rows" | tr '\n' ' ' | sed 's/ $//')
    [ "$names" = "$expected" ] || fail "exports are '$names', expected '$expected'"
    ordinals=$(tr -d '[]' <<<"$rows" | awk -v base="${base:-0}" '{print $1 + base}' | tr '\n' ' ' | sed 's/ $//')
    [ "$ordinals" = "1 2 3 4 5" ] || fail "ordinals are '$ordinals', expected '1 2 3 4 5'"
    # An export whose function the linker dropped keeps its name but points
    # at no code: every address must lie in .text.
    image_base=$(awk '$1 == "ImageBase" {print $2}' <<<"$dump")
    text=$("$tool" -h "$file" | awk '$2 == ".text" {print $3, $4}')
    [ -n "$image_base" ] && [ -n "$text" ] || fail "no image base or no .text section"
    read -r text_size text_start <<<"$text"
    rvas=$(awk '/Export Address Table -- Ordinal Base/{t=1; next} t && /^[[:space:]]*$/{t=0}
                t && /Export RVA/{print $(NF-2)}' <<<"$dump")
    for rva in $rvas; do
      address=$((0x$image_base + 0x$rva))
      if ((address < 0x$text_start || address >= 0x$text_start + 0x$text_size)); then
        fail "an export points at RVA $rva, outside the code section"
      fi
    done
    imports=$(system_imports "$dump")
    echo "ok $file: exports $names at ordinals $ordinals; imports $imports"
    ;;
  windows-imports)
    imports=$(system_imports "$("$tool" -p "$file")")
    echo "ok $file: imports $imports"
    ;;
  linux)
    names=$("$tool" -D --defined-only "$file" | awk '{print $NF}' | sort | tr '\n' ' ' | sed 's/ $//')
    [ "$names" = "$expected" ] || fail "defined dynamic symbols are '$names', expected '$expected'"
    echo "ok $file: exports $names"
    ;;
  *) fail "unknown mode $mode" ;;
esac
