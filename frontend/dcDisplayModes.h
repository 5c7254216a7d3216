// The switches between the menus' and the game's display and sound, which
// the game layer calls as it is entered and left (through the hooks
// dcInstallGameHooks installs).
#pragma once

// Silences the menu sounds for the game and restarts the frame timer.
void dcEnterGameMode();
// Silences the game's sound effects, gives the menu sounds the effects
// volume and restarts the frame timer.
void dcEnterMenuMode();

// Gives the game layer what it reaches of the front end and the effects:
// the two switches above, the main menu and its resume item, the maker of
// the game's effects and the world file's maker of pick-ups. Start-up calls it before it makes the layer.
void dcInstallGameHooks();
