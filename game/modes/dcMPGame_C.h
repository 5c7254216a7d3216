// The client's form of every multiplayer game: it mirrors the players and
// cars the host makes, keeps the kill tally, pings the host every second
// and ends its game when the host falls silent, fades the local car's view
// out in a canal and tells the host when it may come back out. The game
// modes' client forms derive from it.
#pragma once

#include "engine/net/dcClientScene.h"
#include "game/modes/dcMPGame.h"

#include <cstdint>

class dcMPGame_C : public dcMPGame {
    DC_DECLARE_ENTITY(dcMPGame_C);

public:
    class PlayerData : public dcMPPlayerData {
        DC_DECLARE_ENTITY(PlayerData);

    public:
        PlayerData() = default;
        // The kills the kill tally counted.
        int32_t tallyKills = 0;
    };

    // Entities this machine makes itself take ids from here up, so that
    // none takes an id the host hands out.
    static constexpr uint32_t kLocalIds = dcClientScene::kLocalIds;
    // The client pings the host this often.
    static constexpr float kPingInterval = 1.0f;

    // The game object of the game layer's client scene.
    dcMPGame_C();
    ~dcMPGame_C() override;

    void OnLoaded() override;

    // The host has been silent for too long: the game ended without it.
    uint8_t connectionLost = 0;
    // Seconds since the last "dcClientPing" went, and since the last
    // "dcServerPing" came.
    float ownPingTimer = 0.0f;
    float hostSilence = 0.0f;

protected:
    void OnUpdate(float* dt) override;

    void OnCreatePlayer(void* payload, int32_t size, int32_t extra) override;
    void OnPedKilled(void* payload, int32_t size, int32_t extra) override;
    void OnCarKilled(void* payload, int32_t size, int32_t extra) override;
    void OnPlayerKilled(void* payload, int32_t size, int32_t extra) override;
    void OnClientPing(void* payload, int32_t size, int32_t extra) override;
    void OnServerPing(void* payload, int32_t size, int32_t extra) override;
    void OnPlayerDisconnected(void* payload, int32_t size, int32_t extra) override;
    void OnCarDrowned(void* payload, int32_t size, int32_t extra) override;
    void OnCarDried(void* payload, int32_t size, int32_t extra) override;
    void OnEndGame(void* payload, int32_t size, int32_t extra) override;

    // The record to the host's game object.
    void SendToHost(int32_t messageId, const void* payload, int32_t size);
    // The client scene this game is the game object of; null when none.
    dcClientScene* Client() const;
    // A record of the host that passed its checks but that the game cannot
    // take, told through the scene's counted log.
    void Refuse(int32_t messageId, const dcString& why);
};
