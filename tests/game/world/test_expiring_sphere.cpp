// The expiring sphere: a sphere of radius 1 that hears all, in the game
// layer's physics world; without a lifetime it lives however many steps
// run; with one it leaves the world and the program-wide list, deleted,
// once the lifetime has run out; and it leaves the world when destroyed.
#include "engine/physics/dcPhysicsWorld.h"
#include "game/world/dcExpiringSphere.h"
#include "tests/game/GameTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class ExpiringSphere : public gametest::GameTest {
protected:
    dcPhysicsWorld& Physics() { return World().GetPhysicsWorld(); }
    void Steps(int32_t n, float dt)
    {
        for (int32_t i = 0; i < n; ++i)
            Physics().Step(dt);
    }
    static bool Listed(const dcExpiringSphere* s)
    {
        const auto& living = dcExpiringSphere::Living();
        return std::find(living.begin(), living.end(), s) != living.end();
    }
};

TEST_F(ExpiringSphere, WithoutALifetimeItNeverExpires)
{
    dcExpiringSphere sphere;
    EXPECT_EQ(sphere.GetRadius(), 1.0f);
    EXPECT_NE(sphere.GetFlags() & dcPhysicsGeom::kHearsAll, 0u);
    EXPECT_EQ(sphere.lifetime, -1.0f);
    EXPECT_EQ(sphere.GetWorld(), &Physics());
    Steps(10000, 1.0f);
    EXPECT_EQ(sphere.lifetime, -1.0f);
    EXPECT_EQ(sphere.GetWorld(), &Physics());
    EXPECT_FALSE(Listed(&sphere));
}

TEST_F(ExpiringSphere, WithALifetimeItGoesOnceItHasRunOut)
{
    const int32_t listeners = [&] {
        Physics().BeginStep();
        Physics().Step(0.0f);
        return Physics().GetStats().stepListeners;
    }();
    dcExpiringSphere* sphere = dcExpiringSphere::CreateWithLifetime(1.0f, &Physics());
    ASSERT_TRUE(Listed(sphere));
    Steps(4, 0.25f);
    EXPECT_TRUE(Listed(sphere)) << "at exactly 0 it is still there";
    EXPECT_EQ(sphere->lifetime, 0.0f);
    Steps(1, 0.25f);
    EXPECT_FALSE(Listed(sphere));
    Physics().BeginStep();
    Physics().Step(0.0f);
    EXPECT_EQ(Physics().GetStats().stepListeners, listeners) << "its listener left with it";
}

TEST_F(ExpiringSphere, AnEmbeddedSphereGivenALifetimeIsNotDeleted)
{
    dcExpiringSphere sphere;
    sphere.lifetime = 0.1f;
    Steps(3, 0.1f);
    EXPECT_EQ(sphere.lifetime, -1.0f) << "not made on its own: it only stops counting";
    EXPECT_EQ(sphere.GetWorld(), &Physics());
}

TEST_F(ExpiringSphere, WithoutAGameLayerItStandsInNoWorld)
{
    game.reset();
    dcExpiringSphere sphere;
    EXPECT_EQ(sphere.GetWorld(), nullptr);
}

} // namespace
