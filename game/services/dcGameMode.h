// What the world and the game layer read of the running game mode: the game
// modes derive from it, and the game layer holds the running one. The flags
// are bytes the game mode sets; the world only reads them.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcString.h"

#include <cstdint>

class Shader;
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
    // While nonzero the computer drivers brake to a stop. No mode sets it.
    uint8_t stop = 0;
    // The mini-map "Map.DCT" and its arrow "MapArrow.DCT" (not owned); their
    // sizes place the map. Null until the game mode loads them.
    Texture* mapTexture = nullptr;
    Texture* mapArrowTexture = nullptr;
    // The rest of the mini-map: "MapMask.DCT" drawn with its shader, the map
    // with its own, "MapBorder.DCT" (not owned; null until loaded).
    Texture* mapMaskTexture = nullptr;
    Texture* mapBorderTexture = nullptr;
    Shader* mapMaskShader = nullptr;
    Shader* mapShader = nullptr;
    // While set the human driver stops its car and ignores the keys.
    uint8_t controlsLocked = 0;
    // The human driver lets its player out of the car only while set.
    uint8_t leaveCar = 1;
    // The driving HUD draws only while set.
    uint8_t hud = 1;
    // The mini-map's arrow points at the target only in the engine frame
    // stored with it; otherwise the map shows its plain border.
    int32_t guideFrame = 0;
    float guideTarget[3] = {0.0f, 0.0f, 0.0f};

    // The line the HUD shows at the top left; null for none.
    virtual const dcString* HudMessage() const { return nullptr; }

    // A car took damage from the source (the car itself when none).
    virtual void OnCarDamaged(dcEntity* /*car*/, dcEntity* /*source*/) {}
    // The action key of the car's driver: put the player back in the game.
    virtual void SpawnPlayer(dcEntity* /*car*/) {}

protected:
    dcGameMode() = default;
};

// The game layer's running game mode; null without a game layer or a game.
dcGameMode* dcGetGameMode();
