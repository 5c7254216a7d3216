// Free cruising in the demo city: one cab of every player type on the
// roads to choose from; a wreck mended at once 40 units above the nearest
// road node, and the recovery key dropping the cab from the same height;
// without roads the cab stays where it is.
#include "game/modes/dcGameFactory.h"
#include "game/modes/dcVurnCruisingGame.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcNodeGraph.h"
#include "game/layer/dcPlayer.h"
#include "tests/game/modes/VurnGameKit.h"

#include <gtest/gtest.h>

namespace {

using vurntest::S;
using vurntest::Str;

class Cruising : public vurntest::VurnGameTest {
protected:
    // Brings the mode from the cab choice to driving, so the tests that use it start with a cab
    // already picked. The checks are EXPECT because gtest's ASSERT macros return without a value
    // and don't compile in a function that returns a pointer.
    dcVurnCruisingGame* Drive()
    {
        StartLevels({});
        dcVurnCruisingGame* mode = Load<dcVurnCruisingGame>();
        EXPECT_EQ(mode->Choice().Count(), static_cast<int32_t>(dcPlayerCarTypes().size()));
        Confirm(mode);
        EXPECT_EQ(mode->state, dcVurnCruisingGame::kDriving);
        return mode;
    }
};

TEST_F(Cruising, TheFactoryMakesItForCode21AndEveryCabStandsOnARoad)
{
    StartLevels({});
    dcGame* made = dcMakeGame(21, false, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Str(made->GetClassName()), "dcVurnCruisingGame");
    delete made;
    // Deletions still queued in the scene are carried out here, before a second mode is loaded
    // into it.
    Scene()->FlushDeletions();

    dcVurnCruisingGame* mode = Load<dcVurnCruisingGame>();
    // Height is ignored: a cab passes if any node lies within the 1 unit tolerance in x and z.
    for (const dcVector3& at : Places(mode->Choice())) {
        bool onRoad = false;
        for (const dcGraphNode& node : dcGetRoadGraph().Nodes())
            onRoad = onRoad || SameXZ(at, node.position, 1.0f);
        EXPECT_TRUE(onRoad) << at.x << ", " << at.z;
    }
}

TEST_F(Cruising, AWreckIsMendedFortyUnitsAboveTheNearestRoadNode)
{
    dcVurnCruisingGame* mode = Drive();
    dcVurn_S* cab = mode->GetCab();
    ASSERT_NE(cab, nullptr);
    // The key of the wreck row is never sent, since that row takes the health branch below.
    const struct {
        const char* what;
        bool wreck;
        dcInputCode key;
    } cases[] = {{"wrecked", true, dcInputNone}, {"recovery key", false, vurntest::kActionKey}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both rows start from the same place, so the second can't pass merely by staying where
        // the first row left the cab.
        cab->MoveTo({130.0f, 0.0f, 260.0f});
        // Looked up before the drop, because the drop moves the cab and the search starts from its
        // position.
        const int32_t nearest = dcGetRoadGraph().FindNearestNode(cab->GetPosition(), false, false);
        ASSERT_GE(nearest, 0);
        const dcVector3 node = Road(nearest);
        if (c.wreck) {
            cab->health = 0.0f;
            // One step of 1/75 s has to be enough for both the mending and the move.
            Update(mode, 1.0f / 75.0f);
            EXPECT_EQ(cab->health, cab->maxHealth);
        } else {
            Input(mode, {c.key});
        }
        EXPECT_TRUE(SameXZ(cab->GetPosition(), node));
        EXPECT_NEAR(cab->GetPosition().y, node.y + dcVurnCruisingGame::kDropHeight + Lift(cab->GetCarType()), 0.5f);
    }
}

TEST_F(Cruising, WithoutRoadsAWreckIsMendedWhereItStands)
{
    dcVurnCruisingGame* mode = Drive();
    dcVurn_S* cab = mode->GetCab();
    cab->MoveTo({130.0f, 0.0f, 260.0f});
    const dcVector3 before = cab->GetPosition();
    // Named so that it lasts to the end of the test and covers both the key and the wreck; it
    // comes after Drive(), which loads the mode with the roads in place.
    const vurntest::WithoutRoads noRoads;
    Input(mode, {vurntest::kActionKey});
    EXPECT_TRUE(SameXZ(cab->GetPosition(), before, 0.01f));
    cab->health = 0.0f;
    Update(mode, 1.0f / 75.0f);
    EXPECT_EQ(cab->health, cab->maxHealth);
    EXPECT_TRUE(SameXZ(cab->GetPosition(), before, 0.01f));
}

} // namespace
