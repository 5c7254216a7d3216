// The in-game top-level state, the MLP named "Game": one for the whole run,
// reached by every game class through dcGameLayer::Get. It owns the world,
// the game scene and the shared particle emitter, and holds the game mode of
// the running game and the unit meshes of debug and occlusion drawing.
//
// As yet it holds what the world objects, the world render and the grid
// reach through it; the frame, the load steps, the input and the commands
// come with the rest of the game layer.
#pragma once

#include "engine/core/MLP.h"
#include "game/world/dcGameMode.h"
#include "game/world/dcParticle.h"
#include "game/world/dcWorld.h"

#include <cstdint>
#include <memory>
#include <vector>

class Video;
class dcEntityCamera;
class dcMesh;
class dcPlayer;
class dcScene;

class dcGameLayer : public MLP {
public:
    // Publishes itself; makes the world on the device (none for tests that
    // draw nothing), a server scene with the world's grid attached, and the
    // unit meshes "Models\UnitBox.DCM" and "Models\UnitSphere.DCM".
    explicit dcGameLayer(Video* video);
    ~dcGameLayer() override;

    // The one game layer, null when none exists.
    static dcGameLayer* Get();

    dcWorld& GetWorld() { return *m_world; }
    dcScene* GetScene() const { return m_scene; }
    // The running game mode (not owned), null between games.
    dcGameMode* GetGame() const { return m_game; }
    void SetGame(dcGameMode* game) { m_game = game; }
    // The one emitter every particle of the game comes from.
    dcParticleEmitter& GetParticleEmitter() { return m_emitter; }
    dcMesh* GetUnitBox() const { return m_unitBox.get(); }
    // The game camera (not owned); the game mode makes it.
    dcEntityCamera* GetCamera() const { return m_camera; }
    void SetCamera(dcEntityCamera* camera) { m_camera = camera; }
    // Toggled by SETFREECAM, cleared by a reset.
    uint8_t& FreeCamera() { return m_freeCamera; }
    // The players of the running game, not owned.
    std::vector<dcPlayer*>& Players() { return m_players; }
    dcMesh* GetUnitSphere() const { return m_unitSphere.get(); }

private:
    // Before the world: the world's lamps give their sprites back to it.
    dcParticleEmitter m_emitter{0};
    std::unique_ptr<dcWorld> m_world;
    dcScene* m_scene = nullptr;
    dcGameMode* m_game = nullptr;
    dcEntityCamera* m_camera = nullptr;
    uint8_t m_freeCamera = 0;
    std::vector<dcPlayer*> m_players;
    std::unique_ptr<dcMesh> m_unitBox;
    std::unique_ptr<dcMesh> m_unitSphere;
};

// The game layer's world, null without a game layer.
dcWorld* dcGetWorld();
