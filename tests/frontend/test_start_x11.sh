#!/usr/bin/env bash
# The real program started with -TEST on a virtual X display: the load
# screen hands over to the game layer, Escape pushes the main menu over it,
# and the menu's resume item (Down, Down, Return) returns to the game.
# Usage: test_start_x11.sh <dcgame> <dcmkdata>
set -euo pipefail
game=$(realpath "$1")
mkdata=$(realpath "$2")

work=$(mktemp -d)
xvfb_pid=""
game_pid=""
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
  echo "test_start_x11: $*" >&2
  [ -f "$work/game.log" ] && tail -n 20 "$work/game.log" >&2
  exit 1
}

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
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"
export SDL_AUDIODRIVER=dummy
export XDG_CACHE_HOME="$work/cache"

cd "$work/demo"
# -W3 logs the active screen every frame ("Using <name> for ...").
"$game" -F -M -W3 -TEST >"$work/game.log" 2>&1 &
game_pid=$!
wait_for 30 grep -q "Keyboard inited" Console.RTF 2>/dev/null || fail "the program did not start its keyboard"
find_window() { window=$(xdotool search --onlyvisible --name '^dcEngine$' | head -n 1) && [ -n "$window" ]; }
wait_for 10 find_window || fail "no window"
xdotool windowfocus "$window"

# The order in which the screens were active, each run of frames once.
active() { grep -a -o "Using [A-Za-z]* for" Console.RTF | uniq | sed 's/Using \(.*\) for/\1/' | tr '\n' ' '; }
seen() { [ "$(active)" = "$1" ]; }
wait_for 20 seen "LoadScreen Game " || fail "the load did not hand over to the game: $(active)"
xdotool key Escape
wait_for 10 seen "LoadScreen Game MainMenu " || fail "Escape did not push the main menu: $(active)"
sleep 0.3
xdotool key Down
sleep 0.3
xdotool key Down
sleep 0.3
xdotool key Return
wait_for 10 seen "LoadScreen Game MainMenu Game " || fail "the resume item did not return to the game: $(active)"

xdotool key grave
sleep 0.3
xdotool key --delay 50 e x i t Return
ended() { ! kill -0 "$game_pid" 2>/dev/null; }
wait_for 10 ended || fail "the program still runs after \"exit\""
status=0
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "test_start_x11: -TEST loaded into the game, Escape reached the menu and its resume item the game again"
