#!/usr/bin/env bash
# The layer graph of the project's sources, and a check that every include
# follows it.
#
#   check_layers.sh ROOT
#
# Reads every `#include "..."` in the C++ sources under ROOT (build/ and .git/
# left out), and every `#include <...>` of a path in the table's layers (one
# of another path, <cstdio> or <CLI/CLI.hpp>, is a system or library header
# and no concern of the check), and prints, for each include that goes up a
# layer or joins a pair of folders that must never meet, the file, the line
# and why. A source file, or an include, that lies in no layer of the table
# fails too: a new folder takes its place in the table first. An include from
# an internal folder (the third table) by a file outside the folders it names
# fails too. Exits 0 when every include follows the graph, 1 when one does
# not, 2 on bad usage.
#
# The graph is the layers (the first table), an include going to its file's
# layer or below, less the pairs that must never meet (the second table): the
# plug-in and the host stand side by side on the boundary, neither including
# the other, and only the tests and the benchmarks, on top, reach both.
set -euo pipefail

# The one table of layers, bottom to top. Each line: a folder (ending in /),
# relative to ROOT, and its layer; a file is in the layer of its folder.
#
# 0: the boundary that the plug-in and the host share (abi/: the records and
#    tables that cross it, the callback list, the slot list and the host's
#    tags), the stand-in operating system (os/), the general file and text
#    helpers every layer of the host's side uses (common/), and the plug-in
#    kit (kit/: the typed callers, the plug-in's copy of the host's table and
#    its reference number), which every plug-in builds on;
# 1: a plug-in: Vantorel (plugin/ over ui/ over fleet/ over placement/), and
#    the example plug-in (examples/), which takes from the boundary and the
#    kit alone;
# 2: the stand-in host, and the airport database its world can be made of
#    (airports/);
# 3: the flight: a scenario flown through the host, and what it writes
#    (runner/);
# 4: the checks of a plug-in, which fly scenarios (validator/), and the
#    line-up survey across an airport database (survey/);
# 5: the programs and their tests: vantorel-host's commands (cli/), which
#    offer both the flight and the checks, the benchmarks, the fuzzers'
#    entry points and the tests.
layer_table=(
  "abi/ 0"
  "os/ 0"
  "common/ 0"
  "kit/ 0"
  "plugin/ 1"
  "placement/ 1"
  "fleet/ 1"
  "ui/ 1"
  "examples/ 1"
  "host/ 2"
  "airports/ 2"
  "runner/ 3"
  "validator/ 4"
  "survey/ 4"
  "cli/ 5"
  "bench/ 5"
  "fuzz/ 5"
  "tests/ 5"
)
layer_names=("boundary" "plug-in" "host" "flight" "checks" "programs and tests")

# The pairs that must never meet. Each line: folders, "<>" or ">", folders.
# "A <> B": no file in A includes one in B, nor one in B one in A; "A > B":
# no file in A includes one in B. A folder names every folder below it.
never_table=(
  # The plug-in's side and the host's side: the host copies what it must know
  # of a plug-in (a record's size, a tag) and holds its copy to the plug-in's
  # in a test; a plug-in knows the host through the boundary alone.
  "plugin/ fleet/ placement/ ui/ examples/ kit/ <> common/ host/ airports/ runner/ validator/ survey/ cli/ fuzz/"
  # The example plug-in is not Vantorel: the boundary and the kit are all it
  # takes from the project.
  "examples/ <> os/ plugin/ fleet/ placement/ ui/"
  # The boundary and the kit take nothing from the stand-in operating system
  # or the host's helpers; the boundary nothing from the kit.
  "abi/ kit/ > os/ common/"
  "abi/ > kit/"
  # Inside Vantorel, one way: the shell (plugin/: the exports, the handlers'
  # installation) over the user interface, over the fleet, over the placement
  # geometry.
  "placement/ > fleet/ ui/ plugin/"
  "fleet/ > ui/ plugin/"
  "ui/ > plugin/"
)

# Folders whose headers are the inside of a layer, not its face: each line, the
# folder and the folders whose files may include from it. host/internal/ holds
# the host's own headers (its slot entries, the allocation watch's
# replacements, the module import tables); the programs build on the headers
# in host/, and only the host itself, its white-box tests and the benchmarks
# that time its parts reach inside.
internal_table=(
  "host/internal/ host/ tests/ bench/"
)

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: check_layers.sh ROOT" >&2
  exit 2
fi
root=${1%/}

# Sets `inside` to the internal folder that holds a path, and `allowed` to the
# folders that may include from it; both "" when the path is in none.
internal_of() {
  local path=$1 entry folder
  inside="" allowed=""
  for entry in "${internal_table[@]}"; do
    folder=${entry%% *}
    if [[ $path == "$folder"* ]]; then
      inside=$folder allowed=${entry#* }
      return
    fi
  done
}

# Whether a path lies in one of the folders of a blank-separated list.
in_folders() {
  local path=$1 folder
  for folder in $2; do
    [[ $path == "$folder"* ]] && return 0
  done
  return 1
}

# Sets `layer` to the layer of a path relative to ROOT, or to "" when no
# folder of the table holds it.
layer_of() {
  local path=$1 entry folder
  layer=""
  for entry in "${layer_table[@]}"; do
    folder=${entry% *}
    if [[ $path == "$folder"* ]]; then
      layer=${entry##* }
      return
    fi
  done
}

describe() { echo "layer $1, ${layer_names[$1]}"; }

# Sets `never` to the line of the never table that an include from the first
# path of the second breaks, or to "" when it breaks none.
never_of() {
  local from=$1 to=$2 entry left right
  never=""
  for entry in "${never_table[@]}"; do
    if [[ $entry == *" <> "* ]]; then
      left=${entry%% <> *} right=${entry#* <> }
      if { in_folders "$from" "$left" && in_folders "$to" "$right"; } ||
        { in_folders "$from" "$right" && in_folders "$to" "$left"; }; then
        never=$entry
        return
      fi
    else
      left=${entry%% > *} right=${entry#* > }
      if in_folders "$from" "$left" && in_folders "$to" "$right"; then
        never=$entry
        return
      fi
    fi
  done
}

failures=0
files=0
includes=0
while IFS= read -r -d '' file; do
  relative=${file#"$root"/}
  files=$((files + 1))
  layer_of "$relative"
  if [ -z "$layer" ]; then
    echo "$relative: in no layer; add its folder to the table in tests/source/check_layers.sh"
    failures=$((failures + 1))
    continue
  fi
  file_layer=$layer
  while IFS= read -r match; do
    line=${match%%:*}
    included=${match#*:}
    included=${included#*include}
    included=${included#"${included%%[!$' \t']*}"}
    if [[ $included == \<* ]]; then
      included=${included#<}
      included=${included%%>*}
      shown="<$included>"
      layer_of "$included"
      [ -n "$layer" ] || continue
    else
      included=${included#\"}
      included=${included%%\"*}
      shown="\"$included\""
      layer_of "$included"
    fi
    includes=$((includes + 1))
    if [ -z "$layer" ]; then
      echo "$relative:$line: includes $shown, which is in no layer"
      failures=$((failures + 1))
    elif [ "$layer" -gt "$file_layer" ]; then
      echo "$relative:$line: includes $shown from a layer above:" \
        "$(describe "$file_layer") includes $(describe "$layer")"
      failures=$((failures + 1))
    else
      never_of "$relative" "$included"
      internal_of "$included"
      if [ -n "$never" ]; then
        echo "$relative:$line: includes $shown, across a pair that never meets: $never"
        failures=$((failures + 1))
      elif [ -n "$inside" ] && ! in_folders "$relative" "$allowed"; then
        echo "$relative:$line: includes $shown from $inside, which only $allowed include"
        failures=$((failures + 1))
      fi
    fi
  done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$file" || true)
done < <(find "$root" \( -path "$root/build" -o -path "$root/.git" \) -prune -o -type f \
  \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.cpp.in' \) \
  -print0 | sort -z)

if [ $failures -ne 0 ]; then
  echo "check_layers: $failures include(s) out of the graph, in $files files"
  exit 1
fi
echo "check_layers: $includes includes in $files files, each in its file's layer or below" \
  "and none across a pair that never meets"
