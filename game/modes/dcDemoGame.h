// The game of the demo start: no rules, the free camera over the city and
// the music of its tapes; as it starts it runs the demo's script, which
// gives the player a car to drive.
#pragma once

#include "game/modes/dcGame.h"

class dcDemoGame : public dcGame {
public:
    // Joins the game layer's players.
    dcDemoGame();

    // The free camera over the loaded city and the music maker.
    void OnLoaded() override;
    // The population starts, then the game begins and runs
    // "Scripts\Demo.dcScript".
    void RestartPopulation() override;
};
