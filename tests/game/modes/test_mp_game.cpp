// The multiplayer game base on loopback: a host of the demo city and two
// client machines. Every machine has the same players under the same ids;
// the clients' cars follow the host's, game after game; silence ends a
// client's part on the host and the host's part on a client; wrecks come
// back after 5 s, cars come out of the canals, the kill tally counts, the
// clock ends the game and the host says so once.
#include "engine/physics/dcPhysicsBody.h"
#include "game/world/dcNodeGraph.h"
#include "tests/game/modes/MPKit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using mptest::S;

float Distance(const dcVector3& a, const dcVector3& b)
{
    return (a - b).Length();
}

std::string Str(const dcString& s)
{
    return s.c_str();
}

class MPGame : public mptest::MPTest {
protected:
    void SetUp() override
    {
        MPTest::SetUp();
        if (HasFatalFailure())
            return;
        UseBaseGames();
    }

    // The host and two clients, started.
    void Play(bool withListener = false)
    {
        ASSERT_NO_FATAL_FAILURE(Host(30, 2, withListener));
        ASSERT_TRUE(Start());
    }

    dcMPPlayerData& HostPlayer(size_t i) { return *HostGame()->players[i]; }
    dcCar* HostCar(size_t i) { return dynamic_cast<dcCar*>(HostPlayer(i).GetCar()); }
    dcScene* ClientScene(size_t client) { return clients[client]->scene; }
    // The handbrake held on every machine until the host's first `count`
    // cars stand still (counted in frames); false when they never do.
    bool StopAll(size_t count)
    {
        const auto moving = [&] {
            for (size_t i = 0; i < count; ++i)
                if (HostCar(i)->GetLinearVelocity().Length() > 2.0f)
                    return true;
            return false;
        };
        keys.down.insert(dcKeySpace);
        for (int32_t i = 0; i < 400 && moving(); ++i)
            Frame(50);
        keys.down.erase(dcKeySpace);
        return !moving();
    }
};

TEST_F(MPGame, EveryMachineHasTheSamePlayersAndTheClientsCarsFollowTheHosts)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    dcMPGame_S& host = *HostGame();
    ASSERT_EQ(host.players.size(), 3u);
    const int32_t ids[] = {ownId, clients[0]->id, clients[1]->id};
    const char* names[] = {"Host", "Client 1", "Client 2"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(HostPlayer(i).clientId, ids[i]);
        EXPECT_EQ(Str(HostPlayer(i).name), names[i]);
        ASSERT_NE(HostCar(i), nullptr);
    }
    EXPECT_EQ(host.localPlayer, &HostPlayer(0));
    for (size_t c = 0; c < clients.size(); ++c) {
        SCOPED_TRACE(c);
        dcMPGame_C& mirror = *clients[c]->Game();
        ASSERT_EQ(mirror.players.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const dcMPPlayerData& a = HostPlayer(i);
            const dcMPPlayerData& b = *mirror.players[i];
            EXPECT_EQ(b.GetInstanceId(), a.GetInstanceId());
            EXPECT_EQ(b.clientId, a.clientId);
            EXPECT_EQ(Str(b.name), Str(a.name));
            EXPECT_EQ(0, std::memcmp(b.colour, a.colour, sizeof(a.colour)));
            EXPECT_EQ(b.GetCarId(), a.GetCarId());
            EXPECT_EQ(Str(b.carTypeName), Str(a.carTypeName));
            auto* car = dynamic_cast<dcCar_C*>(ClientScene(c)->Find(a.GetCarId()));
            ASSERT_NE(car, nullptr);
            EXPECT_EQ(car->GetCarType(), HostCar(i)->GetCarType());
            EXPECT_EQ(car->maxHealth, 1000.0f);
        }
        // Each client drives its own player's car.
        EXPECT_EQ(mirror.localPlayer, mirror.players[c + 1]);
    }

    // Four seconds with the throttle held on every machine, then the
    // handbrake until the host's cars stand still, on the flat street
    // they started in.
    keys.down.insert(dcKeyUp);
    const dcVector3 start = HostCar(1)->GetPosition();
    for (int32_t i = 0; i < 80; ++i)
        Frame(50);
    keys.down.erase(dcKeyUp);
    ASSERT_TRUE(StopAll(3)) << "the cars came to a stop";
    Settle();
    EXPECT_GT(Distance(HostCar(1)->GetPosition(), start), 100.0f) << "the client's input drove the host's car";
    for (size_t c = 0; c < clients.size(); ++c)
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::to_string(c) + " " + std::to_string(i));
            auto* car = dynamic_cast<dcCar*>(ClientScene(c)->Find(HostPlayer(i).GetCarId()));
            ASSERT_NE(car, nullptr);
            EXPECT_LT(Distance(car->GetPosition(), HostCar(i)->GetPosition()), 5.0f);
        }
}

TEST_F(MPGame, AClientPlaysGameAfterGameWithACarThatFollowsTheHosts)
{
    fixtures::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(Host(30, 1));
    mptest::ClientMachine& anna = *clients[0];
    for (int32_t round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        // Between games the machines go back through the menus, and the
        // client joins the host's next game with a new connection.
        if (round > 1) {
            ASSERT_NO_FATAL_FAILURE(NextGame(30));
        }
        ASSERT_TRUE(Start());
        dcMPGame_C& mirror = *anna.Game();
        // What its first load put in its scene is still there.
        for (const auto& prop : anna.props)
            EXPECT_EQ(prop->GetScene(), anna.scene);
        // Its own player, its car, the driver of that car and the game
        // camera following the player, all in its scene.
        ASSERT_EQ(mirror.players.size(), 2u);
        ASSERT_EQ(mirror.localPlayer, mirror.players[1]);
        auto* car = dynamic_cast<dcCar_C*>(anna.scene->Find(HostPlayer(1).GetCarId()));
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(mirror.LocalCar(), car);
        ASSERT_NE(car->driver, nullptr);
        EXPECT_EQ(car->driver->GetScene(), anna.scene);
        dcEntityCamera& camera = mirror.GetCamera();
        EXPECT_EQ(camera.GetScene(), anna.scene);
        EXPECT_EQ(camera.followId, mirror.localPlayer->GetInstanceId());
        EXPECT_GE(static_cast<uint32_t>(camera.GetInstanceId()), dcMPGame_C::kLocalIds);

        // Four seconds with the throttle held, then the handbrake: the
        // client's keys drive its car on the host, its car follows the
        // host's, and its camera its car.
        keys.down.insert(dcKeyUp);
        const dcVector3 start = HostCar(1)->GetPosition();
        const dcVector3 cameraStart = camera.GetPosition();
        for (int32_t i = 0; i < 80; ++i)
            Frame(50);
        keys.down.erase(dcKeyUp);
        ASSERT_TRUE(StopAll(2)) << "the cars came to a stop";
        Settle();
        EXPECT_GT(Distance(HostCar(1)->GetPosition(), start), 100.0f) << "the client's input drove the host's car";
        EXPECT_LT(Distance(car->GetPosition(), HostCar(1)->GetPosition()), 5.0f);
        EXPECT_GT(Distance(camera.GetPosition(), cameraStart), 100.0f) << "the camera went with the car";
        EXPECT_LT(Distance(camera.GetPosition(), car->GetPosition()), 150.0f);
    }
    EXPECT_FALSE(log.Contains("is already taken"));
}

TEST_F(MPGame, ASilentClientIsDroppedAfterFifteenSecondsAndItsCarGoesEverywhere)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    dcMPGame_S& host = *HostGame();
    // Client 2 reads on but its game stands still: it sends no ping.
    silent = {1};
    const int32_t carId = HostPlayer(2).GetCarId();
    float t = 0.0f;
    while (HostPlayer(2).active && t < 30.0f) {
        Frame(50);
        t += 0.05f;
    }
    EXPECT_FALSE(HostPlayer(2).active);
    EXPECT_GT(t, 15.0f);
    EXPECT_LT(t, 16.5f) << "its last ping came when it fell silent";
    // The host's own player never pings and stays; the other client pings.
    EXPECT_TRUE(HostPlayer(0).active);
    EXPECT_TRUE(HostPlayer(1).active);
    Settle();
    for (int32_t i = 0; i < 3; ++i)
        Frame(50);
    EXPECT_EQ(game->GetScene()->Find(carId), nullptr);
    EXPECT_EQ(ClientScene(0)->Find(carId), nullptr);
    EXPECT_FALSE(clients[0]->Game()->players[2]->active);
    EXPECT_EQ(clients[0]->Game()->players[2]->GetCar(), nullptr);
    // Its own machine hears it too.
    EXPECT_EQ(ClientScene(1)->Find(carId), nullptr);
    EXPECT_EQ(host.players.size(), 3u) << "the player stays on the scoreboard, in grey";
}

TEST_F(MPGame, TwoSilentClientsAreDroppedOnePerStep)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    dcMPGame_S& host = *HostGame();
    ASSERT_EQ(host.pingTimers.size(), 3u);
    for (float& timer : host.pingTimers)
        timer = 15.5f;
    float dt = 0.001f;
    game->GetScene()->Broadcast(dcMsgUpdate, &dt, sizeof(dt), 0);
    EXPECT_TRUE(HostPlayer(0).active) << "never the host's own";
    EXPECT_FALSE(HostPlayer(1).active);
    EXPECT_TRUE(HostPlayer(2).active);
    game->GetScene()->Broadcast(dcMsgUpdate, &dt, sizeof(dt), 0);
    EXPECT_TRUE(HostPlayer(0).active);
    EXPECT_FALSE(HostPlayer(2).active);
}

TEST_F(MPGame, AClientThatHearsNothingForFifteenSecondsEndsItsGame)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    Settle();
    mptest::ClientMachine& anna = *clients[0];
    dcMPGame_C& mirror = *anna.Game();
    // The host stops; only the client runs.
    float lostAt = -1.0f;
    for (int32_t i = 0; i < 400 && lostAt < 0.0f; ++i) {
        const float before = mirror.hostSilence;
        anna.Run(0.05f);
        if (mirror.connectionLost) {
            lostAt = mirror.hostSilence;
            EXPECT_LE(before, 15.0f + 0.05f);
        } else {
            EXPECT_LE(mirror.hostSilence, 15.0f + 0.02f) << "still playing after 15 s of silence";
        }
    }
    EXPECT_GT(lostAt, 15.0f);
    EXPECT_TRUE(mirror.IsOver());
    // The end fade follows.
    for (int32_t i = 0; i < 70; ++i)
        anna.Run(0.05f);
    EXPECT_EQ(mirror.endFade, dcMPGame::kEndFadeTime);
}

TEST_F(MPGame, TheTimeLimitIsTheLobbysMinutesAndTheEndIsSentOnce)
{
    EXPECT_EQ(dcMPGame::TimeLimit(0), 60.0f);
    EXPECT_EQ(dcMPGame::TimeLimit(4), 300.0f);
    EXPECT_EQ(dcMPGame::TimeLimit(29), 1800.0f);
    dcGetConfig().lobbyMinutes = 4;
    ASSERT_NO_FATAL_FAILURE(Play(true));
    EXPECT_NEAR(HostGame()->timeLeft, 300.0f, 30.0f);
    EXPECT_NEAR(clients[0]->Game()->timeLeft, 300.0f, 30.0f);

    HostGame()->timeLeft = 0.5f;
    ASSERT_TRUE(FramesUntil([&] { return HostGame()->IsOver(); }, 2.0f));
    // Three more seconds of steps after the clock ran out.
    for (int32_t i = 0; i < 60; ++i)
        Frame(50);
    Settle();
    EXPECT_EQ(listener->game.Of(dcMsgEndGameMessage).size(), 1u);
    for (auto& client : clients)
        EXPECT_TRUE(client->Game()->IsOver());
    EXPECT_EQ(HostGame()->endFade, dcMPGame::kEndFadeTime);
    EXPECT_TRUE(HostGame()->controlsLocked);
}

TEST_F(MPGame, AWreckedCarIsRepairedAndBackOnTheRoadAfterJustOverFiveSeconds)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    dcCar* car = HostCar(1);
    car->Kill(nullptr);
    // Away from the road, as a wreck may be.
    car->MoveTo(car->GetPosition() + dcVector3{37.0f, 0.0f, 23.0f});
    float t = 0.0f;
    while (car->health == 0.0f && t < 10.0f) {
        Frame(20);
        t += 0.02f;
    }
    EXPECT_GT(t, 5.0f);
    EXPECT_LT(t, 5.2f);
    EXPECT_EQ(car->health, car->maxHealth);
    const dcNodeGraph& roads = dcGetRoadGraph();
    const dcVector3 at = car->GetPosition();
    const dcGraphNode* node = const_cast<dcNodeGraph&>(roads).Node(roads.FindNearestNode(at, false, false));
    ASSERT_NE(node, nullptr);
    EXPECT_LT(std::hypot(at.x - node->position.x, at.z - node->position.z), 1.0f);
    // The clients snap to it.
    for (int32_t i = 0; i < 5; ++i)
        Frame(20);
    Settle();
    Frame(20);
    auto* mirror = dynamic_cast<dcCar*>(ClientScene(0)->Find(car->GetInstanceId()));
    ASSERT_NE(mirror, nullptr);
    EXPECT_LT(Distance(mirror->GetPosition(), car->GetPosition()), 5.0f);
}

TEST_F(MPGame, AClientsCarInACanalFadesOutAndComesBackWhenItsClientSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    dcMPGame_C& anna = *clients[0]->Game();
    dcMPGame_C& bob = *clients[1]->Game();
    auto& player = static_cast<dcMPGame_S::PlayerData&>(HostPlayer(1));
    dcCar* car = HostCar(1);
    const dcVector3 road = car->GetPosition();
    car->MoveTo({road.x, -40.0f, road.z});
    ASSERT_TRUE(FramesUntil([&] { return anna.drowning != 0; }, 2.0f, 20));
    EXPECT_TRUE(player.drowned);
    EXPECT_EQ(car->inWater, 1);
    EXPECT_EQ(bob.drowning, 0) << "another player's car is not this client's business";
    // The client's view fades to black over 3 s, then the car comes back.
    float peak = 0.0f;
    ASSERT_TRUE(FramesUntil(
        [&] {
            peak = std::max(peak, anna.canalFade);
            return anna.drowning == 0;
        },
        4.0f, 20));
    EXPECT_GT(peak, 0.95f);
    ASSERT_TRUE(FramesUntil([&] { return !player.drowned; }, 1.0f, 20));
    EXPECT_EQ(car->inWater, 0);
    EXPECT_GT(car->GetPosition().y, dcMPGame::kWaterLevel);
    EXPECT_LT(std::hypot(car->GetPosition().x - road.x, car->GetPosition().z - road.z), 400.0f);
}

TEST_F(MPGame, RecordsOfAnotherPlayersCarOrOfACarOnDryLandAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    fixtures::LogCapture log;
    dcCar* car = HostCar(1);
    const dcVector3 before = car->GetPosition();
    const dcMPCarRecord own{car->GetInstanceId()};
    const dcMPCarRecord other{HostCar(2)->GetInstanceId()};
    clients[0]->scene->Send(dcMPGameId, dcMsgCarDriedMessage, &own, sizeof(own));
    clients[0]->scene->Send(dcMPGameId, dcMsgClientPing, &other, sizeof(other));
    const std::string from = "dcServerScene: Dropped \"";
    const std::string who = "\" from client " + std::to_string(clients[0]->id) + ": ";
    const std::string dry =
        from + "dcCarDriedMessage" + who + "car " + std::to_string(own.carId) + " is not in the water";
    const std::string ping =
        from + "dcClientPing" + who + "car " + std::to_string(other.carId) + " is not its player's car";
    ASSERT_TRUE(FramesUntil([&] { return log.Contains(dry) && log.Contains(ping); }, 2.0f, 20));
    EXPECT_LT(Distance(car->GetPosition(), before), 20.0f) << "not put on a road";
}

TEST_F(MPGame, TheKillTallyCountsOnEveryClient)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    fixtures::LogCapture log;
    const dcPlayerKilledRecord kill{HostPlayer(1).GetCarId(), HostPlayer(2).GetCarId()};
    HostGame()->HandleMessage(dcMsgPlayerKilledMessage, const_cast<dcPlayerKilledRecord*>(&kill), sizeof(kill), 0);
    const std::string line = "Player " + std::to_string(kill.killed) + " was killed by " + std::to_string(kill.killer);
    ASSERT_TRUE(FramesUntil(
        [&] {
            int32_t n = 0;
            for (const std::string& l : log.Lines())
                n += l == line ? 1 : 0;
            return n == 2;
        },
        2.0f, 20));
    for (auto& client : clients) {
        auto& players = client->Game()->players;
        EXPECT_EQ(players[1]->deaths, 1);
        EXPECT_EQ(static_cast<dcMPGame_C::PlayerData*>(players[2])->tallyKills, 1);
        EXPECT_EQ(static_cast<dcMPGame_C::PlayerData*>(players[1])->tallyKills, 0);
    }
}

TEST_F(MPGame, APlayersNameIsCutTo63BytesAndTheReceiverReadsNoFurtherThanItsField)
{
    dcCreatePlayerRecord record;
    const std::string longName(100, 'x');
    record.SetName(longName.c_str());
    EXPECT_EQ(record.name[63], 0);
    EXPECT_EQ(Str(record.GetName()), std::string(63, 'x'));
    EXPECT_EQ(record.colour[0], 1.0f) << "the fields after the name are untouched";
    EXPECT_EQ(record.carType, 0);

    ASSERT_NO_FATAL_FAILURE(Play());
    mptest::ClientMachine& anna = *clients[0];
    mptest::Current current(anna.layer.get());
    // A name that fills its field without a terminator, the colour behind.
    std::memset(record.name, 'y', sizeof(record.name));
    record.playerCount = 4;
    record.clientId = 99;
    record.carType = dcPlayerCarTypes().front()->id;
    record.playerId = 5000;
    record.carId = 5001;
    record.position = HostCar(0)->GetPosition() + dcVector3{0.0f, 0.0f, 300.0f};
    anna.Game()->HandleMessage(dcMsgCreatePlayerMessage, &record, sizeof(record), 0);
    ASSERT_EQ(anna.Game()->players.size(), 4u);
    EXPECT_EQ(Str(anna.Game()->players[3]->name), std::string(63, 'y'));
    EXPECT_NE(anna.scene->Find(5001), nullptr);
}

TEST_F(MPGame, APlayerCountOutsideOneToEightMakesNoPlayer)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    mptest::ClientMachine& anna = *clients[0];
    fixtures::LogCapture log;
    dcCreatePlayerRecord record;
    record.SetName("Extra");
    record.clientId = 99;
    record.carType = dcPlayerCarTypes().front()->id;
    record.position = HostCar(0)->GetPosition() + dcVector3{0.0f, 0.0f, 300.0f};
    int32_t nextId = 5000;
    for (int32_t count : {0, -1, 9, 0x40000000, std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(count);
        record.playerCount = count;
        record.playerId = nextId++;
        record.carId = nextId++;
        {
            mptest::Current current(anna.layer.get());
            anna.Game()->HandleMessage(dcMsgCreatePlayerMessage, &record, sizeof(record), 0);
        }
        EXPECT_TRUE(log.Contains("dcClientScene: Dropped \"dcCreatePlayerMessage\" from the host: a game of " +
                                 std::to_string(count) + " players"));
        // The same from the host's side of the wire stops at the check.
        game->GetServerScene()->Send(dcMPGameId, dcMsgCreatePlayerMessage, &record, sizeof(record), anna.id);
        const std::string dropped = "dcClientScene: Dropped \"dcCreatePlayerMessage\" from the host: player count " +
                                    std::to_string(count) + " outside 1..8";
        ASSERT_TRUE(FramesUntil([&] { return log.Contains(dropped); }, 1.0f, 20));
        EXPECT_EQ(anna.Game()->players.size(), 3u);
        EXPECT_EQ(anna.scene->Find(record.carId), nullptr);
    }
}

TEST_F(MPGame, ThePlayersStandOnConsecutiveRoadNodes)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    dcNodeGraph& roads = dcGetRoadGraph();
    std::vector<dcGraphNode*> nodes;
    for (size_t i = 0; i < 3; ++i) {
        const dcVector3 at = HostCar(i)->GetPosition();
        dcGraphNode* node = roads.Node(roads.FindNearestNode(at, true, false));
        ASSERT_NE(node, nullptr);
        EXPECT_LT(std::hypot(at.x - node->position.x, at.z - node->position.z), 30.0f) << i;
        nodes.push_back(node);
    }
    for (size_t i = 0; i + 1 < nodes.size(); ++i) {
        const auto& links = nodes[i]->links;
        EXPECT_NE(std::find(links.begin(), links.end(), nodes[i + 1]), links.end()) << i;
    }
}

TEST_F(MPGame, TheScoreboardSlidesInWithTabAndTheNearestOpponentIsMarked)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    dcMPGame_S& host = *HostGame();
    // A second and a step of Tab held (the first step's time is the
    // physics' last, none yet).
    keys.down.insert(15);
    for (int32_t i = 0; i < 26; ++i)
        Frame(40);
    EXPECT_EQ(host.scoreboardFade, 1.0f);
    std::vector<dcHudItem> items;
    host.BuildOverlay(items);
    const float w = static_cast<float>(dcGetEngine()->ViewportWidth());
    // The panel, then name and score of each player 20 pixels apart.
    ASSERT_GE(items.size(), 7u);
    EXPECT_EQ(items[0].kind, dcHudItem::kRect);
    EXPECT_FLOAT_EQ(items[0].rect.minX, w - 250.0f);
    EXPECT_FLOAT_EQ(items[0].rect.maxY, 255.0f);
    EXPECT_EQ(Str(items[1].text), "Host");
    EXPECT_FLOAT_EQ(items[1].at.x, w - 225.0f);
    EXPECT_FLOAT_EQ(items[1].at.y, 183.0f);
    EXPECT_EQ(Str(items[4].text), "0");
    EXPECT_FLOAT_EQ(items[4].at.x, w - 100.0f);
    EXPECT_FLOAT_EQ(items[6].at.y, 223.0f);
    HostPlayer(2).active = 0;
    items.clear();
    host.BuildOverlay(items);
    EXPECT_EQ(items[5].colour.r, 0.5f) << "a player who left is grey";
    HostPlayer(2).active = 1;
    keys.down.erase(15);
    for (int32_t i = 0; i < 26; ++i)
        Frame(40);
    EXPECT_EQ(host.scoreboardFade, 0.0f);

    // The nearest of the others is the opponent; alone, there is none.
    dcCar* own = HostCar(0);
    const float d1 = Distance(HostCar(1)->GetPosition(), own->GetPosition());
    const float d2 = Distance(HostCar(2)->GetPosition(), own->GetPosition());
    EXPECT_EQ(host.FindNearestOpponent(own), d1 <= d2 ? HostCar(1) : HostCar(2));
    HostPlayer(1).active = 0;
    EXPECT_EQ(host.FindNearestOpponent(own), HostCar(2));
    HostPlayer(2).active = 0;
    EXPECT_EQ(host.FindNearestOpponent(own), nullptr);
    int32_t index = -1;
    EXPECT_EQ(host.FindPlayerCar(HostCar(1)->GetInstanceId(), &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(host.FindPlayerCar(own->GetInstanceId(), &index), own);
    EXPECT_EQ(index, 0);
}

} // namespace
