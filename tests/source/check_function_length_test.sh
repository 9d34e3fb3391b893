#!/usr/bin/env bash
# The function-length check against small source trees made here, each with
# functions of a given length in given places: the check must pass the trees
# within the limit and name the length, function, file and line otherwise.
#
#   check_function_length_test.sh CHECK_FUNCTION_LENGTH_SH WORK_FOLDER
set -euo pipefail

source "$(dirname "$0")/check_cases.sh"

# Each case: its name, the exit status the check must give, a line its output
# must hold (empty: none), and its files as "path:kind:lines" separated by
# ";". A kind "free" is a function Long() on line 1, "member" one defined in
# a struct on line 2; lines counts the function from its head to its brace.
cases=(
  "a function of 150 lines passes|0||runner/flight.cpp:free:150"
  "a function of 151 lines fails, named with its file and line|1|151 lines: Long (runner/flight.cpp:1)|runner/flight.cpp:free:151"
  "a member function defined in its class counts|1|160 lines: Long (host/world.h:2)|host/world.h:member:160"
  "the fuzzer's code counts|1|200 lines: Long (fuzz/script_fuzzer.cpp:1)|fuzz/script_fuzzer.cpp:free:200"
  "tests, benchmarks, build folders and the thunk are left out|0||tests/a_test.cpp:free:300;bench/b.cpp:free:300;build/linux/c.cpp:free:300;host/checked_call_thunk.cpp:free:300;runner/d.cpp:free:20"
)

add_to_tree() {  # tree path:kind:lines
  local tree=$1 path kind lines i
  IFS=':' read -r path kind lines <<<"$2"
  mkdir -p "$(dirname "$tree/$path")"
  {
    [ "$kind" = member ] && echo "struct S {"
    echo "int Long() {"
    echo "  int x = 0;"
    for ((i = 0; i < lines - 4; ++i)); do echo "  x += $i;"; done
    echo "  return x;"
    echo "}"
    [ "$kind" = member ] && echo "};"
    true
  } >"$tree/$path"
}

run_cases "$1" "$2"
