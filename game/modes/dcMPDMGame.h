// The deathmatch (game type 33): every car carries a locked rocket special
// that never runs out, cars have 300 health, a kill scores a point and a
// car wrecked without a killer costs its owner one. The host arms the cars,
// hears their deaths and relays them; the clients lock their copies of the
// rockets and count the same scores.
#pragma once

#include "game/modes/dcMPGame_C.h"
#include "game/modes/dcMPGame_S.h"

#include <cstdint>
#include <vector>

extern const int32_t dcMsgDMInit; // "dcDMInitMessage": 1 byte, not read

dcNetRecordShape dcDMInitShape();
dcNetRecordShape dcEntityKilledShape();

// The deathmatch's numbers.
struct dcDeathmatch {
    static constexpr float kCarHealth = 300.0f;
    static constexpr int32_t kRockets = 10000000;

    // Deaths, kills and scores of the players for the death of the car
    // victim: a kill by another player's car scores; a death without a
    // killer (0, or the car itself) costs the owner a point; a killer that
    // is no player's car (traffic) changes no score.
    static void Score(const std::vector<dcMPPlayerData*>& players, int32_t killer, int32_t victim);
    // Every player's car's special: rockets that never run out, locked.
    static void LockRockets(const dcMPGame& game);
    // The arrow toward the nearest opponent's car.
    static void Guide(dcMPGame& game, const dcRenderParams& params);
};

class dcMPDMGame_S : public dcMPGame_S {
    DC_DECLARE_ENTITY(dcMPDMGame_S);

public:
    dcMPDMGame_S();
    // Each player's car gets its rockets and reports its death to the game;
    // then the clients are told to lock theirs.
    void OnPlayersCreated() override;

protected:
    void OnRender(dcRenderParams* params) override;
    virtual void OnDMInit(void* payload, int32_t size, int32_t extra);
    virtual void OnEntityKilled(void* payload, int32_t size, int32_t extra);
};

class dcMPDMGame_C : public dcMPGame_C {
    DC_DECLARE_ENTITY(dcMPDMGame_C);

public:
    dcMPDMGame_C();

protected:
    void OnRender(dcRenderParams* params) override;
    virtual void OnDMInit(void* payload, int32_t size, int32_t extra);
    virtual void OnEntityKilled(void* payload, int32_t size, int32_t extra);
};
