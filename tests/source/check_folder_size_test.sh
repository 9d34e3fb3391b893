#!/usr/bin/env bash
# The folder-size check against small source trees made here: it must pass
# the trees whose folders are within the limit and name each folder over it,
# with its count, otherwise.
#
#   check_folder_size_test.sh CHECK_FOLDER_SIZE_SH WORK_FOLDER
set -euo pipefail

source "$(dirname "$0")/check_cases.sh"

# Each case: its name, the exit status the check must give, a line its output
# must hold (empty: none), and its files as "folder:pattern:count" separated
# by ";": count files named after the pattern, its "N" the file's number. A
# pattern ending in "!" makes files without an extension that start with
# "#!", one ending in "?" such files that do not.
cases=(
  "a folder of 25 code files passes|0||host:fileN.cpp:25"
  "a folder of 26 code files fails, named with its count|1|26 code files: host/|host:fileN.cpp:26"
  "headers, scripts and templates count alike|1|26 code files: runner/|runner:aN.h:10;runner:bN.sh:10;runner:cN.cpp.in:2;runner:scriptN!:4"
  "the files of a subfolder count for it, not for its parent|0||host:aN.cpp:20;host/core:bN.cpp:20"
  "the top folder counts too|1|26 code files: ./|.:aN.cpp:26"
  "pictures, data and texts without #! are no code|0||tests:aN.cpp:20;tests:bN.png:10;tests:cN.dat:10;tests:READMEN?:10"
  "build folders and .git are left out|0||build/linux-i386:aN.cpp:30;build-old:aN.h:30;.git/objects:aN.sh:30;os:aN.cpp:3"
)

add_to_tree() {  # tree folder:pattern:count
  local tree=$1 folder pattern count i file
  IFS=':' read -r folder pattern count <<<"$2"
  mkdir -p "$tree/$folder"
  for ((i = 1; i <= count; ++i)); do
    file=${pattern//N/$i}
    case $file in
      *!) echo '#!/usr/bin/env bash' >"$tree/$folder/${file%!}" ;;
      *\?) echo 'text' >"$tree/$folder/${file%\?}" ;;
      *) echo '// code' >"$tree/$folder/$file" ;;
    esac
  done
}

run_cases "$1" "$2"
