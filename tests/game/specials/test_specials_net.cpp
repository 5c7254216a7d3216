// Specials over loopback: the host's "dcCarSetSpecial" makes the client's
// copy under the host's id, the host's on record starts it there in the
// frame it arrives, a client's fire presses (its input records through the
// host's record check) spend a rocket's or a jump's last charge only once,
// and a locked special stays on both machines when the host car is given
// another.
#include "engine/physics/dcPhysicsWorld.h"
#include "game/vehicles/dcCarNet.h"
#include "game/specials/dcGiveSpecial.h"
#include "game/specials/dcVurnSpecials.h"
#include "game/world/dcNodeGraph.h"
#include "game/layer/dcPlayer.h"
#include "tests/game/NetKit.h"
#include "tests/game/vehicles/DemoCarKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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
        if (game)
            game->Players().clear();
        net.Stop();
        DemoCityTest::TearDown();
    }

    int32_t NewId() { return static_cast<int32_t>(net.host->NextId()); }

    // The host car becomes the one the client's player drives.
    void DrivenFromTheClient()
    {
        player = std::make_unique<dcPlayer>();
        player->SetCarId(hostCar->GetInstanceId());
        player->clientId = net.hostLobby.Of(dcMsgConnectMessage).back().extra;
        game->Players().push_back(player.get());
    }
    // Input records from the client, each with the fire button pressed,
    // through the host's record check to its car; returns once the last
    // has been applied (it alone carries a throttle), before any step.
    void FirePressesFromTheClient(int32_t presses)
    {
        hostCar->throttle = 0.0f;
        for (int32_t i = 0; i < presses; ++i) {
            dcCarInputRecord input;
            input.fireHeld = input.firePressed = 1;
            input.throttleKey = i + 1 == presses ? 0.5f : 0.0f;
            net.client.Send(hostCar->GetInstanceId(), dcMsgCarInput, &input, sizeof(input));
        }
        ASSERT_TRUE(net.PumpUntil([&] { return hostCar->throttle == 0.5f; })) << "the last press applied";
    }
    // The host's car steps; the client sends nothing in between.
    void HostSteps(int32_t steps)
    {
        for (int32_t i = 0; i < steps; ++i)
            net.Step(kNetStep, true, false);
    }

    std::unique_ptr<dcPlayer> player;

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

// A client's two fire presses before one step of the host's car spend the
// rocket's last charge once: one rocket, and the empty special leaves in
// that step; its line never shows a count below 0.
TEST_F(SpecialsOverLoopback, TwoPressesBeforeAStepFireTheLastRocketOnceAndItLeaves)
{
    DrivenFromTheClient();
    dcVurnRocket* rocket = dcGiveSpecialRocket(hostCar, NewId());
    ASSERT_NE(rocket, nullptr);
    rocket->charges = 1;
    const int32_t launches = rocket->launches;
    ASSERT_NO_FATAL_FAILURE(FirePressesFromTheClient(2));
    EXPECT_EQ(rocket->launches, launches + 1);
    EXPECT_EQ(rocket->charges, 0);
    dcString line;
    rocket->GetHudText(line);
    EXPECT_EQ(std::string(line.c_str()).rfind("0x", 0), 0u) << line.c_str();
    HostSteps(1);
    EXPECT_EQ(hostCar->special, nullptr);
    // More presses find no special to fire.
    ASSERT_NO_FATAL_FAILURE(FirePressesFromTheClient(2));
    EXPECT_EQ(rocket->launches, launches + 1);
}

// The jump's last charge likewise: a press that comes after the last push
// ended and before the step that takes the spent special off jumps no more.
TEST_F(SpecialsOverLoopback, APressAfterTheLastJumpBeforeTheStepThatEndsItJumpsNoMore)
{
    DrivenFromTheClient();
    dcVurnJump* jump = dcGiveSpecialJump(hostCar, NewId());
    ASSERT_NE(jump, nullptr);
    jump->charges = 1;
    ASSERT_NO_FATAL_FAILURE(FirePressesFromTheClient(2));
    EXPECT_EQ(jump->charges, 0);
    EXPECT_FLOAT_EQ(jump->jumpTime, 1.0f);
    // The push runs its 0.2 s; the special is still on the car.
    int32_t steps = 0;
    while (jump->jumpTime > 0.0f && steps < 75) {
        HostSteps(1);
        ++steps;
    }
    ASSERT_LE(jump->jumpTime, 0.0f);
    ASSERT_EQ(hostCar->special, jump);
    const int32_t records = jump->records;
    ASSERT_NO_FATAL_FAILURE(FirePressesFromTheClient(2));
    EXPECT_EQ(jump->records, records) << "no jump without a charge";
    EXPECT_EQ(jump->charges, 0);
    EXPECT_LE(jump->jumpTime, 0.0f);
    HostSteps(1);
    EXPECT_EQ(hostCar->special, nullptr);
    EXPECT_EQ(hostCar->downforceScale, 1.0f);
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
