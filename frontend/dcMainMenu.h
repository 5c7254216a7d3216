// The main menu. Until the front end's own menus arrive it is a plain menu
// screen with one control of each kind: the volume slider (the engine's
// sound group), a detail list, the resume item (item 2), a key binding row
// and Exit, which ends the program.
#pragma once

#include <cstdint>

class MLP;
class dcGUIScreen;

// Index of the item that returns to a running game.
constexpr int32_t dcMainMenuResumeItem = 2;

// Makes the menu (once) on the engine's devices; start-up calls it.
dcGUIScreen* dcCreateMainMenu();
// Deletes it; the program does so before the engine shuts down, so what it
// holds of the video device goes while the device is there.
void dcDeleteMainMenu();

// The main menu, null before dcCreateMainMenu.
MLP* dcGetMainMenu();
// Enables (flag not 0) or disables the resume item.
void dcSetResumeItem(uint8_t flag);
