// The main menu: six items (play, multiplayer, resume, options, credits,
// quit) over "Menu.DCT". The items switch to the screens of the registry
// (dcScreens.h); those that do not exist yet (multiplayer) are null, and
// their items do nothing.
#pragma once

#include "frontend/dcMaskMenu.h"

#include <cstdint>

class MLP;

// Index of the item that returns to a running game.
constexpr int32_t dcMainMenuResumeItem = 2;

class dcMainMenu : public dcMaskMenu {
public:
    static constexpr int32_t Items = 6;

    dcMainMenu();

    // Escape runs the resume item while it is enabled.
    void Input() override;
    void Activate() override;
};

// Makes the menu (once) on the engine's devices; the screen registry calls
// it. Returns the main menu.
MLP* dcCreateMainMenu();
// Deletes it, the screens made per use (unlock and load screens) and the
// menus' fonts; the program does so before the engine shuts down, so what
// they hold of the video device goes while the device is there.
void dcDeleteMainMenu();

// The main menu, null before dcCreateMainMenu.
MLP* dcGetMainMenu();

// Enables (flag not 0) or disables the resume item.
void dcSetResumeItem(uint8_t flag);
