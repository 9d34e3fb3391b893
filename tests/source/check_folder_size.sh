#!/usr/bin/env bash
# A check that no folder of the project holds more than a limit of code files,
# so that each stays small enough to find one's way in.
#
#   check_folder_size.sh ROOT [LIMIT]
#
# Counts, in each folder under ROOT (build folders and .git left out; each
# folder apart from its subfolders), the code files: C and C++ sources and
# headers (.c .cc .cpp .h .hpp, and the .in templates of them), shell scripts
# (.sh, and files without an extension whose first line is "#!") and Python
# (.py). Prints each folder that holds more than LIMIT (25), with its count.
# Exits 0 when none does, 1 when one does, 2 on bad usage.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ] || [ ! -d "$1" ]; then
  echo "usage: check_folder_size.sh ROOT [LIMIT]" >&2
  exit 2
fi
root=${1%/}
limit=${2:-25}

code_file() {  # path
  case ${1##*/} in
    *.c | *.cc | *.cpp | *.h | *.hpp | *.c.in | *.cpp.in | *.h.in | *.sh | *.py) return 0 ;;
    *.*) return 1 ;;
  esac
  [ "$(head -c 2 "$1" | tr -d '\0')" = '#!' ]
}

declare -A count=()
while IFS= read -r -d '' file; do
  code_file "$file" || continue
  folder=${file%/*}
  folder=${folder#"$root"}
  folder=${folder#/}
  count[${folder:-.}]=$((${count[${folder:-.}]:-0} + 1))
done < <(find "$root" \( -path "$root/build*" -o -path "$root/.git" \) -prune -o -type f -print0)

over=$(for folder in "${!count[@]}"; do
  if [ "${count[$folder]}" -gt "$limit" ]; then echo "${count[$folder]} code files: $folder/"; fi
done | sort -rn)
if [ -n "$over" ]; then
  echo "folders of more than $limit code files (split them by what their files do):"
  echo "$over"
  exit 1
fi
