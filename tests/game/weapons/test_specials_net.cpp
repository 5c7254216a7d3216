// Specials over loopback: the host's "dcCarSetSpecial" makes the client's
// copy under the host's id, the host's on record starts it there in the
// frame it arrives, and a locked special stays on both machines when the
// host car is given another.
#include "engine/physics/dcPhysicsWorld.h"
#include "game/vehicles/dcCarNet.h"
#include "game/weapons/dcGiveSpecial.h"
#include "game/weapons/dcVurnSpecials.h"
#include "game/world/dcNodeGraph.h"
#include "tests/game/NetKit.h"
#include "tests/game/vehicles/DemoCarKit.h"

#include <gtest/gtest.h>

namespace {

constexpr float kNetStep = 1.0f / 75.0f;

class SpecialsOverLoopback : public gametest::DemoCityTest {
protected:
    void SetUp() override
    {
        DemoCityTest::SetUp();
        if (HasFatalFailure())
            return;
        dcInstallSpecials();
        ASSERT_TRUE(net.Start(*game));
        hostCar = new dcCar_S(demo);
        ASSERT_TRUE(hostCar->SpawnAt(0, dcGetRoadGraph().Nodes()[0].position, dcQuaternionIdentity, dcVector3Zero));
        clientCar = new dcCar_C(demo);
        ASSERT_TRUE(net.client.Insert(clientCar, hostCar->GetInstanceId()));
        clientCar->AddToScene(&net.clientPhysics);
    }
    void TearDown() override
    {
        delete clientCar;
        net.Stop();
        DemoCityTest::TearDown();
    }

    int32_t NewId() { return static_cast<int32_t>(net.host->NextId()); }

    gametest::NetKit net;
    dcCar_S* hostCar = nullptr;
    dcCar_C* clientCar = nullptr;
};

TEST_F(SpecialsOverLoopback, AJumpStartedOnTheHostStartsOnTheClientInTheFrameItsRecordArrives)
{
    dcVurnJump* jump = dcGiveSpecialJump(hostCar, NewId());
    ASSERT_NE(jump, nullptr);
    ASSERT_TRUE(net.PumpUntil([&] { return clientCar->special != nullptr; }));
    auto* mirror = dynamic_cast<dcVurnJump*>(static_cast<dcCarSpecialImpl*>(clientCar->special));
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(mirror->GetInstanceId(), jump->GetInstanceId());
    EXPECT_EQ(net.client.Find(jump->GetInstanceId()), mirror);
    EXPECT_FLOAT_EQ(mirror->jumpTime, 0.0f);
    // Pooled objects keep their counts from earlier runs.
    const int32_t hostBefore = jump->records;
    const int32_t clientBefore = mirror->records;

    dcCarInputRecord input;
    input.fireHeld = input.firePressed = 1;
    hostCar->HandleMessage(dcMsgCarInput, &input, sizeof(input), 0);
    // The host started before its send returned.
    EXPECT_FLOAT_EQ(jump->jumpTime, 1.0f);
    EXPECT_EQ(jump->records, hostBefore + 1);
    // No step runs on the client between the record and the look.
    ASSERT_TRUE(net.PumpUntil([&] { return mirror->records == clientBefore + 1; }));
    EXPECT_FLOAT_EQ(mirror->jumpTime, 1.0f);
    EXPECT_TRUE(mirror->active);
    // The charges are the host's to count.
    EXPECT_EQ(jump->charges, 2);
    EXPECT_EQ(mirror->charges, 3);

    // Taken off on the host: off on the client too, and back on its list.
    hostCar->SetSpecial(nullptr);
    ASSERT_TRUE(net.PumpUntil([&] { return clientCar->special == nullptr; }));
    EXPECT_EQ(mirror->GetScene(), nullptr);
}

TEST_F(SpecialsOverLoopback, ALockedSpecialStaysWhenTheHostGivesAnother)
{
    dcVurnRocket* rocket = dcGiveSpecialRocket(hostCar, NewId());
    ASSERT_NE(rocket, nullptr);
    rocket->locked = true;
    ASSERT_TRUE(net.PumpUntil([&] { return clientCar->special != nullptr; }));
    dcCarSpecial* mirror = clientCar->special;
    EXPECT_EQ(mirror->GetClassId(), dcHashName("dcVurnRocket"));
    for (auto give : {+[](dcCar* c, int32_t id) { return static_cast<void*>(dcGiveSpecialFat(c, id)); },
                      +[](dcCar* c, int32_t id) { return static_cast<void*>(dcGiveSpecialBrake(c, id)); }})
        EXPECT_EQ(give(hostCar, NewId()), nullptr);
    for (int32_t i = 0; i < 10; ++i)
        net.Step(kNetStep, true, true);
    nettest::PumpIdle([&] { net.Pump(); });
    EXPECT_EQ(hostCar->special, rocket);
    EXPECT_EQ(clientCar->special, mirror);
    rocket->locked = false;
    hostCar->SetSpecial(nullptr);
}

} // namespace
