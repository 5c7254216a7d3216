// The program-wide registry of the long-lived screens and the in-game layer,
// made once at start-up by dcCreateScreens; the menus find each other here.
// Also the old-card rule, which start-up applies after the configuration.
#pragma once

#include <cstdint>

class MLP;
class Video;
class dcGameLayer;

// The screens beside the main menu (dcGetMainMenu, dcMainMenu.h); each is
// null until made, and the multiplayer and option screens stay null until
// they exist.
MLP* dcGetMissionSelect();
MLP* dcGetMPScreen();
MLP* dcGetMPLobby();
MLP* dcGetOptionsMenu();
MLP* dcGetVideoOptions();
MLP* dcGetAudioOptions();
MLP* dcGetControlsOptions();
MLP* dcGetCreditsScreen();
// The in-game layer dcCreateScreens made, null before.
dcGameLayer* dcGetGameLayer();

// Makes the in-game layer on the video device and the screens, loads the
// configuration and applies the old-card rule. Called once by start-up.
void dcCreateScreens(Video* video);
// Deletes what dcCreateScreens made (the program does so at its end, before
// the engine's devices go, so that nothing they hold outlives them).
void dcDeleteScreens();

// Adapters too old for the pedestrians: PCI vendor 4098 with device 20823,
// or vendor 4318 with a device id of at most 275.
bool dcIsOldCard(uint32_t vendorId, uint32_t deviceId);
// Sets the video option that turns the pedestrians off on such an adapter,
// whatever the configuration says; true when it did.
bool dcApplyOldCardRule(const Video* video);
