// The game-mode base: its class identity and flags, and the game layer
// reaching it, with its damage switch deciding whether the world collision
// deals damage.
#include "engine/core/dcClassInfo.h"
#include "game/modes/dcGame.h"
#include "game/layer/dcGameLayer.h"
#include "tests/game/CollisionKit.h"
#include "tests/game/GameTestKit.h"

#include <gtest/gtest.h>

namespace {

TEST(Game, IdentityAndFlags)
{
    dcGame game;
    EXPECT_STREQ(game.GetClassName().c_str(), "dcGame");
    EXPECT_EQ(game.GetClassId(), dcHashName("dcGame"));
    EXPECT_EQ(game.started, 0);
    EXPECT_EQ(game.inputLock, 0);
    EXPECT_EQ(game.damageSwitch, 1);
}

class GameInTheLayer : public gametest::GameTest {};

TEST_F(GameInTheLayer, ItsDamageSwitchGatesTheWorldsDamage)
{
    EXPECT_EQ(dcGetGameMode(), nullptr);
    dcGame mode;
    game->SetGame(&mode);
    EXPECT_EQ(dcGetGameMode(), &mode);
    EXPECT_EQ(dcGetGameMode()->GetClassId(), dcHashName("dcGame"));

    gametest::CollisionRig rig(World());
    rig.AddGround(-100.0f, -100.0f, 100.0f, 100.0f, 0.0f);
    rig.BuildMesh();
    dcGame owner; // any entity will do as the box's owner
    Scene()->Add(&owner);
    rig.DropBox({0.0f, 4.9f, 0.0f}, 0x08, &owner);
    rig.Simulate();
    EXPECT_EQ(rig.Collision().Hits().size(), 1u);
    rig.Collision().SendDamage();
    mode.damageSwitch = 0;
    rig.Simulate();
    EXPECT_TRUE(rig.Collision().Hits().empty());
    Scene()->Remove(&owner);
    game->SetGame(nullptr);
}

} // namespace
