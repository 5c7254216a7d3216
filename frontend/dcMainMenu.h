// The main menu: six items (play, multiplayer, resume, options, credits,
// quit) over "Menu.DCT". dcCreateMainMenu also makes the other long-lived
// screens of the menus (options menu, mission select, credits), which the
// items switch to, and the accessors below reach them. Screens that do not
// exist yet (multiplayer, the option screens) are null: their items do
// nothing.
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

// Makes the menus and screens (once) on the engine's devices; start-up
// calls it. Returns the main menu.
MLP* dcCreateMainMenu();
// Deletes them, and the screens made per use that are no longer shown; the
// program does so before the engine shuts down, so what they hold of the
// video device goes while the device is there.
void dcDeleteMainMenu();

// The screens, null before dcCreateMainMenu.
MLP* dcGetMainMenu();
MLP* dcGetOptionsMenu();
MLP* dcGetMissionSelect();
MLP* dcGetCreditsScreen();
// Not made yet: always null.
MLP* dcGetMPScreen();
MLP* dcGetVideoOptions();
MLP* dcGetAudioOptions();
MLP* dcGetControlsOptions();

// Enables (flag not 0) or disables the resume item.
void dcSetResumeItem(uint8_t flag);
