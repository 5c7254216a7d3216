// What the host's and the clients' forms of every multiplayer game share
// (dcMPGame_S, dcMPGame_C): the players with their scores, the clock that
// the lobby's time limit sets, the local car's canal fade, the end fade, the
// scoreboard that slides in while Tab is held, the radar marks of the other
// players on the mini-map and the score table at the end. The game object
// is instance id 1 of its network scene and that scene's receiver of
// records addressed to the game.
#pragma once

#include "game/modes/dcGame.h"
#include "game/modes/dcMPRecords.h"
#include "game/modes/dcMPScoreRow.h"
#include "game/layer/dcPlayer.h"

#include <cstdint>
#include <memory>
#include <vector>

class dcCar;
class dcMesh;
class dcScene;
struct dcHudItem;
struct dcRenderParams;

// One participant of a multiplayer game (the scene owns it; the game keeps
// it for the whole game). dcPlayer's name, colour and clientId hold the
// player's name, colour and network client id.
class dcMPPlayerData : public dcPlayer {
    DC_DECLARE_ENTITY(dcMPPlayerData);

public:
    int32_t score = 0;
    int32_t deaths = 0;
    // The deathmatch's kills.
    int32_t kills = 0;
    // 0 once the player has left (timed out on the host).
    uint8_t active = 1;
    dcString carTypeName;
    // The capture game's distance.
    float modeScore = 0.0f;

protected:
    dcMPPlayerData() = default;
};

class dcMPGame : public dcGame {
    DC_DECLARE_ENTITY(dcMPGame);

public:
    static constexpr int32_t kHudPass = 31;
    // Seconds of silence after which a peer counts as gone.
    static constexpr float kSilenceLimit = 15.0f;
    // A car whose height falls below this is in a canal.
    static constexpr float kWaterLevel = -10.0f;
    // Seconds a wrecked car waits to be repaired and put back on the road.
    static constexpr float kRespawnTime = 5.0f;
    // The end fade and the canal fade run over this many seconds.
    static constexpr float kEndFadeTime = 3.0f;
    static constexpr float kCanalFadeTime = 3.0f;

    // The lobby's time limit (index 0..29 for 1..30 minutes), seconds.
    static float TimeLimit(int32_t minutesIndex);

    ~dcMPGame() override;

    // Started; the clock set from the time limit (minutesIndex); no canal.
    void OnLoaded() override;

    // The game scene's car of the first active player whose car has the id
    // and that player's index; null (index left alone) when none.
    dcCar* FindPlayerCar(int32_t carId, int32_t* index) const;
    // The nearest car of another active player; null with fewer than two
    // players or none near.
    dcCar* FindNearestOpponent(const dcCar* car) const;
    // The active player whose car has the id; null when none.
    dcMPPlayerData* PlayerOfCar(int32_t carId) const;
    // The local player's car; null without one.
    dcCar* LocalCar() const;

    // The game is over: the clock ran out (or the host fell silent); the
    // human driver's keys are locked.
    bool IsOver() const { return controlsLocked != 0; }

    // What the 2-D pass draws, in order: the scoreboard while it shows, the
    // radar marks, the clock, the canal and the end fades.
    void BuildOverlay(std::vector<dcHudItem>& items) const;
    // The scoreboard alone, as it stands at its fade (nothing at 0).
    void BuildScoreboard(std::vector<dcHudItem>& items) const;
    // Draws the items with the engine's sprite batcher.
    static void DrawItems(const std::vector<dcHudItem>& items);
    // The rows of the score table, in player order (the table sorts them).
    virtual std::vector<dcMPScoreRow> ScoreRows() const;

    float carHealth = 1000.0f;
    float scoreboardFade = 0.0f;
    // Not owned: the game scene holds them.
    std::vector<dcMPPlayerData*> players;
    uint8_t drowning = 0;
    float canalFade = 0.0f;
    float timeLeft = 0.0f;
    // The lobby's time limit (0..29) the clock starts from: the host's own
    // lobby setting, which its Start keeps in the configuration; a client's
    // load screen gives its game the one of the host's game-type record.
    int32_t minutesIndex = 0;
    uint8_t scoreboardEnabled = 1;

    dcMesh* GetArrow() const { return m_arrow.get(); }
    // The network scene the game is registered in (null when none).
    dcScene* GetNetScene() const { return GetScene(); }
    // Whether the score table has been shown.
    bool ScoresShown() const { return m_scoresShown; }

protected:
    // Registers in the scene as its game object (id 1, its default
    // receiver); the records' shapes are accepted.
    explicit dcMPGame(dcScene* scene);

    // "dcUserInput": the scoreboard slides in while Tab is held.
    virtual void OnUserInput(float* dt);
    virtual void OnUpdate(float* dt);
    // The overlay in the 2-D pass.
    virtual void OnRender(dcRenderParams* params);
    // The game's records, bound to the same ids in both forms; each form
    // acts on them in its own way (the host mostly relays what it decides).
    virtual void OnCreatePlayer(void* payload, int32_t size, int32_t extra) = 0;
    virtual void OnPedKilled(void* payload, int32_t size, int32_t extra) = 0;
    virtual void OnCarKilled(void* payload, int32_t size, int32_t extra) = 0;
    virtual void OnPlayerKilled(void* payload, int32_t size, int32_t extra) = 0;
    virtual void OnClientPing(void* payload, int32_t size, int32_t extra) = 0;
    virtual void OnServerPing(void* payload, int32_t size, int32_t extra) = 0;
    virtual void OnPlayerDisconnected(void* payload, int32_t size, int32_t extra) = 0;
    virtual void OnCarDrowned(void* payload, int32_t size, int32_t extra) = 0;
    virtual void OnCarDried(void* payload, int32_t size, int32_t extra) = 0;
    virtual void OnEndGame(void* payload, int32_t size, int32_t extra) = 0;

    // The scoreboard's text for a player's score.
    virtual dcString ScoreText(const dcMPPlayerData& player) const;
    // The end fade grows while the game is over; once it is full the score
    // table is shown, once.
    void RunEnd(float dt);
    // "Plons.wav" where the car went into the water.
    static void PlaySplash(const dcCar& car);
    // Adds the player to the game's list and the game layer's.
    void AddPlayer(dcMPPlayerData* player);
    // The driver of the local player: the game camera follows it.
    void DriveLocally(dcMPPlayerData* player);

private:
    std::unique_ptr<dcMesh> m_arrow;
    bool m_scoresShown = false;
};
