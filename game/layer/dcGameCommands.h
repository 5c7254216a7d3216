// The game's tuning and debug console commands, registered by the game layer:
// camera and player moves, sky lights and fog, the lens flare, car-camera
// slots, gravity and the physics rate, and a few switches. Three of them only
// switch on the editing that the game layer's input performs.
#pragma once

#include <cstdint>

class MLP;

// Program-wide editing state; a new game leaves it as it is.
struct dcGameEditState {
    uint8_t carCameraEdit = 0;
    uint8_t lightEdit = 0;
    uint8_t flareEdit = 0;
    // 0..2, the sky light the light commands change.
    int32_t selectedLight = 0;
};

dcGameEditState& dcGetGameEdit();

// Registers the 34 commands with the layer: the seven program-wide command
// objects first, then new ones the layer keeps for its life.
void dcRegisterGameCommands(MLP& layer);
