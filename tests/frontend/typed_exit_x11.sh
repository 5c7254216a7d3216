#!/usr/bin/env bash
# The real program in a window on a virtual X display, typed at by real key
# presses: the console key, then lines ending in "exit", each followed by
# Return, at 20 key strokes a second, faster than a slow build runs its
# frames, so several strokes can arrive within one frame; every line must
# still be entered as typed, and "exit" must end the program.
# Usage: typed_exit_x11.sh <dcgame> <dcmkdata>
set -euo pipefail
game=$(realpath "$1")
mkdata=$(realpath "$2")
kit_name=typed_exit_x11
source "$(dirname "${BASH_SOURCE[0]}")/x11_kit.sh"

start_display "$mkdata"
start_game "$game" -F -W3
# The intro movie first, then the main menu takes the keys.
expect_screens "Main " "the main menu did not follow the movie"

press grave
# Three harmless lines first (the time scale stays 1), each a chance for a
# stroke to overtake the text typed before it; 50 ms between strokes.
line=(t space 1 Return)
xdotool key --delay 50 "${line[@]}" "${line[@]}" "${line[@]}" e x i t Return

expect_exit "the program still runs after \"exit\" and Return"
[ "$(grep -c '\\cf0 t 1\\par' Console.RTF)" -eq 3 ] || fail "the console's lines were not \"t 1\" three times"
grep -q '\\cf0 exit\\par' Console.RTF || fail "the console's line was not \"exit\""
echo "typed_exit_x11: \"exit\" typed at 20 characters a second ended the program"
