# What the runs of the real program on a virtual X display share: a work
# folder, the demo data in it, a display of its own, the program started in
# the demo folder and found by its window, the waits for what it shows, and
# the clean-up of all of it. Sourced by the *_x11.sh tests after they set
# `kit_name`.
#
# Nothing here sleeps for a fixed time: every step waits for what it needs
# (a log line, a window, a frame, a file) up to `patience` seconds, which is
# generous for a sanitizer build on two busy cores. A key is sent only when
# the screen that must take it is active, and the next key only once the
# program has run the frames that take the one before.

# Seconds any one wait may last before the run fails.
patience=${DC_X11_PATIENCE:-240}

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
  # A sanitizer's report names the fault in its head, which the tail cuts.
  [ -f "$work/game.log" ] && grep -a -A 24 "ERROR: AddressSanitizer\|runtime error:\|ERROR: LeakSanitizer" "$work/game.log" | head -n 40 >&2 || true
  [ -f "$work/game.log" ] && tail -n 20 "$work/game.log" >&2
  [ -f "$work/demo/Console.RTF" ] && grep -a -i "window\|video\|device" "$work/demo/Console.RTF" | head -n 20 >&2
  [ -f "$work/demo/Console.RTF" ] && grep -a "cf0 [a-z0-9 ]*\\\\par" "$work/demo/Console.RTF" | tail -n 8 >&2
  exit 1
}

# Within `seconds` of wall-clock time, poll `command` every tenth of a second
# until it succeeds.
wait_for() {
  local until=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$until" ] || return 1
    sleep 0.1
  done
}

# The demo data and the display; the working folder is the demo folder.
start_display() {
  local mkdata=$1
  "$mkdata" "$work/demo" >/dev/null
  # A display number of its own, so parallel runs never meet.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_for "$patience" test -s "$work/display" || fail "Xvfb did not start"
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
  wait_for "$patience" grep -q "Keyboard inited" Console.RTF 2>/dev/null ||
    fail "the program did not start its keyboard"
  find_window() { window=$(xdotool search --onlyvisible --name '^Vurn Brovik Quelport$' | head -n 1) && [ -n "$window" ]; }
  wait_for "$patience" find_window || fail "no window"
  xdotool windowfocus "$window"
}

# launch_game, then waits until the main loop runs.
start_game() {
  launch_game "$@"
  # The main loop runs (-W3 logs the active screen every frame): the shaders
  # are compiled and the first screen is made.
  wait_for "$patience" grep -q "Using [A-Za-z]* for" Console.RTF || fail "no frame was run"
}

# Waits for the program to end by itself and fails unless it ended with 0.
expect_exit() {
  ended() { ! kill -0 "$game_pid" 2>/dev/null; }
  wait_for "$patience" ended || fail "$1"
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
# Waits until the screens were exactly those given, in that order.
expect_screens() {
  wait_for "$patience" seen "$1" || fail "$2: $(active)"
}

# The frames the program has begun (a line each with -W3).
frames() { grep -a -c "Using [A-Za-z]* for" Console.RTF || true; }
# Waits until the program has begun three more frames: the key events sent
# before the call have reached the window by the second at the latest, and
# the frame that polled them has ended when the third begins. Keys sent one
# at a time with `settle` between are taken one a frame, as a hand types.
settle() {
  local from
  from=$(frames)
  frames_past() { [ "$(frames)" -ge $((from + 3)) ]; }
  wait_for "$patience" frames_past || fail "the program stopped running frames: $(active)"
}
press() {
  xdotool key "$1"
  settle
}
# A key held down over whole frames: the screens that test whether a key is
# down (not only pressed) see it.
hold() {
  xdotool keydown "$1"
  settle
  xdotool keyup "$1"
  settle
}

# Holds when the screen given has been active for at least the seconds of
# its own clock given (the time of the last frame logged for it).
shown_for() {
  local t
  t=$(grep -a -o "Using $1 for [0-9.]*" Console.RTF | tail -n 1 | sed 's/.* //')
  [ -n "$t" ] && awk -v t="$t" -v s="$2" 'BEGIN { exit !(t + 0 >= s + 0) }'
}
# Waits until the screen given has run the seconds given: the fades and
# slides it begins with are over, however slowly its frames come.
expect_shown_for() {
  wait_for "$patience" shown_for "$1" "$2" || fail "$1 did not run for $2 s: $(active)"
}

# The console line entered last is logged as typed.
console_logged() { grep -a -q "\\\\cf0 $1\\\\par" Console.RTF; }
# Opens the console, types the line given at 20 strokes a second, enters it,
# waits until the console has taken it and closes the console again.
console() {
  press grave
  xdotool type --delay 50 "$1"
  xdotool key Return
  wait_for "$patience" console_logged "$1" || fail "the console did not take \"$1\""
  press grave
}
