// The missile, the rocket launcher and the air strike on the demo car in the
// demo city: the gives by type code, the single-shot weapons dropped in the
// step of their shot, the launcher's two salvos from the eight mounts and its
// cooldown, the air strike's point and its rockets' column and jitters, the
// missile's launch, and the lock: its timer in and out of the ray, the
// second button with nothing in sight, and targets whose entity has gone.
#include "engine/core/dcMatrix.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcScene.h"
#include "engine/physics/dcPhysicsBody.h"
#include "game/weapons/dcCarAirStrike.h"
#include "game/weapons/dcCarMissile.h"
#include "game/weapons/dcCarRocket.h"
#include "game/weapons/dcHomingMissile.h"
#include "game/weapons/dcRocketProjectile.h"
#include "tests/game/weapons/WeaponKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using gametest::Distance;
using gametest::kWeaponStep;

class CarWeapons : public gametest::WeaponCityTest {
protected:
    void SetUp() override
    {
        WeaponCityTest::SetUp();
        if (HasFatalFailure())
            return;
        car = MakeCar();
        ASSERT_NE(car->GetChassisGeometry(), nullptr);
    }
    void TearDown() override
    {
        dcRocketProjectile::ReleaseAll();
        dcHomingMissile::ReleaseAll();
        WeaponCityTest::TearDown();
    }
    // A second car, a target, off to the side.
    dcCar_S* Target(const dcVector3& offset)
    {
        dcCar_S* other = MakeCar(offset);
        return other;
    }
    void Destroy(dcCar* c)
    {
        Scene()->DestroyById(c->GetInstanceId());
        Scene()->FlushDeletions();
    }
    static dcVector3 Rotated(const dcVector3& v, const dcCar& c)
    {
        return dcVec3TransformNormal(v, dcQuatToMatrix(c.GetRotation()));
    }

    dcCar_S* car = nullptr;
};

TEST_F(CarWeapons, TheGivesByTypeCodeAndTheSingleShotsLeaveInTheStepOfTheirShot)
{
    const struct {
        int32_t code;
        const char* className;
        bool singleShot;
    } cases[] = {{3, "dcCarMissile", true}, {4, "dcCarRocket", false}, {5, "dcCarAirStrike", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        dcCarWeapon* w = dcGiveWeaponByCode(car, c.code);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(car->weapon, w);
        EXPECT_EQ(w->GetTypeCode(), c.code);
        EXPECT_EQ(std::string(w->GetClassName().c_str()), c.className);
        EXPECT_FLOAT_EQ(w->AmmoFraction(), 1.0f);
        StepCar(*car);
        EXPECT_EQ(car->weapon, w) << "kept while it has ammunition";
        w->Input(true, true, false, false);
        if (c.singleShot) {
            EXPECT_FLOAT_EQ(w->AmmoFraction(), 0.0f);
        } else {
            EXPECT_FLOAT_EQ(w->AmmoFraction(), 0.5f);
        }
        StepCar(*car);
        EXPECT_EQ(car->weapon == nullptr, c.singleShot);
        car->SetWeapon(nullptr);
        dcRocketProjectile::ReleaseAll();
        dcHomingMissile::ReleaseAll();
    }
}

TEST_F(CarWeapons, TheLauncherFiresTwoSalvosFromItsMountsAndIgnoresInputWhileItCools)
{
    car->SetRotation(dcQuaternion{0.0f, std::sin(0.4f), 0.0f, std::cos(0.4f)});
    dcCarRocket* launcher = dcGiveRocketLauncher(car);
    const struct {
        int32_t steps; // car steps before the input
        bool held;
        bool pressed;
        int32_t rockets; // in flight after it
    } script[] = {
        {0, true, true, 8},    // a salvo
        {1, true, false, 8},   // held: no repeat
        {30, true, true, 8},   // pressed again 0.4 s on: still cooling
        {40, false, false, 8}, // 0.93 s
        {6, true, true, 16},   // 1.01 s: the second salvo
        {80, true, true, 16},  // none left
    };
    for (const auto& s : script) {
        for (int32_t i = 0; i < s.steps; ++i)
            launcher->Update(kWeaponStep);
        const size_t before = dcRocketProjectile::Active().size();
        launcher->Input(s.held, s.pressed, false, false);
        ASSERT_EQ(dcRocketProjectile::Active().size(), static_cast<size_t>(s.rockets));
        if (dcRocketProjectile::Active().size() > before) {
            // The salvo leaves the eight mounts, turned with the car.
            for (int32_t i = 0; i < 8; ++i) {
                const dcRocketProjectile* r = dcRocketProjectile::Active()[before + static_cast<size_t>(i)];
                const dcCarMount& mount = demo->rocketMounts[i];
                EXPECT_LT(Distance(r->GetPosition(), car->GetPosition() + Rotated(mount.position, *car)), 0.05f);
                EXPECT_LT(Distance(r->GetDirection(), Rotated(mount.direction, *car)), 1e-3f);
                EXPECT_LT(Distance(r->GetHeading(), Rotated({0.0f, 0.0f, -1.0f}, *car)), 1e-3f);
                EXPECT_EQ(r->GetOwnerGeometry(), car->GetChassisGeometry());
            }
        }
    }
    EXPECT_EQ(launcher->RocketsLeft(), 0);
    StepCar(*car);
    EXPECT_EQ(car->weapon, nullptr);
}

TEST_F(CarWeapons, AWreckedCarFiresItsLastSalvoOnceAndHasNoneLeft)
{
    dcCarRocket* launcher = dcGiveRocketLauncher(car);
    launcher->Input(true, true, false, false);
    car->Kill(nullptr);
    ASSERT_EQ(car->health, 0.0f);
    StepCar(*car);
    EXPECT_EQ(dcRocketProjectile::Active().size(), 16u);
    EXPECT_EQ(car->weapon, nullptr);
    EXPECT_EQ(launcher->RocketsLeft(), 0);
}

TEST_F(CarWeapons, TheAirStrikeFallsOnTheLockedTargetOrTheCarsOwnPlaceTwoSecondsOn)
{
    dcCar_S* other = Target({120.0f, 0.0f, 0.0f});
    const struct {
        const char* name;
        dcCar* struck;
        bool lock;
    } cases[] = {{"nothing locked", car, false}, {"a target locked", other, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.struck->SetVelocity({30.0f, 0.0f, -40.0f});
        dcCarAirStrike* strike = dcGiveAirStrike(car);
        if (c.lock)
            strike->Lock().SetLocked(other->GetChassisGeometry());
        const dcPhysicsGeom* g = c.struck->GetChassisGeometry();
        const dcVector3 point = g->GetPosition() + g->GetBody()->GetLinearVel() * 2.0f;
        strike->Input(true, true, false, false);
        const auto& rockets = dcRocketProjectile::Active();
        ASSERT_EQ(rockets.size(), 15u);
        float jitterX[15];
        float jitterZ[15];
        for (int32_t i = 0; i < 15; ++i) {
            const dcRocketProjectile* r = rockets[static_cast<size_t>(i)];
            EXPECT_LT(Distance(r->GetPosition(), point + dcVector3{0.0f, 1000.0f + 10.0f * i, 0.0f}), 0.01f) << i;
            EXPECT_FLOAT_EQ(r->GetSpeed(), 0.0f);
            const dcVector3 d = r->GetDirection();
            jitterX[i] = -d.x / d.y;
            jitterZ[i] = -d.z / d.y;
            EXPECT_LE(std::fabs(jitterX[i]), 0.2f + 1e-5f);
        }
        // Rocket i's sideways jitter is rocket j's forward one where
        // 7 j mod 15 = i.
        for (int32_t j = 0; j < 15; ++j)
            EXPECT_NEAR(jitterZ[j], jitterX[(7 * j) % 15], 1e-5f) << j;
        StepCar(*car);
        EXPECT_EQ(car->weapon, nullptr);
        dcRocketProjectile::ReleaseAll();
        c.struck->SetVelocity(dcVector3Zero);
    }
}

TEST_F(CarWeapons, TheMissileLeavesItsMountAlongTheHeadingTiltedDown)
{
    car->SetRotation(dcQuaternion{0.0f, std::sin(-0.3f), 0.0f, std::cos(-0.3f)});
    dcCar_S* other = Target({0.0f, 0.0f, -200.0f});
    for (const bool lock : {false, true}) {
        SCOPED_TRACE(lock);
        dcCarMissile* weapon = dcGiveHomingMissile(car);
        if (lock)
            weapon->Lock().SetLocked(other->GetChassisGeometry());
        weapon->Input(true, true, false, false);
        ASSERT_EQ(dcHomingMissile::Active().size(), 1u);
        const dcHomingMissile* m = dcHomingMissile::Active()[0];
        EXPECT_LT(Distance(m->GetPosition(), car->GetPosition() + Rotated(demo->missilePos, *car)), 0.05f);
        EXPECT_LT(Distance(m->GetDirection(), Rotated(demo->missileDir, *car)), 1e-3f);
        EXPECT_LT(Distance(m->GetHeading(), Rotated(dcVec3Normalize({0.0f, -0.1f, -1.0f}), *car)), 1e-3f);
        EXPECT_EQ(m->GetTarget(), lock ? other->GetChassisGeometry() : nullptr);
        StepCar(*car);
        EXPECT_EQ(car->weapon, nullptr);
        dcHomingMissile::ReleaseAll();
    }
}

TEST_F(CarWeapons, ALockLastsTenSecondsOutOfTheRayAndTheSecondButtonDropsItAfterOne)
{
    dcCar_S* other = Target({150.0f, 0.0f, 0.0f});
    dcPhysicsGeom* target = other->GetChassisGeometry();
    dcCarAirStrike* strike = dcGiveAirStrike(car);
    dcWeaponLock& lock = strike->Lock();
    // No physics runs: the ray touches nothing unless a step says so.
    lock.SetLocked(target);
    for (int32_t i = 0; i < 740; ++i)
        StepCar(*car);
    EXPECT_EQ(lock.Locked(), target) << "9.87 s out of the ray";
    // Back in the ray for a second: the timer runs down, not below 0.
    for (int32_t i = 0; i < 75; ++i) {
        lock.Ray().current = dcWeaponTarget::Of(target);
        lock.Ray().sinceTouch = 0.0f;
        StepCar(*car);
    }
    EXPECT_NEAR(lock.Timer(), 9.87f - 1.0f, 0.05f);
    for (int32_t i = 0; i < 2000 && lock.Timer() > 0.0f; ++i) {
        lock.Ray().current = dcWeaponTarget::Of(target);
        lock.Ray().sinceTouch = 0.0f;
        StepCar(*car);
    }
    EXPECT_EQ(lock.Timer(), 0.0f);
    lock.Ray().current.Clear();
    for (int32_t i = 0; i < 760; ++i)
        StepCar(*car);
    EXPECT_EQ(lock.Locked(), nullptr) << "more than 10 s out of the ray";

    // The second button with nothing in sight: kept within a second of
    // leaving the ray, dropped after it.
    const struct {
        int32_t steps;
        bool kept;
    } cases[] = {{70, true}, {80, false}};
    for (const auto& c : cases) {
        lock.SetLocked(target);
        for (int32_t i = 0; i < c.steps; ++i)
            StepCar(*car);
        strike->Input(false, false, false, true);
        EXPECT_EQ(lock.Locked() != nullptr, c.kept) << c.steps;
    }
    // With something in sight the second button locks on to it.
    lock.Ray().current = dcWeaponTarget::Of(target);
    lock.Ray().sinceTouch = 0.0f;
    strike->Input(false, false, false, true);
    EXPECT_EQ(lock.Locked(), target);
    EXPECT_EQ(lock.Timer(), 0.0f);
}

TEST_F(CarWeapons, ATargetWhoseEntityHasGoneIsLetGoAndNeverRead)
{
    const struct {
        const char* name;
        bool locked; // locked, or only touched by the ray
        bool missile;
    } cases[] = {
        {"air strike, locked", true, false},
        {"air strike, in the ray", false, false},
        {"missile, locked", true, true},
        {"missile, in the ray", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dcCar_S* other = Target({0.0f, 0.0f, -150.0f});
        dcCarWeapon* w = c.missile ? static_cast<dcCarWeapon*>(dcGiveHomingMissile(car))
                                   : static_cast<dcCarWeapon*>(dcGiveAirStrike(car));
        dcWeaponLock& lock = c.missile ? static_cast<dcCarMissile*>(w)->Lock() : static_cast<dcCarAirStrike*>(w)->Lock();
        if (c.locked)
            lock.SetLocked(other->GetChassisGeometry());
        lock.Ray().current = dcWeaponTarget::Of(other->GetChassisGeometry());
        lock.Ray().target = other->GetChassisGeometry();
        lock.Ray().sinceTouch = 0.0f;
        Destroy(other);
        // The second button within the ray's quarter second, a step, a shot.
        w->Input(false, false, false, true);
        EXPECT_EQ(lock.Locked(), nullptr);
        StepCar(*car);
        EXPECT_EQ(lock.Locked(), nullptr);
        EXPECT_EQ(lock.Ray().CurrentTarget(), nullptr);
        w->Input(true, true, false, false);
        if (c.missile) {
            ASSERT_EQ(dcHomingMissile::Active().size(), 1u);
            EXPECT_EQ(dcHomingMissile::Active()[0]->GetTarget(), nullptr);
        } else {
            ASSERT_EQ(dcRocketProjectile::Active().size(), 15u);
            // Struck at its own car instead.
            EXPECT_LT(Distance(dcRocketProjectile::Active()[0]->GetPosition(),
                               car->GetChassisGeometry()->GetPosition() + dcVector3{0.0f, 1000.0f, 0.0f}),
                      1.0f);
        }
        StepCar(*car);
        dcRocketProjectile::ReleaseAll();
        dcHomingMissile::ReleaseAll();
    }
}

} // namespace
