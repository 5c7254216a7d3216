// The world collision on a fixture mesh: impact damage from the forces of a
// box resting on it, one record per pressing geometry and step, nothing
// while the game's damage switch is off; the floor that catches cars falling
// through a hole; the ground probe over a wall and a road; street lights,
// their pools and the crowding rule.
#include "engine/core/dcEntity.h"
#include "engine/core/dcScene.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsJoint.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/services/dcDamageMessage.h"
#include "game/particles/dcDecal.h"
#include "game/world/dcDynamicObject.h"
#include "game/services/dcGameMode.h"
#include "game/world/dcGroundProbe.h"
#include "game/particles/dcParticle.h"
#include "game/world/dcStreetLight.h"
#include "game/world/dcWorldCollision.h"
#include "tests/game/CollisionKit.h"
#include "tests/game/GameTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// The game mode as the world sees it.
class TestGameMode : public dcGameMode {
    DC_DECLARE_ENTITY(TestGameMode);

public:
    TestGameMode() = default;
};
DC_DEFINE_ENTITY(TestGameMode, dcEntity)

// Keeps the damage it is dealt.
class DamageTaker : public dcEntity {
    DC_DECLARE_ENTITY(DamageTaker);

public:
    DamageTaker() { DC_MESSAGE(dcMsgDamage, OnDamage); }
    void OnDamage(dcDamageMessage* message) { taken.push_back(*message); }
    std::vector<dcDamageMessage> taken;
};
DC_DEFINE_ENTITY(DamageTaker, dcEntity)

namespace {

constexpr float kStep = gametest::CollisionRig::kStep;
constexpr float kMass = gametest::CollisionRig::kMass;

class WorldCollision : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        game->SetGame(&mode);
        rig = std::make_unique<gametest::CollisionRig>(World());
    }
    void TearDown() override
    {
        rig.reset();
        GameTest::TearDown();
    }

    dcWorldCollision& Collision() { return World().GetCollision(); }
    void AddGround(float x0, float z0, float x1, float z1, float y) { rig->AddGround(x0, z0, x1, z1, y); }
    void BuildMesh() { rig->BuildMesh(); }
    dcPhysicsBody* DropBox(const dcVector3& at, uint32_t category, dcEntity* owner)
    {
        return rig->DropBox(at, category, owner);
    }
    void Step() { rig->Step(); }

    TestGameMode mode;
    std::unique_ptr<gametest::CollisionRig> rig;
};

TEST_F(WorldCollision, TheMeshAndTheFloor)
{
    EXPECT_EQ(Collision().GetCategoryBits(), 1u);
    EXPECT_EQ(Collision().GetCollideBits(), 0u);
    EXPECT_EQ(Collision().GetFloor().GetCategoryBits(), 0x11u);
    EXPECT_EQ(Collision().GetFloor().GetCollideBits(), 0x200u);
    ASSERT_NE(Collision().GetCollisionHandler(), nullptr);
    EXPECT_EQ(Collision().GetCollisionHandler()->GetFlags(), dcCollisionHandler::kForceListener);
    EXPECT_EQ(Collision().GetFloor().GetCollisionHandler(), Collision().GetCollisionHandler());
    // The two never collide with each other, whichever asks.
    dcCollisionHandler* handler = Collision().GetCollisionHandler();
    EXPECT_TRUE(handler->Cull(&Collision(), &Collision().GetFloor()));
    EXPECT_TRUE(handler->Cull(&Collision().GetFloor(), &Collision()));
    dcPhysicsSphere other(1.0f);
    EXPECT_FALSE(handler->Cull(&Collision(), &other));
    EXPECT_FALSE(handler->Cull(&Collision().GetFloor(), &other));
}

TEST_F(WorldCollision, ABoxRestingOnTheMeshIsDamagedOncePerStep)
{
    AddGround(-100.0f, -100.0f, 100.0f, 100.0f, 0.0f);
    BuildMesh();
    DamageTaker taker;
    Scene()->Add(&taker);
    dcPhysicsBody* box = DropBox({0.0f, 5.5f, 0.0f}, 0x08, &taker);
    for (int32_t i = 0; i < 150; ++i)
        Step();
    ASSERT_NEAR(box->GetPosition().y, 5.0f, 0.5f) << "resting on the ground";

    // At rest the ground carries the box's weight: the summed force over a
    // step is m g, scaled by the step and 1/45000, then squared.
    const float f = kMass * 275.0f * kStep / 45000.0f;
    for (int32_t i = 0; i < 10; ++i) {
        taker.taken.clear();
        Step();
        ASSERT_EQ(taker.taken.size(), 1u) << "one record for all the box's contacts";
        const dcDamageMessage& d = taker.taken[0];
        EXPECT_EQ(d.damageClass, 3);
        EXPECT_EQ(d.cause, 13);
        EXPECT_EQ(d.source, nullptr);
        EXPECT_EQ(d.geometry, rig->geometries[0].get());
        EXPECT_NEAR(d.amount, f * f, 0.1f * f * f);
        EXPECT_TRUE(Collision().Hits().empty()) << "sent, then dropped";
    }

    // The switch off: no record, no message; switched on again, nothing
    // is left over from the steps before.
    mode.damageSwitch = 0;
    taker.taken.clear();
    for (int32_t i = 0; i < 5; ++i) {
        rig->Simulate();
        EXPECT_TRUE(Collision().Hits().empty());
        Collision().SendDamage();
    }
    EXPECT_TRUE(taker.taken.empty());
    mode.damageSwitch = 1;
    Collision().SendDamage();
    EXPECT_TRUE(taker.taken.empty());
    // Nor without a game at all.
    game->SetGame(nullptr);
    Step();
    EXPECT_TRUE(taker.taken.empty());
    game->SetGame(&mode);
    // An owner that has left the scene is not looked for.
    Scene()->Remove(&taker);
    Step();
    EXPECT_TRUE(taker.taken.empty());
}

TEST_F(WorldCollision, ForcesAddUpPerGeometry)
{
    AddGround(-100.0f, -100.0f, 100.0f, 100.0f, 0.0f);
    BuildMesh();
    DamageTaker taker;
    Scene()->Add(&taker);
    DamageTaker stranger; // in no scene
    DropBox({0.0f, 4.9f, 0.0f}, 0x08, &taker);
    DropBox({50.0f, 4.9f, 0.0f}, 0x08, &stranger);
    DropBox({-50.0f, 4.9f, 0.0f}, 0x08, nullptr);
    dcPhysicsWorld& physics = World().GetPhysicsWorld();
    physics.BeginStep();
    physics.Collide();
    // The joints of this pass, reported by hand: per geometry the forces
    // times the scale add up, each times 1/45000.
    dcPhysicsContactJoint* mine = nullptr;
    dcPhysicsContactJoint* theirs = nullptr;
    dcPhysicsContactJoint* nobodys = nullptr;
    for (int32_t i = 0; i < physics.GetUsedContactJoints(); ++i) {
        dcPhysicsContactJoint* joint = physics.GetContactJoint(i);
        dcPhysicsGeom* g = joint->GetBodyA()->GetGeom();
        (g == rig->geometries[0].get() ? mine : g == rig->geometries[1].get() ? theirs : nobodys) = joint;
    }
    ASSERT_TRUE(mine && theirs && nobodys);
    Collision().OnForce(mine, 0.5f, {45000.0f, 0.0f, 0.0f});
    Collision().OnForce(mine, 2.0f, {0.0f, 22500.0f, 0.0f});
    Collision().OnForce(theirs, 1.0f, {45000.0f, 0.0f, 0.0f});
    Collision().OnForce(nobodys, 1.0f, {45000.0f, 0.0f, 0.0f});
    Collision().OnForce(nullptr, 1.0f, {45000.0f, 0.0f, 0.0f});
    ASSERT_EQ(Collision().Hits().size(), 2u) << "a geometry without an owner is no record";
    EXPECT_EQ(Collision().Hits()[0].id, taker.GetInstanceId());
    EXPECT_EQ(Collision().Hits()[1].id, 0);
    physics.Step(kStep);
    taker.taken.clear();
    Collision().SendDamage();
    ASSERT_EQ(taker.taken.size(), 1u);
    // The step's own reports come on top of (0.5, 1.0, 0): |F|^2 is at
    // least 1.25 and the x part stays 0.5.
    EXPECT_GE(taker.taken[0].amount, 1.25f - 1e-4f);
    EXPECT_TRUE(stranger.taken.empty()) << "its owner is in no scene";
    EXPECT_TRUE(Collision().Hits().empty());
}

TEST_F(WorldCollision, ACarFallingThroughAHoleStopsOnTheFloor)
{
    // Ground on the left half; the right half is a hole.
    AddGround(-100.0f, -100.0f, 0.0f, 100.0f, 0.0f);
    BuildMesh();
    dcPhysicsBody* car = DropBox({50.0f, 20.0f, 0.0f}, 0x200, nullptr);
    // A body that tests nothing and is no car: neither mesh nor floor.
    dcPhysicsBody* loose = DropBox({60.0f, 20.0f, 40.0f}, 0x08, nullptr);
    rig->geometries.back()->SetCollideBits(0x08);
    dcPhysicsBody* parked = DropBox({-50.0f, 6.0f, 0.0f}, 0x200, nullptr);
    for (int32_t i = 0; i < 300; ++i)
        Step();
    EXPECT_NEAR(car->GetPosition().y, -360.0f + 5.0f, 0.5f) << "on the floor";
    EXPECT_LT(std::fabs(car->GetLinearVel().y), 5.0f);
    EXPECT_LT(loose->GetPosition().y, -1000.0f);
    EXPECT_NEAR(parked->GetPosition().y, 5.0f, 0.5f) << "on the ground";
}

TEST_F(WorldCollision, TheProbeLaysThePoolOnTheRoadUnderAWall)
{
    // The road at y = 0; above it a steep wall face crosses the probe's ray
    // at about y = 50 (its normal has a y of about 0.1).
    AddGround(-100.0f, -100.0f, 100.0f, 100.0f, 0.0f);
    dcArray<dcVector3>& v = Collision().Vertices();
    const int32_t w = v.Count();
    v.Add({-5.0f, 0.0f, -50.0f});
    v.Add({-5.0f, 0.0f, 50.0f});
    v.Add({5.0f, 100.0f, 0.0f});
    Collision().Triangles().Add({{w, w + 1, w + 2}, -1});
    BuildMesh();

    const struct {
        const char* what;
        dcVector3 from;
        bool hit;
        float y;
        float normalY;
    } cases[] = {
        {"over the wall and the road", {0.0f, 90.0f, 0.0f}, true, 1.6f, 1.0f},
        {"over the road alone", {50.0f, 90.0f, 0.0f}, true, 1.6f, 1.0f},
        {"the road beyond reach", {50.0f, 101.0f, 0.0f}, false, 0.0f, 0.0f},
        {"over nothing", {500.0f, 50.0f, 0.0f}, false, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dcGroundProbe probe;
        const dcGroundProbe::Result r = probe.Cast(World(), c.from);
        ASSERT_EQ(r.hit, c.hit);
        if (!c.hit)
            continue;
        EXPECT_NEAR(r.point.y, c.y, 1e-3f);
        EXPECT_NEAR(r.point.x, c.from.x, 1e-3f);
        EXPECT_NEAR(r.normal.y, c.normalY, 1e-4f);
    }

    // The street light's pool, laid where the probe landed: flat on the
    // road, 1.6 above it, up to 225 out to each side.
    auto prop = std::make_unique<dcDynamicObject>();
    prop->Place({0.0f, 98.0f, 4.0f}, dcQuaternionIdentity);
    auto* light = new dcStreetLight;
    light->AddHalo({0.0f, -8.0f, -4.0f});
    light->Attach(prop.get());
    const dcVector3 halo = light->HaloPosition(light->Halos()[0]);
    EXPECT_NEAR(halo.y, 90.0f, 1e-4f);
    EXPECT_NEAR(halo.z, 0.0f, 1e-4f);
    dcGroundProbe probe;
    const dcGroundProbe::Result r = probe.Cast(World(), halo);
    ASSERT_TRUE(r.hit);
    light->PlacePool(r.point, dcGroundProbe::GroundRotation(r.normal));
    ASSERT_TRUE(light->HasPool());
    for (const dcVector3& corner : light->GetPool().corners) {
        EXPECT_NEAR(corner.y, 1.6f, 1e-3f);
        EXPECT_GE(std::fabs(corner.x), 150.0f - 1e-3f);
        EXPECT_LE(std::fabs(corner.x), 225.0f + 1e-3f);
    }
    World().DynamicObjects().push_back(std::move(prop));
}

TEST(GroundRotation, RowsLayTheQuadInTheGroundsPlane)
{
    for (const dcVector3& n : {dcVector3{0.0f, 1.0f, 0.0f}, dcVec3Normalize({0.3f, 1.0f, -0.2f})}) {
        const dcMatrix m = dcGroundProbe::GroundRotation(n);
        EXPECT_NEAR(m(1, 0), n.x, 1e-6f);
        EXPECT_NEAR(m(1, 1), n.y, 1e-6f);
        EXPECT_NEAR(m(1, 2), n.z, 1e-6f);
        // Local x and z go along the ground.
        EXPECT_NEAR(dcVec3Dot(dcVec3TransformNormal({1, 0, 0}, m), n), 0.0f, 1e-5f);
        EXPECT_NEAR(dcVec3Dot(dcVec3TransformNormal({0, 0, 1}, m), n), 0.0f, 1e-5f);
        EXPECT_NEAR(m(0, 3) + m(1, 3) + m(2, 3) + m(3, 0) + m(3, 1) + m(3, 2), 0.0f, 1e-6f);
    }
}

class StreetLights : public gametest::GameTest {
protected:
    // A street light on a new prop at the point, its one halo lit.
    dcStreetLight* Light(const dcVector3& at)
    {
        auto prop = std::make_unique<dcDynamicObject>();
        prop->Place(at, dcQuaternionIdentity);
        prop->kind = 1;
        auto* light = new dcStreetLight;
        light->AddHalo({0.0f, -8.0f, -4.0f});
        light->Attach(prop.get());
        light->PlacePool(at, dcMatrixIdentity);
        World().DynamicObjects().push_back(std::move(prop));
        return light;
    }
};

TEST_F(StreetLights, CrowdedLightsLoseTheirPools)
{
    // Four lights within 75 units of each other have three neighbours each.
    std::vector<dcStreetLight*> lights;
    for (const dcVector3& at : {dcVector3{0, 0, 0}, {30, 0, 0}, {0, 0, 30}, {30, 0, 30}})
        lights.push_back(Light(at));
    dcStreetLight* far = Light({500.0f, 0.0f, 0.0f});
    dcStreetLight* edge = Light({-75.0f, 0.0f, 0.0f}); // exactly 75 from the first: no neighbour
    std::vector<dcStreetLight*> all = lights;
    all.push_back(far);
    all.push_back(edge);
    dcStreetLight::ThinOutPools(all);
    for (dcStreetLight* l : all)
        EXPECT_TRUE(l->HasPool());
    // A fifth among them takes away all five pools.
    lights.push_back(Light({15.0f, 0.0f, 15.0f}));
    all.push_back(lights.back());
    dcStreetLight::ThinOutPools(all);
    for (dcStreetLight* l : lights)
        EXPECT_FALSE(l->HasPool());
    EXPECT_TRUE(far->HasPool());
    EXPECT_TRUE(edge->HasPool());
}

TEST_F(StreetLights, WhatALightDraws)
{
    dcStreetLight* light = Light({0.0f, 20.0f, 0.0f});
    ASSERT_EQ(light->Halos().size(), 1u);
    dcParticle* halo = light->Halos()[0].particle;
    ASSERT_NE(halo, nullptr);
    // Seen one frame at a time, and gone into the fog with its street.
    EXPECT_EQ(halo->flags, dcParticle::kOneFrame | dcParticle::kFogged);
    EXPECT_NEAR(halo->position.y, 12.0f, 1e-4f);
    EXPECT_NEAR(halo->radius, std::sqrt(200.0f), 1e-3f) << "20 x 20 around its point";
    auto drawn = [&] {
        const bool lit = (halo->flags & dcParticle::kDraw) != 0;
        halo->flags = dcParticle::kOneFrame | dcParticle::kFogged;
        const int32_t pools = dcDecalBatch::Count();
        dcDecalBatch::Clear();
        return std::string(lit ? "halo" : "dark") + ", " + std::to_string(pools) + " pools";
    };
    dcDecalBatch::Clear();
    const struct {
        int32_t detail;
        const char* drawn;
    } details[] = {{0, "dark, 0 pools"}, {1, "dark, 0 pools"}, {2, "halo, 1 pools"}, {3, "halo, 1 pools"}};
    for (const auto& d : details) {
        dcGetConfig().effectsDetail = d.detail;
        light->Draw();
        EXPECT_EQ(drawn(), d.drawn) << "detail " << d.detail;
    }
    // The world has every prop's extensions draw once a frame.
    World().DrawExtensions();
    EXPECT_EQ(drawn(), "halo, 1 pools");
    // A knocked-over lamp goes out.
    WakeProp(World().DynamicObjects()[0].get());
    EXPECT_TRUE(light->IsDisabled());
    World().DrawExtensions();
    EXPECT_EQ(drawn(), "dark, 0 pools");
    light->Enable();
    World().DrawExtensions();
    EXPECT_EQ(drawn(), "halo, 1 pools");
    // The light goes with its prop, and its halo back to the emitter.
    const int32_t free = game->GetParticleEmitter().FreeCount();
    World().DynamicObjects().clear();
    EXPECT_EQ(game->GetParticleEmitter().FreeCount(), free + 1);
}

} // namespace

namespace {

TEST(ScaleDamage, EveryFactorIsAnEighthAndOutsideTheTableNothing)
{
    for (int32_t target = 0; target < 3; ++target)
        for (int32_t kind = 0; kind < 4; ++kind)
            EXPECT_FLOAT_EQ(dcScaleDamage(80.0f, kind, target), 10.0f) << target << " " << kind;
    const int32_t outside[][2] = {{-1, 2}, {4, 2}, {0, -1}, {0, 3}};
    for (const auto& c : outside)
        EXPECT_FLOAT_EQ(dcScaleDamage(80.0f, c[0], c[1]), 0.0f) << c[0] << " " << c[1];
    EXPECT_EQ(kDamageTargetCar, 2);
}

} // namespace
