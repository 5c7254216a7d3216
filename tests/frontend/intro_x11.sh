#!/usr/bin/env bash
# The real program started without arguments but "-F" (windowed) on a
# virtual X display: the demo's intro movie plays, a real Escape key press
# ends it, the main menu follows without taking that Escape, and the
# console's "exit" ends the program with status 0.
# Usage: intro_x11.sh <dcgame> <dcmkdata>
set -euo pipefail
game=$(realpath "$1")
mkdata=$(realpath "$2")
kit_name=intro_x11
source "$(dirname "${BASH_SOURCE[0]}")/x11_kit.sh"

start_display "$mkdata"
launch_game "$game" -F -W3
# The movie is two seconds long: the key waits in the window's queue if the
# movie has not begun yet.
xdotool key Escape
wait_for "$patience" grep -a -q "dcMoviePlayer: Intro.AVI stopped by a key" Console.RTF ||
  fail "Escape did not end the movie: $(grep -a -o 'dcMoviePlayer: [^\\]*' Console.RTF || true)"
wait_for "$patience" grep -a -q "Using Main for" Console.RTF || fail "the main menu did not follow the movie"
# A few frames on, the Escape has not been taken by the menu either.
settle
[ "$(active)" = "Main " ] || fail "the screens after the movie were not the main menu alone: $(active)"

press grave
xdotool key --delay 50 e x i t Return
expect_exit "the program still runs after \"exit\""
echo "intro_x11: Escape ended the intro movie and the main menu followed"
