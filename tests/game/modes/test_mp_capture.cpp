// The capture game on loopback: the passenger in the holder's car on every
// machine, the hand-over between the holder and a car it damages or is
// damaged by (never within 2 s), a dropped holder's passenger going on, the
// distance a holder drives (told once a second, also in the step that loses
// the holder, and counted on by the host after the clock while the clients
// keep theirs), a holder under water, a game without pedestrian types and a
// type outside the table.
#include "game/modes/dcMPCaptureGame.h"
#include "game/modes/dcVurnPed.h"
#include "game/population/dcPedType.h"
#include "game/services/dcDamageMessage.h"
#include "tests/game/modes/MPKit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class Capture : public mptest::MPTest {
protected:
    void Play(bool withListener = false)
    {
        ASSERT_NO_FATAL_FAILURE(Host(32, 2, withListener));
        ASSERT_TRUE(Start());
        ASSERT_TRUE(FramesUntil(
            [&] {
                return Client(0).capture.Passenger(clients[0]->scene) && Client(1).capture.Passenger(clients[1]->scene);
            },
            2.0f, 20));
    }
    dcMPCaptureGame_S& Game() { return *dynamic_cast<dcMPCaptureGame_S*>(HostGame()); }
    dcMPCaptureGame_C& Client(size_t c) { return *dynamic_cast<dcMPCaptureGame_C*>(clients[c]->Game()); }
    dcCar* Car(size_t player) { return dynamic_cast<dcCar*>(Game().players[player]->GetCar()); }
    int32_t CarId(size_t player) { return Game().players[player]->GetCarId(); }
    // A blow to the car from the other, through the car's damage intake.
    void Hit(size_t victim, size_t by)
    {
        dcDamageMessage blow{Car(by), nullptr, 1.0f, dcDamageMessage::kImpact, dcDamageMessage::kCauseCarCollision};
        ASSERT_TRUE(dcSendDamage(Car(victim), blow));
    }
    // Game steps of the host alone, the holder's car going at the speed.
    void Drive(size_t player, const dcVector3& velocity, int32_t steps)
    {
        for (int32_t i = 0; i < steps; ++i) {
            Car(player)->SetVelocity(velocity);
            float dt = 1.0f / 75.0f;
            Game().HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        }
    }
};

TEST_F(Capture, TheHolderCarriesThePassengerOnEveryMachine)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    dcMPCaptureGame_S& game = Game();
    EXPECT_EQ(game.capture.state, dcCapture::kPlaying);
    ASSERT_NE(game.PlayerOfCar(game.capture.holder), nullptr);
    EXPECT_EQ(game.scoreboardEnabled, 0);
    for (int32_t i = 0; i < 10; ++i)
        Frame(20);
    const dcCar* holder = game.FindPlayerCar(game.capture.holder, nullptr);
    ASSERT_NE(holder, nullptr);
    const dcVurnPed* passenger = game.capture.Passenger(game.GetScene());
    ASSERT_NE(passenger, nullptr);
    EXPECT_TRUE(passenger->captured);
    const float seat = (holder->GetCarType()->doorPos[0] * 1.4f).Length();
    EXPECT_NEAR((passenger->GetPosition() - holder->GetPosition()).Length(), seat, 1.0f);
    for (size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(Client(c).capture.holder, game.capture.holder);
        EXPECT_EQ(Client(c).capture.state, dcCapture::kPlaying);
        const dcVurnPed* mirror = Client(c).capture.Passenger(clients[c]->scene);
        ASSERT_NE(mirror, nullptr);
        EXPECT_EQ(mirror->GetType(), passenger->GetType());
        const dcCar* car = Client(c).FindPlayerCar(game.capture.holder, nullptr);
        ASSERT_NE(car, nullptr);
        EXPECT_NEAR((mirror->GetPosition() - car->GetPosition()).Length(), seat, 1.0f);
    }
}

TEST_F(Capture, ThePassengerChangesHandsOnlyBetweenTheHolderAndACarItHitsOrIsHitBy)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    dcMPCaptureGame_S& game = Game();
    game.capture.holder = CarId(1);
    game.switchTimer = 10.0f;
    Hit(2, 0);
    Hit(0, 2);
    EXPECT_EQ(game.capture.holder, CarId(1)) << "two cars that are not the holder";
    Hit(2, 1);
    EXPECT_EQ(game.capture.holder, CarId(2)) << "the holder hit the car";
    EXPECT_EQ(game.switchTimer, 0.0f);
    // Within 2 s nothing changes hands, whoever hits whom.
    for (int32_t i = 0; i < 9; ++i)
        Frame(200);
    Hit(2, 1);
    Hit(1, 2);
    EXPECT_EQ(game.capture.holder, CarId(2));
    Frame(200);
    Frame(20);
    // After 2 s the holder hit by the other loses it.
    Hit(2, 1);
    EXPECT_EQ(game.capture.holder, CarId(1));
    ASSERT_TRUE(FramesUntil(
        [&] { return Client(0).capture.holder == CarId(1) && Client(1).capture.holder == CarId(1); }, 1.0f, 20));
}

TEST_F(Capture, ADroppedHoldersPassengerGoesToAPlayerStillInTheGame)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    dcMPCaptureGame_S& game = Game();
    game.capture.holder = CarId(2);
    const int32_t gone = CarId(2);
    game.players[2]->modeScore = 1234.0f;
    silent = {1};
    ASSERT_TRUE(FramesUntil([&] { return !game.players[2]->active; }, 20.0f, 100));
    EXPECT_GE(game.players[2]->modeScore, 1234.0f) << "the player who left keeps the distance it drove";
    const std::vector<dcMPScoreRow> rows = game.ScoreRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_GE(rows[2].score, 1234.0f) << "and the table shows it";
    Frame(20);
    EXPECT_NE(game.capture.holder, gone);
    EXPECT_TRUE(game.capture.holder == CarId(0) || game.capture.holder == CarId(1));
    ASSERT_TRUE(FramesUntil([&] { return Client(0).capture.holder == game.capture.holder; }, 1.0f, 20));
}

TEST_F(Capture, TheStepThatLosesTheHoldersCarStillTellsTheNewHoldersDistance)
{
    ASSERT_NO_FATAL_FAILURE(Play(true));
    dcMPCaptureGame_S& game = Game();
    game.capture.holder = CarId(2);
    game.players[0]->modeScore = 300.0f;
    game.players[1]->modeScore = 500.0f;
    Settle();
    const size_t before = listener->game.Of(dcMsgCaptureScore).size();
    // The holder's client falls silent for good in the step in which the
    // score is due.
    game.pingTimers[2] = dcMPGame_S::kSilenceLimit - 0.001f;
    game.scoreTimer = 0.995f;
    float dt = 0.01f;
    game.HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    ASSERT_FALSE(game.players[2]->active);
    const int32_t holder = game.capture.holder;
    ASSERT_TRUE(holder == CarId(0) || holder == CarId(1));
    EXPECT_EQ(game.scoreTimer, 0.0f);
    Settle();
    const std::vector<nettest::Received> scores = listener->game.Of(dcMsgCaptureScore);
    ASSERT_EQ(scores.size(), before + 1) << "sent in that step";
    dcCaptureScoreRecord record;
    ASSERT_EQ(scores.back().bytes.size(), sizeof(record));
    std::memcpy(&record, scores.back().bytes.data(), sizeof(record));
    EXPECT_EQ(record.holder, holder);
    EXPECT_EQ(record.distance, holder == CarId(0) ? 300.0f : 500.0f);
}

TEST_F(Capture, AfterTheClockTheHostCountsOnAndTheClientsKeepWhatTheyHad)
{
    ASSERT_NO_FATAL_FAILURE(Play(true));
    dcMPCaptureGame_S& game = Game();
    game.capture.holder = CarId(1);
    Drive(1, {100.0f, 0.0f, 0.0f}, 150);
    Settle();
    const float told = Client(0).players[1]->modeScore;
    ASSERT_GT(told, 5.0f);
    game.timeLeft = 0.001f;
    Drive(1, {0.0f, 0.0f, 0.0f}, 1);
    ASSERT_TRUE(game.IsOver());
    Settle();
    ASSERT_TRUE(Client(0).IsOver());
    // A second's drive in the end fade: 10 more on the host, told to the
    // clients, which keep what they had.
    const size_t sent = listener->game.Of(dcMsgCaptureScore).size();
    const float before = game.players[1]->modeScore;
    Drive(1, {100.0f, 0.0f, 0.0f}, 75);
    EXPECT_NEAR(game.players[1]->modeScore - before, 10.0f, 0.1f);
    Settle();
    const std::vector<nettest::Received> scores = listener->game.Of(dcMsgCaptureScore);
    ASSERT_GT(scores.size(), sent);
    dcCaptureScoreRecord record;
    ASSERT_EQ(scores.back().bytes.size(), sizeof(record));
    std::memcpy(&record, scores.back().bytes.data(), sizeof(record));
    EXPECT_GT(record.distance, before);
    EXPECT_EQ(Client(0).players[1]->modeScore, told);
    EXPECT_EQ(Client(1).players[1]->modeScore, told);
}

TEST_F(Capture, AHolderScoresItsDistanceButNotUnderWater)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    dcMPCaptureGame_S& game = Game();
    game.capture.holder = CarId(1);
    const float before = game.players[1]->modeScore;
    // 100 units a second for 10 s: 100 more, a tenth of a kilometre.
    Drive(1, {100.0f, 0.0f, 0.0f}, 750);
    const float driven = game.players[1]->modeScore - before;
    EXPECT_NEAR(driven, 100.0f, 0.5f);
    game.players[1]->modeScore = 100.0f;
    std::vector<dcHudItem> items;
    game.scoreboardFade = 1.0f;
    game.BuildScoreboard(items);
    ASSERT_GE(items.size(), 5u);
    EXPECT_STREQ(items[4].text.c_str(), "0.10 km");
    // The clients were sent the distance once a second.
    Settle();
    EXPECT_GT(Client(0).players[1]->modeScore, 85.0f);
    EXPECT_GT(Client(1).players[1]->modeScore, 85.0f);

    Car(1)->MoveTo(Car(1)->GetPosition() + dcVector3{0.0f, -40.0f, 0.0f});
    ASSERT_LT(Car(1)->GetPosition().y, dcMPCaptureGame_S::kLowest);
    Drive(1, {100.0f, 0.0f, 0.0f}, 75);
    EXPECT_EQ(game.players[1]->modeScore, 100.0f);
}

TEST_F(Capture, AGameWithoutPedestrianTypesHasNoPassenger)
{
    ASSERT_NO_FATAL_FAILURE(Host(32, 1));
    // Every game has been made and the world loaded (which loads the
    // types); the table empties before the players are made.
    ASSERT_TRUE(FramesUntil([&] { return game->IsLoaded(); }, 60.0f, 100));
    ASSERT_EQ(screen->GetPostStep(), 0);
    dcFreePedTypes();
    fixtures::LogCapture log;
    ASSERT_TRUE(Start());
    for (int32_t i = 0; i < 20; ++i)
        Frame(50);
    EXPECT_EQ(Game().capture.state, 0);
    EXPECT_EQ(Game().capture.holder, -1);
    EXPECT_EQ(Game().capture.Passenger(Game().GetScene()), nullptr);
    EXPECT_EQ(Client(0).capture.Passenger(clients[0]->scene), nullptr);
    EXPECT_TRUE(log.Contains("dcMPCaptureGame_S: no pedestrian type or no player; no passenger"));
}

TEST_F(Capture, APedestrianTypeOutsideTheTableMakesNoPassenger)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    mptest::ClientMachine& anna = *clients[0];
    mptest::Current current(anna.layer.get());
    dcMPCaptureGame_C& game = Client(0);
    game.capture.Destroy(anna.scene);
    anna.scene->FlushDeletions();
    fixtures::LogCapture log;
    const auto types = static_cast<int32_t>(dcPedTypes().size());
    for (int32_t type : {types, types + 1, 1 << 30}) {
        dcCaptureCreateRecord record{CarId(1), type};
        game.HandleMessage(dcMsgCaptureCreate, &record, sizeof(record), 0);
        EXPECT_TRUE(log.Contains("dcClientScene: Dropped \"dcCaptureCreate\" from the host: pedestrian type " +
                                 std::to_string(type) + " of " + std::to_string(types)));
        EXPECT_EQ(game.capture.Passenger(anna.scene), nullptr);
    }
    // One inside the table makes it.
    dcCaptureCreateRecord record{CarId(1), types - 1};
    game.HandleMessage(dcMsgCaptureCreate, &record, sizeof(record), 0);
    EXPECT_NE(game.capture.Passenger(anna.scene), nullptr);
}

} // namespace
