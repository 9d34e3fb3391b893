#!/usr/bin/env bash
# Every shell command of the docs, as it is written: the fenced sh blocks of
# README.md, docs/, examples/ and scenarios/README.md, run in a copy of the
# project's top folder whose build/linux-i386 and build/linux-i386-demo are
# the build under test. A command must end with exit status 0, or with the
# one its comment gives ("# ... (exit 1 ..."); a stale command fails here.
#
#   doc_commands.sh SOURCE_DIR BUILD_DIR WORK_DIR [WINDOWS_BUILD_DIR]
#
# What the test cannot do itself is stood in for, and said so in its output:
# - sudo and apt-get install: the packages must be installed already (the
#   test command does not change the machine); `vantorel-host` alone is the
#   build's, as an installed package's is;
# - cmake, ctest and cpack: the build under test is the one the docs build;
#   a preset must be one of CMakePresets.json, and a program a later command
#   runs from build/PRESET/ must be one the build line made (a build of
#   --target vantorel_example_plugin leaves no vantorel-host);
# - a few commands are not run, each with its reason below (NOT_RUN): the
#   test command itself, the release, the release's tarball, and the Windows
#   build unless WINDOWS_BUILD_DIR is given.
# The CI files (docs/ci/) are run as written by tests/ci_examples.sh, in
# scripts/test's release stage, on the release's packages.
set -uo pipefail
source=$(realpath "$1") build=$(realpath "$2") work=$(realpath -m "$3") windows=${4:-}
rm -rf "$work" && mkdir -p "$work"
failures=0

# The commands not run here: a pattern of their text (grep -E) => why.
NOT_RUN=(
  '^scripts/test => it is the test command itself'
  '^scripts/release => it builds the release twice, minutes; scripts/test runs it in its release stage'
  'vantorel-host-[0-9.]*-linux-i386 => it needs the release tarball; tests/release_packages.sh builds the example with the tarball and validates it, in scripts/test'
  '^(bin/vantorel-host|g\+\+ .*share/doc/vantorel-host) => it runs in the unpacked release tarball (see above)'
  'survey --all -q => it flies every runway end of the packaged airport database, some 30 s'
)
if [ -z "$windows" ] || ! [ -d "$windows" ]; then
  NOT_RUN+=('windows-i686 => it needs the Windows build, which this suite has not'
    'wine-run\.sh => it needs the Windows build, which this suite has not'
    'windows\.jsonl => it compares with the trace of the Windows build'
    'i686-w64-mingw32 => the example built for Windows, which needs the Windows build alongside')
fi

# The top folder: the sources as they are, the builds under test.
for entry in "$source"/*; do
  name=$(basename "$entry")
  [ "$name" = build ] || ln -s "$entry" "$work/$name"
done
mkdir -p "$work/build"
ln -s "$build" "$work/build/linux-i386"
ln -s "$build" "$work/build/linux-i386-demo"
[ -n "$windows" ] && [ -d "$windows" ] && ln -s "$(realpath "$windows")" "$work/build/windows-i686"

# The blocks, each a script of its lines (continued lines joined), with
# the status each line must end with.
/usr/bin/python3 - "$source" "$work/blocks" <<'PY' || exit 1
import pathlib, re, sys
source, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
out.mkdir()
docs = [source / "README.md", source / "scenarios/README.md"]
docs += sorted((source / "docs").rglob("*.md")) + sorted((source / "examples").rglob("*.md"))
n = 0
for doc in docs:
    text = doc.read_text()
    for block in re.finditer(r"^```sh\n(.*?)^```", text, re.S | re.M):
        line_no = text[: block.start()].count("\n") + 2
        lines, joined = [], ""
        for raw in block.group(1).splitlines():
            joined += raw
            if joined.endswith("\\"):
                joined = joined[:-1]
                continue
            if joined.strip() and not joined.lstrip().startswith("#"):
                lines.append((line_no, joined))
            joined = ""
            line_no += 1
        n += 1
        where = doc.relative_to(source)
        with open(out / f"{n:03d}", "w") as f:
            for number, command in lines:
                status = re.search(r"#.*\(exit (\d)", command)
                f.write(f"{where}:{number}\t{status.group(1) if status else 0}\t{command}\n")
PY

# cmake, ctest and cpack, stood in for (see above).
presets() { # KIND NAME: NAME is a preset of that kind
  /usr/bin/python3 -c 'import json, sys
d = json.load(open(sys.argv[1]))
sys.exit(0 if any(p["name"] == sys.argv[3] for p in d.get(sys.argv[2], [])) else 1)' \
    "$DOC_SOURCE/CMakePresets.json" "$1" "$2"
}
cmake() {
  local kind=configurePresets preset="" targets=() all=1
  while [ $# -gt 0 ]; do
    case $1 in
      --build) kind=buildPresets ;;
      --preset) preset=$2; shift ;;
      --target) shift; while [ $# -gt 0 ] && [ "${1:0:1}" != - ]; do targets+=("$1"); all=0; shift; done; continue ;;
      -j) shift ;;
    esac
    shift
  done
  presets "$kind" "$preset" || { echo "doc_commands: no $kind preset '$preset'" >&2; return 1; }
  if [ "$kind" = buildPresets ]; then
    mkdir -p "$DOC_WORK/built"
    if [ "$all" -eq 1 ]; then echo all >"$DOC_WORK/built/$preset"; else printf '%s\n' "${targets[@]}" >"$DOC_WORK/built/$preset"; fi
  fi
  echo "doc_commands: cmake stood in for: the build under test is preset $preset's"
}
ctest() {
  local preset=""
  while [ $# -gt 0 ]; do [ "$1" = --preset ] && preset=$2; shift; done
  presets testPresets "$preset" || { echo "doc_commands: no test preset '$preset'" >&2; return 1; }
  echo "doc_commands: ctest --preset $preset not run again: it is running this test"
}
cpack() {
  presets packagePresets "$2" || { echo "doc_commands: no package preset '$2'" >&2; return 1; }
  echo "doc_commands: cpack --preset $2 stood in for: tests/release_packages.sh checks the packages"
}
sudo() { "$@"; }
apt-get() {
  [ "$1" = install ] || return 0
  shift
  local package
  for package in "$@"; do
    case $package in -*) continue ;; esac
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      { echo "doc_commands: $package is not installed (scripts/setup)" >&2; return 1; }
  done
  echo "doc_commands: apt-get install stood in for: the packages are installed"
}
export -f presets cmake ctest cpack sudo apt-get
export DOC_WORK=$work DOC_SOURCE=$source
mkdir -p "$work/bin"
ln -s "$build/cli/vantorel-host" "$work/bin/vantorel-host"
export PATH="$work/bin:$PATH"

# The target that makes a file of a build folder, for the programs run from it.
target_of() {
  case $1 in
    cli/vantorel-host | cli/vantorel-host.exe) echo vantorel-host ;;
    plugin/Vantorel.so | plugin/Vantorel.dll) echo vantorel ;;
    examples/gaggle/Gaggle.so | examples/gaggle/Gaggle.dll) echo vantorel_example_plugin ;;
  esac
}

# A doc's blocks run in one shell, as its reader runs them: a variable one
# block sets (host=...) is the next one's.
for doc in $(cut -d: -f1 -s "$work"/blocks/* | sort -u); do
  script=$work/$(tr / _ <<<"$doc").sh
  {
    echo 'cd "$DOC_WORK"'
    for block in "$work"/blocks/*; do
      [ "$(head -n 1 "$block" | cut -d: -f1)" = "$doc" ] || continue
      while IFS=$'\t' read -r where status command; do
        reason=""
        for row in "${NOT_RUN[@]}"; do
          if grep -qE -- "${row%% => *}" <<<"$command"; then
            reason=${row#* => }
            break
          fi
        done
        printf 'WHERE=%q STATUS=%q COMMAND=%q REASON=%q step\n' "$where" "$status" "$command" "$reason"
      done <"$block"
    done
  } >"$script"
  # What a doc's build lines built holds for that doc alone.
  rm -rf "$work/built"
  (
    failures=0
    step() {
      if [ -n "$REASON" ]; then
        echo "not run: $WHERE: $COMMAND -- $REASON"
        return
      fi
      # A program run from a build folder must be one the doc's build line made.
      local file preset rest target
      for file in $(grep -oE 'build/[a-z0-9-]+/[A-Za-z0-9_./-]+' <<<"$COMMAND"); do
        preset=${file#build/} rest=${preset#*/} preset=${preset%%/*}
        target=$(target_of "$rest")
        if [ -n "$target" ] && [ -f "$DOC_WORK/built/$preset" ] &&
          ! grep -qxE "all|$target" "$DOC_WORK/built/$preset"; then
          echo "FAIL: $WHERE: $COMMAND"
          echo "  it runs $file, which the build line before it does not build (target $target)"
          failures=$((failures + 1))
          return
        fi
      done
      local got
      # In this shell, not a subshell: a variable a line sets is the next one's.
      eval "$COMMAND" >"$DOC_WORK/output" 2>&1 </dev/null
      got=$?
      local output
      output=$(cat "$DOC_WORK/output")
      if [ "$got" -ne "$STATUS" ]; then
        echo "FAIL: $WHERE: $COMMAND"
        echo "  expected exit status $STATUS, got $got:"
        tail -5 <<<"$output" | sed 's/^/    /'
        failures=$((failures + 1))
      else
        echo "ok: $WHERE: $COMMAND -> $got"
      fi
    }
    source "$script"
    exit $((failures > 0 ? 1 : 0))
  ) || { echo "FAIL: the commands of $doc ended with a status of their own"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ]
