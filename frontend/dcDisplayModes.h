// The switches between the menus' and the game's display and sound, which
// the game layer calls as it is entered and left (through the hooks
// dcInstallGameHooks installs).
#pragma once

// Silences the menu sounds for the game.
void dcEnterGameMode();
// Silences the game's sound effects and gives the menu sounds the effects
// volume.
void dcEnterMenuMode();

// Gives the game layer what it reaches of the front end and the effects:
// the two switches above, the main menu and its resume item, and the maker
// of the game's effects. Start-up calls it before it makes the layer.
void dcInstallGameHooks();
