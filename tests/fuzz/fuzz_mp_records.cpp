// The multiplayer games' network records: the first byte picks the record
// (bits 0-3, modulo the twelve: "dcCreatePlayerMessage",
// "dcPedKilledMessage", "dcCarKilledMessage", "dcPlayerKilledMessage",
// "dcClientPing", "dcServerPing", "dcPlayerDisconnected",
// "dcCarDrownedMessage", "dcCarDriedMessage", "dcEndGameMessage" and the
// race's "dcNewPointMessage" and "dcScoreMessage"), the side it reaches (bit
// 4: the host's game, else a client's), the way it comes (bit 5: through the
// network scene of that side, as a peer's record does, or straight to the
// game), on the host whether it comes from the client of the car it names
// (bit 6) and on the client whether the local car is in a canal first (bit
// 7); the rest is its payload with the size it arrived with. Each side is a
// game layer of its own with its separate race over two drop points and two
// players in cars (on the host the client 5's and 6's, on the client its own
// and another); one step of each game follows. What comes through a scene leaves at most eight
// players, every name inside its field, every colour in 0..1 and every
// timer finite.
#include "engine/core/dcEngineMessages.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "game/modes/dcMPRacerGame.h"
#include "game/vehicles/dcCarNet.h"
#include "game/vehicles/dcCarType.h"
#include "game/world/dcGameLayer.h"
#include "tests/fuzz/FuzzKit.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kCarType = 77;
constexpr int32_t kDriver = 5;
constexpr int32_t kOther = 6;
// The ids of the cars and players on both sides. The host's scene hands out
// the ids after the highest it holds (a car's effects take the next few), a
// dozen or so with every game made: so the players stand below the cars,
// and the cars apart.
constexpr int32_t kCars[2] = {0x40000100, 0x40000200};
constexpr int32_t kPlayers[2] = {0x40000010, 0x40000020};

dcGameLayer* MakeLayer(bool host)
{
    auto* layer = new dcGameLayer(nullptr);
    layer->GetWorld().Locators() = {{dcString::FromChars("DROPPOINT_1 A"), {0.0f, 5.0f, 0.0f}, {}},
                                    {dcString::FromChars("DROPPOINT_2 B"), {900.0f, 5.0f, 0.0f}, {}}};
    if (host) {
        auto* scene = new dcServerScene;
        layer->ReplaceScene(scene);
        layer->SetServer(nullptr, scene);
    } else {
        auto* scene = new dcClientScene;
        layer->ReplaceScene(scene);
        layer->SetClient(nullptr, scene);
    }
    return layer;
}

// A player of the game in a car of its own under the ids.
template <typename Game, typename Car>
typename Game::PlayerData* AddPlayer(Game& game, dcScene& scene, int32_t player, int32_t carId, int32_t client)
{
    auto* car = new Car(dcPlayerCarTypes().front().get());
    if (!car->SpawnAt(carId, {100.0f * static_cast<float>(player), 5.0f, 0.0f}, dcQuaternionIdentity, dcVector3Zero)) {
        delete car;
        std::abort();
    }
    auto* data = new typename Game::PlayerData;
    data->clientId = client;
    data->SetCarId(carId);
    data->name = dcString::FromChars("Player");
    if (!scene.AddWithId(data, player))
        std::abort();
    game.players.push_back(data);
    return data;
}

bool Sound(const dcMPGame& game)
{
    if (game.players.size() > static_cast<size_t>(dcMPMaxPlayers) || !std::isfinite(game.timeLeft) ||
        !std::isfinite(game.canalFade) || !std::isfinite(game.endFade))
        return false;
    for (const dcMPPlayerData* player : game.players) {
        if (player->name.Length() > dcCreatePlayerRecord::kNameBytes - 1)
            return false;
        for (float c : player->colour)
            if (!(c >= 0.0f && c <= 1.0f))
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzzkit::Init();
    static bool types = [] {
        auto type = std::make_unique<dcCarType>();
        type->id = kCarType;
        dcPlayerCarTypes().push_back(std::move(type));
        return true;
    }();
    (void)types;
    static dcGameLayer* hostLayer = MakeLayer(true);
    static dcGameLayer* clientLayer = MakeLayer(false);

    hostLayer->MakeCurrent();
    auto* host = new dcMPRacerGame_S(0);
    hostLayer->SetGame(host);
    dcScene& hostScene = *hostLayer->GetScene();
    AddPlayer<dcMPGame_S, dcCar_S>(*host, hostScene, kPlayers[0], kCars[0], kDriver);
    AddPlayer<dcMPGame_S, dcCar_S>(*host, hostScene, kPlayers[1], kCars[1], kOther);
    host->pingTimers = {0.0f, 0.0f};
    host->OnLoaded();
    host->RestartPopulation();

    clientLayer->MakeCurrent();
    auto* client = new dcMPRacerGame_C;
    clientLayer->SetGame(client);
    dcScene& clientScene = *clientLayer->GetScene();
    client->localPlayer = AddPlayer<dcMPGame_C, dcCar_C>(*client, clientScene, kPlayers[0], kCars[0], kDriver);
    AddPlayer<dcMPGame_C, dcCar_C>(*client, clientScene, kPlayers[1], kCars[1], kOther);
    client->OnLoaded();
    client->RestartPopulation();

    const int32_t ids[] = {dcMsgCreatePlayerMessage, dcMsgPedKilledMessage, dcMsgCarKilledMessage,
                           dcMsgPlayerKilledMessage, dcMsgClientPing,       dcMsgServerPing,
                           dcMsgPlayerDisconnected,  dcMsgCarDrownedMessage, dcMsgCarDriedMessage,
                           dcMsgEndGameMessage,      dcMsgNewPointMessage,  dcMsgScoreMessage};
    // A copy the handlers may write into, as a scene's receive buffer.
    std::vector<uint8_t> payload(data + 1, data + size);
    payload.reserve(payload.size() + 1);
    void* bytes = payload.empty() ? nullptr : payload.data();
    const auto count = static_cast<int32_t>(payload.size());
    const int32_t id = ids[(data[0] & 15) % 12];
    const bool toHost = (data[0] & 16) != 0;
    const bool throughScene = (data[0] & 32) != 0;
    const int32_t sender = (data[0] & 64) ? kDriver : kOther;
    if (!toHost && (data[0] & 128)) {
        const dcMPCarRecord drowned{kCars[0]};
        client->HandleMessage(dcMsgCarDrownedMessage, const_cast<dcMPCarRecord*>(&drowned), sizeof(drowned), 0);
    }

    if (toHost) {
        hostLayer->MakeCurrent();
        if (throughScene)
            static_cast<dcServerScene&>(hostScene).DispatchRecord(dcMPGameId, id, bytes, count, sender);
        else
            host->HandleMessage(id, bytes, count, 0);
    } else {
        clientLayer->MakeCurrent();
        if (throughScene)
            static_cast<dcClientScene&>(clientScene).DispatchRecord(dcMPGameId, id, bytes, count);
        else
            client->HandleMessage(id, bytes, count, 0);
    }

    float dt = 1.0f / 75.0f;
    hostLayer->MakeCurrent();
    hostScene.Broadcast(dcMsgUpdate, &dt, sizeof(dt), 0);
    clientLayer->MakeCurrent();
    clientScene.Broadcast(dcMsgUpdate, &dt, sizeof(dt), 0);
    if (throughScene && (!Sound(*host) || !Sound(*client)))
        std::abort();
    for (float timer : host->pingTimers)
        if (!std::isfinite(timer))
            std::abort();

    // The game's end takes its players, their cars and the game along.
    for (dcGameLayer* layer : {hostLayer, clientLayer}) {
        layer->MakeCurrent();
        layer->Reset();
        layer->GetScene()->FlushDeletions();
        layer->SetGame(nullptr);
    }
    return 0;
}
