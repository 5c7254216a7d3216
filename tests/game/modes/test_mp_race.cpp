// The race to drop points on loopback: the fixed sequence of points, the
// reach of a checkpoint (also in the end fade), the shared race moving
// everyone on, the separate race telling only the scorer's machine, a world
// without drop points and an index outside the list, and the score table at
// the end.
#include "game/modes/dcMPRacerGame.h"
#include "game/modes/dcVurnCarChoice.h"
#include "tests/game/modes/MPKit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

// Feeds each result back in as the next start, the way a race walks its list. The starting point 0
// is not part of the returned list, so Sequence(10, 4) begins with 3.
std::vector<int32_t> Sequence(int32_t count, int32_t steps)
{
    std::vector<int32_t> out;
    int32_t t = 0;
    for (int32_t i = 0; i < steps; ++i)
        out.push_back(t = dcNextRacePoint(t, count));
    return out;
}

TEST(RacePoints, TheSequenceFromPointZero)
{
    // With ten points the walk settles into 3, 8, 3, 8 and leaves the other points out. Twenty
    // points give a ring of four, and seven lead back to 0. The order depends on the count, so
    // adding or removing a drop point in a world changes the whole route.
    EXPECT_EQ(Sequence(10, 4), (std::vector<int32_t>{3, 8, 3, 8}));
    EXPECT_EQ(Sequence(7, 5), (std::vector<int32_t>{3, 2, 0, 3, 2}));
    EXPECT_EQ(Sequence(20, 5), (std::vector<int32_t>{3, 18, 13, 8, 3}));
    EXPECT_EQ(dcNextRacePoint(0, 0), -1) << "no points, no next";
    // Wrapping products stay inside the list.
    for (int32_t t : {INT_MAX, INT_MIN, -1, 1290}) {
        const int32_t next = dcNextRacePoint(t, 9);
        EXPECT_GE(next, 0);
        EXPECT_LT(next, 9);
    }
}

// Player 0 is the host's own player, and players 1 and 2 belong to clients[0] and clients[1]. A
// player index is therefore one more than its client's index, which matters wherever a test uses
// both.
class Race : public mptest::MPTest {
protected:
    // Code 30 gives the separate race (variant 0) and 31 the shared one (variant 1). Callers wrap
    // this in ASSERT_NO_FATAL_FAILURE because a failed ASSERT in here returns from Play alone, and
    // the test would otherwise run on without a started game.
    void Play(int32_t code)
    {
        ASSERT_NO_FATAL_FAILURE(Host(code, 2));
        ASSERT_TRUE(Start());
        // Every machine shows the first point.
        ASSERT_TRUE(FramesUntil([&] { return Game().points.Shown() && ClientShown(0) >= 0 && ClientShown(1) >= 0; },
                                2.0f, 20));
    }
    dcMPRacerGame_S& Game() { return *dynamic_cast<dcMPRacerGame_S*>(HostGame()); }
    dcMPRacerGame_C& Client(size_t c) { return *dynamic_cast<dcMPRacerGame_C*>(clients[c]->Game()); }
    int32_t ClientShown(size_t c) { return Client(c).points.ShownIndex(); }
    dcCar* Car(size_t player) { return dynamic_cast<dcCar*>(Game().players[player]->GetCar()); }
    dcVector3 PointAt(int32_t index) { return Game().points.At(index)->GetPosition(); }
    // The car that far east of the point, at rest; then one step of the
    // game alone (no physics moves the car in between).
    void Put(size_t player, int32_t point, float distance)
    {
        // The offset lies along x alone, so the distance given is the whole distance between the
        // car and the point.
        Car(player)->MoveTo(PointAt(point) + dcVector3{distance, 0.0f, 0.0f});
    }
    // Updates the host's game object and nothing else. The clients learn of the result once frames
    // have run, so checks on them need FramesUntil or Settle first.
    void GameStep()
    {
        float dt = 0.001f;
        Game().HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    }
    // Keeps the cars away from every point.
    void AwayFromThePoints()
    {
        // One place for each of the three players, 500 units apart, so this needs a host with two
        // clients seated.
        for (size_t i = 0; i < 3; ++i)
            Car(i)->MoveTo({5000.0f + 500.0f * static_cast<float>(i), 3000.0f, 5000.0f});
    }
};

TEST_F(Race, ACheckpointIsReachedNearerThanAHundredUnits)
{
    ASSERT_NO_FATAL_FAILURE(Play(30));
    dcMPRacerGame_S& game = Game();
    EXPECT_EQ(game.variant, 0);
    // With a single point the next one would be the same point, and the check of the new target
    // would prove nothing.
    ASSERT_GT(game.points.Count(), 1);
    AwayFromThePoints();
    // Read before the car is moved, since reaching the point replaces the target.
    const int32_t first = game.targets[1];
    Put(1, first, 100.0f);
    GameStep();
    EXPECT_EQ(game.players[1]->score, 0) << "exactly 100 units away";
    Put(1, first, 99.9f);
    GameStep();
    EXPECT_EQ(game.players[1]->score, 1);
    EXPECT_EQ(game.targets[1], dcNextRacePoint(first, game.points.Count()));
}

TEST_F(Race, InTheSharedRaceTheFirstInOrderMovesEveryoneOn)
{
    ASSERT_NO_FATAL_FAILURE(Play(31));
    dcMPRacerGame_S& game = Game();
    EXPECT_EQ(game.variant, 1);
    AwayFromThePoints();
    const int32_t first = game.targets[0];
    const int32_t next = dcNextRacePoint(first, game.points.Count());
    // The next point has to be somewhere else, or the second car would be in reach of it too and
    // score in the same step.
    ASSERT_NE(PointAt(first).x, PointAt(next).x);
    // Both clients' cars at the point in the same step.
    Put(1, first, 10.0f);
    // Players are tested in index order. Player 1 scores and the target of all three moves on
    // before player 2 is tested, so being 20 units from the old point earns nothing.
    Put(2, first, 20.0f);
    GameStep();
    EXPECT_EQ(game.players[1]->score, 1);
    EXPECT_EQ(game.players[2]->score, 0) << "tested against the new point";
    EXPECT_EQ(game.targets, (std::vector<int32_t>{next, next, next}));
    EXPECT_EQ(game.points.ShownIndex(), next);
    // The second then scores at the new point.
    Put(2, next, 50.0f);
    GameStep();
    EXPECT_EQ(game.players[2]->score, 1);
    const int32_t third = dcNextRacePoint(next, game.points.Count());
    // The frames below also step the host's game. In a list of ten points the route is 3, 8, 3, so
    // player 1, still parked at the first point, would stand at the third and score again.
    AwayFromThePoints();
    ASSERT_TRUE(FramesUntil(
        [&] {
            for (size_t c = 0; c < 2; ++c)
                if (ClientShown(c) != third || Client(c).players[1]->score != 1 || Client(c).players[2]->score != 1)
                    return false;
            return true;
        },
        2.0f, 20));
    EXPECT_EQ(Client(0).players[0]->score, 0);
}

TEST_F(Race, InTheSeparateRaceOnlyTheScorersMachineIsSentItsNextPoint)
{
    ASSERT_NO_FATAL_FAILURE(Play(30));
    dcMPRacerGame_S& game = Game();
    AwayFromThePoints();
    const int32_t first = game.targets[1];
    const int32_t next = dcNextRacePoint(first, game.points.Count());
    Put(1, first, 10.0f);
    GameStep();
    AwayFromThePoints();
    // There is one target per player, and here just the scorer's entry moves on.
    EXPECT_EQ(game.targets, (std::vector<int32_t>{first, next, first}));
    EXPECT_EQ(game.points.ShownIndex(), first) << "the host's own point stays";
    ASSERT_TRUE(FramesUntil([&] { return ClientShown(0) == next && Client(1).players[1]->score == 1; }, 2.0f, 20));
    // Client 1 should receive no new point, and that can't be waited for. These extra frames give
    // a wrongly sent one time to arrive before the check.
    Settle();
    Frame(20);
    EXPECT_EQ(ClientShown(1), first);
    EXPECT_EQ(Client(0).players[1]->score, 1);
    // The host's own player's point shows on the host.
    Put(0, first, 10.0f);
    GameStep();
    EXPECT_EQ(game.points.ShownIndex(), next);
    EXPECT_EQ(game.players[0]->score, 1);
}

TEST_F(Race, APointReachedInTheEndFadeScoresOnEveryMachine)
{
    ASSERT_NO_FATAL_FAILURE(Play(31));
    dcMPRacerGame_S& game = Game();
    AwayFromThePoints();
    // Less than the 0.001 that GameStep takes off, so the next step ends the game.
    game.timeLeft = 0.0005f;
    GameStep();
    ASSERT_TRUE(game.IsOver());
    Settle();
    ASSERT_TRUE(Client(0).IsOver() && Client(1).IsOver());
    const int32_t first = game.targets[1];
    Put(1, first, 10.0f);
    GameStep();
    EXPECT_EQ(game.players[1]->score, 1);
    EXPECT_EQ(game.targets[0], dcNextRacePoint(first, game.points.Count()));
    Settle();
    EXPECT_EQ(Client(0).players[1]->score, 1);
    EXPECT_EQ(Client(1).players[1]->score, 1);
}

TEST_F(Race, AWorldWithoutDropPointsHasNoCheckpoint)
{
    // Play can't be used here: it waits for a shown point, and the locators must be removed
    // between loading and Start.
    ASSERT_NO_FATAL_FAILURE(Host(31, 1));
    ASSERT_TRUE(FramesUntil([&] { return game->IsLoaded(); }, 60.0f, 100));
    auto& markers = game->GetWorld().Locators();
    // Upper-casing first makes the match ignore case, and rfind from position 0 accepts the text
    // at the very start of the name and nowhere else.
    const auto isDropPoint = [](const dcWorldLocator& m) { return dcVurnUpper(m.name).rfind("DROPPOINT", 0) == 0; };
    markers.erase(std::remove_if(markers.begin(), markers.end(), isDropPoint), markers.end());
    ASSERT_TRUE(Start());
    for (int32_t i = 0; i < 20; ++i)
        Frame(50);
    EXPECT_EQ(Game().points.Count(), 0);
    EXPECT_EQ(Game().points.Shown(), nullptr);
    EXPECT_EQ(Game().players[0]->score, 0);
}

TEST_F(Race, APointIndexOutsideTheListIsIgnored)
{
    ASSERT_NO_FATAL_FAILURE(Play(30));
    const int32_t shown = ClientShown(0);
    const int32_t count = Client(0).points.Count();
    fixtures::LogCapture log;
    // Valid indices run from 0 to count - 1, so count itself is the nearest one outside.
    for (int32_t index : {count, count + 1000, INT_MAX}) {
        // The handler is called directly rather than through the client's own frame, so the
        // client's layer has to be made current by hand.
        mptest::Current current(clients[0]->layer.get());
        Client(0).HandleMessage(dcMsgNewPointMessage, &index, sizeof(index), 0);
        EXPECT_TRUE(log.Contains("dcClientScene: Dropped \"dcNewPointMessage\" from the host: point " +
                                 std::to_string(index) + " of " + std::to_string(count)));
        EXPECT_EQ(ClientShown(0), shown);
    }
    // A negative one stops at the record's check.
    const int32_t negative = -1;
    // Sent through the host's scene, unlike the indices above, because the check for negative
    // values sits on the way in, before the handler.
    game->GetServerScene()->Send(dcMPGameId, dcMsgNewPointMessage, &negative, 4, clients[0]->id);
    ASSERT_TRUE(FramesUntil(
        [&] { return log.Contains("dcClientScene: Dropped \"dcNewPointMessage\" from the host: point -1 outside 0.." +
                                  std::to_string(INT_MAX)); },
        1.0f, 20));
    EXPECT_EQ(ClientShown(0), shown);
}

TEST_F(Race, TheEndShowsTheScoresOnEveryMachineOnce)
{
    // The hook takes a lambda without captures, so the lambda reaches the local tables through
    // this static pointer. Both are cleared before the tables go out of scope.
    static std::vector<std::vector<dcMPScoreRow>>* shown = nullptr;
    std::vector<std::vector<dcMPScoreRow>> tables;
    shown = &tables;
    dcSetMPScoreShow([](const std::vector<dcMPScoreRow>& rows) { shown->push_back(rows); });
    ASSERT_NO_FATAL_FAILURE(Play(30));
    Game().players[2]->score = 4;
    Game().players[2]->deaths = 2;
    Game().timeLeft = 0.2f;
    for (int32_t i = 0; i < 100; ++i)
        Frame(50);
    dcSetMPScoreShow(nullptr);
    shown = nullptr;
    // The host's table and each client's.
    ASSERT_EQ(tables.size(), 3u);
    const std::vector<dcMPScoreRow>& host = tables[0];
    ASSERT_EQ(host.size(), 3u);
    EXPECT_EQ(std::string(host[2].name.c_str()), "Client 2");
    EXPECT_EQ(host[2].score, 4.0f);
    // The row's count column carries the player's deaths.
    EXPECT_EQ(host[2].count, 2);
    EXPECT_EQ(std::string(host[2].secondText.c_str()), std::string(dcPlayerCarTypes().front()->name.c_str()));
}

} // namespace
