// The script pedestrian: its commands, walking to a moving target, where it
// enters the scene, and its answers and listeners.
#include "engine/core/dcScene.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/render/dcSkeleton.h"
#include "game/population/dcScriptPed.h"
#include "game/vehicles/dcCar.h"
#include "tests/game/population/PedKit.h"

#include <gtest/gtest.h>

namespace pedtest {
DC_DEFINE_ENTITY(Beacon, dcEntity)
}

namespace {

using pedtest::Beacon;

class ScriptPed : public pedtest::PedTest {
protected:
    void SetUp() override
    {
        PedTest::SetUp();
        WriteTypes();
        ped = new dcScriptPed(dcPedTypes()[1].get());
        beacon = new Beacon;
        ASSERT_TRUE(Scene()->Add(beacon));
    }
    void TearDown() override
    {
        delete ped;
        delete beacon;
        PedTest::TearDown();
    }
    void Command(int32_t code, dcAnimation* clip = nullptr)
    {
        dcPedScriptMessage m{code, clip, 0.0f, 0.0f};
        ped->HandleMessage(dcMsgPedScript, &m, 1, 0);
    }
    static float FlatDistanceSq(const dcVector3& a, const dcVector3& b)
    {
        return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z);
    }
    dcScriptPed* ped = nullptr;
    Beacon* beacon = nullptr;
};

TEST_F(ScriptPed, CommandsSetTheirStatesAndOthersAreOnlyStored)
{
    ASSERT_TRUE(ped->Spawn({0.0f, 0.0f, 0.0f}, dcQuaternionIdentity, 0));
    EXPECT_EQ(ped->GetState(), dcSmartPed::kIdle) << "entering leaves it idle";
    struct Case {
        int32_t code;
        int32_t state;
    } cases[] = {{1, dcSmartPed::kWalk}, {2, dcSmartPed::kRun}, {4, dcSmartPed::kRun}, {5, dcSmartPed::kRun},
                 {6, dcSmartPed::kCower}, {0, dcSmartPed::kIdle}, {3, dcSmartPed::kHold}};
    for (const Case& c : cases) {
        Command(c.code);
        EXPECT_EQ(ped->scriptCode, c.code);
        EXPECT_EQ(ped->GetState(), c.state) << "command " << c.code;
    }
    // Held, it keeps its clip and does not move.
    dcAnimation* clip = dcPedTypes()[1]->GetClip(dcPedType::kPray);
    Command(3, clip);
    const dcVector3 before = ped->GetPosition();
    for (int32_t i = 0; i < 20; ++i)
        ped->Step(0.05f);
    EXPECT_EQ(ped->GetState(), dcSmartPed::kHold);
    EXPECT_EQ(ped->GetSkeleton()->GetCurrentAnimation(), clip);
    EXPECT_FLOAT_EQ(FlatDistanceSq(before, ped->GetPosition()), 0.0f);
}

// Entering places a targeted pedestrian on the segment from its spawn
// point to where the target is, never between points not yet set.
TEST_F(ScriptPed, ATargetedPedestrianEntersBetweenItsSpawnAndTheTarget)
{
    beacon->position = {200.0f, 0.0f, 0.0f};
    const dcVector3 spawn = {0.0f, 0.0f, 100.0f};
    ASSERT_TRUE(ped->Spawn(spawn, dcQuaternionIdentity, beacon->GetInstanceId()));
    const dcVector3 p = ped->GetPosition();
    // On the line from (0, 100) to (200, 0), give or take the sideways offset (0).
    EXPECT_NEAR(p.x / 200.0f + p.z / 100.0f, 1.0f, 0.01f) << p.x << " " << p.z;
    EXPECT_GE(p.x, 0.0f);
    EXPECT_LE(p.x, 200.0f);
}

TEST_F(ScriptPed, WithATargetAndWalkItFollowsTheTargetAndStopsThere)
{
    beacon->position = {150.0f, 0.0f, 0.0f};
    ASSERT_TRUE(ped->Spawn({0.0f, 0.0f, 0.0f}, dcQuaternionIdentity, beacon->GetInstanceId()));
    Command(1);
    // The target moves on before and while it walks.
    beacon->position = {150.0f, 0.0f, 150.0f};
    for (int32_t i = 0; i < 20; ++i)
        ped->Step(0.05f);
    ASSERT_EQ(ped->GetState(), dcSmartPed::kWalk);
    beacon->position = {0.0f, 0.0f, 150.0f};
    int32_t steps = 0;
    while (ped->GetState() == dcSmartPed::kWalk && steps < 2000) {
        ped->Step(0.05f);
        ++steps;
    }
    EXPECT_EQ(ped->GetState(), dcSmartPed::kIdle);
    EXPECT_LT(FlatDistanceSq(ped->GetPosition(), beacon->position), 40.0f) << "it idles within the arrival distance";
    // Once idle it stays, even when the target moves on.
    beacon->position = {400.0f, 0.0f, 0.0f};
    const dcVector3 at = ped->GetPosition();
    for (int32_t i = 0; i < 20; ++i)
        ped->Step(0.05f);
    EXPECT_EQ(ped->GetState(), dcSmartPed::kIdle);
    EXPECT_LT(FlatDistanceSq(at, ped->GetPosition()), 1.0f);
}

TEST_F(ScriptPed, WithoutATargetACarDoesNotFrightenIt)
{
    ASSERT_TRUE(ped->Spawn({0.0f, 0.0f, 0.0f}, dcQuaternionIdentity, 0));
    Command(1);
    dcPhysicsSphere s(5.0f);
    s.SetCategoryBits(0x6010);
    s.SetPosition({0.0f, 0.0f, 5.0f});
    for (int32_t i = 0; i < 100; ++i) {
        ped->fear = 1.0f;
        ped->OnGeometryCollision(ped->GetBox(), &s);
    }
    EXPECT_EQ(ped->GetState(), dcSmartPed::kWalk);
    EXPECT_EQ(ped->toNode, nullptr);
}

TEST_F(ScriptPed, AnswersAndListeners)
{
    ASSERT_TRUE(ped->Spawn({3.0f, 0.0f, 4.0f}, dcQuaternionIdentity, 0));
    dcOrientationReply where;
    ASSERT_TRUE(ped->HandleMessage(dcMsgOrientation, &where, 1, 0));
    EXPECT_FLOAT_EQ(where.position.x, 3.0f);
    EXPECT_FLOAT_EQ(where.position.z, 4.0f);
    dcTargetInfo target;
    ASSERT_TRUE(ped->HandleMessage(dcMsgTargetMessage, &target, 1, 0));
    EXPECT_EQ(target.geometry, ped->GetBox());
    EXPECT_FLOAT_EQ(target.a, 25.0f) << "health";
    EXPECT_FLOAT_EQ(target.b, 25.0f) << "maximum health";
    dcPhysicsGeom* geom = nullptr;
    ASSERT_TRUE(ped->HandleMessage(dcMsgGetGeometry, &geom, 1, 0));
    EXPECT_EQ(geom, ped->GetBox());
    for (int32_t id : {5, 7, 5})
        ped->HandleMessage(dcMsgAddEntityListener, &id, 1, 0);
    int32_t five = 5;
    ped->HandleMessage(dcMsgDelEntityListener, &five, 1, 0);
    EXPECT_EQ(ped->listeners, (std::vector<int32_t>{7, 5}));
    // The camera's mode questions are taken and change nothing.
    int32_t mode = 4;
    EXPECT_TRUE(ped->HandleMessage(dcMsgCamModeOverride, &mode, 1, 0));
    EXPECT_EQ(mode, 4);
}

} // namespace
