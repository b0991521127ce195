#!/usr/bin/env bash
# Inside tests/e2e/sandbox: starts the program, waits until its window is shown and the
# vault page has been fetched and painted, saves a screenshot of the window, and ends the
# program.
#   screenshot-run.sh PROGRAM SCREENSHOT.png
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$1
shot=$2
title="Lockvale — Password Manager"

"$program" </dev/null >"$LV_SANDBOX_LOGS/program.log" 2>&1 &
pid=$!

fail() {
  echo "run.sh: $*" >&2
  echo "--- program output" >&2
  tail -n 30 "$LV_SANDBOX_LOGS/program.log" >&2
  /usr/bin/python3 "$here/window_shot.py" root "${shot%.png}-screen.png" >/dev/null 2>&1 &&
    echo "Screen as it was: ${shot%.png}-screen.png" >&2
  exit 1
}

wait_for() { # TENTHS DESCRIPTION COMMAND...
  local tenths=$1 what=$2 i
  shift 2
  for ((i = 0; i < tenths; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for $what"
    sleep 0.1
  done
  fail "timed out waiting for $what"
}

fetched() { grep -q "\"path\": \"$1\"" "$LV_VAULT_SERVER_LOG"; }
window_id() { xdotool search --onlyvisible --pid "$pid" --name "^${title}\$" | head -n1; }
window_shown() { [[ -n "$(window_id)" ]]; }

wait_for 300 "the vault page to be fetched" fetched /page-life.js
wait_for 300 "the vault page's style sheet" fetched /vault.css
wait_for 300 "the window to be shown" window_shown
# The page is fetched; the engine lays it out and paints it in its own time (slowly on a
# busy machine): window_shot.py shoots until the picture has the page's colours in it.
/usr/bin/python3 "$here/window_shot.py" --until-painted 60 "$(window_id)" "$shot" >/dev/null ||
  fail "timed out waiting for the vault page to be painted"
kill "$pid"
wait "$pid" 2>/dev/null || true
