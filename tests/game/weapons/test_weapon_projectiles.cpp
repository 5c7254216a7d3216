// Rockets and homing missiles in the game layer's world over a real
// collision pass: what each passes through and what it hits (pedestrians
// stop missiles, not rockets; neither hits its launcher), the rocket's start
// from rest, its wobble that turns vertical only at 4 s of life or less,
// its end in mid-air, one explosion sound for explosions within 0.25 s; the
// missile's flight along its heading for 10 s, its homing, and a target
// whose entity goes while it flies.
#include "engine/core/dcEntity.h"
#include "engine/core/dcScene.h"
#include "game/weapons/dcExplosion.h"
#include "game/weapons/dcHomingMissile.h"
#include "game/weapons/dcRocketProjectile.h"
#include "game/weapons/dcWeaponGive.h"
#include "game/weapons/dcWeaponSounds.h"
#include "game/services/dcDamageMessage.h"
#include "tests/game/CollisionKit.h"
#include "tests/game/GameTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// Keeps the damage it is dealt.
class ProjectileVictim : public dcEntity {
    DC_DECLARE_ENTITY(ProjectileVictim);

public:
    ProjectileVictim() { DC_MESSAGE(dcMsgDamage, OnDamage); }
    void OnDamage(dcDamageMessage* message, int32_t size, int32_t)
    {
        if (size == static_cast<int32_t>(sizeof(dcDamageMessage)))
            taken.push_back(*message);
    }
    std::vector<dcDamageMessage> taken;
};
DC_DEFINE_ENTITY(ProjectileVictim, dcEntity)

namespace {

constexpr float kStep = gametest::CollisionRig::kStep;
constexpr uint32_t kPedestrian = 0x1004;
constexpr uint32_t kCar = 0x204;
const dcVector3 kAhead = {0.0f, 0.0f, -1.0f};

class Projectiles : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        rig = std::make_unique<gametest::CollisionRig>(World());
        rig->AddGround(-5000.0f, -5000.0f, 5000.0f, 5000.0f, 0.0f);
        rig->BuildMesh();
        dcRocketSoundCooldown = -1.0f;
    }
    void TearDown() override
    {
        dcRocketProjectile::Shutdown();
        dcHomingMissile::Shutdown();
        dcExplosion::Shutdown();
        for (auto& v : victims)
            if (v->GetScene())
                Scene()->Remove(v.get());
        rig.reset();
        GameTest::TearDown();
    }

    // A box of a victim in the scene, standing in the air at the point.
    ProjectileVictim* Victim(const dcVector3& at, uint32_t category)
    {
        victims.push_back(std::make_unique<ProjectileVictim>());
        ProjectileVictim* v = victims.back().get();
        EXPECT_TRUE(Scene()->Add(v));
        rig->geometries.push_back(std::make_unique<dcPhysicsBox>(dcVector3{10.0f, 10.0f, 10.0f}));
        dcPhysicsBox* box = rig->geometries.back().get();
        box->SetCategoryBits(category);
        box->SetCollideBits(1);
        box->SetOwner(v);
        box->SetPosition(at);
        box->AddToWorld(&World().GetPhysicsWorld());
        return v;
    }
    void Steps(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            rig->Simulate();
    }

    std::unique_ptr<gametest::CollisionRig> rig;
    std::vector<std::unique_ptr<ProjectileVictim>> victims;
};

TEST_F(Projectiles, RocketsFlyThroughPedestriansMissilesHitThemNeitherHitsItsLauncher)
{
    struct Case {
        const char* name;
        bool missile;
        uint32_t category;
        bool launcher; // the box is the projectile's own launcher
        float damage;  // 0: flies through
        int32_t cause;
    };
    const Case cases[] = {
        {"rocket, pedestrian", false, kPedestrian, false, 0.0f, 0},
        {"rocket, car", false, kCar, false, 50.0f, dcDamageMessage::kCauseRocket},
        {"rocket, its launcher", false, kCar, true, 0.0f, 0},
        {"missile, pedestrian", true, kPedestrian, false, 500.0f, dcDamageMessage::kCauseMissile},
        {"missile, car", true, kCar, false, 500.0f, dcDamageMessage::kCauseMissile},
        {"missile, its launcher", true, kCar, true, 0.0f, 0},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x += 200.0f;
        ProjectileVictim* victim = Victim({x, 300.0f, -60.0f}, c.category);
        dcPhysicsGeom* box = rig->geometries.back().get();
        dcPhysicsGeom* owner = c.launcher ? box : nullptr;
        const dcVector3 from = {x, 300.0f, 0.0f};
        dcWeaponProjectile* p = c.missile
            ? static_cast<dcWeaponProjectile*>(dcHomingMissile::Spawn(owner, from, kAhead, kAhead, 900.0f, nullptr))
            : static_cast<dcWeaponProjectile*>(dcRocketProjectile::Spawn(owner, from, kAhead, kAhead, 900.0f, 0.5f));
        ASSERT_NE(p, nullptr);
        // Past the box in a quarter of a second.
        Steps(20);
        // The hit itself; the explosion's touches come on top.
        std::vector<dcDamageMessage> hits;
        for (const dcDamageMessage& d : victim->taken)
            if (d.cause == dcDamageMessage::kCauseRocket || d.cause == dcDamageMessage::kCauseMissile)
                hits.push_back(d);
        if (c.damage > 0.0f) {
            ASSERT_EQ(hits.size(), 1u);
            EXPECT_FLOAT_EQ(hits[0].amount, c.damage);
            EXPECT_EQ(hits[0].damageClass, dcDamageMessage::kImpact);
            EXPECT_EQ(hits[0].cause, c.cause);
            EXPECT_TRUE(dcRocketProjectile::Active().empty() && dcHomingMissile::Active().empty());
        } else {
            EXPECT_TRUE(hits.empty());
            EXPECT_LT(p->GetPosition().z, -100.0f) << "it flew on";
            EXPECT_FALSE(p->HasExploded());
        }
        dcRocketProjectile::ReleaseAll();
        dcHomingMissile::ReleaseAll();
        dcExplosion::ReleaseAll();
    }
}

TEST_F(Projectiles, ARocketStartsFromRestAndWobblesVerticallyOnlyAtFourSecondsOfLifeOrLess)
{
    for (const float phase : {0.1f, 0.5f, 37.9f}) {
        SCOPED_TRACE(phase);
        dcRocketProjectile* r =
            dcRocketProjectile::Spawn(nullptr, {0.0f, 3000.0f, 0.0f}, kAhead, kAhead, 0.0f, phase);
        ASSERT_NE(r, nullptr);
        const float life = r->GetLife();
        EXPECT_NEAR(life, 5.0f + (phase - std::floor(phase)) - 0.5f, 1e-4f);
        Steps(1);
        EXPECT_NEAR(r->GetSpeed(), 0.2f * kStep * 5000.0f, 1e-3f) << "picks up speed from rest";
        float t = kStep;
        bool vertical = false;
        while (r->GetLife() > 0.05f) {
            Steps(1);
            t += kStep;
            const bool moved = r->GetDirection().y != 0.0f;
            if (r->GetLife() > dcRocketProjectile::kVerticalWobbleLife + kStep) {
                ASSERT_FALSE(moved) << "at " << t << " s";
            }
            vertical = vertical || moved;
        }
        EXPECT_TRUE(vertical);
        EXPECT_GT(t, 0.5f);
        // Its life runs out in mid-air: it explodes there.
        const int32_t explosions = dcExplosion::LiveCount();
        const dcVector3 at = r->GetPosition();
        Steps(5);
        EXPECT_TRUE(dcRocketProjectile::Active().empty());
        ASSERT_EQ(dcExplosion::LiveCount(), explosions + 1);
        EXPECT_LT((dcExplosion::Active().back()->GetPosition() - at).Length(), 5000.0f * 6 * kStep);
        EXPECT_GT(dcExplosion::Active().back()->GetPosition().y, 1000.0f);
        dcExplosion::ReleaseAll();
    }
}

TEST_F(Projectiles, RocketExplosionsWithinAQuarterSecondMakeOneSound)
{
    const int32_t played = dcRocketProjectile::SoundsPlayed();
    // Eight rockets of one salvo with the same share of life end together.
    for (int32_t i = 0; i < 8; ++i)
        ASSERT_NE(dcRocketProjectile::Spawn(nullptr, {40.0f * i, 3000.0f, 0.0f}, kAhead, kAhead, 0.0f, 2.25f),
                  nullptr);
    while (!dcRocketProjectile::Active().empty())
        Steps(1);
    EXPECT_EQ(dcRocketProjectile::SoundsPlayed(), played + 1);
    // The game layer runs the cooldown down: after 0.25 s the next one
    // sounds again, before it not.
    for (const auto& [wait, sounds] : {std::pair{0.2f, 0}, std::pair{0.1f, 1}}) {
        dcRocketSoundCooldown -= wait;
        ASSERT_NE(dcRocketProjectile::Spawn(nullptr, {0.0f, 3000.0f, 0.0f}, kAhead, kAhead, 0.0f, 0.0f), nullptr);
        const int32_t before = dcRocketProjectile::SoundsPlayed();
        dcRocketProjectile::Active().back()->Explode({0.0f, 3000.0f, 0.0f});
        EXPECT_EQ(dcRocketProjectile::SoundsPlayed(), before + sounds) << wait;
        dcRocketProjectile::ReleaseAll();
    }
}

TEST_F(Projectiles, AMissileWithoutATargetTurnsToItsHeadingAndExplodesAfterTenSeconds)
{
    const dcVector3 heading = dcVec3Normalize({0.0f, -0.1f, -1.0f});
    dcHomingMissile* m =
        dcHomingMissile::Spawn(nullptr, {0.0f, 4000.0f, 0.0f}, dcVec3Normalize({0.0f, 1.0f, -1.0f}), heading, 0.0f,
                               nullptr);
    ASSERT_NE(m, nullptr);
    int32_t steps = 0;
    while (!dcHomingMissile::Active().empty() && steps < 2000) {
        Steps(1);
        ++steps;
        if (steps == 150) {
            EXPECT_GT(dcVec3Dot(m->GetDirection(), heading), 0.999f) << "it has turned to its heading";
        }
    }
    // 10 s of life, then the step that finds it below 0.
    EXPECT_NEAR(steps * kStep, dcHomingMissile::kLife, 2.0f * kStep);
    ASSERT_GE(dcExplosion::LiveCount(), 1);
    EXPECT_NEAR(dcExplosion::Active().back()->GetEndRadius(), 300.0f, 1e-3f);
}

TEST_F(Projectiles, AMissileHomesOnItsTargetAndLetsGoOfOneWhoseEntityHasGone)
{
    // Far off to the side: only homing brings it there.
    ProjectileVictim* victim = Victim({1500.0f, 300.0f, -1500.0f}, kCar);
    dcPhysicsGeom* box = rig->geometries.back().get();
    dcHomingMissile::Spawn(nullptr, {0.0f, 300.0f, 0.0f}, kAhead, kAhead, 500.0f, box);
    for (int32_t i = 0; i < 10 * 75 && victim->taken.empty(); ++i)
        Steps(1);
    ASSERT_FALSE(victim->taken.empty());
    EXPECT_EQ(victim->taken[0].cause, dcDamageMessage::kCauseMissile);

    // A second target whose entity leaves the scene during the flight.
    ProjectileVictim* gone = Victim({-1500.0f, 300.0f, -1500.0f}, kCar);
    dcHomingMissile* m =
        dcHomingMissile::Spawn(nullptr, {0.0f, 300.0f, 0.0f}, kAhead, kAhead, 500.0f, rig->geometries.back().get());
    Steps(5);
    EXPECT_EQ(m->GetTarget(), rig->geometries.back().get());
    Scene()->Remove(gone);
    // Its geometry goes with it.
    rig->geometries.back()->RemoveFromWorld(&World().GetPhysicsWorld());
    Steps(1);
    EXPECT_EQ(m->GetTarget(), nullptr);
    const dcVector3 d = m->GetDirection();
    Steps(30);
    EXPECT_GT(dcVec3Dot(m->GetDirection(), kAhead), dcVec3Dot(d, kAhead)) << "it turns back to its heading";
}

} // namespace
