// The drivers of cars. A driver is an entity of the game scene bound to one
// car and one player: the human driver turns the key bindings into the
// car's input records once per world step and draws the driving HUD; the
// computer driver (dcAIDriver.h) follows the road graph and chases.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcColor.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "game/vehicles/dcCarNet.h"

#include <cstdint>
#include <vector>

class dcCar;
class dcCharacter;
class dcEntityCamera;
class dcPlayer;

class dcDriver : public dcEntity {
    DC_DECLARE_ENTITY(dcDriver);

public:
    // Its car forgets it.
    ~dcDriver() override;

    // Leaves the player's old car (which then has no driver and no control
    // held), sets the player's car id to the new car's (0 for none) and
    // becomes the new car's driver.
    virtual void AssignCar(dcCar* car);
    // Binds the driver to the player and the game camera: the driver and the
    // player become the player's car's, the in-car flag is set, and the
    // camera follows the player in mode 0 unless it is the free camera.
    // Without a player with a car, or without a camera, it logs and binds
    // nothing.
    void Attach(dcPlayer* player, dcEntityCamera* camera);

    // The car tells its driver of an explosion or an impact on it, and of
    // its wreck; a plain driver does nothing about either.
    virtual void OnCarHit(dcCar& car);
    virtual void OnCarDestroyed(dcCar& car);

    // The player's car, looked up by id, so a car that has gone is null;
    // null without a player.
    dcCar* GetCar() const;
    dcPlayer* GetPlayer() const;
    dcEntityCamera* GetCamera() const { return m_camera; }
    // The car's chassis place; without a car it logs and gives the origin
    // and the identity.
    dcVector3 GetCarPosition() const;
    dcQuaternion GetCarRotation() const;
    // The player's figure on foot; null when it has none (or the entity it
    // names is no figure).
    dcCharacter* GetCharacter() const;
    // Respawns the car there at rest.
    virtual void PlaceCar(const dcVector3& position, const dcQuaternion& orientation);
    // Into and out of the car; nothing when the player already is where it
    // is asked to be. Getting in takes the figure out of the physics steps
    // and brings the music back to plain playback; getting out leaves the
    // music playing from the parked car and places the figure there.
    void EnterCar();
    void LeaveCar(const dcVector3& position, const dcQuaternion& orientation, bool silent);
    // Gets out on the car's right, 15 units away on the level whatever the
    // car's pitch or roll, facing the car's way.
    void LeaveCarBeside();

protected:
    // A game reset ends the driver.
    dcDriver();
    // The scene to look ids up in: its own, else the game scene.
    dcScene* LookupScene() const;
    void OnGameReset(void*) { Destroy(); }
    // Hands the record to the car as "dcCarInput" when it differs from the
    // last one sent; true when it was sent.
    bool SendInput(const dcCarInputRecord& record);
    // Stops being the car's driver: every key it held is let go and the
    // car's controls are cleared.
    void LetGo(dcCar& car);
    // Becomes the car's driver.
    void Take(dcCar& car);
    // The player found under its id is destroyed, and its car with it.
    void DestroyBoundPlayer();

    dcCarInputRecord m_lastInput{};

    // The car this driver last became the driver of, so that it can let go
    // of it even when the player's car has changed since.
    int32_t m_carId = 0;
    // A player in a scene is looked up by its id; one outside any (the game
    // mode's own) by the pointer.
    int32_t m_playerId = 0;
    dcPlayer* m_player = nullptr;
    dcEntityCamera* m_camera = nullptr;
};

class Shader;
class Texture;
class dcCamera;
class dcFont;
class dcSpriteBatch;

// One thing the driving HUD draws, in screen pixels from the top-left
// corner: a sprite (its source texels at a place, turned about its centre
// standing at the place, or stretched over the rectangle), a text, or a
// plain rectangle.
struct dcHudItem {
    enum Kind { kSprite, kTurned, kStretched, kText, kRect };
    Kind kind = kSprite;
    Texture* texture = nullptr;
    dcRect source = {};
    dcVector2 at = {};
    dcMatrix2 turn = {1.0f, 0.0f, 0.0f, 1.0f};
    Shader* shader = nullptr; // null: the alpha sprite shader
    dcString text;
    const dcFont* font = nullptr;
    dcRect rect = {};
    dcColor colour = {1.0f, 1.0f, 1.0f, 1.0f};
};

// Draws one item with the batcher.
void dcDrawHudItem(dcSpriteBatch& sprites, const dcHudItem& item);
// The mini-map of the bottom-right corner as the game mode sets it up, seen
// from the camera: mask, map, arrow or border, and the player's dot.
void dcBuildMiniMap(const dcCamera* camera, std::vector<dcHudItem>& items);
// The in-car record of the key bindings as they stand this step.
dcCarInputRecord dcReadCarInputKeys();

class dcHumanDriver : public dcDriver {
    DC_DECLARE_ENTITY(dcHumanDriver);

public:
    // HUD shown; the HUD textures from the video device, when there is one.
    dcHumanDriver();
    ~dcHumanDriver() override;

    // One world step of the keys (below in the .cpp).
    void OnUserInput(void* stepTime);
    // The driving HUD in pass 30 (dcHumanDriverHud.cpp).
    void OnRender(void* params);
    // What the HUD draws this frame, seen from the camera, in order.
    void BuildHud(const dcCamera* camera, std::vector<dcHudItem>& items);
    Texture* HudTexture(int32_t which) const { return m_hud[which]; }

    // Respawns the car; a player with a figure is put back in the car, and
    // the figure's health restored.
    void PlaceCar(const dcVector3& position, const dcQuaternion& orientation) override;

    const dcCarInputRecord& LastInput() const { return m_lastInput; }
    // Records handed to the car so far.
    int32_t SentRecords() const { return m_sent; }
    bool HudShown() const { return m_hudShown != 0; }
    // While either is up the figure aims and the view stays narrow; a
    // scoped weapon raises them, the driver only clears them.
    uint8_t* ScopeFlags() { return m_scope; }

    enum HudTexture { kHudMain, kHudObjective, kHudTachometer, kHudAmmometer, kHudSniper, kHudCrosshair, kHudXM8, kHudTextures };

private:
    void Send(const dcCarInputRecord& record);
    // The controls are locked or the player is dead: the car stops, the
    // figure stands still and the view widens back.
    void Freeze(dcCar* car, dcCharacter* figure, float dt);
    // The figure steered from the keys, its look rates from the mouse.
    void Walk(dcCharacter& figure, float dt);
    void WidenView(float dt);
    void OnSceneDel(void*) { DestroyBoundPlayer(); }

    uint8_t m_hudShown = 1;
    Texture* m_hud[kHudTextures] = {};
    uint8_t m_scope[2] = {0, 0};
    int32_t m_sent = 0;
};
