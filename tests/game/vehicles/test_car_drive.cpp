// The driving step on the demo road: gears under full throttle, the held
// front wheels at rest, braking to a stop, the steering range when fast, the
// handbrake slide; damage: burning, the end of the slide memory on a hit,
// the wreck; and a type whose divisors are all 0 never going wild. Then what
// the step hands its service hooks (engine smoke and fire, speed trails, the
// dropping of an emptied weapon), what it feeds the car's own skid marks and
// speed trails, the driver camera's field of view, and the engine voices in
// the mixed output.
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcMatrix.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsJoint.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/render/dcMesh.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarEffects.h"
#include "game/vehicles/dcCarNet.h"
#include "game/vehicles/dcDriver.h"
#include "game/vehicles/dcSkidMarks.h"
#include "game/vehicles/dcSpeedTrail.h"
#include "game/layer/dcEntityCamera.h"
#include "game/services/dcKeyBindings.h"
#include "game/layer/dcPlayer.h"
#include "engine/input/dcInputDevice.h"
#include "tools/fixtures/KeyDevice.h"
#include "tools/fixtures/LogCapture.h"
#include "game/services/dcDamageMessage.h"
#include "game/services/dcFrontEndServices.h"
#include "game/services/dcGameMode.h"
#include "game/world/dcNodeGraph.h"
#include "engine/sound/dcSoundVoice.h"
#include "tests/game/vehicles/DemoCarKit.h"
#include "tests/game/vehicles/DemoRoadKit.h"
#include "tools/dcmkdata/DemoCity.h"
#include "tools/dcmkdata/DemoCityPlan.h"
#include "tools/dcmkdata/DemoHud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using gametest::S;

using drivetest::DrivingOnTheDemoRoad;
using drivetest::kDt;
using drivetest::kPi;

// The human driver on injected keys drives the real car: Up held for 2 s
// moves it forward along its heading, and nothing moves it while no key is
// held.
TEST_F(DrivingOnTheDemoRoad, UpHeldTwoSecondsDrivesTheCarForward)
{
    fixtures::KeyDevice keys;
    dcSetDefaultKeyBindings();
    dcSetInputDevice(&keys);
    dcEntityCamera camera;
    dcHumanDriver* driver = AttachDriver(camera);
    ASSERT_NE(driver, nullptr);

    auto drive = [&](int32_t steps) {
        for (int32_t i = 0; i < steps; ++i) {
            float dt = kDt;
            driver->OnUserInput(&dt);
            keys.EndStep();
            Step(1);
        }
    };
    const dcVector3 start = car->GetPosition();
    const dcVector3 ahead = Forward(1.0f);
    drive(75);
    const dcVector3 idle = car->GetPosition() - start;
    EXPECT_LT(std::fabs(dcVec3Dot(idle, ahead)), 1.0f) << "no key, no motion";

    keys.Press(dcKeyUp);
    drive(150);
    const dcVector3 moved = car->GetPosition() - start;
    EXPECT_GT(dcVec3Dot(moved, ahead), 50.0f) << "Up held 2 s drives it forward";
    EXPECT_GT(dcVec3Dot(car->GetLinearVelocity(), ahead), 20.0f);

    keys.Release(dcKeyUp);
    drive(1);
    dcSetInputDevice(nullptr);
    DropDriver(driver);
}

// The driver's game camera widens toward 85 degrees at 300 km/h in the
// chase modes (up to the orbit mode 9) and is held at 75 in the others.
TEST_F(DrivingOnTheDemoRoad, TheDriversCameraWidensWithSpeedInTheChaseModes)
{
    dcEntityCamera camera;
    dcHumanDriver* driver = AttachDriver(camera);
    ASSERT_NE(driver, nullptr);
    constexpr float kDeg = kPi / 180.0f;
    const float share = 2.0f * kDt;
    struct Case {
        float kmh;
        int32_t mode;
        float from, to; // degrees
    };
    const Case cases[] = {{0.0f, 0, 75.0f, 75.0f + (55.0f - 75.0f) * share},
                          {300.0f, 0, 55.0f, 55.0f + 30.0f * share},
                          {150.0f, 3, 55.0f, 55.0f + 7.5f * share},
                          {600.0f, 9, 55.0f, 55.0f + 30.0f * share},
                          {300.0f, 10, 55.0f, 75.0f},
                          {0.0f, 15, 40.0f, 75.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kmh << " km/h, mode " << c.mode);
        camera.mode = c.mode;
        camera.SetFieldOfView(c.from * kDeg);
        car->SetVelocity(Forward(c.kmh / 0.36f));
        Step(1);
        EXPECT_NEAR(camera.GetFieldOfView() / kDeg, c.to, 0.05f);
    }
    // Another entity at the wheel, one that is no driver: the camera is no
    // longer the car's to widen; the driver back, it is again.
    camera.mode = 0;
    camera.SetFieldOfView(40.0f * kDeg);
    dcEntity* const own = car->driver;
    car->driver = car;
    Step(1);
    EXPECT_EQ(camera.GetFieldOfView(), 40.0f * kDeg) << "no driver, no widening";
    car->driver = own;
    Step(1);
    EXPECT_GT(camera.GetFieldOfView(), 40.0f * kDeg) << "the driver back";
    DropDriver(driver);
}

TEST_F(DrivingOnTheDemoRoad, AtRestTheFrontWheelsHold)
{
    car->SetThrottle(0.0f);
    Step(1);
    EXPECT_EQ(car->motorSpin, 0.0f);
    EXPECT_EQ(car->motorForce, 30000.0f);
    EXPECT_EQ(car->gear, 1);
}

// Leaves NaN where the next call's locals will lie, as earlier calls may
// leave any bits there.
[[gnu::noinline]] void SpoilTheStack()
{
    volatile float junk[16384];
    for (volatile float& f : junk)
        f = std::numeric_limits<float>::quiet_NaN();
}

// Each step sets the wheels square to the chassis again, the front ones
// turned by the steering; the step reads only what it set, whatever stood
// on the stack before it.
TEST_F(DrivingOnTheDemoRoad, EachStepSquaresTheWheelsWithTheChassisWhateverTheStackHeld)
{
    fixtures::LogCapture log(3);
    car->SetThrottle(0.0f);
    for (int32_t i = 0; i < 4; ++i)
        car->GetWheelBody(i)->SetQuaternion({0.0f, 0.258819f, 0.0f, 0.9659258f}); // 30 degrees about y
    float dt = kDt;
    SpoilTheStack();
    car->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    dcMatrix chassis = dcMatrixIdentity;
    car->GetChassis()->GetRotation(chassis);
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "wheel " << i);
        dcMatrix wheel = dcMatrixIdentity;
        car->GetWheelBody(i)->GetRotation(wheel);
        // The axle lies along the chassis's side (either way round).
        EXPECT_NEAR(std::fabs(wheel(0, 0) * chassis(0, 0) + wheel(0, 1) * chassis(0, 1) + wheel(0, 2) * chassis(0, 2)),
                    1.0f, 1e-4f);
    }
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("Refused"), std::string::npos) << line;
}

TEST_F(DrivingOnTheDemoRoad, FullThrottleClimbsOneGearAStepUpToTheTop)
{
    car->SetThrottle(1.0f);
    int32_t last = car->gear;
    int32_t top = last;
    for (int32_t i = 0; i < 750; ++i) {
        Step(1);
        ASSERT_LE(std::abs(car->gear - last), 1) << i;
        last = car->gear;
        top = std::max(top, last);
        ASSERT_LE(car->gear, demo->gearCount);
        ASSERT_TRUE(std::isfinite(car->rpm));
        if (i == 150) {
            // Forward is the car's -z.
            EXPECT_LT(Local(car->GetLinearVelocity()).z, -100.0f);
        }
    }
    EXPECT_GT(top, 1);
}

TEST_F(DrivingOnTheDemoRoad, FullBrakeStopsTheCar)
{
    car->SetThrottle(1.0f);
    Step(120);
    ASSERT_GT(Speed(), 100.0f);
    car->SetThrottle(0.0f);
    car->SetBrake(1.0f);
    Step(600);
    EXPECT_LT(Speed(), 5.0f);
}

TEST_F(DrivingOnTheDemoRoad, FastTheSteeringStaysWithinAQuarterTurn)
{
    car->SetSteer(1.0f);
    for (int32_t i = 0; i < 60; ++i) {
        car->SetVelocity(Forward(300.0f)); // 108 km/h
        Step(1);
        EXPECT_LE(std::fabs(2.0f * car->steerAngle), kPi / 4.0f + 1e-4f) << i;
    }
}

TEST_F(DrivingOnTheDemoRoad, AHandbrakeTurnAboveSpeed300SlidesAtOnce)
{
    car->SetHandbrake(0.6f);
    const dcVector3 side = dcVec3TransformNormal({120.0f, 0.0f, 0.0f}, dcQuatToMatrix(car->GetRotation()));
    car->SetVelocity(Forward(400.0f) + side);
    Step(1);
    EXPECT_GE(car->lastSlide, 0.05f);
    EXPECT_LE(car->lastSlide, 1.0f);
    EXPECT_GT(car->slideTime, 0.0f);
}

TEST_F(DrivingOnTheDemoRoad, ABurningCarLoses625HealthASecondForFiveSeconds)
{
    Damage(1000.0f, dcDamageMessage::kFlame); // fire for the full 5 s
    EXPECT_FLOAT_EQ(car->fireTime, 5.0f);
    const float start = car->health;
    Step(75);
    EXPECT_NEAR(start - car->health, 6.25f, 0.1f);
    Step(6 * 75);
    EXPECT_NEAR(start - car->health, 31.25f, 0.2f);
    EXPECT_LE(car->fireTime, 0.0f);
}

TEST_F(DrivingOnTheDemoRoad, AHitTriplesTheSlideTimeAndEndsTheSlideMemory)
{
    car->slideTime = 1.5f;
    car->drift = 0.5f;
    car->handbrakePeak = 0.7f;
    Damage(0.0f, dcDamageMessage::kImpact);
    EXPECT_FLOAT_EQ(car->slideTime, 4.5f);
    EXPECT_EQ(car->drift, 0.0f);
    EXPECT_EQ(car->handbrakePeak, 0.0f);
}

TEST_F(DrivingOnTheDemoRoad, AWreckShowsItsMeshAndLosesItsWheels)
{
    Damage(1e6f, dcDamageMessage::kImpact);
    EXPECT_EQ(car->health, 0.0f);
    Step(2);
    if (demo->wreckMesh) {
        EXPECT_EQ(car->chassisMesh, demo->wreckMesh.get());
    }
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_FALSE(car->GetWheelJoint(i)->IsActive()) << i;
}

TEST_F(DrivingOnTheDemoRoad, WithoutChassisMeshesTheDamageStageKeepsTheMesh)
{
    dcMesh* shown = car->chassisMesh;
    demo->chassisMeshes.clear();
    car->health = 500.0f;
    Step(2);
    EXPECT_EQ(car->chassisMesh, shown);
}

TEST_F(DrivingOnTheDemoRoad, ZeroDivisorsPutNothingUnboundedIntoTheModel)
{
    // A type without its .TXC numbers.
    demo->driveSpeed = 0.0f;
    demo->steerSpeedRef = 0.0f;
    demo->steerSpeedScale = 0.0f;
    demo->engineRpmScale = 0.0f;
    for (float& r : demo->wheelRadius)
        r = 0.0f;
    car->SetThrottle(1.0f);
    car->SetSteer(1.0f);
    for (int32_t i = 0; i < 150; ++i) {
        Step(1);
        ASSERT_TRUE(std::isfinite(car->rpm) && std::isfinite(car->steerAngle) && std::isfinite(car->engineVolume))
            << i;
        const dcVector3 p = car->GetPosition();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
        const dcQuaternion q = car->GetRotation();
        ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.w)) << i;
        for (int32_t w = 0; w < 4; ++w) {
            const dcVector3 wp = car->GetWheelBody(w)->GetPosition();
            ASSERT_TRUE(std::isfinite(wp.x) && std::isfinite(wp.y)) << i << " wheel " << w;
        }
    }
}

TEST_F(DrivingOnTheDemoRoad, ATippedCarIsPutBackOnItsWheels)
{
    car->SetRotation({0.0f, 0.0f, 1.0f, 0.0f}); // upside down
    car->resetEvent = false;
    bool upright = false;
    for (int32_t i = 0; i < 6 * 75 && !upright; ++i) {
        Step(1);
        upright = car->resetEvent;
    }
    ASSERT_TRUE(upright);
    EXPECT_GT(dcQuatToMatrix(car->GetRotation())(1, 1), 0.99f);
    EXPECT_EQ(car->recoverTime, 0.0f);
}

// Full lock and full throttle from rest at the player's start, either way
// along the street and held for about 1.5 s: the car stays on its wheels
// while turning and after the keys come up.
TEST_F(DrivingOnTheDemoRoad, AHardLeftTurnFromTheStartKeepsTheCarOnItsWheels)
{
    fixtures::KeyDevice keys;
    dcSetDefaultKeyBindings();
    dcSetInputDevice(&keys);
    dcEntityCamera camera;
    dcHumanDriver* driver = AttachDriver(camera);
    ASSERT_NE(driver, nullptr);
    auto drive = [&](int32_t steps, float& lowest) {
        for (int32_t i = 0; i < steps; ++i) {
            float dt = kDt;
            driver->OnUserInput(&dt);
            keys.EndStep();
            Step(1);
            lowest = std::min(lowest, dcQuatToMatrix(car->GetRotation())(1, 1));
        }
    };
    const dcVector3 start = {kDemoSpawn[0], kDemoSpawn[1], kDemoSpawn[2]};
    const float s = std::sqrt(0.5f);
    struct Case {
        const char* heading;
        dcQuaternion rotation; // the front is -z
        int32_t steps;
    };
    const Case cases[] = {{"west", {0.0f, s, 0.0f, s}, 98},   {"west", {0.0f, s, 0.0f, s}, 112},
                          {"west", {0.0f, s, 0.0f, s}, 128},  {"east", {0.0f, -s, 0.0f, s}, 98},
                          {"east", {0.0f, -s, 0.0f, s}, 112}, {"east", {0.0f, -s, 0.0f, s}, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "facing " << c.heading << ", keys held " << c.steps << " steps");
        car->Spawn(start, c.rotation, dcVector3Zero);
        float lowest = 1.0f;
        drive(75, lowest);
        keys.Press(dcKeyLeft);
        keys.Press(dcKeyUp);
        drive(c.steps, lowest);
        // Held at full lock it circles tightly, at a town speed.
        EXPECT_GT(Speed(), 60.0f) << "it got going";
        EXPECT_GT(lowest, 0.5f) << "tipped while turning";
        keys.Release(dcKeyLeft);
        keys.Release(dcKeyUp);
        drive(150, lowest);
        EXPECT_GT(lowest, 0.5f) << "tipped after the keys came up";
    }
    dcSetInputDevice(nullptr);
    DropDriver(driver);
}

// A car that lands on its side or roof and lies still is righted once it
// has touched down for 5/4 s (four times the count while resting), and
// stays on its wheels.
TEST_F(DrivingOnTheDemoRoad, ACarLyingOnItsSideOrRoofIsRightedSoon)
{
    const float s = std::sqrt(0.5f);
    struct Case {
        const char* pose;
        dcQuaternion rotation;
    };
    const Case cases[] = {{"on its left side", {0.0f, 0.0f, s, s}},
                          {"on its right side", {0.0f, 0.0f, -s, s}},
                          {"on its roof", {0.0f, 0.0f, 1.0f, 0.0f}},
                          {"on its roof, turned", {s, 0.0f, 0.0f, 0.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pose);
        car->Spawn(Road(0), dcQuaternionIdentity, dcVector3Zero);
        Step(40);
        // Dropped from a little above the road so that nothing starts
        // inside it.
        car->SetRotation(c.rotation);
        car->MoveTo(car->GetPosition() + dcVector3{0.0f, 25.0f, 0.0f});
        car->resetEvent = false;
        int32_t steps = 0;
        for (; steps < 6 * 75 && !car->resetEvent; ++steps)
            Step(1);
        ASSERT_TRUE(car->resetEvent);
        // About half a second of fall, then 5/4 s resting.
        EXPECT_LT(steps, 2 * 75);
        EXPECT_GT(dcQuatToMatrix(car->GetRotation())(1, 1), 0.99f);
        Step(75);
        EXPECT_GT(dcQuatToMatrix(car->GetRotation())(1, 1), 0.9f) << "back on its wheels a second later";
    }
}

// What the car asks of its engine-smoke and fire hooks.
struct EngineParticles {
    int32_t smokeCalls = 0, smokeCount = 0, fireCalls = 0, fireCount = 0;
    bool dark = false;
    int32_t shader = -1;
    dcVector3 point = dcVector3Zero;
};
EngineParticles s_engine;

class CarServiceHooks : public DrivingOnTheDemoRoad {
protected:
    void SetUp() override
    {
        DrivingOnTheDemoRoad::SetUp();
        s_engine = {};
        dcGetCarServices().engineSmoke = [](dcCar&, const dcVector3& point, int32_t count, bool dark, int32_t shader) {
            ++s_engine.smokeCalls;
            s_engine.smokeCount += count;
            s_engine.dark = dark;
            s_engine.shader = shader;
            s_engine.point = point;
        };
        dcGetCarServices().engineFire = [](dcCar&, const dcVector3& point, int32_t count) {
            ++s_engine.fireCalls;
            s_engine.fireCount += count;
            s_engine.point = point;
        };
        detail = dcGetConfig().effectsDetail;
    }
    void TearDown() override
    {
        dcGetCarServices().engineSmoke = nullptr;
        dcGetCarServices().engineFire = nullptr;
        dcGetCarServices().weaponAmmo = nullptr;
        dcGetCarServices().speedTrail = nullptr;
        dcGetCarServices().resetSpeedTrails = nullptr;
        dcGetConfig().effectsDetail = detail;
        DrivingOnTheDemoRoad::TearDown();
    }
    int32_t detail = 2;
};

TEST_F(CarServiceHooks, DamageSmokeDarkensAsHealthFallsAtTheTopDetail)
{
    struct Case {
        float healthShare;
        int32_t detail;
        bool smoke, dark;
        int32_t shader;
    };
    const Case cases[] = {{0.5f, 3, false, false, 0},  {0.4f, 3, false, false, 0}, {0.39f, 3, true, false, 1},
                          {0.25f, 3, true, false, 1},  {0.2f, 3, true, false, 0},  {0.05f, 3, true, false, 0},
                          {0.04f, 3, true, true, 0},   {0.04f, 2, false, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "health share " << c.healthShare << " detail " << c.detail);
        dcGetConfig().effectsDetail = c.detail;
        car->health = car->maxHealth * c.healthShare;
        s_engine = {};
        Step(1);
        EXPECT_EQ(s_engine.smokeCalls, c.smoke ? 1 : 0);
        if (!c.smoke)
            continue;
        EXPECT_EQ(s_engine.smokeCount, 1) << "ceil(64 dt) at 75 steps a second";
        EXPECT_EQ(s_engine.dark, c.dark);
        EXPECT_EQ(s_engine.shader, c.shader);
    }
    // At 30 steps a second: ceil(64 / 30) = 3 a step, from the engine point.
    dcGetConfig().effectsDetail = 3;
    car->health = car->maxHealth * 0.1f;
    s_engine = {};
    float dt = 1.0f / 30.0f;
    car->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    EXPECT_EQ(s_engine.smokeCount, 3);
    const dcVector3 engine =
        car->GetPosition() + dcVec3TransformNormal(demo->frontAxleCentre, dcQuatToMatrix(car->GetRotation()));
    EXPECT_NEAR(s_engine.point.x, engine.x, 1e-3f);
    EXPECT_NEAR(s_engine.point.y, engine.y, 1e-3f);
    EXPECT_NEAR(s_engine.point.z, engine.z, 1e-3f);
}

TEST_F(CarServiceHooks, ABurningCarFlamesEachStepWhileTheFireLasts)
{
    Damage(100.0f, dcDamageMessage::kFlame); // 1 s of fire
    Step(37);
    EXPECT_EQ(s_engine.fireCalls, 37);
    EXPECT_EQ(s_engine.fireCount, 37);
    Step(75);
    EXPECT_GE(s_engine.fireCalls, 75);
    EXPECT_LE(s_engine.fireCalls, 76) << "the fire ends with its time";
    const int32_t burnt = s_engine.fireCalls;
    car->Kill(nullptr);
    Damage(100.0f, dcDamageMessage::kFlame);
    Step(10);
    EXPECT_EQ(s_engine.fireCalls, burnt) << "a wreck does not burn again";
}

// What the car feeds its speed trails.
struct TrailFeed {
    int32_t resets = 0;
    std::vector<int32_t> trails;
    std::vector<dcVector3> points;
    dcVector3 axis = dcVector3Zero;
    float width = 0.0f, intensity = -1.0f;
};
TrailFeed s_trails;

TEST_F(CarServiceHooks, AFastCarFeedsItsSpeedTrailsAndASlowOneResetsThem)
{
    dcGetCarServices().speedTrail = [](dcCar&, int32_t trail, const dcVector3& point, const dcVector3& axis,
                                       float width, float intensity) {
        s_trails.trails.push_back(trail);
        s_trails.points.push_back(point);
        s_trails.axis = axis;
        s_trails.width = width;
        s_trails.intensity = intensity;
    };
    dcGetCarServices().resetSpeedTrails = [](dcCar&) { ++s_trails.resets; };
    const std::vector<dcVector3> kept = demo->trailPoints;
    demo->trailPoints = {{4.0f, 3.0f, 20.0f}, {-4.0f, 3.0f, 20.0f}};
    struct Case {
        float speed;
        bool fed;
        float intensity;
    };
    const Case cases[] = {{0.0f, false, 0.0f}, {399.0f, false, 0.0f}, {450.0f, true, 0.1f}, {700.0f, true, 0.6f},
                          {2000.0f, true, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed);
        s_trails = {};
        car->SetVelocity(Forward(c.speed));
        const dcVector3 at = car->GetPosition();
        const dcMatrix r = dcQuatToMatrix(car->GetRotation());
        Step(1);
        if (!c.fed) {
            EXPECT_EQ(s_trails.resets, 1);
            EXPECT_TRUE(s_trails.trails.empty());
            continue;
        }
        EXPECT_EQ(s_trails.resets, 0);
        ASSERT_EQ(s_trails.trails, (std::vector<int32_t>{0, 1}));
        EXPECT_NEAR(s_trails.intensity, c.intensity, 0.01f);
        EXPECT_FLOAT_EQ(s_trails.width, 2.0f);
        // Behind the car: its back axis, the points carried by its pose.
        EXPECT_NEAR(s_trails.axis.x, r(2, 0), 1e-3f);
        EXPECT_NEAR(s_trails.axis.y, r(2, 1), 1e-3f);
        EXPECT_NEAR(s_trails.axis.z, r(2, 2), 1e-3f);
        for (size_t i = 0; i < 2; ++i) {
            const dcVector3 want = at + dcVec3TransformNormal(demo->trailPoints[i], r);
            EXPECT_NEAR(s_trails.points[i].x, want.x, 0.05f);
            EXPECT_NEAR(s_trails.points[i].y, want.y, 0.05f);
            EXPECT_NEAR(s_trails.points[i].z, want.z, 0.05f);
        }
    }
    demo->trailPoints = kept;
}

// The step and the wheel contacts feed the car's own effect entities.
class CarEffectFeeds : public DrivingOnTheDemoRoad {
protected:
    void SetUp() override
    {
        dcInstallCarEffects();
        DrivingOnTheDemoRoad::SetUp();
        if (HasFatalFailure())
            return;
        effects = dcGetCarEffects(*car);
        ASSERT_NE(effects, nullptr);
    }
    // Steps with the skid loudness held where the test wants it.
    void Slide(int32_t steps, float skid)
    {
        for (int32_t i = 0; i < steps; ++i) {
            car->skidVolume = skid;
            Step(1);
        }
    }
    dcCarEffectSet* effects = nullptr;
};

TEST_F(CarEffectFeeds, ASlidingWheelMarksTheGroundEveryTenthOfASecondAndAJumpStartsANewStrip)
{
    // Quiet tyres leave nothing.
    Slide(30, 0.2f);
    for (int32_t w = 0; w < 4; ++w)
        EXPECT_EQ(effects->skid[w]->GetVertexCount(), 0) << "wheel " << w;
    EXPECT_EQ(car->skidSmoke[0], 0.0f);

    // One second of loud sliding on one strip: every contact counts down
    // the wheel's 0.1 s, so a wheel touching two or three triangles of the
    // ground at once lays sections that much closer.
    Slide(75, 1.0f);
    for (int32_t w = 0; w < 4; ++w) {
        SCOPED_TRACE(testing::Message() << "wheel " << w);
        ASSERT_EQ(effects->skid[w]->GetStrips().size(), 1u);
        const int32_t sections = effects->skid[w]->GetVertexCount() / 2;
        EXPECT_GE(sections, 10);
        EXPECT_LE(sections, 4 * 10 + 1);
    }
    EXPECT_GT(car->skidSmoke[0], 0.5f) << "the front wheels' skid flags raise the smoke";
    EXPECT_GT(car->skidSmoke[1], 0.5f);

    // The last contact point far away: the next segment opens a new strip.
    car->skidPoint[2] = car->skidPoint[2] + dcVector3{0.0f, 0.0f, 11.0f};
    car->skidPoint[3] = car->skidPoint[3] + dcVector3{0.0f, 0.0f, 9.0f};
    Slide(8, 1.0f);
    EXPECT_EQ(effects->skid[2]->GetStrips().size(), 2u) << "a jump of 11 breaks the strip";
    EXPECT_EQ(effects->skid[3]->GetStrips().size(), 1u) << "a jump of 9 does not";
}

TEST_F(CarEffectFeeds, AFastCarGrowsItsSpeedTrailsAndASlowOneClosesThem)
{
    // The trails are made with the car's effects, one per trail point.
    const std::vector<dcVector3> kept = demo->trailPoints;
    demo->trailPoints = {{4.0f, 3.0f, 20.0f}, {-4.0f, 3.0f, 20.0f}};
    dcGetCarServices().removeEffects(*car);
    dcGetCarServices().addEffects(*car);
    effects = dcGetCarEffects(*car);
    ASSERT_NE(effects, nullptr);
    ASSERT_EQ(effects->trails.size(), 2u);
    for (int32_t i = 0; i < 3; ++i) {
        car->SetVelocity(Forward(700.0f));
        Step(1);
    }
    for (dcSpeedTrail* trail : effects->trails) {
        EXPECT_TRUE(trail->IsOpen());
        EXPECT_EQ(trail->GetVertexCount(), 3 * dcSpeedTrail::kRing) << "a ring a step";
    }
    car->SetVelocity(dcVector3Zero);
    Step(1);
    for (dcSpeedTrail* trail : effects->trails)
        EXPECT_FALSE(trail->IsOpen()) << "slow: the next ring starts a new record";
    // Slow steps that follow leave them closed; fast again, they open a
    // second record, which the next slow step closes in turn.
    Step(2);
    car->SetVelocity(Forward(700.0f));
    Step(1);
    for (dcSpeedTrail* trail : effects->trails) {
        EXPECT_TRUE(trail->IsOpen()) << "fast again";
        EXPECT_EQ(trail->GetVertexCount(), 4 * dcSpeedTrail::kRing);
        EXPECT_EQ(trail->GetRecords().size(), 2u) << "a new record after the close";
    }
    car->SetVelocity(dcVector3Zero);
    Step(1);
    for (dcSpeedTrail* trail : effects->trails)
        EXPECT_FALSE(trail->IsOpen()) << "slow once more";
    demo->trailPoints = kept;
}

TEST_F(CarEffectFeeds, TheHalosFollowTheWorldsCameraEachStep)
{
    ASSERT_FALSE(car->tailHalos.empty()) << "the demo type has tail lights";
    dcCamera* kept = World().GetCamera();
    World().SetCamera(nullptr);
    car->SetBrake(1.0f);
    const float resting = car->brakeGlow;
    Step(1);
    EXPECT_EQ(car->brakeGlow, resting) << "no camera, no halo update";
    dcCamera viewer;
    viewer.SetPosition(car->GetPosition() + dcVec3TransformNormal({0.0f, 20.0f, 200.0f},
                                                                  dcQuatToMatrix(car->GetRotation())));
    World().SetCamera(&viewer);
    Step(1);
    World().SetCamera(kept);
    // Each tail halo moves the glow 2 dt of the way to full.
    const float first = resting + (1.0f - resting) * 2.0f * kDt;
    EXPECT_GE(car->brakeGlow, first - 1e-5f) << "the brake lights glow toward full";
    EXPECT_LT(car->brakeGlow, 1.0f);
}

// An emptied weapon leaves the car; a weapon with any ammunition stays, and
// without the ammunition hook nothing is dropped.
float s_ammo = 0.0f;

TEST_F(CarServiceHooks, AnEmptiedWeaponIsDropped)
{
    auto* weapon = reinterpret_cast<dcCarWeapon*>(car); // never used through
    car->weapon = weapon;
    Step(1);
    EXPECT_EQ(car->weapon, weapon) << "no ammunition hook";
    dcGetCarServices().weaponAmmo = [](dcCarWeapon*) { return s_ammo; };
    s_ammo = 0.0001f;
    Step(1);
    EXPECT_EQ(car->weapon, weapon);
    s_ammo = 0.0f;
    Step(1);
    EXPECT_EQ(car->weapon, nullptr);
    Step(1); // nothing left to drop
    EXPECT_EQ(car->weapon, nullptr);
}

// Writes down what the car tells the game mode.
class Referee : public dcGameMode {
    DC_DECLARE_ENTITY(Referee);

public:
    void OnCarDamaged(dcEntity* car, dcEntity* source) override
    {
        damaged = car;
        by = source;
    }
    void SpawnPlayer(dcEntity* car) override { spawned = car; }
    dcEntity* damaged = nullptr;
    dcEntity* by = nullptr;
    dcEntity* spawned = nullptr;
};
DC_DEFINE_ENTITY(Referee, dcEntity)

TEST_F(DrivingOnTheDemoRoad, TheGameModeHearsOfDamageActionAndFreezeOnlyWhenThereIsOne)
{
    // Without a game mode: nothing to tell, nothing frozen.
    ASSERT_EQ(dcGetGameMode(), nullptr);
    Damage(10.0f, dcDamageMessage::kImpact);
    dcCarInputRecord action;
    action.actionPressed = 1;
    car->HandleMessage(dcMsgCarInput, &action, sizeof(action), 0);
    car->driver = car; // any driver
    Step(1);
    EXPECT_EQ(car->flags & dcCar::kFrozen, 0u);

    Referee referee;
    game->SetGame(&referee);
    Damage(10.0f, dcDamageMessage::kImpact);
    EXPECT_EQ(referee.damaged, static_cast<dcEntity*>(car));
    EXPECT_EQ(referee.by, static_cast<dcEntity*>(car)); // no source: the car itself
    car->HandleMessage(dcMsgCarInput, &action, sizeof(action), 0);
    EXPECT_EQ(referee.spawned, static_cast<dcEntity*>(car));
    referee.freeze = 1;
    Step(1);
    EXPECT_NE(car->flags & dcCar::kFrozen, 0u);
    EXPECT_TRUE(car->GetChassis()->IsImmovable());
    car->driver = nullptr;
    game->SetGame(nullptr);
}

// The demo type leaves the sound numbers at 0; give it some.
void GiveSoundNumbers(dcCarType& type)
{
    type.engineRpmScale = 1.2f;
    type.idlePitchLow = 0.8f;
    type.idlePitchHigh = 1.6f;
    type.enginePitchLow = 0.6f;
    type.enginePitchHigh = 2.0f;
}

// One quarter-second step of a car at rest from this rpm and throttle: the
// engine volume reaches its target at once, the rpm halves.
void QuarterSecondAt(dcCar& car, float rpm, float throttle)
{
    car.rpm = rpm;
    car.throttle = throttle;
    car.engineVolume = 0.0f;
    float dt = 0.25f;
    car.SetVelocity(dcVector3Zero);
    car.HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
}

// The idle and engine voices follow the engine speed and the throttle.
using CarVoices = gametest::DemoCarSoundTest;

TEST_F(CarVoices, IdleAndEngineFollowRpmAndThrottle)
{
    auto* car = new dcCar_S(demo);
    ASSERT_TRUE(car->SpawnAt(0, {0, 50, 0}, dcQuaternionIdentity, dcVector3Zero));
    ASSERT_NE(car->idleVoice, nullptr);
    ASSERT_NE(car->engineVoice, nullptr);
    GiveSoundNumbers(*demo);
    struct Case {
        float rpm, throttle;
    };
    const Case cases[] = {{0.0f, 0.0f}, {0.4f, 0.0f}, {0.4f, 1.0f}, {0.9f, 0.5f}, {2.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rpm " << c.rpm << " throttle " << c.throttle);
        QuarterSecondAt(*car, c.rpm, c.throttle);
        const float rpm = car->rpm;
        const float r = std::min(rpm / demo->engineRpmScale, 1.0f);
        EXPECT_NEAR(car->idleVoice->GetVolume(), 1.0f - r, 1e-4f);
        EXPECT_NEAR(car->idleVoice->GetPitch(), demo->idlePitchLow + (demo->idlePitchHigh - demo->idlePitchLow) * rpm,
                    1e-4f);
        EXPECT_NEAR(car->engineVoice->GetVolume(), std::min(r / 2.0f * (1.0f + c.throttle), 1.0f), 1e-4f);
        EXPECT_NEAR(car->engineVoice->GetPitch(),
                    demo->enginePitchLow + (demo->enginePitchHigh - demo->enginePitchLow) * rpm, 1e-4f);
    }
    // A wreck: silent engine, the fire looping.
    car->Kill(nullptr);
    float dt = kDt;
    car->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    EXPECT_EQ(car->idleVoice->GetVolume(), 0.0f);
    EXPECT_EQ(car->engineVoice->GetVolume(), 0.0f);
    ASSERT_NE(car->fireVoice, nullptr);
    EXPECT_TRUE(car->fireVoice->IsPlaying());
    car->Destroy();
}

// The same voices heard: the mixed output's loudness and its tone's
// frequency (the demo idle hums at 55 Hz, the engine at 110 Hz, each scaled
// by its voice's pitch). Each case leaves one voice audible: at rpm 0 the
// engine is silent, at full rpm the idle.
struct Heard {
    double rms = 0.0;
    double hz = 0.0;
};

Heard Listen(DS8Audio* audio)
{
    audio->Update(0.0f); // the frame's 3D pass hands the voices' settings to the mixer
    constexpr int32_t kFrames = 441; // 10 ms
    std::vector<int16_t> left;
    std::vector<int16_t> out(kFrames * 2);
    // A few chunks for the voices to settle, then half a second.
    for (int32_t chunk = 0; chunk < 60; ++chunk) {
        audio->Mixer().Mix(kFrames * 4);
        audio->Mixer().WriteClipped(out.data());
        if (chunk < 10)
            continue;
        for (int32_t i = 0; i < kFrames; ++i)
            left.push_back(out[static_cast<size_t>(2 * i)]);
    }
    Heard heard;
    int32_t crossings = 0;
    for (size_t i = 0; i < left.size(); ++i) {
        heard.rms += static_cast<double>(left[i]) * left[i];
        if (i > 0 && (left[i - 1] < 0) != (left[i] < 0))
            ++crossings;
    }
    heard.rms = std::sqrt(heard.rms / static_cast<double>(left.size()));
    heard.hz = crossings / 2.0 / (static_cast<double>(left.size()) / 44100.0);
    return heard;
}

TEST_F(CarVoices, TheMixFollowsTheIdleAndEngineVoices)
{
    auto* car = new dcCar_S(demo);
    ASSERT_TRUE(car->SpawnAt(0, {0, 50, 0}, dcQuaternionIdentity, dcVector3Zero));
    GiveSoundNumbers(*demo);
    // rpm is set before a quarter-second step, which halves it at rest.
    struct Case {
        float rpmBefore, throttle;
        double hz;      // the audible voice's tone
        double loudness; // its volume
    };
    const Case cases[] = {
        {0.0f, 0.0f, 55.0 * 0.8, 1.0},               // idle alone, full
        {2.4f, 0.0f, 110.0 * (0.6 + 1.4 * 1.2), 0.5}, // engine alone, half: no throttle
        {2.4f, 1.0f, 110.0 * (0.6 + 1.4 * 1.2), 1.0}, // engine alone, full throttle
        {3.2f, 1.0f, 110.0 * (0.6 + 1.4 * 1.6), 1.0}, // higher rpm, higher tone
    };
    double unit = 0.0; // the loudness of a full voice
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rpm " << c.rpmBefore << " throttle " << c.throttle);
        QuarterSecondAt(*car, c.rpmBefore, c.throttle);
        const Heard heard = Listen(audio);
        EXPECT_NEAR(heard.hz, c.hz, c.hz * 0.05);
        if (unit == 0.0)
            unit = heard.rms;
        ASSERT_GT(unit, 100.0) << "the idle is heard";
        EXPECT_NEAR(heard.rms / unit, c.loudness, 0.1);
    }
    car->Destroy();
}

} // namespace
