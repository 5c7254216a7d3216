// The human driver on injected keys: the records it hands its car, when it
// sends one, the full stop while the controls are locked, getting out only
// at a crawl, and what the driver base does without a car or a camera.
#include "engine/core/dcEngineMessages.h"
#include "engine/input/dcInputDevice.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/render/dcAnimation.h"
#include "engine/render/dcSkeleton.h"
#include "engine/sound/DS8Audio.h"
#include "engine/sound/dcSoundVoice.h"
#include "os/osSound.h"
#include "game/script/dcActionTriggers.h"
#include "game/script/dcScriptHooks.h"
#include "game/script/dcScriptMessages.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCharacter.h"
#include "game/vehicles/dcDriver.h"
#include "game/vehicles/dcVehicleScriptHooks.h"
#include "game/services/dcDamageMessage.h"
#include "game/layer/dcEntityCamera.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/services/dcGameMode.h"
#include "game/services/dcKeyBindings.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcWorldMessages.h"
#include "tests/game/GameTestKit.h"
#include "tests/game/vehicles/DriverKit.h"
#include "tools/fixtures/KeyDevice.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <set>
#include <vector>

namespace {

using gametest::S;

class TestMode : public dcGameMode {
    DC_DECLARE_ENTITY(TestMode);
};
DC_DEFINE_ENTITY(TestMode, dcEntity)

// A script node's answer: the ids it is given.
class IdAnswer : public dcEntity {
    DC_DECLARE_ENTITY(IdAnswer);

public:
    explicit IdAnswer(std::vector<int32_t> answer) : ids(std::move(answer))
    {
        DC_MESSAGE(dcMsgGetTriggerTarget, OnGetTargets);
    }
    std::vector<int32_t> ids;

private:
    void OnGetTargets(std::vector<int32_t>* out) { *out = ids; }
};
DC_DEFINE_ENTITY(IdAnswer, dcEntity)

// A driver that keeps what its car tells it.
class WatchingDriver : public dcDriver {
public:
    void OnCarHit(dcCar& car) override { hits.push_back(&car); }
    void OnCarDestroyed(dcCar& car) override { wrecks.push_back(&car); }
    std::vector<dcCar*> hits;
    std::vector<dcCar*> wrecks;
};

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

    // A figure for the player, in the scene (which deletes it).
    dcCharacter* AddFigure()
    {
        auto* figure = new dcCharacter;
        EXPECT_TRUE(Scene()->Add(figure));
        player->SetCharacterId(figure->GetInstanceId());
        return figure;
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
    AddFigure();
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

// A wrecked car's driver is dead: the car gets the full stop and nobody
// gets out.
TEST_F(HumanDriver, AWreckedCarGetsTheFullStopAndKeepsItsDriver)
{
    AddFigure();
    mode.leaveCar = 1;
    car->health = 0.0f;
    keys.down = {dcKeyUp};
    keys.Press(dcKeyReturn);
    Step();
    EXPECT_EQ(driver->SentRecords(), 1);
    EXPECT_EQ(driver->LastInput().reverseKey, 1.0f);
    EXPECT_EQ(driver->LastInput().throttleKey, 0.0f);
    EXPECT_EQ(player->inCar, 1);
    car->health = car->maxHealth;
}

TEST_F(HumanDriver, EnterGetsOutOnlyBelowTenUnitsASecond)
{
    AddFigure();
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

// The car's damage intake tells its driver of impacts and explosions, not
// of bullets or flames, and of the wreck that ends it.
TEST_F(HumanDriver, TheCarTellsItsDriverOfImpactsExplosionsAndItsWreck)
{
    WatchingDriver watcher;
    watcher.Attach(player, &gameCamera);
    ASSERT_EQ(car->driver, &watcher);
    const struct {
        int32_t damageClass;
        float amount;
        size_t hits;
        size_t wrecks;
    } cases[] = {
        {dcDamageMessage::kImpact, 10.0f, 1, 0},    {dcDamageMessage::kExplosion, 10.0f, 2, 0},
        {dcDamageMessage::kBullet, 10.0f, 2, 0},    {dcDamageMessage::kFlame, 10.0f, 2, 0},
        {dcDamageMessage::kImpact, 100000.0f, 3, 1}, {dcDamageMessage::kImpact, 10.0f, 3, 1}, // a wreck takes no more
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damageClass);
        dcDamageMessage damage = {nullptr, nullptr, c.amount, c.damageClass, 0};
        EXPECT_TRUE(car->HandleMessage(dcMsgDamage, &damage, sizeof(damage), 0));
        EXPECT_EQ(watcher.hits.size(), c.hits);
        EXPECT_EQ(watcher.wrecks.size(), c.wrecks);
    }
    EXPECT_EQ(car->health, 0.0f);
    for (dcCar* told : watcher.hits)
        EXPECT_EQ(told, car);
    ASSERT_EQ(watcher.wrecks.size(), 1u);
    EXPECT_EQ(watcher.wrecks[0], car);
    car->health = car->maxHealth;
}

// The driver drives whatever car its player has now.
TEST_F(HumanDriver, TheDriversCarIsThePlayersCar)
{
    auto* other = new dcCar_S(type.get());
    ASSERT_TRUE(other->SpawnAt(0, {200.0f, 0.0f, 0.0f}, dcQuaternionIdentity, {0.0f, 0.0f, 0.0f}));
    player->SetCarId(other->GetInstanceId());
    EXPECT_EQ(driver->GetCar(), other);
    keys.Press(dcKeyUp);
    Step();
    EXPECT_EQ(other->throttle, 1.0f) << "the record goes to the player's car";
    player->SetCarId(car->GetInstanceId());
    EXPECT_EQ(driver->GetCar(), car);
    Scene()->DestroyById(other->GetInstanceId());
    Scene()->FlushDeletions();
}

// Given another car, the driver lets go of the old one: no driver, every
// control cleared, and no held key replayed by the simulating car in its
// next step; the keys still held reach the new car at once.
TEST_F(HumanDriver, AnotherCarLeavesTheOldOneWithNoDriverAndNoKeyHeld)
{
    auto* first = new dcCar_S(type.get());
    auto* second = new dcCar_S(type.get());
    ASSERT_TRUE(first->SpawnAt(0, {200.0f, 0.0f, 0.0f}, dcQuaternionIdentity, {0.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(second->SpawnAt(0, {-200.0f, 0.0f, 0.0f}, dcQuaternionIdentity, {0.0f, 0.0f, 0.0f}));
    driver->AssignCar(first);
    EXPECT_EQ(car->driver, nullptr);
    EXPECT_EQ(first->driver, driver);
    keys.down = {dcKeyUp, dcKeyRight, dcKeyLeftAlt};
    Step();
    EXPECT_EQ(first->throttle, 1.0f);
    EXPECT_GT(first->handbrake, 0.0f);

    driver->AssignCar(second);
    EXPECT_EQ(player->GetCarId(), second->GetInstanceId());
    EXPECT_EQ(driver->GetCar(), second);
    EXPECT_EQ(first->driver, nullptr);
    EXPECT_EQ(second->driver, driver);
    float dt = 1.0f / 75.0f;
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "at once" : "after the old car's step");
        EXPECT_EQ(first->throttle, 0.0f);
        EXPECT_EQ(first->brake, 0.0f);
        EXPECT_EQ(first->steer, 0.0f);
        EXPECT_EQ(first->handbrake, 0.0f);
        EXPECT_TRUE(first->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0));
    }
    Step();
    EXPECT_EQ(second->throttle, 1.0f) << "the keys still held drive the new car";
    EXPECT_GT(second->handbrake, 0.0f);
    EXPECT_EQ(first->throttle, 0.0f);

    driver->AssignCar(nullptr);
    EXPECT_EQ(player->GetCarId(), 0);
    EXPECT_EQ(driver->GetCar(), nullptr);
    EXPECT_EQ(second->driver, nullptr);
    EXPECT_EQ(second->throttle, 0.0f);
    // Back in the first car, which goes with the player.
    driver->AssignCar(car);
    EXPECT_EQ(car->driver, driver);
    for (dcCar* c : {first, second})
        Scene()->DestroyById(c->GetInstanceId());
    Scene()->FlushDeletions();
}

// A figure next to the car (the car is at the origin), on foot or back in.
TEST_F(HumanDriver, GettingOutAndInByEnterTable)
{
    dcCharacter* figure = AddFigure();
    const dcVector3 carAt = car->GetPosition();
    struct Case {
        const char* what;
        bool inCar;
        float speed;     // of the car along z
        float distance;  // of the figure from the car, on foot
        float carHealth;
        uint8_t leaveFlag;
        dcInputCode key;
        bool canEnter; // after the step
        bool inCarAfter;
    };
    const Case cases[] = {
        {"Enter at 10 units/s stays in", true, 10.0f, 0.0f, 1000.0f, 1, dcKeyReturn, false, true},
        {"Enter just below 10 units/s gets out", true, 9.9f, 0.0f, 1000.0f, 1, dcKeyReturn, true, false},
        {"pad Enter gets out too", true, 0.0f, 0.0f, 1000.0f, 1, dcKeyPadEnter, true, false},
        {"the game keeps the player in", true, 0.0f, 0.0f, 1000.0f, 0, dcKeyReturn, false, true},
        {"in reach of the car: in", false, 0.0f, 49.0f, 1000.0f, 1, dcKeyReturn, true, true},
        {"out of reach at 50 units", false, 0.0f, 50.0f, 1000.0f, 1, dcKeyReturn, false, false},
        {"a wrecked car takes no one in", false, 0.0f, 5.0f, 0.0f, 1, dcKeyReturn, false, false},
        {"a moving car takes no one in", false, 10.0f, 5.0f, 1000.0f, 1, dcKeyReturn, true, false},
        {"in reach without Enter", false, 0.0f, 5.0f, 1000.0f, 1, dcInputNone, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        car->health = 1000.0f;
        if (c.inCar) {
            driver->EnterCar();
        } else {
            driver->LeaveCar(carAt, dcQuaternionIdentity, true);
            figure->SetPosition(carAt + dcVector3{0.0f, 0.0f, c.distance});
        }
        ASSERT_EQ(player->inCar, c.inCar ? 1 : 0);
        car->health = c.carHealth;
        car->SetVelocity({0.0f, 0.0f, c.speed});
        mode.leaveCar = c.leaveFlag;
        if (c.key != dcInputNone)
            keys.Press(c.key);
        Step();
        keys.down.clear();
        EXPECT_EQ(player->inCar, c.inCarAfter ? 1 : 0);
        EXPECT_EQ(figure->IsPlaced(), !c.inCarAfter);
        // The flag is measured before Enter acts on it; in the car it is
        // cleared, so a step later it tells where the figure now stands.
        if (!c.inCar) {
            EXPECT_EQ(player->canEnterCar, c.canEnter ? 1 : 0);
        }
        Step();
        EXPECT_EQ(player->canEnterCar, c.canEnter && !c.inCarAfter ? 1 : 0);
    }
    car->health = 1000.0f;
}

// The music plays from the parked car while the player is out, plainly
// again once back in; asking for the state the player is already in
// touches nothing.
TEST_F(HumanDriver, MusicFollowsGettingOutAndInAndNoOpsLeaveItAlone)
{
    DS8Audio audio(new osManualSoundOutput);
    dcSoundVoice* music = audio.PlaySound("Music", false, false);
    ASSERT_TRUE(music);
    dcCurrentMusic() = music;
    dcCharacter* figure = AddFigure();
    music->SetVolume(0.8f);

    driver->EnterCar(); // already in
    EXPECT_FALSE(music->Is3D());
    EXPECT_FLOAT_EQ(music->GetVolume(), 0.8f);
    EXPECT_FALSE(figure->IsPlaced());

    driver->LeaveCar({30.0f, 0.0f, 0.0f}, dcQuaternionIdentity, true);
    EXPECT_EQ(player->inCar, 0);
    EXPECT_TRUE(music->Is3D());
    EXPECT_FLOAT_EQ(music->GetVolume(), 0.5f);
    EXPECT_TRUE(figure->IsPlaced());
    EXPECT_EQ(figure->camera, &gameCamera);

    music->SetVolume(0.3f);
    driver->LeaveCar({60.0f, 0.0f, 0.0f}, dcQuaternionIdentity, true); // already out
    EXPECT_FLOAT_EQ(music->GetVolume(), 0.3f);
    EXPECT_FLOAT_EQ(figure->GetPosition().x, 30.0f);

    driver->EnterCar();
    EXPECT_EQ(player->inCar, 1);
    EXPECT_FALSE(music->Is3D());
    EXPECT_FLOAT_EQ(music->GetVolume(), 1.0f);
    EXPECT_FALSE(figure->IsPlaced());
    dcCurrentMusic() = nullptr;
}

// Out on the car's right along the level, whatever the car's pitch or roll,
// facing the way the car points.
TEST_F(HumanDriver, LeavingPutsTheFigureFifteenUnitsBesideTheCarOnTheLevel)
{
    dcCharacter* figure = AddFigure();
    mode.leaveCar = 1;
    const float halfTurn = std::numbers::pi_v<float>;
    struct Case {
        const char* what;
        dcVector3 axis;
        float angle;
        dcVector3 offset;
    };
    const Case cases[] = {
        {"level", {1.0f, 0.0f, 0.0f}, 0.0f, {15.0f, 0.0f, 0.0f}},
        {"nose up", {1.0f, 0.0f, 0.0f}, -0.6f, {15.0f, 0.0f, 0.0f}},
        {"rolled on its side", {0.0f, 0.0f, 1.0f}, 0.7f, {15.0f, 0.0f, 0.0f}},
        {"turned about y", {0.0f, 1.0f, 0.0f}, halfTurn / 2.0f, {0.0f, 0.0f, -15.0f}},
        {"upside down", {0.0f, 0.0f, 1.0f}, halfTurn, {15.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver->EnterCar();
        dcQuaternion q = dcQuaternionIdentity;
        dcQuatRotateAxis(q, c.axis, c.angle);
        car->SetRotation(q);
        car->SetVelocity({0.0f, 0.0f, 0.0f});
        keys.Press(dcKeyReturn);
        Step();
        ASSERT_EQ(player->inCar, 0);
        const dcVector3 lift = {0.0f, figure->GetBox().GetHalfExtents().y, 0.0f};
        const dcVector3 offset = figure->GetPosition() - lift - car->GetPosition();
        EXPECT_NEAR(offset.x, c.offset.x, 1e-3f);
        EXPECT_NEAR(offset.y, c.offset.y, 1e-3f);
        EXPECT_NEAR(offset.z, c.offset.z, 1e-3f);
        const dcMatrix carAxes = dcQuatToMatrix(car->GetRotation());
        const dcMatrix figureAxes = dcQuatToMatrix(figure->GetRotation());
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_NEAR(figureAxes(2, k), carAxes(2, k), 1e-3f) << "forward " << k;
    }
}

TEST_F(HumanDriver, PlacingTheCarPutsTheFigureBackInHealed)
{
    dcCharacter* figure = AddFigure();
    driver->LeaveCar({20.0f, 0.0f, 0.0f}, dcQuaternionIdentity, true);
    figure->health = 10.0f;
    driver->PlaceCar({0.0f, 5.0f, 100.0f}, dcQuaternionIdentity);
    EXPECT_EQ(player->inCar, 1);
    EXPECT_FALSE(figure->IsPlaced());
    EXPECT_FLOAT_EQ(figure->health, figure->maxHealth);
    EXPECT_NEAR(car->GetPosition().z, 100.0f, 1e-3f);
}

TEST_F(HumanDriver, TheFigureSaysNoStartSoundsAndIsPlacedAllTheSame)
{
    dcCharacter* figure = AddFigure();
    const dcVector3 at = {3.0f, 4.0f, 5.0f};
    {
        fixtures::LogCapture log;
        figure->PlaceAt(at, dcQuaternionIdentity, true);
        EXPECT_FALSE(log.Contains("No startsounds")); // silent
    }
    {
        fixtures::LogCapture log;
        figure->PlaceAt(at, dcQuaternionIdentity, false);
        EXPECT_TRUE(log.Contains("No startsounds"));
    }
    EXPECT_TRUE(figure->IsPlaced());
    EXPECT_FLOAT_EQ(figure->GetPosition().y, 4.0f + figure->GetBox().GetHalfExtents().y);
    EXPECT_FLOAT_EQ(figure->GetPosition().z, 5.0f);
    // Joined the physics steps once, however often placed.
    dcPhysicsWorld& physics = World().GetPhysicsWorld();
    EXPECT_EQ(figure->GetWorld(), &physics);
    physics.BeginStep();
    physics.Step(0.01f);
    EXPECT_EQ(physics.GetStats().stepListeners, 1);
    figure->RemoveFromScene();
    EXPECT_EQ(figure->GetWorld(), nullptr);

    figure->startSounds = {S("Hello.wav")};
    fixtures::LogCapture log;
    figure->PlaceAt(at, dcQuaternionIdentity, false);
    EXPECT_FALSE(log.Contains("No startsounds"));
}

// B held in the car turns the camera to look back; the driver writes the
// flag every step, so letting go turns it forward again.
TEST_F(HumanDriver, LookBackFollowsTheCameraKeyInTheCar)
{
    keys.Press(48);
    Step();
    EXPECT_EQ(gameCamera.lookBack, 1);
    Step();
    EXPECT_EQ(gameCamera.lookBack, 1);
    keys.Release(48);
    Step();
    EXPECT_EQ(gameCamera.lookBack, 0);
    KeyCamera.code1 = dcKeyEnd; // rebound
    keys.Press(dcKeyEnd);
    Step();
    EXPECT_EQ(gameCamera.lookBack, 1);
}

// On foot the arrows steer the figure through its clip table; throttle and
// reverse cancel.
TEST_F(HumanDriver, OnFootTheArrowsPickTheWalkingClips)
{
    dcCharacter* figure = AddFigure();
    std::vector<std::unique_ptr<dcAnimation>> clips;
    dcCharacter::AnimTable normal{};
    dcCharacter::AnimTable alternate{};
    for (int32_t i = 0; i < dcCharacter::kSteerAnims; ++i) {
        clips.push_back(std::make_unique<dcAnimation>(S("Missing.DCA"), false));
        normal[static_cast<size_t>(i)] = clips.back().get();
        clips.push_back(std::make_unique<dcAnimation>(S("Missing.DCA"), false));
        alternate[static_cast<size_t>(i)] = clips.back().get();
    }
    figure->SetAnimations(std::make_unique<dcSkeleton>(S("Missing.DCSK"), nullptr), normal, alternate, nullptr);
    driver->LeaveCar({0.0f, 0.0f, 40.0f}, dcQuaternionIdentity, true);

    struct Case {
        const char* what;
        std::set<dcInputCode> held;
        float direction, turn;
        int32_t clip;
    };
    const Case cases[] = {
        {"standing", {}, 0.0f, 0.0f, 0},
        {"forward", {dcKeyUp}, 1.0f, 0.0f, 9},
        {"back", {dcKeyDown}, -1.0f, 0.0f, 9},
        {"turning left", {dcKeyLeft}, 0.0f, -1.0f, 11},
        {"turning right", {dcKeyRight}, 0.0f, 1.0f, 12},
        {"forward left", {dcKeyUp, dcKeyLeft}, 1.0f, -1.0f, 13},
        {"forward right", {dcKeyUp, dcKeyRight}, 1.0f, 1.0f, 14},
        {"back left", {dcKeyDown, dcKeyLeft}, -1.0f, -1.0f, 15},
        {"back right", {dcKeyDown, dcKeyRight}, -1.0f, 1.0f, 16},
        {"forward and back cancel", {dcKeyUp, dcKeyDown, dcKeyRight}, 0.0f, 1.0f, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keys.down = c.held;
        Step();
        EXPECT_EQ(figure->Direction(), c.direction);
        EXPECT_EQ(figure->Turn(), c.turn);
        EXPECT_EQ(figure->WantedAnim(), c.clip);
        EXPECT_EQ(figure->GetSkeleton()->GetCurrentAnimation(), normal[static_cast<size_t>(c.clip)]);
    }
    // The same clip again starts no new track; the other table does.
    const int32_t tracks = figure->GetSkeleton()->GetTrackCount();
    Step();
    EXPECT_EQ(figure->GetSkeleton()->GetTrackCount(), tracks);
    figure->alternateAnims = 1;
    Step();
    EXPECT_EQ(figure->GetSkeleton()->GetCurrentAnimation(), alternate[12]);
    // A dead figure is not steered.
    figure->health = 0.0f;
    keys.down = {dcKeyUp};
    figure->SetSteer(1, 0, false, false);
    EXPECT_EQ(figure->WantedAnim(), 12);
    keys.down.clear();
    figure->health = figure->maxHealth;
    // The car stays driveable from the figure: no record reaches it.
    EXPECT_EQ(driver->SentRecords(), 0);
}

// The view widens back toward 40 degrees while no scope is up, and the
// mouse turns the figure the slower the narrower the view.
TEST_F(HumanDriver, OnFootTheMouseTurnsTheFigureAndTheViewWidens)
{
    constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
    dcCharacter* figure = AddFigure();
    driver->LeaveCar({0.0f, 0.0f, 40.0f}, dcQuaternionIdentity, true);
    const float dt = 1.0f / 75.0f;
    struct Case {
        const char* what;
        int32_t cameraMode;
        bool scope;
        float fovBefore;
        float fovAfter;
        float yawRate, pitchRate;
        uint8_t aiming;
    };
    // f = 20/40 -> f^1.5 = 0.35355; mouse (10, -4).
    const float narrow = 0.35355339f * 0.0175f;
    // f = (20 + 4 dt in degrees)/40 after widening.
    const float widened = 20.0f * kDegree + 4.0f * dt;
    const float f = widened / (40.0f * kDegree);
    const float wide = f * std::sqrt(f) * 0.0175f;
    const Case cases[] = {
        {"scope up: no widening", 0, true, 20.0f * kDegree, 20.0f * kDegree, 10.0f * narrow, -4.0f * narrow, 1},
        {"no scope: widens by 4 dt", 0, false, 20.0f * kDegree, widened, 10.0f * wide, -4.0f * wide, 0},
        {"never past 40 degrees", 0, false, 39.9f * kDegree, 40.0f * kDegree, 10.0f * 0.0175f, -4.0f * 0.0175f,
         0},
        {"other camera modes keep the rates", 4, false, 40.0f * kDegree, 40.0f * kDegree, 0.0f, 0.0f, 0},
    };
    keys.mouse = {10.0f, -4.0f, 0.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        figure->yawRate = figure->pitchRate = 0.0f;
        driver->ScopeFlags()[1] = c.scope ? 1 : 0;
        gameCamera.mode = c.cameraMode;
        gameCamera.SetFieldOfView(c.fovBefore);
        Step();
        EXPECT_NEAR(gameCamera.GetFieldOfView(), c.fovAfter, 1e-5f);
        EXPECT_NEAR(figure->yawRate, c.yawRate, 1e-5f);
        EXPECT_NEAR(figure->pitchRate, c.pitchRate, 1e-5f);
        EXPECT_EQ(figure->aiming, c.aiming);
    }

    // Locked controls: the figure stops, the rates and the scope go, and
    // the view widens back.
    keys.down = {dcKeyUp};
    Step();
    EXPECT_EQ(figure->WantedAnim(), 9);
    driver->ScopeFlags()[0] = 1;
    figure->aiming = 1;
    figure->yawRate = 1.0f;
    gameCamera.SetFieldOfView(30.0f * kDegree);
    mode.controlsLocked = 1;
    keys.Press(dcKeyReturn);
    Step();
    mode.controlsLocked = 0;
    EXPECT_EQ(figure->WantedAnim(), 0);
    EXPECT_EQ(figure->yawRate, 0.0f);
    EXPECT_EQ(figure->aiming, 0);
    EXPECT_EQ(driver->ScopeFlags()[0], 0);
    EXPECT_NEAR(gameCamera.GetFieldOfView(), 30.0f * kDegree + 4.0f * dt, 1e-5f);
    EXPECT_EQ(player->inCar, 0); // Enter ignored
    // The car got its single full stop.
    EXPECT_EQ(driver->LastInput().reverseKey, 1.0f);
}

// Right Shift is not read as running; NumPad 1 is a gesture, which then
// has to wait until the physics steps have brought its timer back.
TEST_F(HumanDriver, AGestureWaitsForItsTimer)
{
    dcCharacter* figure = AddFigure();
    driver->LeaveCar({0.0f, 0.0f, 40.0f}, dcQuaternionIdentity, true);
    keys.Press(0x4F);
    Step();
    EXPECT_FLOAT_EQ(figure->gestureTimer, -dcCharacter::kGestureCost);
    keys.Press(0x4F);
    Step();
    EXPECT_FLOAT_EQ(figure->gestureTimer, -dcCharacter::kGestureCost); // too soon
    dcPhysicsWorld& physics = World().GetPhysicsWorld();
    for (int32_t i = 0; i < 150; ++i)
        physics.Step(1.0f / 75.0f);
    EXPECT_FLOAT_EQ(figure->gestureTimer, 0.0f);
    keys.Press(0x4F);
    Step();
    EXPECT_FLOAT_EQ(figure->gestureTimer, -dcCharacter::kGestureCost);
}

// The only way a figure comes to be: a script's human-driver maker names
// it, and the driver it makes gets the player out into it.
TEST_F(HumanDriver, AScriptsHumanDriverMakerGivesThePlayerItsFigure)
{
    const dcScriptHooks saved = dcGetScriptHooks();
    dcInstallVehicleScriptHooks();
    auto* figure = new dcCharacter;
    ASSERT_TRUE(Scene()->Add(figure));
    auto* cars = new IdAnswer({car->GetInstanceId()});
    auto* figures = new IdAnswer({figure->GetInstanceId()});
    auto* maker = new dcCreateHumanDriver;
    for (dcEntity* e : std::initializer_list<dcEntity*>{cars, figures, maker})
        ASSERT_TRUE(Scene()->Add(e));
    maker->carSource = cars->GetInstanceId();
    maker->figureSource = figures->GetInstanceId();
    int32_t sender = 0;
    maker->HandleMessage(dcMsgTriggerMessage, &sender, sizeof(sender), 0);
    dcGetScriptHooks() = saved;

    ASSERT_TRUE(mode.localPlayer);
    EXPECT_EQ(mode.localPlayer->GetCharacterId(), figure->GetInstanceId());
    auto* made = dynamic_cast<dcHumanDriver*>(car->driver);
    ASSERT_TRUE(made && made != driver);
    EXPECT_EQ(made->GetCharacter(), figure);
    mode.leaveCar = 1;
    keys.Press(dcKeyReturn);
    float dt = 1.0f / 75.0f;
    made->OnUserInput(&dt);
    keys.EndStep();
    EXPECT_EQ(mode.localPlayer->inCar, 0);
    EXPECT_TRUE(figure->IsPlaced());
    const dcVector3 apart = figure->GetPosition() - car->GetPosition();
    EXPECT_NEAR(std::hypot(apart.x, apart.z), 15.0f, 1e-3f);

    // The made driver takes its player with it, and the player the car and
    // the figure.
    const int32_t figureId = figure->GetInstanceId();
    for (dcEntity* e : std::initializer_list<dcEntity*>{made, cars, figures, maker})
        Scene()->DestroyById(e->GetInstanceId());
    Scene()->FlushDeletions();
    EXPECT_EQ(Scene()->Find(figureId), nullptr);
}

} // namespace
