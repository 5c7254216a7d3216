// The six special commands on the single-player base with the local
// player's cab: "FAT" starts at once, "BRAKE" waits for the fire key, a
// locked special refuses the given one, and without a cab nothing is taken.
#include "engine/core/dcScene.h"
#include "game/modes/dcVurn_S.h"
#include "game/vehicles/dcCarNet.h"
#include "game/specials/dcGiveSpecial.h"
#include "game/specials/dcVurnSpecials.h"
#include "tests/game/modes/DashKit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using dashtest::S;

class SpecialCommands : public dashtest::DashTest {
protected:
    bool Run(const char* command) { return game->ExecuteCommand(S(command), S("")); }
    void TearDown() override
    {
        dcFatScale = 0.0f;
        DashTest::TearDown();
    }
};

TEST_F(SpecialCommands, EachGivesItsSpecialTheStartingOnesAtOnce)
{
    struct Case {
        const char* command;
        int32_t classId;
        bool startsAtOnce;
    };
    const Case cases[] = {{"BRAKE", dcHashName("dcVurnBrake"), false},   {"FAT", dcHashName("dcVurnFat"), true},
                          {"GRAVITY", dcHashName("dcVurnGravity"), true}, {"JUMP", dcHashName("dcVurnJump"), false},
                          {"ROCK", dcHashName("dcVurnRock"), true},       {"ROCKET", dcHashName("dcVurnRocket"), false}};
    SeatCab();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(Run(c.command));
        ASSERT_NE(cab->special, nullptr);
        auto* special = static_cast<dcVurnSpecial*>(cab->special);
        EXPECT_EQ(special->GetClassId(), c.classId);
        EXPECT_EQ(special->GetScene(), Scene());
        EXPECT_EQ(Scene()->Find(special->GetInstanceId()), special);
        EXPECT_EQ(special->active, c.startsAtOnce);
        cab->SetSpecial(nullptr);
    }
}

TEST_F(SpecialCommands, FatSwellsAtOnceBrakeWaitsForTheFireKey)
{
    SeatCab();
    EXPECT_TRUE(Run("FAT"));
    float dt = 0.5f;
    cab->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    EXPECT_GT(dcFatScale, 0.1f);
    cab->SetSpecial(nullptr);
    EXPECT_EQ(dcFatScale, 0.0f);

    EXPECT_TRUE(Run("BRAKE"));
    auto* brake = dynamic_cast<dcVurnBrake*>(static_cast<dcCarSpecialImpl*>(cab->special));
    ASSERT_NE(brake, nullptr);
    EXPECT_FALSE(brake->active);
    dcCarInputRecord input;
    input.fireHeld = input.firePressed = 1;
    cab->HandleMessage(dcMsgCarInput, &input, sizeof(input), 0);
    // At rest: started by the key and over in its first update.
    EXPECT_TRUE(brake->active);
}

TEST_F(SpecialCommands, ALockedSpecialStaysAndTheRefusedOneIsNotStarted)
{
    SeatCab();
    EXPECT_TRUE(Run("ROCKET"));
    auto* rocket = static_cast<dcCarSpecialImpl*>(cab->special);
    ASSERT_NE(rocket, nullptr);
    rocket->locked = true;
    const uint32_t next = Scene()->NextId();
    EXPECT_TRUE(Run("FAT"));
    EXPECT_EQ(cab->special, rocket);
    EXPECT_EQ(dcFatScale, 0.0f);
    // The refused one is out of the scene and back on its list, idle.
    EXPECT_EQ(Scene()->Find(static_cast<int32_t>(next + 1)), nullptr);
    ASSERT_FALSE(dcSpecialPool<dcVurnFat>::Free().empty());
    EXPECT_FALSE(dcSpecialPool<dcVurnFat>::Free().back()->active);
    EXPECT_EQ(dcSpecialPool<dcVurnFat>::Free().back()->GetScene(), nullptr);
    rocket->locked = false;
    cab->SetSpecial(nullptr);
}

TEST_F(SpecialCommands, WithoutACarNothingIsTakenFromTheLists)
{
    // One waiting on the list, so that a taken one would show.
    if (dcSpecialPool<dcVurnFat>::Free().empty())
        dcSpecialPool<dcVurnFat>::Give(new dcVurnFat);
    const size_t before = dcSpecialPool<dcVurnFat>::Free().size();
    const float scale = dcFatScale;
    EXPECT_TRUE(Run("FAT"));
    EXPECT_TRUE(Run("ROCK"));
    EXPECT_EQ(dcSpecialPool<dcVurnFat>::Free().size(), before);
    EXPECT_EQ(dcFatScale, scale);
}

} // namespace
