#!/usr/bin/env bash
# The real program on a virtual X display, by keys only: the main menu's
# first item opens the mission select, Return there starts level 0 through
# its load screen into the game, Escape brings the main menu back over it,
# and its last item (five Downs, past the now enabled resume item) quits
# with status 0.
# Usage: menus_x11.sh <dcgame> <dcmkdata>
set -euo pipefail
game=$(realpath "$1")
mkdata=$(realpath "$2")
kit_name=menus_x11
source "$(dirname "${BASH_SOURCE[0]}")/x11_kit.sh"

start_display "$mkdata"
# -W3 also logs the active screen every frame ("Using <name> for ...").
start_game "$game" -F -M -W3

wait_for 10 seen "Main " || fail "the main menu did not come first: $(active)"
# The items slide in; Return works at once, but give the menu a moment.
sleep 0.5
xdotool key Return
wait_for 10 seen "Main SP " || fail "the first item did not open the mission select: $(active)"
# The panels slide in before the level may be chosen.
sleep 1
xdotool key Return
wait_for 60 seen "Main SP Loading Game " || fail "Return did not start level 0: $(active)"
xdotool key Escape
wait_for 10 seen "Main SP Loading Game Main " || fail "Escape did not bring the main menu: $(active)"
sleep 0.5
for _ in 1 2 3 4 5; do
  xdotool key Down
  sleep 0.2
done
xdotool key Return
expect_exit "the quit item did not end the program"
echo "menus_x11: the menus led into level 0 and back, and quit ended the program"
