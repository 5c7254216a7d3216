// The base of the game modes: the game-mode object of a running game, an
// entity of the game scene that the game layer holds. It makes the game
// camera and hands it to the game layer and the world, and (until the
// drivers arrive) keeps the local player itself; the game's rules come with
// the game modes themselves.
#pragma once

#include "game/world/dcEntityCamera.h"
#include "game/world/dcGameMode.h"
#include "game/world/dcPlayer.h"

#include <memory>

class dcGame : public dcGameMode {
    DC_DECLARE_ENTITY(dcGame);

public:
    // Not started, input free, damage on. The camera (flag 1) goes into the
    // game layer, its world and its scene when there is a game layer.
    dcGame();
    ~dcGame() override;

    // Ends the script nodes of the scene and loads the dump's (dcGameScript.cpp).
    void LoadScript(const dcString& name);
    void ShowMessage(int32_t tag, int32_t key); // The key's text in the ticker, and its voice (dcGameMessage.cpp).

    dcEntityCamera& GetCamera() { return *m_camera; }

private:
    std::unique_ptr<dcEntityCamera> m_camera;
    dcPlayer m_localPlayer;
};
