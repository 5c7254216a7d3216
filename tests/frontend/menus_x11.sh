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

expect_screens "Main " "the main menu did not come first"
xdotool key Return
expect_screens "Main SP " "the first item did not open the mission select"
xdotool key Return
expect_screens "Main SP Loading Game " "Return did not start level 0"
xdotool key Escape
expect_screens "Main SP Loading Game Main " "Escape did not bring the main menu"
# One Down a frame: two in one frame would move the selection once.
for _ in 1 2 3 4 5; do
  press Down
done
xdotool key Return
expect_exit "the quit item did not end the program"
echo "menus_x11: the menus led into level 0 and back, and quit ended the program"
