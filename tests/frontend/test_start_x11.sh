#!/usr/bin/env bash
# The real program started with -TEST on a virtual X display: the load
# screen hands over to the game layer, Escape pushes the main menu over it,
# and the menu's resume item (Down, Down, Return) returns to the game.
# Usage: test_start_x11.sh <dcgame> <dcmkdata>
set -euo pipefail
game=$(realpath "$1")
mkdata=$(realpath "$2")
kit_name=test_start_x11
source "$(dirname "${BASH_SOURCE[0]}")/x11_kit.sh"

start_display "$mkdata"
# -W3 also logs the active screen every frame ("Using <name> for ...").
start_game "$game" -F -M -W3 -TEST

expect_screens "Loading Game " "the load did not hand over to the game"
xdotool key Escape
expect_screens "Loading Game Main " "Escape did not push the main menu"
press Down
press Down
xdotool key Return
expect_screens "Loading Game Main Game " "the resume item did not return to the game"

press grave
xdotool key --delay 50 e x i t Return
expect_exit "the program still runs after \"exit\""
echo "test_start_x11: -TEST loaded into the game, Escape reached the menu and its resume item the game again"
