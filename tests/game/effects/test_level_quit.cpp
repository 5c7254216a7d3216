// A level quit a second after a grenade throw, with the game layer's
// effects: the layer's reset takes the rolling grenades back with the other
// projectiles, the thrower goes with the game, and the next level loaded
// into the same world plays on without a grenade of the last one going off.
#include "engine/core/dcScene.h"
#include "game/effects/dcGameEffectsSet.h"
#include "game/vehicles/dcCarNet.h"
#include "game/weapons/dcCarGrenade.h"
#include "game/weapons/dcDebris.h"
#include "game/weapons/dcExplosion.h"
#include "game/weapons/dcGrenadeProjectile.h"
#include "game/weapons/dcWeaponGive.h"
#include "tests/game/vehicles/DemoCarKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using gametest::S;

class LevelQuit : public gametest::DemoCityTest {
protected:
    void SetUp() override
    {
        dcExplosion::Shutdown();
        dcDebris::Shutdown();
        dcSetGameEffectsMaker(dcMakeGameEffects);
        DemoCityTest::SetUp();
    }
    void TearDown() override
    {
        if (Scene()) {
            for (int32_t id : cars)
                Scene()->DestroyById(id);
            Scene()->FlushDeletions();
        }
        DemoCityTest::TearDown();
        dcSetGameEffectsMaker(nullptr);
    }

    dcCar_S* Spawn(const dcVector3& at)
    {
        auto* car = new dcCar_S(demo);
        if (!car->SpawnAt(0, at, dcQuaternionIdentity, dcVector3Zero)) {
            delete car;
            return nullptr;
        }
        cars.push_back(car->GetInstanceId());
        return car;
    }
    // Frames of the world's fixed step, as the game layer runs it; the most
    // explosions seen at once.
    int32_t Run(int32_t steps)
    {
        int32_t most = 0;
        for (int32_t i = 0; i < steps; ++i) {
            World().Update(nullptr, 1.0f / 75.0f);
            most = std::max(most, dcExplosion::LiveCount());
        }
        return most;
    }

    std::vector<int32_t> cars;
};

TEST_F(LevelQuit, AQuitASecondAfterAThrowLeavesNoGrenadeToTheNextLevel)
{
    dcCar_S* thrower = Spawn(Road(1) + dcVector3{0.0f, 20.0f, 0.0f});
    ASSERT_NE(thrower, nullptr);
    const int32_t throwerId = thrower->GetInstanceId();
    Run(75);
    auto* launcher = static_cast<dcCarGrenade*>(dcGiveWeaponByCode(thrower, dcCarWeapon::kGrenade));
    ASSERT_NE(launcher, nullptr);
    launcher->Throw(5.0f);
    ASSERT_EQ(dcGrenadeProjectile::LiveCount(), 3);
    Run(75);
    ASSERT_EQ(dcGrenadeProjectile::LiveCount(), 3) << "still rolling a second on";

    // Quit: the game ends with the layer's reset, and its cars with it.
    game->Reset();
    Scene()->FlushDeletions();
    EXPECT_EQ(Scene()->Find(throwerId), nullptr);
    EXPECT_EQ(dcGrenadeProjectile::LiveCount(), 0);

    // The next level in the same world: loaded again, a new car, six
    // seconds of play, longer than the fuse was.
    World().SetFileName(S("Maps\\Test.DCW"));
    gametest::LoadDriver driver;
    driver.RunAll(World());
    ASSERT_TRUE(driver.Loaded());
    ASSERT_NE(Spawn(Road(0) + dcVector3{0.0f, 20.0f, 0.0f}), nullptr);
    EXPECT_EQ(Run(6 * 75), 0) << "nothing of the last level explodes in this one";
    EXPECT_EQ(dcGrenadeProjectile::LiveCount(), 0);
}

} // namespace
