// The weapon stand-ins: per-class pools of the live effects, which stand on
// the world's list of things drawn after the particles while they run, and
// the pick-up a kind letter makes. (Explosions have tests of their own.)
#include "game/weapons/dcBonus.h"
#include "game/weapons/dcWeaponEffect.h"
#include "tests/game/GameTestKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class WeaponTest : public gametest::GameTest {};

// One kind's pool through the operations the game uses.
template <typename T>
void PoolRoundTrip(dcWorld& world)
{
    T::ReleaseAll();
    const int32_t pooled = T::PooledCount();
    T* a = T::Create();
    T* b = T::Create();
    EXPECT_EQ(T::LiveCount(), 2);
    EXPECT_TRUE(a->IsRunning());
    EXPECT_EQ(world.Renderables(), (std::vector<dcWorldRenderable*>{a, b}));
    // Given back at the end, taken from the front: the pool's older ones
    // come first.
    a->Finish();
    EXPECT_FALSE(a->IsRunning());
    EXPECT_EQ(world.Renderables(), (std::vector<dcWorldRenderable*>{b}));
    EXPECT_EQ(T::PooledCount(), pooled + 1);
    T* c = T::Create();
    if (pooled == 0) {
        EXPECT_EQ(c, a);
    }
    T::ReleaseAll();
    EXPECT_EQ(T::LiveCount(), 0);
    EXPECT_EQ(T::PooledCount(), pooled + 2);
    EXPECT_TRUE(world.Renderables().empty());
    (void)c;
}

TEST_F(WeaponTest, LiveEffectsStandOnTheWorldsListWhileTheyRun)
{
    PoolRoundTrip<dcRocketProjectile>(World());
    PoolRoundTrip<dcHomingMissile>(World());
    PoolRoundTrip<dcFlameThrowerFlame>(World());

    // The world calls each with the camera; the list drops the first equal
    // entry and keeps the order.
    dcHomingMissile* e = dcHomingMissile::Create();
    dcRocketProjectile* r = dcRocketProjectile::Create();
    World().AddRenderable(e);
    EXPECT_EQ(World().Renderables(), (std::vector<dcWorldRenderable*>{e, r, e}));
    World().RemoveRenderable(e);
    EXPECT_EQ(World().Renderables(), (std::vector<dcWorldRenderable*>{r, e}));
    for (dcWorldRenderable* w : World().Renderables())
        w->Render(&camera);
    EXPECT_EQ(e->renders, 1);
    dcHomingMissile::ReleaseAll();
    dcRocketProjectile::ReleaseAll();
    EXPECT_TRUE(World().Renderables().empty());
}

TEST_F(WeaponTest, ThePickUpAKindLetterMakes)
{
    dcDynamicObject stand;
    struct Case {
        char kind;
        const char* made;
    };
    const Case cases[] = {
        {'A', "dcRepairBonus"}, {'B', "dcGravityBonus"}, {'C', "dcCashBonus"}, {'D', "dcBrakeBonus"},
        {'E', "dcJumpBonus"},   {'F', "dcBoostBonus"},   {'G', "dcRockBonus"}, {'H', "dcRockBonus"},
        {'I', "dcFatBonus"},    {'J', "dcRocketBonus"},  {'Z', "dcRockBonus"}, {'\0', "dcRockBonus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<dcBonus> bonus(dcCreateBonus(c.kind, &stand));
        EXPECT_STREQ(bonus->GetClassName().c_str(), c.made);
        EXPECT_EQ(bonus->GetStand(), &stand);
        EXPECT_TRUE(Scene()->Add(bonus.get()));
        Scene()->Remove(bonus.get());
    }
}

} // namespace
