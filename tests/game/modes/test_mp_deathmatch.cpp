// The deathmatch on loopback: cars of 300 health with locked rockets that
// never run out on every machine, the scores of a kill by a player's car,
// of a wreck without a killer and of a kill by a traffic car that runs into
// the player's car, on the host and on the clients alike, and a locked
// rocket that another special cannot replace.
#include "game/modes/dcMPDMGame.h"
#include "game/modes/dcVurnCarChoice.h"
#include "game/population/dcTrafficCar.h"
#include "game/script/dcScriptMessages.h"
#include "game/specials/dcGiveSpecial.h"
#include "game/specials/dcVurnSpecials.h"
#include "game/services/dcDamageMessage.h"
#include "game/world/dcNodeGraph.h"
#include "tests/game/modes/MPKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class Deathmatch : public mptest::MPTest {
protected:
    void Play(bool withListener = false)
    {
        ASSERT_NO_FATAL_FAILURE(Host(33, 2, withListener));
        ASSERT_TRUE(Start());
        ASSERT_TRUE(FramesUntil([&] { return Armed(*clients[0]->Game()) && Armed(*clients[1]->Game()); }, 3.0f, 20));
    }
    dcMPDMGame_S& Game() { return *dynamic_cast<dcMPDMGame_S*>(HostGame()); }
    static dcCar* CarOf(const dcMPGame& game, size_t player)
    {
        return game.FindPlayerCar(game.players[player]->GetCarId(), nullptr);
    }
    // Every player's car on the machine carries its locked endless rockets.
    static bool Armed(const dcMPGame& game)
    {
        for (size_t p = 0; p < game.players.size(); ++p) {
            dcCar* car = CarOf(game, p);
            auto* rocket = car ? dynamic_cast<dcVurnRocket*>(static_cast<dcCarSpecialImpl*>(car->special)) : nullptr;
            if (!rocket || !rocket->locked || rocket->charges != dcDeathmatch::kRockets)
                return false;
        }
        return !game.players.empty();
    }
    // The player's car wrecked on the host by the source (null: none).
    void Wreck(size_t player, dcEntity* source)
    {
        dcCar* car = CarOf(Game(), player);
        ASSERT_NE(car, nullptr);
        dcDamageMessage blow{source, nullptr, 1.0e6f, dcDamageMessage::kExplosion, 0};
        car->Kill(&blow);
    }
    void TearDown() override
    {
        // Out of the scene and the physics while both are there.
        m_rammer.reset();
        MPTest::TearDown();
    }
    // A traffic car on the road beside the player's car, knocked loose by a
    // tap and sent at speed into the car, which is battered down to its last
    // point of health; the physics steps and the cars' damage intake do the
    // rest.
    dcTrafficCar* Ram(size_t player)
    {
        dcCar* car = CarOf(Game(), player);
        dcCarType* type = nullptr;
        for (const auto& t : dcTrafficCarTypes())
            if (!dcVurnUpper(t->fileName).starts_with("TRUCK"))
                type = t.get();
        dcScene* scene = Game().GetScene();
        dcNodeGraph& roads = dcGetRoadGraph();
        dcGraphNode* node = car ? roads.Node(roads.FindNearestNode(car->GetPosition(), false, false)) : nullptr;
        if (!type || !scene || !node)
            return nullptr;
        m_rammer = std::make_unique<dcTrafficCar_S>(type);
        dcTrafficCar* rammer = m_rammer.get();
        rammer->Place(node, 1, static_cast<int32_t>(scene->NextId()), scene);
        const dcDamageMessage tap{nullptr, nullptr, 1.0f, dcDamageMessage::kImpact, 0};
        dcSendDamage(rammer, tap);
        if (rammer->state != dcTrafficCar::kHit || !rammer->GetBody())
            return nullptr;
        rammer->SetRotation(car->GetRotation());
        rammer->SetPosition(car->GetPosition() + dcVector3{60.0f, 0.0f, 0.0f});
        rammer->GetBody()->SetLinearVel({-600.0f, 0.0f, 0.0f});
        rammer->GetBody()->SetAngularVel(dcVector3Zero);
        car->health = 1.0f;
        return rammer;
    }
    struct Tally {
        int32_t score, kills, deaths;
    };
    static Tally Of(const dcMPGame& game, size_t player)
    {
        const dcMPPlayerData& p = *game.players[player];
        return {p.score, p.kills, p.deaths};
    }

private:
    std::unique_ptr<dcTrafficCar_S> m_rammer;
};

TEST_F(Deathmatch, CarsOfThreeHundredHealthWithLockedEndlessRocketsOnEveryMachine)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    const dcMPGame* machines[] = {&Game(), clients[0]->Game(), clients[1]->Game()};
    for (const dcMPGame* game : machines) {
        ASSERT_EQ(game->players.size(), 3u);
        for (size_t p = 0; p < 3; ++p) {
            dcCar* car = CarOf(*game, p);
            ASSERT_NE(car, nullptr);
            EXPECT_EQ(car->maxHealth, 300.0f);
        }
        EXPECT_TRUE(Armed(*game));
    }
    // The rocket's line is empty from 100 charges up.
    auto* rocket = static_cast<dcVurnRocket*>(CarOf(Game(), 0)->special);
    dcString line = dcString::FromChars("x");
    rocket->GetHudText(line);
    EXPECT_EQ(line.Length(), 0);
    // Another special, from a pick-up or a command, leaves it installed.
    dcCar* car = CarOf(Game(), 1);
    EXPECT_EQ(dcGiveSpecialFat(car, static_cast<int32_t>(car->GetScene()->NextId())), nullptr);
    EXPECT_EQ(car->special->GetClassId(), dcHashName("dcVurnRocket"));
}

TEST_F(Deathmatch, KillsScoreWrecksWithoutAKillerCostAndTrafficChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Play(true));
    struct Step {
        const char* what;
        size_t victim;
        int killer; // a player, -1 none, -2 a traffic car running into it
        Tally tallies[3];
    };
    const Step steps[] = {
        {"player 1 kills player 2", 2, 1, {{0, 0, 0}, {1, 1, 0}, {0, 0, 1}}},
        {"player 0 wrecks without a killer", 0, -1, {{-1, 0, 1}, {1, 1, 0}, {0, 0, 1}}},
        {"again", 0, -1, {{-2, 0, 2}, {1, 1, 0}, {0, 0, 1}}},
        {"a traffic car kills player 1", 1, -2, {{-2, 0, 2}, {1, 1, 1}, {0, 0, 1}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int32_t victim = CarOf(Game(), s.victim)->GetInstanceId();
        int32_t killer = 0;
        if (s.killer == -2) {
            dcTrafficCar* rammer = Ram(s.victim);
            ASSERT_NE(rammer, nullptr) << "a traffic car knocked loose beside the victim";
            killer = rammer->GetInstanceId();
            ASSERT_TRUE(FramesUntil([&] { return CarOf(Game(), s.victim)->health == 0.0f; }, 2.0f, 20));
        } else {
            dcEntity* source = s.killer >= 0 ? CarOf(Game(), static_cast<size_t>(s.killer)) : nullptr;
            killer = source ? source->GetInstanceId() : 0;
            ASSERT_NO_FATAL_FAILURE(Wreck(s.victim, source));
        }
        auto agrees = [&](const dcMPGame& game) {
            for (size_t p = 0; p < 3; ++p) {
                const Tally t = Of(game, p);
                if (t.score != s.tallies[p].score || t.kills != s.tallies[p].kills || t.deaths != s.tallies[p].deaths)
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(agrees(Game()));
        ASSERT_TRUE(FramesUntil([&] { return agrees(*clients[0]->Game()) && agrees(*clients[1]->Game()); }, 2.0f, 20));
        // The death the clients were told of names the killer.
        Settle();
        const std::vector<nettest::Received> kills = listener->game.Of(dcMsgEntityKilled);
        ASSERT_FALSE(kills.empty());
        dcEntityKilledMessage told{};
        ASSERT_EQ(kills.back().bytes.size(), sizeof(told));
        std::memcpy(&told, kills.back().bytes.data(), sizeof(told));
        EXPECT_EQ(told.victim, victim);
        EXPECT_EQ(told.killer, killer == 0 ? victim : killer);
        // Back on the road for the next blow.
        ASSERT_TRUE(FramesUntil([&] { return CarOf(Game(), s.victim)->health > 0.0f; }, 8.0f, 50));
    }
    // The table's rows carry the scores as they stand: -2 for player 0.
    const std::vector<dcMPScoreRow> rows = Game().ScoreRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].score, -2.0f);
    EXPECT_EQ(rows[0].count, 2);
    EXPECT_EQ(rows[2].score, 0.0f);
}

} // namespace
