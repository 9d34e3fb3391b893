#!/usr/bin/env bash
# The HTML report in a real browser: headless Chromium loads the page, which
# must log nothing to the console, hold its sections and pictures, and load
# nothing from elsewhere; a screenshot is kept in the work folder.
#
#   report_browser.sh flight RUNNER SCENARIO WORK_DIR [FLY_OPTION...]
#                                                       a scenario's flight report
#   report_browser.sh sweep RUNNER SCENARIO WORK_DIR    its frame-rate sweep report
#   report_browser.sh survey RUNNER AIRPORTS WORK_DIR   a survey's report of every
#                                                       airport of an airport file
#   report_browser.sh self-test WORK_DIR                a page with a script error
#                                                       must be caught
#
# With --level contract among the options (another plug-in's flight), the
# page must hold none of Vantorel's findings: no line-up, no tow.
#
# Chromium is the one on PATH, or CHROMIUM. Exits 77 (skipped) when there is
# none.
set -uo pipefail

chromium=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
if [ -z "$chromium" ]; then
  echo "SKIP: no chromium on PATH and CHROMIUM not set (scripts/setup installs it)"
  exit 77
fi

# browse PAGE OUT_PREFIX: the page's DOM in OUT_PREFIX.dom, the browser's log
# in OUT_PREFIX.log, a screenshot in OUT_PREFIX.png.
browse() {
  local page=$1 out=$2 profile status
  local flags=(--headless --no-first-run --disable-background-networking
    --disable-component-update --disable-sync --disable-quic --disable-gpu)
  [ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
  profile=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-chromium.XXXXXX")
  timeout 120 "$chromium" "${flags[@]}" --user-data-dir="$profile" --enable-logging=stderr --v=0 \
    --dump-dom "file://$page" >"$out.dom" 2>"$out.log"
  status=$?
  if [ "$status" -eq 0 ]; then
    timeout 120 "$chromium" "${flags[@]}" --user-data-dir="$profile" --hide-scrollbars \
      --window-size=1200,1600 --screenshot="$out.png" "file://$page" >/dev/null 2>>"$out.log"
    status=$?
  fi
  rm -rf "$profile"
  return "$status"
}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# check PAGE OUT_PREFIX ID...: the page loads with no console message, holds
# an element of each ID and at least one picture, and refers to nothing
# outside itself.
check() {
  local page=$1 out=$2
  shift 2
  if ! browse "$page" "$out"; then
    fail "chromium could not load $page (see $out.log)"
    return
  fi
  if grep -q "CONSOLE" "$out.log"; then
    fail "$page logs to the console:"
    grep "CONSOLE" "$out.log" | sed 's/^/    /' | head -10
  fi
  local id
  for id in "$@"; do
    grep -q "id=\"$id\"" "$out.dom" || fail "$page has no element with id \"$id\""
  done
  grep -q "<svg" "$out.dom" || fail "$page shows no picture"
  if grep -Eqi '<(script|link|img|iframe)[^>]* (src|href)=|url\((https?|file):|@import' "$page"; then
    fail "$page loads something from elsewhere"
  fi
  [ -s "$out.png" ] || fail "no screenshot of $page"
}

mode=${1:-}
case "$mode" in
  flight | sweep)
    runner=$2 scenario=$3 work=$4
    shift 4
    options=("$@")
    name=$(basename "$scenario" .scn)
    mkdir -p "$work"
    page="$work/$name.$mode.html"
    rm -f "$page"
    if [ "$mode" = flight ]; then
      ids=(summary findings pictures picture-flight violations log)
      "$runner" "${options[@]}" --report "$page" "$scenario" >"$work/$name.$mode.txt"
      status=$?
    else
      ids=(summary sweep pictures picture-lag flights r20-findings r60-log)
      "$runner" sweep --frame-rates 20,60 --report "$page" "$scenario" >"$work/$name.$mode.txt"
      status=$?
    fi
    # 1 is a flight that did not meet its scenario: its report must show too.
    if [ "$status" -gt 1 ] || ! [ -s "$page" ]; then
      fail "vantorel-host wrote no report for $scenario (status $status)"
    else
      # Each finding links to a row of the log that is there.
      for target in $(grep -o 'href="#[^"]*"' "$page" | sed 's/href="#//; s/"$//' | sort -u); do
        grep -q "id=\"$target\"" "$page" || fail "$page links to #$target, which it lacks"
      done
      check "$(realpath "$page")" "$work/$name.$mode" "${ids[@]}"
      if [[ " ${options[*]} " == *" --level contract "* ]]; then
        for text in "lined up" "off the runway" "Tows" "heading lag" "hooked"; do
          grep -qF "$text" "$work/$name.$mode.dom" &&
            fail "$page, a flight at the contract level, shows Vantorel's findings: '$text'"
        done
      fi
    fi
    ;;
  survey)
    runner=$2 airports=$3 work=$4
    name=$(basename "$airports" .dat)
    mkdir -p "$work"
    page="$work/$name.survey.html"
    rm -f "$page"
    "$runner" survey --airports "$airports" --all --report "$page" >"$work/$name.survey.txt"
    status=$?
    if [ "$status" -ne 0 ] || ! [ -s "$page" ]; then
      fail "vantorel-host wrote no survey report for $airports (status $status)"
    else
      check "$(realpath "$page")" "$work/$name.survey" counts map survey-map worst ends
    fi
    ;;
  self-test)
    work=$2
    mkdir -p "$work"
    page="$(realpath "$work")/script-error.html"
    printf '%s\n' '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>t</title>' \
      '</head><body><section id="summary"><svg></svg></section>' \
      '<script>reportNothing();</script></body></html>' >"$page"
    before=$failures
    check "$page" "$work/script-error" summary >"$work/script-error.txt"
    if [ "$failures" -eq "$before" ]; then
      fail "a page with a script error passed the check"
    else
      failures=$before
      grep -q "logs to the console" "$work/script-error.txt" ||
        fail "the script error was not caught as a console message"
    fi
    ;;
  *)
    echo "usage: report_browser.sh flight|sweep RUNNER SCENARIO WORK_DIR |" \
      "survey RUNNER AIRPORTS WORK_DIR | self-test WORK_DIR" >&2
    exit 2
    ;;
esac

if [ "$failures" -eq 0 ]; then
  echo "ok: $mode ${3:-}"
fi
[ "$failures" -eq 0 ]
