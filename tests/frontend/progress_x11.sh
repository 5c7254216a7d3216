#!/usr/bin/env bash
# The real program on a virtual X display, by keys only, from the menus
# through a won level to the next: the main menu opens the mission select,
# Return starts level 0, Return takes the cab, the console gives the cab its
# cash and runs the clock down, the won level shows the high-score table
# where a name is typed, the unlock screen turns the DEMO car, and leaving
# it loads level 1 (a screenshot shows the showroom). The quit item then
# ends the program with status 0, and the configuration file holds the
# typed name in its high scores.
# Usage: progress_x11.sh <dcgame> <dcmkdata>
set -euo pipefail
game=$(realpath "$1")
mkdata=$(realpath "$2")
kit_name=progress_x11
source "$(dirname "${BASH_SOURCE[0]}")/x11_kit.sh"

start_display "$mkdata"
start_game "$game" -F -M -W3

# A key held as a hand holds it: the screens that test whether a key is down
# (not only pressed) see it in some frame.
hold() {
  xdotool keydown "$1"
  sleep 0.3
  xdotool keyup "$1"
}
console() {
  xdotool key grave
  sleep 0.3
  xdotool type --delay 40 "$1"
  xdotool key Return
  sleep 0.2
  xdotool key grave
  sleep 0.3
}

wait_for 10 seen "Main " || fail "the main menu did not come first: $(active)"
sleep 0.5
xdotool key Return
wait_for 10 seen "Main SP " || fail "no mission select: $(active)"
sleep 1
xdotool key Return
wait_for 60 seen "Main SP Loading Game " || fail "level 0 did not start: $(active)"
# The game fades in before the cab may be taken.
sleep 3
hold Return
sleep 1
console "cash 300"
console "time -2.99"
wait_for 30 seen "Main SP Loading Game HighScores " || fail "the won level did not show the table: $(active)"
# The table fades in; the name is typed into it then.
sleep 1.5
xdotool type --delay 60 "Quelp"
# Return ends the name, the next one goes on; a key still down in the next
# frame would go on at once, so these are short presses. A press the table
# did not take (the window's queue under load) is pressed again.
for _ in 1 2 3 4; do
  xdotool key Return
  wait_for 1 seen "Main SP Loading Game HighScores UnlockScreen " && break
done
wait_for 10 seen "Main SP Loading Game HighScores UnlockScreen " || fail "no unlock screen: $(active)"
# Once the page has faded in, a screenshot of the car in the showroom.
sleep 3.5
xdotool key Print
wait_for 10 compgen -G "Shot*.TGA" >/dev/null || fail "no screenshot of the unlock screen"
hold Return
wait_for 60 seen "Main SP Loading Game HighScores UnlockScreen Loading Game " ||
  fail "leaving the unlock screen did not load level 1: $(active)"
xdotool key Escape
wait_for 10 seen "Main SP Loading Game HighScores UnlockScreen Loading Game Main " ||
  fail "Escape did not bring the main menu: $(active)"
sleep 0.5
for _ in 1 2 3 4 5; do
  xdotool key Down
  sleep 0.2
done
xdotool key Return
expect_exit "the quit item did not end the program"
grep -a -q "Quelp" Misc/Config.MCS || fail "the configuration file does not hold the new high score"
echo "progress_x11: level 0 won from the menus, the name typed, the DEMO car unlocked and level 1 loaded"
