#!/usr/bin/env bash
# A check that no function of the project's code is longer than a limit.
#
#   check_function_length.sh ROOT [LIMIT]
#
# Finds every function body in the C and C++ sources under ROOT with
# universal-ctags (its end line) and prints, for each one longer than LIMIT
# lines (150), its length, name, file and line. The tests and benchmarks are
# left out, and so is the assembly thunk of the checked call, which is one
# sequence of instructions; build folders and .git too. Exits 0 when every
# function is within the limit, 1 when one is not, 2 on bad usage or
# without ctags.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: check_function_length.sh ROOT [LIMIT]" >&2
  exit 2
fi
root=$1
limit=${2:-150}
ctags=$(command -v ctags-universal || command -v ctags || true)
if [ -z "$ctags" ] || ! "$ctags" --version 2>/dev/null | grep -q "Universal Ctags"; then
  echo "check_function_length.sh: needs universal-ctags (scripts/setup installs it)" >&2
  exit 2
fi

# Functions longer than the limit whose split is on its way, as FILE:NAME:
# each is let pass, and named when it no longer needs to be.
waiting=()

cd "$root"
files=$(find . \( -path ./.git -o -path './build*' -o -path ./tests -o -path ./bench \) -prune \
  -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.cc' -o -name '*.hpp' \) \
  ! -name checked_call_thunk.cpp -print | sort)
[ -n "$files" ] || exit 0

# One line a function: its end line, its first line, its name, its file.
long=$(printf '%s\n' "$files" |
  "$ctags" -x --_xformat='%{end} %{line} %N %F' --kinds-c++=f --kinds-c=f --fields=+ne -L - |
  awk -v limit="$limit" -v waiting="${waiting[*]}" '
    BEGIN { n = split(waiting, w, " "); for (i = 1; i <= n; ++i) wait[w[i]] = 1 }
    $1 != "-" && $1 - $2 + 1 > limit {
      file = substr($4, 3)
      if ((file ":" $3) in wait) { seen[file ":" $3] = 1; next }
      printf "%d lines: %s (%s:%d)\n", $1 - $2 + 1, $3, file, $2 }
    END { for (k in wait) if (!(k in seen)) print "note: " k " is within the limit now; take it off the waiting list" > "/dev/stderr" }' |
  sort -rn)
if [ -n "$long" ]; then
  echo "functions longer than $limit lines (split them along their parts):"
  echo "$long"
  exit 1
fi
