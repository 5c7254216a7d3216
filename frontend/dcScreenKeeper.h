// Owns the screens the menus make per use (the unlock screen):
// each lives while the engine may still reach it (active or on the stack)
// and is deleted at a later hand-over or at shutdown.
#pragma once

class MLP;

// Takes the screen; deletes the kept ones the engine no longer reaches.
MLP* dcKeepScreen(MLP* screen);
// Deletes the kept ones the engine no longer reaches.
void dcReleaseUnusedScreens();
// Deletes every kept screen (the engine must no longer reach them).
void dcReleaseAllScreens();
