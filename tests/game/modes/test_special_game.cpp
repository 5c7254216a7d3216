// The special passenger in the demo city: the locators of the passenger's
// name and no other's, the passenger at its start with the level's fare,
// the cabs at its spawn places; the level won by the drop-off even when
// the clock runs out in the same update, and lost on the clock or a wreck.
#include "game/modes/dcGameFactory.h"
#include "game/modes/dcVurnDropPoint.h"
#include "game/modes/dcVurnPed.h"
#include "game/modes/dcVurnSpecialGame.h"
#include "game/layer/dcGameLayer.h"
#include "tests/game/modes/VurnGameKit.h"
#include "tools/dcmkdata/DemoCityPlan.h"
#include "tools/dcmkdata/DemoHud.h"

#include <gtest/gtest.h>

namespace {

using vurntest::S;
using vurntest::Str;

// Builds the texts of one special level. Entry 7 comes back as the passenger's fare and entry 12
// is the passenger's name, which selects the locators in the world. The other entries stay the
// same for all the tests here.
fixtures::LanguageEntries SpecialLevel(const char* name)
{
    return {{1, "SPECIALPED"}, {6, "150"}, {7, "400"}, {9, "DEMO"}, {12, name}, {30, "1"}, {31, "Drive her"}};
}

class SpecialGame : public vurntest::VurnGameTest {};

TEST_F(SpecialGame, TheLocatorsOfThePassengersNameServeItAndNoOther)
{
    // The second name has no locators in the demo city. The level must still load, with a nameless
    // destination and the passenger both at the origin and no cab in the spawn row.
    const struct {
        const char* name;
        const char* destination;
        dcVector3 destinationAt;
        dcVector3 start;
        int32_t cabsAtSpawn;
    } cases[] = {
        {"Anna", "Central Station", {kDemoDrops[0].x, 5.0f, kDemoDrops[0].z}, {kDemoAnnaAt[0], 0.0f, kDemoAnnaAt[2]}, kDemoSpawnRow},
        {"BOB", "", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0},
    };
    const dcVector3 spawn = {kDemoAnnaCab[0], kDemoAnnaCab[1], kDemoAnnaCab[2]};
    StartLevels({SpecialLevel(cases[0].name), SpecialLevel(cases[1].name)});
    for (int32_t level = 0; level < 2; ++level) {
        const auto& c = cases[level];
        SCOPED_TRACE(c.name);
        dcGetConfig().currentLevel = level;
        // One look at the factory's choice is enough. The object made is deleted and the scene's
        // deletions flushed before Load builds the mode under test.
        if (level == 0) {
            dcGame* made = dcMakeGame(0, false, nullptr);
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(Str(made->GetClassName()), "dcVurnSpecialGame");
            delete made;
            Scene()->FlushDeletions();
        }
        dcVurnSpecialGame* mode = Load<dcVurnSpecialGame>();
        // Holds for BOB as well: a missing locator leaves an empty destination, not a null one.
        ASSERT_NE(mode->GetDestination(), nullptr);
        EXPECT_EQ(Str(mode->GetDestination()->GetName()), c.destination);
        EXPECT_TRUE(SameXZ(mode->GetDestination()->GetPosition(), c.destinationAt));
        ASSERT_NE(mode->GetPassenger(), nullptr);
        EXPECT_EQ(mode->GetPassenger()->GetScene(), Scene()) << "waiting from the start";
        EXPECT_TRUE(SameXZ(mode->GetPassenger()->GetPosition(), c.start, 1.0f));
        EXPECT_EQ(mode->GetPassenger()->fare, 400.0f);
        EXPECT_EQ(mode->GetPassenger()->neverGivesUp, 1);
        int32_t atSpawn = 0;
        // Counts the cab places that fall on the row starting at the spawn locator and stepping
        // along x. Anna's level must fill all kDemoSpawnRow spots, Bob's none.
        for (const dcVector3& at : Places(mode->Choice()))
            for (int32_t k = 0; k < kDemoSpawnRow; ++k)
                atSpawn += SameXZ(at, spawn + dcVector3{kDemoSpawnRowStep * static_cast<float>(k), 0.0f, 0.0f}) ? 1 : 0;
        EXPECT_EQ(atSpawn, c.cabsAtSpawn);
        // The mode is gone after this, so the next round has to load its own and keep no pointer
        // from this one.
        game->SetGame(nullptr);
        DestroyGame();
    }
}

TEST_F(SpecialGame, TheDropOffWinsEvenInTheUpdateTheClockRunsOut)
{
    // Two rules are set against each other: a paid fare outranks the clock, and a wreck outranks a
    // paid fare. Rows with cash 0 skip the ride.
    const struct {
        const char* what;
        int32_t cash;
        float timeLeft;
        bool wrecked;
        dcVurnSpecialGame::State after;
    } cases[] = {
        {"paid as the clock runs out", 400, 0.01f, false, dcVurnSpecialGame::kSuccess},
        {"paid with time left", 450, 60.0f, false, dcVurnSpecialGame::kSuccess},
        {"not paid as the clock runs out", 0, 0.01f, false, dcVurnSpecialGame::kFailure},
        {"not paid with time left", 0, 60.0f, false, dcVurnSpecialGame::kPlaying},
        {"paid but wrecked", 400, 60.0f, true, dcVurnSpecialGame::kFailure},
    };
    StartLevels({SpecialLevel("ANNA")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dcVurnSpecialGame* mode = Load<dcVurnSpecialGame>();
        Confirm(mode);
        ASSERT_EQ(mode->state, dcVurnSpecialGame::kPlaying);
        dcVurn_S* cab = mode->GetCab();
        ASSERT_NE(cab, nullptr);
        if (c.cash > 0) {
            // The passenger rides and pays at its destination.
            dcVurnPed* anna = mode->GetPassenger();
            dcVurnPed* self = anna;
            // The message carries the address of a variable holding the passenger pointer, not the
            // pointer itself.
            cab->HandleMessage(dcMsgVurnPedPickup, &self, 4, 0);
            ASSERT_EQ(cab->GetPassenger(), anna);
            // The payment is the fare of 400 times one plus the mood. For 450 the mood is 450 /
            // 400 - 1 = 0.125, and for 400 it is 0.
            anna->mood = static_cast<float>(c.cash) / 400.0f - 1.0f;
            anna->LeaveCab(true);
            ASSERT_EQ(cab->cash, c.cash);
        }
        if (c.wrecked)
            cab->health = 0.0f;
        // Set last, after the ride. The update of 0.02 outlasts a clock of 0.01, so payment and
        // the end of time meet in the same update.
        mode->timeLeft = c.timeLeft;
        Update(mode, 0.02f);
        EXPECT_EQ(mode->state, c.after);
        game->SetGame(nullptr);
        DestroyGame();
    }
}

// The game's own drawing sets the mini-map's guide: to the passenger while
// it waits, to its destination once it rides.
TEST_F(SpecialGame, TheWayLeadsToThePassengerThenToItsDestination)
{
    StartLevels({SpecialLevel("ANNA")});
    dcVurnSpecialGame* mode = Load<dcVurnSpecialGame>();
    Confirm(mode);
    ASSERT_EQ(mode->state, dcVurnSpecialGame::kPlaying);
    gametest::EngineFrames frames(game.get());
    // One real frame takes the engine's frame count above 0, so the comparison with guideFrame
    // below can't pass on a count that never moved.
    frames.Frame(14);
    ASSERT_GT(dcGetEngine()->GetFrameCount(), 0);
    dcVurn_S* cab = mode->GetCab();
    dcVurnPed* anna = mode->GetPassenger();
    ASSERT_TRUE(cab && anna && anna->GetDestination());
    // Draws without updating the mode, so a change of the guide between the two calls comes from
    // the pickup alone.
    auto guideAfterDrawing = [&] {
        dcRenderParams render{&mode->GetCamera(), 29, dcPassBit(29)};
        mode->HandleMessage(dcMsgRender, &render, sizeof(render), 0);
        EXPECT_EQ(mode->guideFrame, dcGetEngine()->GetFrameCount());
        return dcVector3{mode->guideTarget[0], mode->guideTarget[1], mode->guideTarget[2]};
    };
    EXPECT_TRUE(SameXZ(guideAfterDrawing(), anna->GetPosition(), 0.01f)) << "to the passenger waiting";
    dcVurnPed* self = anna;
    cab->HandleMessage(dcMsgVurnPedPickup, &self, 4, 0);
    ASSERT_EQ(cab->GetPassenger(), anna);
    EXPECT_TRUE(SameXZ(guideAfterDrawing(), anna->GetDestination()->GetPosition(), 0.01f)) << "to the destination";
}

TEST_F(SpecialGame, AWonLevelMovesOnAndSavesAfterTheFade)
{
    StartLevels({SpecialLevel("ANNA"), SpecialLevel("ANNA")});
    // The second of the two levels, so winning moves the current level to 2, one past the end of
    // the list.
    dcGetConfig().currentLevel = 1;
    dcVurnSpecialGame* mode = Load<dcVurnSpecialGame>();
    Confirm(mode);
    // The cash is set directly and no passenger rides: the cab's cash is enough to win the level.
    mode->GetCab()->cash = 600;
    // Forty updates of 0.1 make 4 seconds, long enough for the win and the fade after it.
    for (int32_t i = 0; i < 40; ++i)
        Update(mode, 0.1f);
    EXPECT_EQ(mode->state, dcVurnSpecialGame::kSuccess);
    // The win lasts over many updates but must be entered and saved once.
    ASSERT_EQ(hooks.entries.size(), 1u);
    EXPECT_EQ(hooks.entries[0].level, 2);
    // 600 in cash over the 150 of the level's entry 6 gives 4.
    EXPECT_FLOAT_EQ(hooks.entries[0].ratio, 4.0f);
    EXPECT_EQ(dcGetConfig().currentLevel, 2);
    EXPECT_EQ(hooks.saves, 1);
}

} // namespace
