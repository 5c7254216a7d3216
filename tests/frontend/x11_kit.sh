# What the runs of the real program on a virtual X display share: a work
# folder, the demo data in it, a display of its own, the program started in
# the demo folder and found by its window, and the clean-up of all of it.
# Sourced by the *_x11.sh tests after they set `kit_name`.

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
  echo "$kit_name: $*" >&2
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

# The demo data and the display; the working folder is the demo folder.
start_display() {
  local mkdata=$1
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
}

# Starts the program with the arguments given (-W3 logs the input device's
# start and every frame's screen to Console.RTF: typing before them is lost)
# and focuses its window, which it leaves in `window`. Keys typed now wait
# in the window's queue until the program looks at it.
launch_game() {
  "$@" >"$work/game.log" 2>&1 &
  game_pid=$!
  wait_for 30 grep -q "Keyboard inited" Console.RTF 2>/dev/null || fail "the program did not start its keyboard"
  find_window() { window=$(xdotool search --onlyvisible --name '^Vurn Brovik Quelport$' | head -n 1) && [ -n "$window" ]; }
  wait_for 10 find_window || fail "no window"
  xdotool windowfocus "$window"
}

# launch_game, then waits until the main loop runs.
start_game() {
  launch_game "$@"
  # The main loop runs (-W3 logs the active screen every frame): a slow
  # start (a sanitizer build on a loaded machine) has made the game layer.
  wait_for 60 grep -q "Using [A-Za-z]* for" Console.RTF || fail "no frame was run"
}

# Waits for the program to end by itself and fails unless it ended with 0.
expect_exit() {
  ended() { ! kill -0 "$game_pid" 2>/dev/null; }
  # Generous: a sanitizer build on a loaded machine tears down slowly.
  wait_for 30 ended || fail "$1"
  local status=0
  wait "$game_pid" || status=$?
  game_pid=""
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# The order in which the screens were active (with -W3 the program logs the
# active screen every frame), each run of frames once; `seen` holds when it
# is exactly the order given.
active() { grep -a -o "Using [A-Za-z]* for" Console.RTF | uniq | sed 's/Using \(.*\) for/\1/' | tr '\n' ' '; }
seen() { [ "$(active)" = "$1" ]; }
