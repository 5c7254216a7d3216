// Networked cars over loopback: the client's input reaching the host car,
// the snapshot rhythm, the client's blend toward the host's pose, the snap
// of a respawn, the host's word on deaths, and the weapon record's bounds.
#include "engine/files/dcPackageFileSystem.h"
#include "engine/physics/dcPhysicsBody.h"
#include "game/script/dcScriptMessages.h"
#include "game/vehicles/dcCarNet.h"
#include "game/world/dcNodeGraph.h"
#include "tests/game/NetKit.h"
#include "tests/game/vehicles/DemoCarKit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using gametest::S;

constexpr float kDt = 1.0f / 75.0f;

float Distance(const dcVector3& a, const dcVector3& b)
{
    const dcVector3 d = a - b;
    return std::sqrt(dcVec3Dot(d, d));
}

class CarsOverLoopback : public gametest::DemoCityTest {
protected:
    void SetUp() override
    {
        DemoCityTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(net.Start(*game));
        hostCar = new dcCar_S(demo);
        ASSERT_TRUE(hostCar->SpawnAt(0, dcGetRoadGraph().Nodes()[0].position, dcQuaternionIdentity, dcVector3Zero));
        for (int32_t i = 0; i < 75; ++i)
            net.Step(kDt, true, false);
        // The settling's snapshots find no mirror; none is left in flight.
        nettest::PumpIdle([&] { net.Pump(); });
    }
    void TearDown() override
    {
        delete clientCar;
        net.Stop();
        DemoCityTest::TearDown();
    }

    // The client's mirror under the host car's id, in the client's world.
    void MakeClientCar(const dcVector3& offset)
    {
        clientCar = new dcCar_C(demo);
        ASSERT_TRUE(net.client.Insert(clientCar, hostCar->GetInstanceId()));
        clientCar->AddToScene(&net.clientPhysics);
        clientCar->SetRotation(hostCar->GetRotation());
        clientCar->MoveTo(hostCar->GetPosition() + offset);
    }
    dcVector3 Forward(float speed) const
    {
        return dcVec3TransformNormal({0.0f, 0.0f, -speed}, dcQuatToMatrix(hostCar->GetRotation()));
    }

    gametest::NetKit net;
    dcCar_S* hostCar = nullptr;
    dcCar_C* clientCar = nullptr;
};

TEST_F(CarsOverLoopback, TheClientsInputReachesTheHostCar)
{
    MakeClientCar({0.0f, 0.0f, 0.0f});
    struct Case {
        const char* name;
        float forwardSpeed;
        float throttleKey, reverseKey;
        float throttle, brake;
        int32_t gear;
    };
    const Case cases[] = {
        {"throttle while rolling back fast brakes", -50.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1},
        {"throttle while rolling back slowly drives", -10.0f, 0.8f, 0.0f, 0.8f, 0.0f, 1},
        {"both keys when moving forward brake with the reverse key", 100.0f, 1.0f, 0.5f, 1.0f, 0.5f, 1},
        {"reverse at rest selects reverse", 0.0f, 0.0f, 0.7f, 0.7f, 0.0f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hostCar->inputReceived = false;
        hostCar->gear = 1;
        hostCar->SetVelocity(Forward(c.forwardSpeed));
        dcCarInputRecord input;
        input.throttleKey = c.throttleKey;
        input.reverseKey = c.reverseKey;
        input.steer = 0.25f;
        input.lightsPressed = 1;
        clientCar->HandleMessage(dcMsgCarInput, &input, sizeof(input), 0);
        ASSERT_TRUE(net.PumpUntil([&] { return hostCar->inputReceived; }));
        EXPECT_FLOAT_EQ(hostCar->throttle, c.throttle);
        EXPECT_FLOAT_EQ(hostCar->brake, c.brake);
        EXPECT_EQ(hostCar->gear, c.gear);
        EXPECT_FLOAT_EQ(hostCar->steer, -0.25f);
        // The one-frame events are not kept for re-application.
        EXPECT_EQ(reinterpret_cast<dcCarInputRecord*>(hostCar->lastInput)->lightsPressed, 0);
    }
}

TEST_F(CarsOverLoopback, TheFirstSnapshotLeavesAtOnceThenOneEvery50Ms)
{
    nettest::Probe mirror;
    ASSERT_TRUE(net.client.Insert(&mirror, hostCar->GetInstanceId()));
    // A fresh car: its timer starts at 0.
    hostCar->sendTimer = 0.0f;
    net.Step(kDt, true, false);
    ASSERT_TRUE(net.PumpUntil([&] { return !mirror.Of(dcMsgCarData).empty(); }));
    nettest::PumpIdle([&] { net.Pump(); });
    ASSERT_EQ(mirror.Of(dcMsgCarData).size(), 1u);
    EXPECT_EQ(mirror.Of(dcMsgCarData)[0].size, 312);
    for (int32_t i = 1; i < 75; ++i)
        net.Step(kDt, true, false);
    // 0.05 s is 3.75 steps: one record every fourth step.
    ASSERT_TRUE(net.PumpUntil([&] { return mirror.Of(dcMsgCarData).size() >= 19; }));
    nettest::PumpIdle([&] { net.Pump(); });
    EXPECT_EQ(mirror.Of(dcMsgCarData).size(), 19u);
    net.client.Remove(&mirror);
}

TEST_F(CarsOverLoopback, AClientCarOffByThirtyUnitsBlendsBackInAboutASecond)
{
    MakeClientCar({30.0f, 0.0f, 0.0f});
    const dcVector3 target = hostCar->GetPosition();
    hostCar->sendTimer = 0.0f;
    net.Step(kDt, true, false);
    ASSERT_TRUE(net.PumpUntil([&] { return std::fabs(clientCar->positionError[0].x) > 1.0f; }));
    EXPECT_NEAR(clientCar->positionError[0].x, -30.0f, 0.5f);
    for (int32_t i = 0; i < 75; ++i)
        net.Step(kDt, false, true);
    // exp(-1) of the error is left after one second.
    const float left = Distance(clientCar->GetPosition(), target);
    EXPECT_GT(left, 30.0f * 0.3f);
    EXPECT_LT(left, 30.0f * 0.45f);
}

TEST_F(CarsOverLoopback, ARespawnSnapsAndAKillIsTheHostsWord)
{
    MakeClientCar({30.0f, 0.0f, 0.0f});
    hostCar->Spawn(hostCar->GetPosition() + dcVector3{0.0f, 0.0f, 40.0f}, hostCar->GetRotation(), dcVector3Zero);
    ASSERT_TRUE(hostCar->resetEvent);
    hostCar->sendTimer = 0.0f;
    // The snapshot is taken before the step's physics moves the car.
    const dcVector3 sent = hostCar->GetPosition();
    net.Step(kDt, true, false);
    EXPECT_FALSE(hostCar->resetEvent);
    ASSERT_TRUE(net.PumpUntil([&] { return Distance(clientCar->GetPosition(), sent) < 0.01f; }));
    EXPECT_EQ(clientCar->positionError[0].x, 0.0f);

    // Damage on the client never kills it.
    dcDamageMessage blow{nullptr, nullptr, 1e6f, dcDamageMessage::kImpact, 0};
    clientCar->HandleMessage(dcMsgDamage, &blow, sizeof(blow), 0);
    EXPECT_LT(clientCar->health, 0.0f);
    clientCar->health = 500.0f;

    // The host's kill does.
    hostCar->Kill(nullptr);
    hostCar->sendTimer = 0.0f;
    net.Step(kDt, true, false);
    ASSERT_TRUE(net.PumpUntil([&] { return clientCar->health == 0.0f; }));
}

TEST_F(CarsOverLoopback, AWeaponTypeOutsideTheSixIsIgnoredWithALogLine)
{
    MakeClientCar({0.0f, 0.0f, 0.0f});
    fixtures::LogCapture log;
    dcCarSetRecord record{9, 5};
    clientCar->HandleMessage(dcMsgCarSetWeapon, &record, sizeof(record), 0);
    EXPECT_TRUE(log.Contains("dcCar_C: Ignored weapon type 9"));
    EXPECT_EQ(clientCar->weapon, nullptr);
}

} // namespace
