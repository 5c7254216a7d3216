// The human driver on injected keys: the records it hands its car, when it
// sends one, the full stop while the controls are locked, getting out only
// at a crawl, and what the driver base does without a car or a camera.
#include "engine/input/dcInputDevice.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcDriver.h"
#include "game/world/dcEntityCamera.h"
#include "game/world/dcGameLayer.h"
#include "game/world/dcGameMode.h"
#include "game/world/dcKeyBindings.h"
#include "game/world/dcPlayer.h"
#include "game/world/dcWorldMessages.h"
#include "tests/game/GameTestKit.h"
#include "tests/game/vehicles/DriverKit.h"
#include "tools/fixtures/KeyDevice.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <memory>

namespace {

using gametest::S;

class TestMode : public dcGameMode {
    DC_DECLARE_ENTITY(TestMode);
};
DC_DEFINE_ENTITY(TestMode, dcEntity)

class HumanDriver : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        dcSetDefaultKeyBindings();
        dcSetInputDevice(&keys);
        game->SetGame(&mode);
        game->SetCamera(&gameCamera);
        type = dcCarType::Make(S("Cab"));
        drivertest::Seat seat;
        ASSERT_TRUE(drivertest::SeatHumanDriver(Scene(), type.get(), &gameCamera, seat));
        car = seat.car;
        player = seat.player;
        driver = seat.driver;
        driverId = driver->GetInstanceId();
    }
    void TearDown() override
    {
        Scene()->DestroyById(driverId);
        Scene()->FlushDeletions();
        game->SetGame(nullptr);
        game->SetCamera(nullptr);
        dcSetInputDevice(nullptr);
        GameTest::TearDown();
    }

    // One world step of the driver; the step's key events end with it.
    void Step()
    {
        float dt = 1.0f / 75.0f;
        driver->OnUserInput(&dt);
        keys.EndStep();
    }

    fixtures::KeyDevice keys;
    TestMode mode;
    dcEntityCamera gameCamera;
    std::unique_ptr<dcCarType> type;
    drivertest::TestCar* car = nullptr;
    dcPlayer* player = nullptr;
    dcHumanDriver* driver = nullptr;
    int32_t driverId = 0;
};

TEST_F(HumanDriver, AttachBindsPlayerCarAndCamera)
{
    EXPECT_EQ(player->inCar, 1);
    EXPECT_EQ(car->driver, driver);
    EXPECT_EQ(car->player, player);
    EXPECT_EQ(driver->GetCamera(), &gameCamera);
    EXPECT_EQ(gameCamera.mode, 0);
}

TEST_F(HumanDriver, AGameResetEndsTheDriverAndItsPlayerWithIt)
{
    const int32_t playerId = player->GetInstanceId();
    uint8_t byte = 0;
    Scene()->Broadcast(dcMsgGameReset, &byte, 1, 0);
    Scene()->FlushDeletions();
    EXPECT_EQ(Scene()->Find(driverId), nullptr);
    EXPECT_EQ(Scene()->Find(playerId), nullptr);
}

TEST_F(HumanDriver, AHeldKeySendsOneRecordAndItsReleaseTheNext)
{
    Step();
    EXPECT_EQ(driver->SentRecords(), 0); // nothing changed from the zero record
    keys.Press(dcKeyUp);
    Step();
    EXPECT_EQ(driver->SentRecords(), 1);
    EXPECT_EQ(driver->LastInput().throttleKey, 1.0f);
    for (int32_t i = 0; i < 150; ++i) // 2 s held
        Step();
    EXPECT_EQ(driver->SentRecords(), 1);
    keys.Release(dcKeyUp);
    Step();
    EXPECT_EQ(driver->SentRecords(), 2);
    EXPECT_EQ(driver->LastInput().throttleKey, 0.0f);
    Step();
    EXPECT_EQ(driver->SentRecords(), 2);
}

TEST_F(HumanDriver, RecordFieldsFollowTheirBindings)
{
    struct Case {
        const char* what;
        std::set<dcInputCode> held;
        float throttle, reverse, steer, handbrake;
    };
    const Case cases[] = {
        {"throttle and reverse together", {dcKeyUp, dcKeyDown}, 1.0f, 1.0f, 0.0f, 0.0f},
        {"left and right cancel", {dcKeyLeft, dcKeyRight}, 0.0f, 0.0f, 0.0f, 0.0f},
        {"right", {dcKeyRight}, 0.0f, 0.0f, 1.0f, 0.0f},
        {"left", {dcKeyLeft}, 0.0f, 0.0f, -1.0f, 0.0f},
        {"left alt is the second handbrake", {dcKeyLeftAlt}, 0.0f, 0.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keys.down = c.held;
        Step();
        const dcCarInputRecord& in = driver->LastInput();
        EXPECT_EQ(in.throttleKey, c.throttle);
        EXPECT_EQ(in.reverseKey, c.reverse);
        EXPECT_EQ(in.steer, c.steer);
        EXPECT_EQ(in.handbrake, c.handbrake);
    }
    keys.down.clear();
    keys.Press(dcKeyLeftShift); // fire
    keys.Press(35);             // horn
    Step();
    EXPECT_EQ(driver->LastInput().fireHeld, 1);
    EXPECT_EQ(driver->LastInput().firePressed, 1);
    EXPECT_EQ(driver->LastInput().hornPressed, 1);
    Step();
    EXPECT_EQ(driver->LastInput().firePressed, 0);
    EXPECT_EQ(driver->LastInput().fireHeld, 1);
    keys.Release(dcKeyLeftShift);
    Step();
    EXPECT_EQ(driver->LastInput().fireReleased, 1);
    EXPECT_EQ(driver->LastInput().fireHeld, 0);
}

TEST_F(HumanDriver, LockedControlsSendOneFullStopAndIgnoreEnterAndScrollLock)
{
    auto* figure = new dcPlayer; // any entity can stand for the figure
    ASSERT_TRUE(Scene()->Add(figure));
    player->SetCharacterId(figure->GetInstanceId());
    mode.controlsLocked = 1;
    keys.down = {dcKeyUp, dcKeyLeft};
    Step();
    EXPECT_EQ(driver->SentRecords(), 1);
    EXPECT_EQ(driver->LastInput().reverseKey, 1.0f);
    EXPECT_EQ(driver->LastInput().throttleKey, 0.0f);
    EXPECT_EQ(driver->LastInput().steer, 0.0f);
    keys.Press(dcKeyReturn);
    keys.Press(dcKeyScrollLock);
    Step();
    Step();
    EXPECT_EQ(driver->SentRecords(), 1);
    EXPECT_EQ(player->inCar, 1);
    EXPECT_TRUE(driver->HudShown());
    // Input resumes.
    mode.controlsLocked = 0;
    keys.Press(dcKeyScrollLock);
    Step();
    EXPECT_EQ(driver->SentRecords(), 2);
    EXPECT_EQ(driver->LastInput().throttleKey, 1.0f);
    EXPECT_FALSE(driver->HudShown());
}

TEST_F(HumanDriver, EnterGetsOutOnlyBelowTenUnitsASecond)
{
    auto* figure = new dcPlayer;
    ASSERT_TRUE(Scene()->Add(figure));
    player->SetCharacterId(figure->GetInstanceId());
    car->SetVelocity({0.0f, 0.0f, 10.0f});
    keys.Press(dcKeyReturn);
    Step();
    EXPECT_EQ(player->inCar, 1);
    mode.leaveCar = 0;
    car->SetVelocity({0.0f, 0.0f, 9.0f});
    keys.Press(dcKeyPadEnter);
    Step();
    EXPECT_EQ(player->inCar, 1); // the game mode does not let it out
    mode.leaveCar = 1;
    keys.Press(dcKeyPadEnter);
    Step();
    EXPECT_EQ(player->inCar, 0);
}

TEST_F(HumanDriver, WithoutACarOrACameraTheBaseLogsAndDoesNothing)
{
    fixtures::LogCapture log;
    dcPlayer walker;
    dcHumanDriver lone;
    lone.Attach(&walker, &gameCamera); // no car
    EXPECT_EQ(lone.GetPlayer(), nullptr);
    lone.Attach(player, nullptr); // no camera
    EXPECT_EQ(lone.GetPlayer(), nullptr);
    EXPECT_EQ(car->driver, driver);
    const dcVector3 at = lone.GetCarPosition();
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(lone.GetCarRotation().w, 1.0f);
    for (const char* line : {"dcDriver: attached without a car", "dcDriver: attached without a camera",
                             "dcDriver: no car to take the position of", "dcDriver: no car to take the rotation of"})
        EXPECT_TRUE(log.Contains(line)) << line;
    float dt = 0.01f;
    lone.OnUserInput(&dt); // no player: nothing
    EXPECT_EQ(lone.SentRecords(), 0);
}

} // namespace
