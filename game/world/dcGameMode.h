// What the world and the game layer read of the running game mode: the game
// modes derive from it, and the game layer holds the running one. The flags
// are bytes the game mode sets; the world only reads them.
#pragma once

#include "engine/core/dcEntity.h"

#include <cstdint>

class Texture;
class dcPlayer;

class dcGameMode : public dcEntity {
public:
    ~dcGameMode() override = default;

    // Set once the game has begun: gates the sound fade-in, the tram update
    // and the reflection cube's refresh.
    uint8_t started = 0;
    // While nonzero the game layer's input does nothing.
    uint8_t inputLock = 0;
    // While zero the world collision records no contact forces and deals no
    // damage.
    uint8_t damageSwitch = 1;
    // The human player on this machine (not owned); null until one drives.
    dcPlayer* localPlayer = nullptr;
    // While nonzero the local driver's car stands frozen.
    uint8_t freeze = 0;
    // The mini-map "Map.DCT" and its arrow "MapArrow.DCT" (not owned); their
    // sizes place the map. Null until the game mode loads them.
    Texture* mapTexture = nullptr;
    Texture* mapArrowTexture = nullptr;

    // A car took damage from the source (the car itself when none).
    virtual void OnCarDamaged(dcEntity* /*car*/, dcEntity* /*source*/) {}
    // The action key of the car's driver: put the player back in the game.
    virtual void SpawnPlayer(dcEntity* /*car*/) {}

protected:
    dcGameMode() = default;
};

// The game layer's running game mode; null without a game layer or a game.
dcGameMode* dcGetGameMode();
