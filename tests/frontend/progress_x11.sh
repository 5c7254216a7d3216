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

expect_screens "Main " "the main menu did not come first"
xdotool key Return
expect_screens "Main SP " "no mission select"
xdotool key Return
expect_screens "Main SP Loading Game " "level 0 did not start"
# The game fades in before the cab may be taken; the cab is taken by a
# Return held down.
expect_shown_for Game 3
hold Return
console "cash 300"
console "time -2.99"
expect_screens "Main SP Loading Game HighScores " "the won level did not show the table"
# The table fades in; the name is typed into it then.
expect_shown_for HighScores 1.5
xdotool type --delay 60 "Quelp"
settle
# A press of Return ends the name, and the table is saved with it. Each
# Return here is held over whole frames, as a hand holds a key: still down
# in the frames after the one that took it, it must not confirm again.
hold Return
saved() { grep -a -q "Quelp" Misc/Config.MCS 2>/dev/null; }
wait_for "$patience" saved || fail "Return did not end the name: the configuration file does not hold it"
seen "Main SP Loading Game HighScores " || fail "the Return that ended the name also left the table: $(active)"
# The next press of Return goes on, and only past the table.
hold Return
expect_screens "Main SP Loading Game HighScores UnlockScreen " "the next Return did not leave the table"
# Once the page has faded in, a screenshot of the car in the showroom.
expect_shown_for UnlockScreen 3.5
seen "Main SP Loading Game HighScores UnlockScreen " ||
  fail "the Return that left the table also left the unlock screen: $(active)"
xdotool key Print
wait_for "$patience" compgen -G "Shot*.TGA" >/dev/null || fail "no screenshot of the unlock screen"
hold Return
expect_screens "Main SP Loading Game HighScores UnlockScreen Loading Game " \
  "leaving the unlock screen did not load level 1"
xdotool key Escape
expect_screens "Main SP Loading Game HighScores UnlockScreen Loading Game Main " "Escape did not bring the main menu"
# One Down a frame: two in one frame would move the selection once.
for _ in 1 2 3 4 5; do
  press Down
done
xdotool key Return
expect_exit "the quit item did not end the program"
grep -a -q "Quelp" Misc/Config.MCS || fail "the configuration file does not hold the new high score"
echo "progress_x11: level 0 won from the menus, the name typed, the DEMO car unlocked and level 1 loaded"
