/*
 * Runs a multiplayer game on the host and keeps the clients informed. CreatePlayers fills the
 * player list and, in step with it, pingTimers; OnUpdate then works through wrecks, canals, silent
 * clients, pings and the clock. An event decided here goes through Tell into the matching record
 * handler with sender 0, and the handler's Relay takes that 0 as every client. Pings and dried-car
 * records come the other way, from a client, and are matched to the sender's own car before they
 * change anything.
 */
#include "game/modes/dcMPGame_S.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcMatrix.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "game/modes/dcSpecialCommands.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarType.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcNodeGraph.h"

#include <algorithm>
#include <cmath>
#include <cstring>

DC_DEFINE_ENTITY_AS(dcMPGame_S, dcMPGame, "dcMPGame")
DC_DEFINE_ENTITY(dcMPGame_S::PlayerData, dcMPPlayerData)

namespace {

// Has to stay well below kSilenceLimit, after which a client ends its game; at 2 s against 15 s
// several pings in a row may go missing.
constexpr float kServerPingInterval = 2.0f;

dcServerScene* LayerServerScene()
{
    dcGameLayer* layer = dcGameLayer::Get();
    return layer ? layer->GetServerScene() : nullptr;
}

// Facing along from - to.
dcQuaternion Facing(const dcVector3& from, const dcVector3& to, const dcQuaternion& otherwise)
{
    const dcVector3 d = from - to;
    // Two equal points give no direction to normalize, so the caller's rotation stands. Written as
    // a negated test, it also catches a NaN length. From (0,0,0) to (0,0,10) the look direction is
    // (0,0,-1), away from the target.
    if (!(d.LengthSq() > 0.0f))
        return otherwise;
    dcMatrix look = dcMatrixIdentity;
    dcMatrixLookDirection(look, dcVec3Normalize(d));
    return dcQuatFromMatrix(look);
}

int32_t CarIdOf(const void* payload, int32_t size)
{
    // A missing or short record reads as car 0, the id the client's code takes to mean that it has
    // no car yet.
    if (!payload || size < static_cast<int32_t>(sizeof(dcMPCarRecord)))
        return 0;
    dcMPCarRecord record;
    std::memcpy(&record, payload, sizeof(record));
    return record.carId;
}

} // namespace

int32_t dcMPGame_S::OwnClientId()
{
    dcGameLayer* layer = dcGameLayer::Get();
    return layer && layer->GetClient() ? layer->GetClient()->GetClientId() : 0;
}

dcMPGame_S::dcMPGame_S() : dcMPGame(LayerServerScene())
{
    if (dcGameLayer* layer = dcGameLayer::Get())
        dcAddSpecialCommands(*layer);
}

dcMPGame_S::~dcMPGame_S()
{
    if (dcGameLayer* layer = dcGameLayer::Get())
        dcRemoveSpecialCommands(*layer);
}

dcServerScene* dcMPGame_S::Server() const
{
    return dynamic_cast<dcServerScene*>(GetScene());
}

void dcMPGame_S::Relay(int32_t messageId, const void* payload, int32_t size, int32_t clientId)
{
    if (dcServerScene* server = Server())
        server->Send(dcMPGameId, messageId, payload, size, clientId);
}

void dcMPGame_S::Tell(int32_t messageId, const void* payload, int32_t size)
{
    // The last argument reaches the handler as its extra, where 0 stands for the host itself as
    // sender and, in Relay, for every client as receiver. The cast drops const because
    // HandleMessage wants it so; the handlers here only read the payload.
    HandleMessage(messageId, const_cast<void*>(payload), size, 0);
}

dcMPGame_S::PlayerData* dcMPGame_S::SendersPlayer(int32_t messageId, int32_t carId, int32_t sender)
{
    // If client 3 names the car of client 5, the player is found but its clientId differs, so the
    // record is refused and the result is null. PlayerOfCar looks among active players, so late
    // records of a dropped client are refused too.
    auto* player = static_cast<PlayerData*>(PlayerOfCar(carId));
    // The host's own calls (sender 0) speak for any player.
    if (player && (sender == 0 || player->clientId == sender))
        return player;
    if (dcServerScene* server = Server(); server && sender != 0)
        server->RefuseRecord(messageId, sender, dcFormat("car %d is not its player's car", carId).c_str());
    return nullptr;
}

void dcMPGame_S::CreatePlayers(const std::vector<PlayerRow>& rows)
{
    dcGameLayer* layer = dcGameLayer::Get();
    dcScene* scene = layer ? layer->GetScene() : nullptr;
    if (!scene)
        return;
    dcLoadCarTypes();
    // This count goes into each record as playerCount, and a client refuses one above
    // dcMPMaxPlayers. It counts the rows taken on, some of which may still be skipped below.
    const auto count = static_cast<int32_t>(std::min<size_t>(rows.size(), dcMPMaxPlayers));
    if (rows.size() > static_cast<size_t>(dcMPMaxPlayers))
        dcLogger::Warning(dcGetLogger(), "dcMPGame_S: %d players listed; the first %d play",
                          static_cast<int32_t>(rows.size()), dcMPMaxPlayers);
    dcNodeGraph& roads = dcGetRoadGraph();
    dcGraphNode* node = roads.Node(roads.FindRandomNode(false));
    players.reserve(static_cast<size_t>(count));
    pingTimers.reserve(static_cast<size_t>(count));
    const int32_t own = OwnClientId();
    for (int32_t i = 0; i < count; ++i) {
        const PlayerRow& row = rows[static_cast<size_t>(i)];
        const int32_t typeIndex = dcFindCarTypeIndex(row.carType, true);
        if (typeIndex < 0) {
            dcLogger::Print(dcGetLogger(), "dcMPGame_S: no car type for %s", row.name.c_str());
            continue;
        }
        dcCarType* type = dcPlayerCarTypes()[static_cast<size_t>(typeIndex)].get();
        auto* car = new dcCar_S(type);
        // carHealth is read here, so a game mode that wants another value has to set it before the
        // players are created. RespawnWrecks later repairs to this maxHealth.
        car->health = car->maxHealth = carHealth;

        // The players stand one after the other along the road.
        dcVector3 position = {0.0f, 0.0f, 0.0f};
        dcQuaternion rotation = dcQuaternionIdentity;
        // Each car stands on the current node and faces a random neighbour, which becomes the next
        // car's node: with a road A, B, C the first car stands at A facing B, the second at B
        // facing C.
        if (node) {
            dcGraphNode* next = node->RandomNeighbour(nullptr, true, true);
            position = node->position;
            if (next && next != node)
                rotation = Facing(node->position, next->position, rotation);
            node = next ? next : node;
        }
        if (!car->SpawnAt(0, position, rotation, dcVector3Zero)) {
            delete car;
            continue;
        }

        dcCreatePlayerRecord record;
        record.playerCount = count;
        record.unread = timeLeft;
        record.clientId = row.clientId;
        record.SetName(row.name.c_str());
        record.colour[0] = row.colour.r;
        record.colour[1] = row.colour.g;
        record.colour[2] = row.colour.b;
        record.colour[3] = row.colour.a;
        record.carType = type->id;
        // The id is fixed before the player exists because the record carries it. AddWithId below
        // uses the same one, so host and clients know the player by one id.
        record.playerId = static_cast<int32_t>(scene->NextId());
        record.carId = car->GetInstanceId();
        record.position = car->GetPosition();
        record.rotation = car->GetRotation();
        Tell(dcMsgCreatePlayerMessage, &record, sizeof(record));

        auto* player = new PlayerData;
        player->clientId = row.clientId;
        // Read back from the record, so that the host shows the same text as the clients, whatever
        // SetName made of it.
        player->name = record.GetName();
        std::memcpy(player->colour, record.colour, sizeof(player->colour));
        player->SetCarId(car->GetInstanceId());
        player->carTypeName = type->name;
        if (!scene->AddWithId(player, record.playerId)) {
            delete player;
            continue;
        }
        if (row.clientId == own)
            DriveLocally(player);
        AddPlayer(player);
        // Added only once the player is in the list, so that pingTimers[i] belongs to players[i];
        // a skipped row leaves no gap in either.
        pingTimers.push_back(0.0f);
    }
    OnPlayersCreated();
}

void dcMPGame_S::SpawnPlayer(dcEntity* entity)
{
    auto* car = dynamic_cast<dcCar*>(entity);
    if (!car)
        return;
    dcNodeGraph& roads = dcGetRoadGraph();
    const dcVector3 at = car->GetPosition();
    dcGraphNode* node = roads.Node(roads.FindNearestNode(at, false, false));
    // Without a road node the car stays where it is.
    if (!node) {
        dcLogger::Print(dcGetLogger(), "dcMPGame_S: no road to put car %d on", car->GetInstanceId());
        return;
    }
    dcGraphNode* next = node->RandomNeighbour(nullptr, true, true);
    const dcQuaternion facing = next && next != node ? Facing(node->position, next->position, car->GetRotation())
                                                     : car->GetRotation();
    car->Place(node->position, facing);
    if (auto* host = dynamic_cast<dcCar_S*>(car))
        host->resetEvent = true;
}

void dcMPGame_S::OnUpdate(float* dtIn)
{
    const float dt = dtIn && std::isfinite(*dtIn) ? std::max(*dtIn, 0.0f) : 0.0f;
    timeLeft = std::max(timeLeft - dt, 0.0f);
    RespawnWrecks(dt);
    Canals(dt);
    // Clients stop pinging once their game is over. Without this check they would be dropped as
    // silent some 15 s after the end, while the score table is up.
    if (!IsOver())
        DropSilentClient(dt);
    PingClients(dt);
    // Comes before RunEnd, so that the end fade starts in the same update in which the clock
    // reaches 0.
    EndWhenTimeIsUp();
    RunEnd(dt);
}

void dcMPGame_S::RespawnWrecks(float dt)
{
    for (dcMPPlayerData* p : players) {
        auto* player = static_cast<PlayerData*>(p);
        auto* car = dynamic_cast<dcCar*>(player->GetCar());
        // Wrecked means a health of exactly 0, so whatever damages a car has to stop there. With
        // steps of 0.5 s the timer stands at 5.0 after ten updates, which is not yet past the
        // limit; the eleventh repairs the car and moves it.
        if (!car || car->health != 0.0f)
            continue;
        player->respawnTimer += dt;
        if (player->respawnTimer > kRespawnTime) {
            car->health = car->maxHealth;
            SpawnPlayer(car);
            player->respawnTimer = 0.0f;
        }
    }
}

void dcMPGame_S::Canals(float dt)
{
    const dcCar* own = LocalCar();
    for (dcMPPlayerData* p : players) {
        auto* player = static_cast<PlayerData*>(p);
        auto* car = dynamic_cast<dcCar*>(player->GetCar());
        if (!car)
            continue;
        const bool inWater = car->GetPosition().y < kWaterLevel;
        if (car == own) {
            // The host's own car needs no records; its fade runs here. Once full, drowning is
            // cleared but canalFade stays at 1, so the next updates take this branch and clear the
            // view over 3 s with the car back on the road.
            if (!drowning) {
                canalFade = std::max(canalFade - dt / kCanalFadeTime, 0.0f);
                if (inWater) {
                    drowning = 1;
                    car->inWater = 1;
                    canalFade = 0.0f;
                    PlaySplash(*car);
                }
            } else {
                canalFade = std::min(canalFade + dt / kCanalFadeTime, 1.0f);
                if (canalFade >= 1.0f) {
                    drowning = 0;
                    car->inWater = 0;
                    SpawnPlayer(car);
                }
            }
        } else if (inWater && !player->drowned) {
            // Its client fades its view out and says when it is done.
            player->drowned = 1;
            car->inWater = 1;
            const dcMPCarRecord record{car->GetInstanceId()};
            Tell(dcMsgCarDrownedMessage, &record, sizeof(record));
        }
    }
}

void dcMPGame_S::DropSilentClient(float dt)
{
    const dcCar* own = LocalCar();
    bool dropped = false;
    for (size_t i = 0; i < players.size() && i < pingTimers.size(); ++i) {
        auto* player = static_cast<PlayerData*>(players[i]);
        if (!player->active)
            continue;
        pingTimers[i] += dt;
        // At most one client goes per update, though the other timers still advance. If two pass
        // 15 s together, the second is dropped in the next update.
        if (dropped || pingTimers[i] <= kSilenceLimit)
            continue;
        auto* car = dynamic_cast<dcCar*>(player->GetCar());
        // The host's own player is never dropped: it has no client to fall
        // silent.
        if (player->clientId == OwnClientId() || (car && car == own))
            continue;
        dropped = true;
        // The player is only marked, not removed, which keeps the list in step with pingTimers.
        player->active = 0;
        dcLogger::Print(dcGetLogger(), "dcMPGame_S: %s timed out", player->name.c_str());
        const dcMPCarRecord record{player->GetCarId()};
        Tell(dcMsgPlayerDisconnected, &record, sizeof(record));
        if (car)
            car->Destroy();
    }
}

void dcMPGame_S::PingClients(float dt)
{
    serverPingTimer += dt;
    if (serverPingTimer <= kServerPingInterval)
        return;
    serverPingTimer = 0.0f;
    // The car id is a filler; the client's handler takes the record's arrival alone as the sign of
    // life.
    const dcMPCarRecord record{0};
    Tell(dcMsgServerPing, &record, sizeof(record));
}

void dcMPGame_S::EndWhenTimeIsUp()
{
    // Until the game has started, a clock still at 0 does not mean that the time is up.
    if (timeLeft > 0.0f || !started)
        return;
    controlsLocked = 1;
    // The clients are told once; they lock their own controls then.
    if (m_endSent)
        return;
    m_endSent = true;
    const uint8_t end = 1;
    Tell(dcMsgEndGameMessage, &end, 1);
}

// ---- the records ----

void dcMPGame_S::OnCreatePlayer(void* payload, int32_t size, int32_t extra)
{
    // The extra that came in becomes the receiver: 0 from Tell reaches every client, while a
    // record that came with a client's id goes back to that client alone. The other handlers that
    // only relay work the same way.
    Relay(dcMsgCreatePlayerMessage, payload, size, extra);
}

void dcMPGame_S::OnPedKilled(void* payload, int32_t size, int32_t extra)
{
    Relay(dcMsgPedKilledMessage, payload, size, extra);
}

void dcMPGame_S::OnCarKilled(void* payload, int32_t size, int32_t extra)
{
    Relay(dcMsgCarKilledMessage, payload, size, extra);
}

void dcMPGame_S::OnPlayerKilled(void* payload, int32_t size, int32_t extra)
{
    Relay(dcMsgPlayerKilledMessage, payload, size, extra);
}

void dcMPGame_S::OnClientPing(void* payload, int32_t size, int32_t extra)
{
    PlayerData* player = SendersPlayer(dcMsgClientPing, CarIdOf(payload, size), extra);
    if (!player)
        return;
    // The player's place in the list is also the index of its timer.
    const auto at = std::find(players.begin(), players.end(), player) - players.begin();
    if (static_cast<size_t>(at) < pingTimers.size())
        pingTimers[static_cast<size_t>(at)] = 0.0f;
}

void dcMPGame_S::OnServerPing(void* payload, int32_t size, int32_t extra)
{
    Relay(dcMsgServerPing, payload, size, extra);
}

void dcMPGame_S::OnPlayerDisconnected(void* payload, int32_t size, int32_t extra)
{
    Relay(dcMsgPlayerDisconnected, payload, size, extra);
}

void dcMPGame_S::OnCarDrowned(void* payload, int32_t size, int32_t extra)
{
    Relay(dcMsgCarDrownedMessage, payload, size, extra);
}

void dcMPGame_S::OnCarDried(void* payload, int32_t size, int32_t extra)
{
    PlayerData* player = SendersPlayer(dcMsgCarDriedMessage, CarIdOf(payload, size), extra);
    if (!player)
        return;
    // Only a car the host saw go into the water comes back out: the record
    // is no free trip to the road.
    if (!player->drowned) {
        if (dcServerScene* server = Server(); server && extra != 0)
            server->RefuseRecord(dcMsgCarDriedMessage, extra,
                                 dcFormat("car %d is not in the water", player->GetCarId()).c_str());
        return;
    }
    // Cleared so that Canals can report the next fall, and even when the car is gone. SpawnPlayer
    // then lifts the car out; left below the water level, it would be reported again in the next
    // update.
    player->drowned = 0;
    if (auto* car = dynamic_cast<dcCar*>(player->GetCar())) {
        car->inWater = 0;
        SpawnPlayer(car);
    }
}

void dcMPGame_S::OnEndGame(void* payload, int32_t size, int32_t extra)
{
    Relay(dcMsgEndGameMessage, payload, size, extra);
}
