// What a car fired outlives the car: grenades, the flamer's damage spheres
// and chain-gun bullets still in the world when their car is deleted go on
// to explode, burn and hit, blaming nobody and never reading the car. And
// the flamer's first burst leaves from the car that fires it. A weapon's
// hold on a car lets go when the car leaves its scene or the scene goes.
#include "engine/core/dcScene.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "game/vehicles/dcCarType.h"
#include "game/weapons/dcBullet.h"
#include "game/weapons/dcCarFlamer.h"
#include "game/weapons/dcCarGrenade.h"
#include "game/weapons/dcCarMiniGun.h"
#include "game/weapons/dcExplosion.h"
#include "game/weapons/dcGrenadeProjectile.h"
#include "game/services/dcDamageMessage.h"
#include "tests/game/weapons/WeaponKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using gametest::Distance;
using gametest::kWeaponStep;

// A still box that belongs to an entity and notes every damage it is sent
// and who was blamed.
class OwnerWitness : public dcEntity {
    DC_DECLARE_ENTITY(OwnerWitness);

public:
    OwnerWitness(const dcVector3& at, const dcVector3& half) : box(half)
    {
        DC_MESSAGE(dcMsgDamage, OnDamage);
        box.SetOwner(this);
        box.SetCategoryBits(dcCar::kChassisCategory);
        box.SetPosition(at);
    }
    void OnDamage(dcDamageMessage* damage, int32_t size, int32_t)
    {
        if (size == static_cast<int32_t>(sizeof(dcDamageMessage)))
            sources.push_back(damage->source);
    }
    dcPhysicsBox box;
    std::vector<dcEntity*> sources;
};

} // namespace

DC_DEFINE_ENTITY(OwnerWitness, dcEntity)

namespace {

class WeaponOwners : public gametest::WeaponCityTest {
protected:
    void SetUp() override
    {
        WeaponCityTest::SetUp();
        if (HasFatalFailure())
            return;
        car = MakeCar();
        StepFor(0.5f); // settled on its wheels
    }
    void TearDown() override
    {
        if (car)
            car->SetWeapon(nullptr);
        dcGrenadeProjectile::ReleaseAll();
        dcExplosion::ReleaseAll();
        WeaponCityTest::TearDown();
    }
    // One fixed step as the game runs it: the collision pass, the physics
    // step (flames, spheres, grenades), then the scene's update (the cars,
    // which step their weapons, and the bullets).
    void Step()
    {
        dcPhysicsWorld& physics = World().GetPhysicsWorld();
        physics.BeginStep();
        physics.Collide();
        float dt = kWeaponStep;
        physics.Step(dt);
        Scene()->Broadcast(dcMsgUpdate, &dt, sizeof(dt), 0);
    }
    void StepFor(float seconds)
    {
        for (int32_t i = 0; i < static_cast<int32_t>(std::lround(seconds / kWeaponStep)); ++i)
            Step();
    }
    // Steps until done, at most the seconds given; whether it got there.
    bool StepUntil(const std::function<bool()>& done, float seconds)
    {
        for (int32_t i = 0; i < static_cast<int32_t>(std::lround(seconds / kWeaponStep)) && !done(); ++i)
            Step();
        return done();
    }
    // The car leaves its scene and is deleted, as when its player leaves.
    void DeleteCar()
    {
        Scene()->DestroyById(car->GetInstanceId());
        Scene()->FlushDeletions();
        car = nullptr;
    }
    dcVector3 Muzzle() const
    {
        return car->GetPosition() + (car->GetCarType() ? car->GetCarType()->chaingunPoint : dcVector3Zero);
    }

    dcCar_S* car = nullptr;
};

TEST_F(WeaponOwners, WhatADeletedCarFiredStillActsAndBlamesNobody)
{
    enum Kind { kGrenades, kFlames, kBullets };
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {{"grenades", kGrenades}, {"flame spheres", kFlames}, {"bullets", kBullets}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!car) {
            car = MakeCar();
            StepFor(0.5f);
        }
        dcEntity* const shooter = car;
        const dcVector3 at = car->GetPosition();
        // Where each reaches: behind the car where the grenades land, beside
        // it across the flame's ring, ahead of the gun's muzzle.
        const dcVector3 place = c.kind == kGrenades ? at + dcVector3{0.0f, 0.0f, 40.0f}
                                : c.kind == kFlames ? at + dcVector3{60.0f, 0.0f, 0.0f}
                                                    : Muzzle() + dcVector3{0.0f, 0.0f, -60.0f};
        const dcVector3 half = c.kind == kFlames ? dcVector3{30.0f, 30.0f, 30.0f} : dcVector3{10.0f, 10.0f, 5.0f};
        OwnerWitness witness(place, half);
        Scene()->Add(&witness);
        witness.box.AddToWorld(&World().GetPhysicsWorld());

        std::function<bool()> resolved;
        if (c.kind == kGrenades) {
            auto* launcher = static_cast<dcCarGrenade*>(dcGiveWeaponByCode(car, dcCarWeapon::kGrenade));
            ASSERT_NE(launcher, nullptr);
            launcher->Throw(1.0f);
            ASSERT_EQ(dcGrenadeProjectile::LiveCount(), 3);
            Step();
            for (dcGrenadeProjectile* g : dcGrenadeProjectile::Active())
                EXPECT_EQ(g->Owner(), car->GetSpace());
            resolved = [] { return dcGrenadeProjectile::LiveCount() == 0 && dcExplosion::LiveCount() == 0; };
        } else if (c.kind == kFlames) {
            auto* flamer = static_cast<dcCarFlamer*>(dcGiveWeaponByCode(car, dcCarWeapon::kFlamer));
            ASSERT_NE(flamer, nullptr);
            flamer->Fire();
            ASSERT_TRUE(StepUntil([&] { return !witness.sources.empty(); }, 1.0f));
            EXPECT_EQ(witness.sources.back(), shooter) << "blamed on the car while it lives";
            StepFor(0.1f);
            resolved = [flamer] { return !flamer->Flame().IsStepping(); };
        } else {
            auto* gun = static_cast<dcCarMiniGun*>(dcGiveWeaponByCode(car, dcCarWeapon::kMiniGun));
            ASSERT_NE(gun, nullptr);
            gun->Input(true, true, false, false);
            // Hit once while the car lives, then a step that fired bullets
            // which resolve only in the next update.
            int64_t fired = gun->bulletsFired;
            bool freshShots = false;
            for (int32_t i = 0; i < 300 && (witness.sources.empty() || !freshShots); ++i) {
                fired = gun->bulletsFired;
                Step();
                freshShots = gun->bulletsFired > fired;
            }
            ASSERT_FALSE(witness.sources.empty());
            ASSERT_TRUE(freshShots);
            EXPECT_EQ(witness.sources.back(), shooter) << "blamed on the car while it lives";
            resolved = [] { return dcBullet::LiveCount() == 0; };
        }
        const size_t before = witness.sources.size();
        DeleteCar();
        ASSERT_TRUE(StepUntil(resolved, 3.0f));
        ASSERT_GT(witness.sources.size(), before) << "what it fired still reached the witness";
        for (size_t i = before; i < witness.sources.size(); ++i)
            EXPECT_EQ(witness.sources[i], nullptr) << "nobody is blamed once the car has gone";
        witness.box.RemoveFromWorld(&World().GetPhysicsWorld());
        Scene()->Remove(&witness);
    }
}

// A new flamer and one the last car dropped both burst first from the car
// that fires them: 21 particles and 7 spheres, all a step's flight from it.
TEST_F(WeaponOwners, TheFlamersFirstBurstLeavesFromTheCarThatFiresIt)
{
    dcCar_S* second = MakeCar({0.0f, 300.0f, 0.0f});
    second->SetFrozen(true);
    dcCarFlamer* first = nullptr;
    const struct {
        const char* name;
        dcCar_S* shooter;
    } cases[] = {{"a new flamer", car}, {"one the last car dropped", second}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* flamer = static_cast<dcCarFlamer*>(dcGiveWeaponByCode(c.shooter, dcCarWeapon::kFlamer));
        ASSERT_NE(flamer, nullptr);
        if (first) {
            EXPECT_EQ(flamer, first) << "the one the first car dropped";
        }
        first = flamer;
        const dcVector3 at = c.shooter->GetPosition();
        flamer->Fire();
        Step();
        const dcFlameThrower& flame = flamer->Flame();
        ASSERT_EQ(flame.Particles().size(), 21u);
        ASSERT_EQ(flame.Spheres().size(), 7u);
        // One step at 500 units a second carries them less than 7 units.
        for (const dcFlameParticle* p : flame.Particles())
            EXPECT_LT(Distance(p->position, at), 10.0f);
        for (const dcFlameSphere* s : flame.Spheres())
            EXPECT_LT(Distance(s->GetPosition(), at), 10.0f);
        c.shooter->SetWeapon(nullptr);
        ASSERT_TRUE(StepUntil([&] { return !flame.IsStepping(); }, 2.0f));
    }
}

// A hold never asks a scene that has gone: the entity it held is let go
// with its scene, followed into the scene its entities move to (as a
// network game's scene takes over the last one's), and let go once it
// leaves, even if it comes back under the same id.
TEST(WeaponTargetHold, FollowsItsEntityAcrossScenesAndNeverAsksOneThatHasGone)
{
    OwnerWitness entity({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    {
        auto* scene = new dcClientScene;
        ASSERT_TRUE(scene->Add(&entity));
        const dcWeaponTarget hold = dcWeaponTarget::Of(&entity.box);
        EXPECT_EQ(hold.Get(), &entity.box);
        EXPECT_EQ(hold.Entity(), &entity);
        delete scene;
        EXPECT_EQ(hold.Get(), nullptr);
        EXPECT_EQ(hold.Entity(), nullptr);
    }
    auto* first = new dcClientScene;
    auto* second = new dcServerScene;
    ASSERT_TRUE(first->Add(&entity));
    const int32_t id = entity.GetInstanceId();
    const dcWeaponTarget hold = dcWeaponTarget::Of(&entity.box);
    first->MoveAllTo(second);
    delete first;
    ASSERT_EQ(entity.GetScene(), second);
    EXPECT_EQ(hold.Get(), &entity.box) << "moved, not gone";
    second->Remove(&entity);
    EXPECT_EQ(hold.Get(), nullptr);
    ASSERT_TRUE(second->AddWithId(&entity, id));
    EXPECT_EQ(hold.Get(), nullptr) << "back under its id, but a new stay";
    EXPECT_EQ(dcWeaponTarget::Of(&entity.box).Get(), &entity.box);
    second->Remove(&entity);
    delete second;
}

} // namespace
