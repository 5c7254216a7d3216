// The host's form of every multiplayer game: it makes every player's car at
// the start and tells the clients, repairs wrecked cars, takes cars out of
// the canals, counts each client's silence and drops one that stays silent,
// pings the clients, runs the clock and ends the game. Every event it
// decides goes to the clients through its own HandleMessage, which relays
// what it is handed. The game modes derive from it.
#pragma once

#include "engine/core/dcColor.h"
#include "game/modes/dcMPGame.h"

#include <cstdint>
#include <vector>

class dcServerScene;

class dcMPGame_S : public dcMPGame {
    DC_DECLARE_ENTITY(dcMPGame_S);

public:
    class PlayerData : public dcMPPlayerData {
        DC_DECLARE_ENTITY(PlayerData);

    public:
        PlayerData() = default;
        // Seconds the car has been wrecked.
        float respawnTimer = 0.0f;
        // The car is in the water and its client has not yet said it is out.
        uint8_t drowned = 0;
    };

    // A player as the lobby lists it.
    struct PlayerRow {
        int32_t clientId = 0;
        dcString name;
        dcColor colour = {1.0f, 1.0f, 1.0f, 1.0f};
        int32_t carType = 0;
        uint8_t flag = 0;
    };

    // The game object of the game layer's server scene.
    dcMPGame_S();
    ~dcMPGame_S() override;

    // A car and a player for every row, one after the other along the
    // road from a random node, each told to the clients; the row of this
    // machine's own client gets the driver. At most dcMPMaxPlayers rows.
    virtual void CreatePlayers(const std::vector<PlayerRow>& rows);
    // Puts the car back on the nearest road node, facing along the road;
    // its next snapshot tells the clients.
    void SpawnPlayer(dcEntity* car) override;

    // Seconds since each player's last ping, in player order.
    std::vector<float> pingTimers;
    // Seconds since the last "dcServerPing".
    float serverPingTimer = 0.0f;

    // The client id of this machine's own connection (its own player's).
    static int32_t OwnClientId();

protected:
    void OnUpdate(float* dt) override;

    // The records: what a client sends is acted on; what the host decides
    // goes on to the clients.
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

    // The same record to the clients, addressed to their game objects: to
    // every client for 0, else to that client.
    void Relay(int32_t messageId, const void* payload, int32_t size, int32_t clientId);
    // Sends one of the host's own events to every client.
    void Tell(int32_t messageId, const void* payload, int32_t size);
    // The server scene this game is the game object of; null when none.
    dcServerScene* Server() const;
    // The player of the car when the record's sender (a client id) plays
    // it; otherwise null, the record refused with a log line.
    PlayerData* SendersPlayer(int32_t messageId, int32_t carId, int32_t sender);

private:
    void RespawnWrecks(float dt);
    void Canals(float dt);
    void DropSilentClient(float dt);
    void PingClients(float dt);
    void EndWhenTimeIsUp();

    bool m_endSent = false;
};
