// What the multiplayer games' fuzz targets share: a host's and a client's
// game layer for the process (the host's a server scene, the client's a
// client scene, neither with a connection, two drop points in each world,
// one car type and one pedestrian type of their own), and for each input a
// game of each side with two players in cars, the record's delivery, one
// step of both and the end of both games.
#pragma once

#include "engine/core/dcEngineMessages.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "game/modes/dcMPGame_C.h"
#include "game/modes/dcMPGame_S.h"
#include "game/population/dcPedType.h"
#include "game/vehicles/dcCarNet.h"
#include "game/vehicles/dcCarType.h"
#include "game/layer/dcGameLayer.h"
#include "tests/fuzz/FuzzKit.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace mpfuzz {

constexpr int32_t kCarType = 77;
// The clients of the two players' cars on the host; on the client the
// first is its own.
constexpr int32_t kDriver = 5;
constexpr int32_t kOther = 6;
// The ids of the cars and players on both sides. The host's scene hands out
// the ids after the highest it holds (a car's effects take the next few), a
// dozen or so with every game made: so the players stand below the cars,
// and the cars apart.
constexpr int32_t kCars[2] = {0x40000100, 0x40000200};
constexpr int32_t kPlayers[2] = {0x40000010, 0x40000020};

inline dcGameLayer* MakeLayer(bool host)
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

// At most eight players, every name inside its field, every colour in 0..1,
// the clocks and fades finite.
inline bool Sound(const dcMPGame& game)
{
    if (game.players.size() > static_cast<size_t>(dcMPMaxPlayers) || !std::isfinite(game.timeLeft) ||
        !std::isfinite(game.canalFade) || !std::isfinite(game.endFade))
        return false;
    for (const dcMPPlayerData* player : game.players) {
        if (player->name.Length() > dcCreatePlayerRecord::kNameBytes - 1 || !std::isfinite(player->modeScore))
            return false;
        for (float c : player->colour)
            if (!(c >= 0.0f && c <= 1.0f))
                return false;
    }
    return true;
}

// One input's games: made on construction, ended on destruction.
template <typename Host, typename Client>
class Match {
public:
    template <typename MakeHost>
    explicit Match(MakeHost makeHost)
    {
        fuzzkit::Init();
        static const bool tables = [] {
            auto car = std::make_unique<dcCarType>();
            car->id = kCarType;
            dcPlayerCarTypes().push_back(std::move(car));
            dcPedTypes().push_back(std::make_unique<dcPedType>());
            return true;
        }();
        (void)tables;
        static dcGameLayer* hostLayer = MakeLayer(true);
        static dcGameLayer* clientLayer = MakeLayer(false);
        m_hostLayer = hostLayer;
        m_clientLayer = clientLayer;

        hostLayer->MakeCurrent();
        host = makeHost();
        hostLayer->SetGame(host);
        dcScene& hostScene = *hostLayer->GetScene();
        AddPlayer<Host, dcCar_S>(*host, hostScene, kPlayers[0], kCars[0], kDriver);
        AddPlayer<Host, dcCar_S>(*host, hostScene, kPlayers[1], kCars[1], kOther);
        for (dcMPPlayerData* player : host->players)
            hostLayer->Players().push_back(player);
        host->pingTimers = {0.0f, 0.0f};
        host->OnLoaded();
        host->OnPlayersCreated();
        host->RestartPopulation();

        clientLayer->MakeCurrent();
        client = new Client;
        clientLayer->SetGame(client);
        dcScene& clientScene = *clientLayer->GetScene();
        client->localPlayer = AddPlayer<Client, dcCar_C>(*client, clientScene, kPlayers[0], kCars[0], kDriver);
        AddPlayer<Client, dcCar_C>(*client, clientScene, kPlayers[1], kCars[1], kOther);
        client->OnLoaded();
        client->RestartPopulation();
    }
    ~Match()
    {
        // The game's end takes its players, their cars and the game along.
        for (dcGameLayer* layer : {m_hostLayer, m_clientLayer}) {
            layer->MakeCurrent();
            layer->Reset();
            layer->GetScene()->FlushDeletions();
            layer->SetGame(nullptr);
        }
    }
    Match(const Match&) = delete;
    Match& operator=(const Match&) = delete;

    // The record to a side's game: through that side's network scene (from
    // the sender, on the host) or straight to the game.
    void Deliver(bool toHost, bool throughScene, int32_t id, void* bytes, int32_t count, int32_t sender)
    {
        dcGameLayer* layer = toHost ? m_hostLayer : m_clientLayer;
        layer->MakeCurrent();
        dcMPGame* game = toHost ? static_cast<dcMPGame*>(host) : static_cast<dcMPGame*>(client);
        if (!throughScene)
            game->HandleMessage(id, bytes, count, 0);
        else if (toHost)
            static_cast<dcServerScene*>(layer->GetScene())->DispatchRecord(dcMPGameId, id, bytes, count, sender);
        else
            static_cast<dcClientScene*>(layer->GetScene())->DispatchRecord(dcMPGameId, id, bytes, count);
    }
    // One step of each game; false when one of them is not sound after it.
    bool Step()
    {
        float dt = 1.0f / 75.0f;
        m_hostLayer->MakeCurrent();
        m_hostLayer->GetScene()->Broadcast(dcMsgUpdate, &dt, sizeof(dt), 0);
        m_clientLayer->MakeCurrent();
        m_clientLayer->GetScene()->Broadcast(dcMsgUpdate, &dt, sizeof(dt), 0);
        for (float timer : host->pingTimers)
            if (!std::isfinite(timer))
                return false;
        return Sound(*host) && Sound(*client);
    }

    Host* host = nullptr;
    Client* client = nullptr;

private:
    dcGameLayer* m_hostLayer = nullptr;
    dcGameLayer* m_clientLayer = nullptr;
};

} // namespace mpfuzz
