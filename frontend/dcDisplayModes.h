// The switches between the menus' and the game's display and sound, which
// the game layer calls as it is entered and left (through the hooks
// dcInstallGameHooks installs).
#pragma once

#include "engine/core/dcArray.h"
#include "engine/core/dcStringArray.h"
#include "engine/render/VideoTypes.h"

#include <cstdint>

// Silences the menu sounds for the game, resets the display to the chosen
// resolution (dcGameResolution) and restarts the frame timer. The
// configuration is saved on a worker thread, and not at all when the file
// already holds it; the display is not reset when it already has the mode.
void dcEnterGameMode();
// The display switch and the save of dcEnterGameMode alone, which the load
// screens make while the screen is black, before the game begins: false
// while the new display's back buffers are still being made (one a call),
// true once the switch is made.
bool dcPrepareGameMode();
// Silences the game's sound effects, gives the menu sounds the effects
// volume, resets the display to the menus' 800 x 600 in the window and
// restarts the frame timer.
void dcEnterMenuMode();
// The resolution a game is played at, "%d*%d@%d".
dcString dcGameResolution();

// Gives the game layer what it reaches of the front end and the effects:
// the two switches above, the main menu and its resume item, the maker of
// the game's effects and the world file's maker of pick-ups. Start-up calls it before it makes the layer.
void dcInstallGameHooks();

// The resolutions a game may be played at, as the video options list them:
// the device's modes in its order, those wider than 639 and taller than
// 479, each "%d*%d@%d" (width, height, bits) once.
dcStringArray dcResolutionList(const dcArray<DisplayMode>& modes);
// Reads a resolution text back; false (and nothing set) when it is not one.
bool dcParseResolution(const dcString& text, int32_t& width, int32_t& height, int32_t& bitDepth);
