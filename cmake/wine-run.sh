#!/usr/bin/env bash
# Runs a Windows program of this build under wine, in a wine prefix of its
# own: the caller's $WINEPREFIX when it set one (a test run shares one), or
# else a fresh one in a temporary folder that is removed afterwards.
set -euo pipefail
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-wine.XXXXXX")
  export WINEPREFIX
  trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
  # Set the new prefix up first, so that wine's notes on it do not end up
  # in the program's output.
  wineboot --init >/dev/null 2>&1 || true
fi
wine "$@"
