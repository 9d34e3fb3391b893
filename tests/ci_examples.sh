#!/usr/bin/env bash
# The CI files an author copies (docs/ci/) do what they say: their commands,
# as they are written, install the tool from the release's files, validate a
# DLL under wine and leave the JUnit file their publishing step names.
#
#   ci_examples.sh DIST PLUGIN_DLL WORK
#
# DIST holds the release's packages (the files' URL is file://DIST), PLUGIN_DLL
# is the DLL validated (the example plug-in's), WORK is emptied and used.
# Installing packages is not the test command's to do: apt-get and dpkg
# --add-architecture are stood in for by functions that check that what the
# files install is installed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dist=$(realpath "$1") plugin=$(realpath "$2") work=$(realpath -m "$3")
rm -rf "$work" && mkdir -p "$work"
failures=0

# The commands of each file, as one script, and the JUnit file it publishes.
/usr/bin/python3 - "$here/../docs/ci" "$work" <<'PY' || exit 1
import pathlib, shlex, sys, yaml
ci, work = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])

def script(name, env, commands, junit):
    lines = ["set -euo pipefail"] + [f"export {k}={shlex.quote(str(v))}" for k, v in env.items()]
    (work / f"{name}.sh").write_text("\n".join(lines + commands) + "\n")
    (work / f"{name}.junit").write_text(junit + "\n")

github = yaml.safe_load((ci / "github-actions.yml").read_text())
job = next(iter(github["jobs"].values()))
runs = [step["run"] for step in job["steps"] if "run" in step]
published = {step["with"].get("path") or step["with"].get("report_paths")
             for step in job["steps"] if "uses" in step and "with" in step}
assert len(published) == 1, f"the workflow publishes {published}"
script("github", job["env"], runs, published.pop())

gitlab = yaml.safe_load((ci / "gitlab-ci.yml").read_text())
job = next(iter(gitlab.values()))
script("gitlab", job["variables"], job["before_script"] + job["script"],
       job["artifacts"]["reports"]["junit"])
PY

cat >"$work/stand-ins.sh" <<'EOF2'
apt-get() {
  [ "$1" = install ] || return 0
  shift
  local p
  for p in "$@"; do
    case "$p" in -*) continue ;; esac
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
      { echo "ci_examples: $p is not installed" >&2; return 1; }
  done
}
dpkg() {
  if [ "$1" = --add-architecture ]; then
    command dpkg --print-foreign-architectures | grep -qx "$2"
  else
    command dpkg "$@"
  fi
}
EOF2

for name in github gitlab; do
  dir=$work/$name
  mkdir -p "$dir/repo" "$dir/temp"
  junit=$(cat "$work/$name.junit")
  # The file's own values but for where the release is and which DLL.
  sed -e "s|^export VANTOREL_RELEASE_URL=.*|export VANTOREL_RELEASE_URL=file://$dist|" \
      -e "s|^export PLUGIN=.*|export PLUGIN='$plugin'|" "$work/$name.sh" >"$dir/run.sh"
  if ! (cd "$dir/repo" && env RUNNER_TEMP="$dir/temp" CI_PROJECT_DIR="$dir/repo" \
      bash -c "source '$work/stand-ins.sh'; source '$dir/run.sh'" </dev/null >"$dir/log" 2>&1); then
    echo "FAIL: docs/ci's $name file: its commands failed; the log is $dir/log"
    tail -5 "$dir/log"
    failures=$((failures + 1))
  elif ! grep -q '<testsuites' "$dir/repo/$junit" || grep -qE 'failures="[1-9]' "$dir/repo/$junit"; then
    echo "FAIL: docs/ci's $name file: $junit is not a JUnit file of passed checks"
    failures=$((failures + 1))
  else
    echo "ok: docs/ci's $name file validates the DLL and leaves $junit"
  fi
  WINEPREFIX=$dir/repo/.wine wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX=$dir/temp/wine wineserver -k >/dev/null 2>&1 || true
done
exit $((failures > 0))
