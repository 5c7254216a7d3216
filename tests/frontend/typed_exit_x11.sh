#!/usr/bin/env bash
# The real program in a window on a virtual X display, typed at by real key
# presses: the console key, then lines ending in "exit", each followed by
# Return, at 20 key strokes a second. On the demo data no screen is loaded
# and the program sleeps a tenth of a second per frame, so several strokes
# arrive within each frame; every line must still be entered as typed, and
# "exit" must end the program.
# Usage: typed_exit_x11.sh <dcgame> <dcmkdata>
set -euo pipefail
game=$(realpath "$1")
mkdata=$(realpath "$2")

work=$(mktemp -d)
xvfb_pid=""
game_pid=""
# Both are gone before the next run may take the same display number.
stop() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  stop "$game_pid"
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "typed_exit_x11: $*" >&2
  [ -f "$work/game.log" ] && tail -n 20 "$work/game.log" >&2
  [ -f "$work/demo/Console.RTF" ] && grep -a -i "window\|video\|device" "$work/demo/Console.RTF" | head -n 20 >&2
  [ -f "$work/demo/Console.RTF" ] && grep -a "cf0 [a-z0-9 ]*\\\\par" "$work/demo/Console.RTF" | tail -n 8 >&2
  exit 1
}

# Within `seconds`, poll `command` every tenth of a second until it succeeds.
wait_for() {
  local seconds=$1
  shift
  local i
  for ((i = 0; i < seconds * 10; ++i)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

"$mkdata" "$work/demo" >/dev/null

# A display number of its own, so parallel runs never meet.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"
export SDL_AUDIODRIVER=dummy
# The shader cache stays with the run, out of the user's home.
export XDG_CACHE_HOME="$work/cache"

cd "$work/demo"
# -W3 logs the input device's start to Console.RTF: typing before it is lost.
"$game" -F -W3 >"$work/game.log" 2>&1 &
game_pid=$!
wait_for 30 grep -q "Keyboard inited" Console.RTF 2>/dev/null || fail "the program did not start its keyboard"
find_window() { window=$(xdotool search --onlyvisible --name '^dcEngine$' | head -n 1) && [ -n "$window" ]; }
wait_for 10 find_window || fail "no window"
xdotool windowfocus "$window"
sleep 0.5 # the focus, and the first frames

xdotool key grave
sleep 0.5
# Three harmless lines first (the time scale stays 1), each a chance for a
# stroke to overtake the text typed before it; 50 ms between strokes.
line=(t space 1 Return)
xdotool key --delay 50 "${line[@]}" "${line[@]}" "${line[@]}" e x i t Return

ended() { ! kill -0 "$game_pid" 2>/dev/null; }
wait_for 10 ended || fail "the program still runs after \"exit\" and Return"
status=0
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
[ "$(grep -c '\\cf0 t 1\\par' Console.RTF)" -eq 3 ] || fail "the console's lines were not \"t 1\" three times"
grep -q '\\cf0 exit\\par' Console.RTF || fail "the console's line was not \"exit\""
echo "typed_exit_x11: \"exit\" typed at 20 characters a second ended the program"
