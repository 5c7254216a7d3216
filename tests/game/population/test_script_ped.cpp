// The script pedestrian: its commands, walking to a moving target, where it
// enters the scene, and its answers and listeners.
#include "engine/core/dcScene.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/render/dcSkeleton.h"
#include "game/population/dcScriptPed.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarType.h"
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
        ped->HandleMessage(dcMsgPedScript, &m, sizeof(m), 0);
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

// The target is a car in the game scene, the player in that car, or an
// entity that stays silent: the car's place (asked in full, as the car
// insists) is where the pedestrian walks; a silent target leaves it where
// the script put it, never heading for the origin.
TEST_F(ScriptPed, ItWalksToACarOrItsPlayerAndNeverToTheOrigin)
{
    World().GetPhysicsWorld().CreateQuadTreeSpace({0.0f, 0.0f, 0.0f}, {1000.0f, 1000.0f, 1000.0f}, 4);
    const std::unique_ptr<dcCarType> type = dcCarType::Make(gametest::S("Cab"));
    auto* cab = new dcCar_S(type.get());
    const dcVector3 parked = {300.0f, 0.0f, 0.0f};
    ASSERT_TRUE(cab->SpawnAt(parked, dcQuaternionIdentity, dcVector3Zero, 0));
    dcPlayer driver;
    driver.SetCarId(cab->GetInstanceId());
    ASSERT_TRUE(Scene()->Add(&driver));
    beacon->silent = true;
    const dcVector3 spawn = {0.0f, 0.0f, 100.0f};

    struct Case {
        const char* what;
        int32_t target;
        dcVector3 goal;
    } cases[] = {{"the car", cab->GetInstanceId(), parked},
                 {"its player", driver.GetInstanceId(), parked},
                 {"a silent entity", beacon->GetInstanceId(), spawn}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delete ped;
        ped = new dcScriptPed(dcPedTypes()[1].get());
        ASSERT_TRUE(ped->Spawn(spawn, dcQuaternionIdentity, c.target));
        Command(1);
        EXPECT_LT(FlatDistanceSq(ped->endPoint.position, c.goal), 1.0f) << "where it heads on entering";
        const float before = FlatDistanceSq(ped->GetPosition(), c.goal);
        for (int32_t i = 0; i < 20; ++i)
            ped->Step(0.05f);
        EXPECT_LT(FlatDistanceSq(ped->endPoint.position, c.goal), 1.0f) << "where it heads while walking";
        EXPECT_GT(FlatDistanceSq(ped->GetPosition(), {0.0f, 0.0f, 0.0f}), 50.0f * 50.0f) << "not at the origin";
        if (c.goal.x != spawn.x) {
            EXPECT_LT(FlatDistanceSq(ped->GetPosition(), c.goal), before) << "it came closer";
        }
    }
    Scene()->Remove(&driver);
    cab->Destroy();
    Scene()->FlushDeletions();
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
        EXPECT_FALSE(ped->OnGeometryCollision(ped->GetBox(), &s)) << "no pair is abandoned";
    }
    EXPECT_EQ(ped->GetState(), dcSmartPed::kWalk);
    EXPECT_EQ(ped->toNode, nullptr);
}

TEST_F(ScriptPed, AnswersAndListeners)
{
    ASSERT_TRUE(ped->Spawn({3.0f, 0.0f, 4.0f}, dcQuaternionIdentity, 0));
    dcOrientationReply where;
    ASSERT_TRUE(ped->HandleMessage(dcMsgOrientation, &where, sizeof(where), 0));
    EXPECT_FLOAT_EQ(where.position.x, 3.0f);
    EXPECT_FLOAT_EQ(where.position.z, 4.0f);
    dcTargetInfo target;
    ASSERT_TRUE(ped->HandleMessage(dcMsgTargetMessage, &target, sizeof(target), 0));
    EXPECT_EQ(target.geometry, ped->GetBox());
    EXPECT_FLOAT_EQ(target.a, 25.0f) << "health";
    EXPECT_FLOAT_EQ(target.b, 25.0f) << "maximum health";
    dcPhysicsGeom* geom = nullptr;
    ASSERT_TRUE(ped->HandleMessage(dcMsgGetGeometry, &geom, sizeof(geom), 0));
    EXPECT_EQ(geom, ped->GetBox());
    for (int32_t id : {5, 7, 5})
        ped->HandleMessage(dcMsgAddEntityListener, &id, sizeof(id), 0);
    int32_t five = 5;
    ped->HandleMessage(dcMsgDelEntityListener, &five, sizeof(five), 0);
    EXPECT_EQ(ped->listeners, (std::vector<int32_t>{7, 5}));
    // The camera's mode questions are taken and change nothing.
    int32_t mode = 4;
    EXPECT_TRUE(ped->HandleMessage(dcMsgCamModeOverride, &mode, sizeof(mode), 0));
    EXPECT_EQ(mode, 4);

    // A payload too small for its record is declined and left alone.
    uint8_t small[4] = {9, 9, 9, 9};
    for (int32_t id : {dcMsgOrientation, dcMsgTargetMessage, dcMsgGetGeometry, dcMsgAddEntityListener,
                       dcMsgDelEntityListener, dcMsgPedScript}) {
        EXPECT_FALSE(ped->HandleMessage(id, small, 1, 0)) << id;
        EXPECT_EQ(small[0], 9) << id;
    }
    EXPECT_EQ(ped->listeners, (std::vector<int32_t>{7, 5}));
    EXPECT_EQ(ped->scriptCode, 0);
}

} // namespace
