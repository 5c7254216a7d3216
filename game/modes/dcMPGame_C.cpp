/*
 * Plays a client's side of a multiplayer game from the records the host sends. The record handlers
 * build the player list and set shared state (drowning, hostSilence, controlsLocked). OnUpdate
 * then acts on it frame by frame: it runs down the clock, moves the canal fade, pings the host
 * and, once the game is over, runs the end fade. The players have to be created first, since the
 * kill, drowning and disconnect records find their target through the player list or localPlayer.
 */
#include "game/modes/dcMPGame_C.h"

#include "engine/core/dcLogger.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcSocketClient.h"
#include "game/vehicles/dcCarNet.h"
#include "game/vehicles/dcCarType.h"
#include "game/layer/dcGameLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

DC_DEFINE_ENTITY_AS(dcMPGame_C, dcMPGame, "dcMPGame")
DC_DEFINE_ENTITY(dcMPGame_C::PlayerData, dcMPPlayerData)

namespace {

dcClientScene* LayerClientScene()
{
    dcGameLayer* layer = dcGameLayer::Get();
    return layer ? layer->GetClientScene() : nullptr;
}

int32_t OwnClientId()
{
    dcGameLayer* layer = dcGameLayer::Get();
    return layer && layer->GetClient() ? layer->GetClient()->GetClientId() : 0;
}

template <typename T> bool Read(const void* payload, int32_t size, T& record)
{
    // The record is copied out because a payload need not be aligned for T. A longer payload
    // passes and its tail is ignored; a short or null one leaves the record as it was.
    if (!payload || size < static_cast<int32_t>(sizeof(T)))
        return false;
    std::memcpy(&record, payload, sizeof(T));
    return true;
}

} // namespace

dcMPGame_C::dcMPGame_C() : dcMPGame(LayerClientScene())
{
    dcClientScene* scene = Client();
    if (!scene)
        return;
    scene->SetNextId(kLocalIds);
    // The camera came into the scene before the game could move the ids on;
    // it takes a local one now, so that a car the host names never meets it.
    dcEntityCamera& camera = GetCamera();
    if (camera.GetScene() == scene && static_cast<uint32_t>(camera.GetInstanceId()) < kLocalIds) {
        scene->Remove(&camera);
        scene->Add(&camera);
    }
}

dcMPGame_C::~dcMPGame_C() = default;

dcClientScene* dcMPGame_C::Client() const
{
    return dynamic_cast<dcClientScene*>(GetScene());
}

void dcMPGame_C::OnLoaded()
{
    dcMPGame::OnLoaded();
    // The counter is only raised: setting it back after local entities have taken ids would hand
    // those ids out again.
    if (dcClientScene* scene = Client(); scene && scene->GetNextId() < kLocalIds)
        scene->SetNextId(kLocalIds);
}

void dcMPGame_C::SendToHost(int32_t messageId, const void* payload, int32_t size)
{
    if (dcClientScene* scene = Client())
        scene->Send(dcMPGameId, messageId, payload, size);
}

void dcMPGame_C::Refuse(int32_t messageId, const dcString& why)
{
    if (dcClientScene* scene = Client())
        scene->RefuseRecord(messageId, why.c_str());
    else
        dcLogger::Warning(dcGetLogger(), "dcMPGame_C: %s", why.c_str());
}

void dcMPGame_C::OnUpdate(float* dtIn)
{
    // A null, infinite, NaN or negative step counts as 0, so that one bad value cannot spoil the
    // clock and the timers for good.
    const float dt = dtIn && std::isfinite(*dtIn) ? std::max(*dtIn, 0.0f) : 0.0f;
    timeLeft = std::max(timeLeft - dt, 0.0f);
    ownPingTimer += dt;
    hostSilence += dt;
    // connectionLost keeps this to one pass, as hostSilence goes on growing. The lock makes IsOver
    // true, so this same update already goes on to RunEnd.
    if (hostSilence > kSilenceLimit && !connectionLost) {
        dcLogger::Print(dcGetLogger(), "dcMPGame_C: the host has been silent for %.0f s; the game is over",
                        static_cast<double>(kSilenceLimit));
        controlsLocked = 1;
        connectionLost = 1;
    }

    dcCar* car = LocalCar();
    // With steps of 0.1 s the fade gains about 0.033 an update and is full after some 30. This
    // stands before the end check, so a fade in progress still finishes, and the host is still
    // told, after the game is over.
    if (drowning) {
        canalFade = std::min(canalFade + dt / kCanalFadeTime, 1.0f);
        if (canalFade >= 1.0f) {
            drowning = 0;
            canalFade = 0.0f;
            if (car)
                car->inWater = 0;
            if (localPlayer) {
                const dcMPCarRecord record{localPlayer->GetCarId()};
                SendToHost(dcMsgCarDriedMessage, &record, sizeof(record));
            }
        }
    } else {
        canalFade = std::max(canalFade - dt / kCanalFadeTime, 0.0f);
    }

    if (IsOver()) {
        RunEnd(dt);
    } else if (ownPingTimer > kPingInterval) {
        // The timer restarts from 0 and drops the excess: with steps of 0.3 s a ping goes every
        // 1.2 s.
        ownPingTimer = 0.0f;
        // Nothing to ping with before the host has made this machine's car.
        if (localPlayer && localPlayer->GetCarId() != 0) {
            const dcMPCarRecord record{localPlayer->GetCarId()};
            SendToHost(dcMsgClientPing, &record, sizeof(record));
        }
    }
}

// ---- the records ----

void dcMPGame_C::OnCreatePlayer(void* payload, int32_t size, int32_t)
{
    dcGameLayer* layer = dcGameLayer::Get();
    // The host made its players itself.
    if (!layer || layer->GetServer())
        return;
    dcCreatePlayerRecord record;
    if (!Read(payload, size, record))
        return;
    // Checked before the count reaches reserve below, where a negative one would turn into a huge
    // size.
    if (record.playerCount < 1 || record.playerCount > dcMPMaxPlayers) {
        Refuse(dcMsgCreatePlayerMessage, dcFormat("a game of %d players", record.playerCount));
        return;
    }
    if (players.size() >= static_cast<size_t>(dcMPMaxPlayers)) {
        Refuse(dcMsgCreatePlayerMessage, dcFormat("a player beyond the %d of a game", dcMPMaxPlayers));
        return;
    }
    dcScene* scene = layer->GetScene();
    if (!scene)
        return;
    // Later records name the car by the host's id, so no other id will do. This also turns away a
    // repeat of a record already carried out.
    if (scene->Find(record.carId) || scene->Find(record.playerId)) {
        Refuse(dcMsgCreatePlayerMessage, dcFormat("ids %d and %d are not free", record.playerId, record.carId));
        return;
    }
    players.reserve(static_cast<size_t>(record.playerCount));
    dcLoadCarTypes();
    const int32_t typeIndex = dcFindCarTypeIndex(record.carType, true);
    if (typeIndex < 0)
        return;
    dcCarType* type = dcPlayerCarTypes()[static_cast<size_t>(typeIndex)].get();
    auto* car = new dcCar_C(type);
    car->health = car->maxHealth = carHealth;
    // From here a failure undoes what was made: a car that did not spawn is deleted, a spawned one
    // goes through Destroy.
    if (!car->SpawnAt(record.carId, record.position, record.rotation, dcVector3Zero)) {
        delete car;
        return;
    }
    auto* player = new PlayerData;
    player->clientId = record.clientId;
    player->name = record.GetName();
    for (int32_t i = 0; i < 4; ++i)
        player->colour[i] = std::isfinite(record.colour[i]) ? std::clamp(record.colour[i], 0.0f, 1.0f) : 1.0f;
    player->SetCarId(record.carId);
    player->carTypeName = type->name;
    if (!scene->AddWithId(player, record.playerId)) {
        delete player;
        car->Destroy();
        return;
    }
    if (record.clientId == OwnClientId())
        DriveLocally(player);
    AddPlayer(player);
}

void dcMPGame_C::OnPedKilled(void*, int32_t, int32_t) {}

void dcMPGame_C::OnCarKilled(void*, int32_t, int32_t) {}

void dcMPGame_C::OnPlayerKilled(void* payload, int32_t size, int32_t)
{
    dcPlayerKilledRecord record;
    if (!Read(payload, size, record))
        return;
    // The ids name entities, which are matched to a player by what it owns. When both ids are the
    // same, the player gains a death and nobody a kill.
    dcScene* scene = GetScene();
    dcEntity* killed = scene ? scene->Find(record.killed) : nullptr;
    dcEntity* killer = scene ? scene->Find(record.killer) : nullptr;
    for (dcMPPlayerData* player : players)
        if (killed && player->OwnsEntity(killed)) {
            ++player->deaths;
            break;
        }
    if (record.killer != record.killed)
        for (dcMPPlayerData* player : players)
            if (killer && player->OwnsEntity(killer)) {
                ++static_cast<PlayerData*>(player)->tallyKills;
                break;
            }
    dcLogger::Print(dcGetLogger(), "Player %d was killed by %d", record.killed, record.killer);
}

void dcMPGame_C::OnClientPing(void* payload, int32_t size, int32_t)
{
    SendToHost(dcMsgClientPing, payload, size);
}

void dcMPGame_C::OnServerPing(void*, int32_t, int32_t)
{
    // No other record resets the silence, so the host has to keep pinging even while it sends
    // other events.
    hostSilence = 0.0f;
}

void dcMPGame_C::OnPlayerDisconnected(void* payload, int32_t size, int32_t)
{
    dcMPCarRecord record;
    if (!Read(payload, size, record))
        return;
    bool anyone = false;
    // The player stays in the list, only inactive. A second record for the same car finds no
    // active player and destroys nothing.
    for (dcMPPlayerData* player : players)
        if (player->active && player->GetCarId() == record.carId) {
            player->active = 0;
            anyone = true;
        }
    // Only a player's car goes: the id may name anything of the scene.
    dcScene* scene = GetScene();
    if (anyone && scene && dynamic_cast<dcCar*>(scene->Find(record.carId)))
        scene->DestroyById(record.carId);
}

void dcMPGame_C::OnCarDrowned(void* payload, int32_t size, int32_t)
{
    dcMPCarRecord record;
    if (!Read(payload, size, record) || drowning || !localPlayer || localPlayer->GetCarId() != record.carId)
        return;
    dcCar* car = LocalCar();
    // Set even when the car is not found, so that OnUpdate still runs the fade and answers the
    // host. A repeat during the fade was turned away above and does not restart it.
    drowning = 1;
    canalFade = 0.0f;
    if (car) {
        car->inWater = 1;
        PlaySplash(*car);
    }
}

void dcMPGame_C::OnCarDried(void* payload, int32_t size, int32_t)
{
    SendToHost(dcMsgCarDriedMessage, payload, size);
}

void dcMPGame_C::OnEndGame(void*, int32_t, int32_t)
{
    // IsOver reads this lock, so the next update sends no ping and runs the end fade.
    controlsLocked = 1;
}
