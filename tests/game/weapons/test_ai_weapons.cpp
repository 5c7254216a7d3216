// The computer driver with the real weapons the car weapons install for it:
// a minigun pulled in bursts with rests between, whose bullets fly while the
// trigger is held, and a rocket launcher whose salvo leaves only at a target
// ahead and within reach.
#include "engine/core/dcMatrix.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "game/script/dcScriptMessages.h"
#include "game/vehicles/dcAIDriver.h"
#include "game/weapons/dcCarMiniGun.h"
#include "game/weapons/dcCarRocket.h"
#include "game/weapons/dcRocketProjectile.h"
#include "tests/game/LayerKit.h"
#include "tests/game/weapons/WeaponKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// A still target that answers the target query with its place and a box.
class ArmedQuarry : public dcEntity {
    DC_DECLARE_ENTITY(ArmedQuarry);

public:
    ArmedQuarry() { DC_MESSAGE(dcMsgTargetMessage, OnTarget); }
    dcHandled OnTarget(dcTargetInfo* reply, int32_t size, int32_t)
    {
        if (!reply || size < static_cast<int32_t>(sizeof(dcTargetInfo)))
            return dcHandled::No;
        reply->geometry = &box;
        reply->position = position;
        reply->velocity = dcVector3Zero;
        reply->a = 1000.0f;
        reply->b = 1000.0f;
        return dcHandled::Yes;
    }
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    dcPhysicsBox box{dcVector3{5.0f, 5.0f, 5.0f}};
};
DC_DEFINE_ENTITY(ArmedQuarry, dcEntity)

class AIArmed : public gametest::WeaponCityTest {
protected:
    void SetUp() override
    {
        WeaponCityTest::SetUp();
        if (HasFatalFailure())
            return;
        game->SetGame(&mode);
    }
    void TearDown() override
    {
        dcRocketProjectile::ReleaseAll();
        if (game)
            game->SetGame(nullptr);
        WeaponCityTest::TearDown();
    }

    // A demo car on the first road node under a computer driver with no
    // road to follow, chasing a quarry at the offset in the car's axes.
    dcAIDriver* Driven(const dcVector3& offset)
    {
        dcCar* car = MakeCar();
        auto* driver = new dcAIDriver;
        EXPECT_TRUE(Scene()->Add(driver));
        driver->AssignCar(car);
        driver->mode = 0;
        quarry = new ArmedQuarry;
        EXPECT_TRUE(Scene()->Add(quarry));
        driver->candidates = {quarry->GetInstanceId()};
        driver->currentNode = driver->nextNode = nullptr;
        Place(*car, offset);
        return driver;
    }
    void Place(const dcCar& car, const dcVector3& offset)
    {
        quarry->position = car.GetPosition() + dcVec3TransformNormal(offset, dcQuatToMatrix(car.GetRotation()));
    }
    // One 50 ms frame: the driver's step (its turn assist held off), then
    // the weapon's.
    void Frame(gametest::EngineFrames& frames, dcAIDriver& driver)
    {
        frames.Frame(50);
        driver.assistTimer = 100.0f;
        driver.Update(0.05f);
        if (dcCar* car = driver.GetCar(); car && car->weapon)
            car->weapon->Update(0.05f);
    }
    void Done(dcAIDriver* driver)
    {
        driver->Destroy();
        quarry->Destroy();
        Scene()->FlushDeletions();
    }

    layertest::TestGameMode mode;
    ArmedQuarry* quarry = nullptr;
};

TEST_F(AIArmed, ARealMinigunFiresInBurstsUnderThreeSecondsWithRestsBetween)
{
    dcAIDriver* driver = Driven({0.0f, 0.0f, -400.0f});
    dcCar* car = driver->GetCar();
    auto* gun = dynamic_cast<dcCarMiniGun*>(dcGiveWeaponMiniGun(car));
    ASSERT_NE(gun, nullptr);
    gametest::EngineFrames frames;
    // Per frame: the trigger, and the bullets fired by its end.
    std::vector<std::pair<bool, int64_t>> log;
    for (int32_t i = 0; i < 400; ++i) { // 20 s
        Place(*car, {0.0f, 0.0f, -400.0f});
        Frame(frames, *driver);
        log.push_back({gun->TriggerPulled(), gun->bulletsFired});
    }
    struct Run {
        bool pulled;
        size_t first, last;
    };
    std::vector<Run> runs;
    for (size_t i = 0; i < log.size(); ++i) {
        if (runs.empty() || runs.back().pulled != log[i].first)
            runs.push_back({log[i].first, i, i});
        runs.back().last = i;
    }
    int32_t bursts = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& run = runs[i];
        const int32_t ms = static_cast<int32_t>(run.last - run.first) * 50;
        if (run.pulled) {
            ++bursts;
            EXPECT_LT(ms, 3000) << "burst " << i;
            EXPECT_GT(log[run.last].second, run.first > 0 ? log[run.first - 1].second : 0) << "bullets in burst " << i;
        } else if (i > 0 && i + 1 < runs.size()) {
            EXPECT_NEAR(ms + 50, 3000, 100) << "rest " << i;
            // The barrels have run down by the rest's second half.
            const size_t half = (run.first + run.last) / 2;
            EXPECT_EQ(log[run.last].second, log[half].second) << "rest " << i;
        }
    }
    EXPECT_GE(bursts, 3);
    EXPECT_GT(gun->bulletsFired, 0);
    Done(driver);
}

TEST_F(AIArmed, ARealRocketLauncherFiresOneSalvoAtATargetAheadWithinReach)
{
    const struct {
        const char* what;
        dcVector3 offset; // in the car's axes; it drives toward -z
        int32_t salvos;
    } cases[] = {
        {"ahead", {100.0f, 0.0f, -1000.0f}, 1},
        {"aside", {900.0f, 0.0f, -800.0f}, 0},
        {"out of reach", {0.0f, 0.0f, -1600.0f}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dcAIDriver* driver = Driven(c.offset);
        dcCar* car = driver->GetCar();
        auto* launcher = dynamic_cast<dcCarRocket*>(dcGiveWeaponRocket(car));
        ASSERT_NE(launcher, nullptr);
        const int32_t before = launcher->RocketsLeft();
        gametest::EngineFrames frames;
        for (int32_t i = 0; i < 80; ++i) { // 4 s: one salvo after 3 s
            car->GetChassis()->SetLinearVel(dcVector3Zero);
            Place(*car, c.offset);
            Frame(frames, *driver);
        }
        EXPECT_EQ(before - launcher->RocketsLeft(), 8 * c.salvos);
        size_t flying = 0;
        for (dcRocketProjectile* r : dcRocketProjectile::Active())
            flying += r->GetOwnerGeometry() == car->GetChassisGeometry() ? 1 : 0;
        EXPECT_EQ(flying, static_cast<size_t>(8 * c.salvos));
        dcRocketProjectile::ReleaseAll();
        car->SetWeapon(nullptr);
        Done(driver);
    }
}

} // namespace
