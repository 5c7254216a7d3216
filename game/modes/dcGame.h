// The base of the game modes: the game-mode object of a running game, an
// entity of the game scene that the game layer holds. As yet it carries the
// flags the world reads (started, input lock, damage switch) and its class
// identity; the game's rules come with the game modes themselves.
#pragma once

#include "game/world/dcGameMode.h"

class dcGame : public dcGameMode {
    DC_DECLARE_ENTITY(dcGame);

public:
    // Not started, input free, damage on.
    dcGame();
    ~dcGame() override;

    // Ends the script nodes of the scene and loads the dump's (dcGameScript.cpp).
    void LoadScript(const dcString& name);
    void ShowMessage(int32_t tag, int32_t key); // The key's text in the ticker, and its voice (dcGameMessage.cpp).
};
