// The demo cab on the demo city's roads: a shove at the roof leaves it on
// its wheels, it takes a city cab's seconds to reach 80 km/h, a slow full
// lock along a building keeps it upright, each edge of the city stops it,
// and the arrow keys nudge it or take it round a corner.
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
#include "tools/dcmkdata/DemoCity.h"
#include "tools/dcmkdata/DemoCityPlan.h"
#include "tools/dcmkdata/DemoHud.h"
#include "tests/game/vehicles/DemoRoadKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using drivetest::DrivingOnTheDemoRoad;
using gametest::S;

// A shove at the roof from the side, as from a car hitting it: the mass set
// low keeps the cab on its wheels.
TEST_F(DrivingOnTheDemoRoad, AShoveAtTheRoofDoesNotTipTheCar)
{
    const dcVector3 start = {kDemoSpawn[0], kDemoSpawn[1], kDemoSpawn[2]};
    const float pushes[] = {500000.0f, -500000.0f};
    for (float push : pushes) {
        SCOPED_TRACE(testing::Message() << "push " << push);
        car->Spawn(start, dcQuaternionIdentity, dcVector3Zero);
        Step(75);
        float lowest = 1.0f;
        for (int32_t i = 0; i < 225; ++i) {
            if (i < 8) {
                dcMatrix r = dcMatrixIdentity;
                car->GetChassis()->GetRotation(r);
                const dcVector3 roof = car->GetChassis()->GetPosition() + dcVector3{r(1, 0), r(1, 1), r(1, 2)} * 15.0f;
                const dcVector3 side = dcVector3{r(0, 0), r(0, 1), r(0, 2)} * push;
                car->GetChassis()->AddForceAtPos(side, roof);
            }
            Step(1);
            lowest = std::min(lowest, dcQuatToMatrix(car->GetRotation())(1, 1));
        }
        EXPECT_GT(lowest, 0.5f);
    }
}

// The demo cab from rest on open ground with the throttle held: a few
// seconds to 80 km/h, as a city cab takes, not a moment.
TEST_F(DrivingOnTheDemoRoad, TheDemoCabTakesSecondsToReach80)
{
    // Facing west along Main Street's far end, nothing ahead for 1500 units.
    const float s = std::sqrt(0.5f);
    car->Spawn({1700.0f, 0.0f, -20.0f}, {0.0f, s, 0.0f, s}, dcVector3Zero);
    Step(75);
    float seconds = -1.0f;
    for (int32_t i = 1; i <= 10 * 75 && seconds < 0.0f; ++i) {
        car->SetThrottle(1.0f);
        Step(1);
        if (Speed() * 0.36f >= 80.0f)
            seconds = static_cast<float>(i) * drivetest::kDt;
    }
    ASSERT_GT(seconds, 0.0f) << "never reached 80 km/h in 10 s";
    EXPECT_GT(seconds, 2.5f);
    EXPECT_LT(seconds, 5.0f);
}

// Full lock at a cruising 20 or 40 km/h from the start, where the turn
// brushes the building south of it: the cab scrapes along the wall and
// stays on its wheels.
TEST_F(DrivingOnTheDemoRoad, ASlowFullLockTurnAlongABuildingKeepsTheCabOnItsWheels)
{
    const dcVector3 start = {kDemoSpawn[0], kDemoSpawn[1], kDemoSpawn[2]};
    const struct {
        float kmh;
        float steer;
    } cases[] = {{20.0f, -1.0f}, {20.0f, 1.0f}, {40.0f, 1.0f}, {40.0f, -1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kmh << " km/h, steer " << c.steer);
        // Facing south (+z), toward the building.
        car->Spawn(start, {0.0f, 1.0f, 0.0f, 0.0f}, dcVector3Zero);
        car->SetThrottle(0.0f);
        car->SetSteer(0.0f);
        Step(75);
        for (int32_t i = 0; i < 10 * 75 && Speed() * 0.36f < c.kmh; ++i) {
            car->SetThrottle(1.0f);
            Step(1);
        }
        float lowest = 1.0f;
        for (int32_t i = 0; i < 8 * 75; ++i) {
            car->SetSteer(c.steer);
            car->SetThrottle(Speed() * 0.36f > c.kmh + 2.0f ? 0.0f : 0.3f);
            Step(1);
            lowest = std::min(lowest, dcQuatToMatrix(car->GetRotation())(1, 1));
        }
        EXPECT_GT(lowest, 0.5f);
    }
}

// The demo city ends in hills to the west, north and east and in the sea to
// the south, with a wall round the world's edge: the cab driven at full
// throttle out along a street toward any edge leaves the ring behind and
// stops inside the world.
TEST_F(DrivingOnTheDemoRoad, TheCabIsStoppedAtEachEdgeOfTheCity)
{
    const float s = std::sqrt(0.5f);
    const float lane = kDemoLaneOffset[1];
    const float inner = kDemoGrid[7];
    const struct {
        const char* edge;
        dcVector3 start;
        dcQuaternion rotation; // the front is -z
        int32_t axis;          // 0 x, 2 z
    } cases[] = {{"east", {inner, 0.0f, -lane}, {0.0f, -s, 0.0f, s}, 0},
                 {"west", {-inner, 0.0f, lane}, {0.0f, s, 0.0f, s}, 0},
                 {"north", {kDemoGrid[6] + lane, 0.0f, inner}, {0.0f, 1.0f, 0.0f, 0.0f}, 2},
                 {"south", {-lane, 0.0f, -inner}, dcQuaternionIdentity, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        car->Spawn(c.start, c.rotation, dcVector3Zero);
        Step(75);
        float farthest = 0.0f;
        for (int32_t i = 0; i < 12 * 75; ++i) {
            car->SetThrottle(1.0f);
            Step(1);
            const dcVector3 p = car->GetPosition();
            farthest = std::max(farthest, std::fabs(c.axis == 0 ? p.x : p.z));
        }
        EXPECT_GT(farthest, kDemoTramLine) << "it left the ring behind";
        EXPECT_LT(farthest, kDemoCityHalf - 10.0f) << "it left the city";
    }
}


// The cab driven by the keys at town speed with Up held, as a person drives
// it: a tap of Right for 0.3 s nudges it (a lane change, not a street
// corner) and a second's hold at 30 km/h takes it round a corner, about a
// quarter turn; either way the turn has ended a second after the key came
// up.
TEST_F(DrivingOnTheDemoRoad, ATapOfTheArrowNudgesTheCabAndASecondsHoldTurnsACorner)
{
    fixtures::KeyDevice keys;
    dcSetDefaultKeyBindings();
    dcSetInputDevice(&keys);
    dcEntityCamera camera;
    dcHumanDriver* driver = AttachDriver(camera);
    ASSERT_NE(driver, nullptr);
    const auto drive = [&](int32_t steps) {
        for (int32_t i = 0; i < steps; ++i) {
            float dt = drivetest::kDt;
            driver->OnUserInput(&dt);
            keys.EndStep();
            Step(1);
        }
    };
    const auto heading = [&] {
        const dcMatrix r = dcQuatToMatrix(car->GetRotation());
        return std::atan2(r(2, 0), r(2, 2));
    };
    const auto degrees = [](float a) {
        while (a > drivetest::kPi)
            a -= 2.0f * drivetest::kPi;
        while (a < -drivetest::kPi)
            a += 2.0f * drivetest::kPi;
        return std::fabs(a) * 180.0f / drivetest::kPi;
    };
    const struct {
        float kmh;
        int32_t held;
        float least;
        float most;
    } cases[] = {{30.0f, 22, 3.0f, 24.0f}, {40.0f, 22, 3.0f, 24.0f}, {30.0f, 75, 60.0f, 120.0f}};
    const float s = std::sqrt(0.5f);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kmh << " km/h, Right held " << c.held << " steps");
        // Facing west along Main Street's far end, nothing ahead for 1500.
        car->Spawn({1700.0f, 0.0f, -20.0f}, {0.0f, s, 0.0f, s}, dcVector3Zero);
        drive(40);
        keys.Press(dcKeyUp);
        for (int32_t i = 0; i < 10 * 75 && Speed() * 0.36f < c.kmh; ++i)
            drive(1);
        const float start = heading();
        keys.Press(dcKeyRight);
        drive(c.held);
        keys.Release(dcKeyRight);
        drive(75);
        const float settling = heading();
        drive(75);
        const float end = heading();
        keys.Release(dcKeyUp);
        drive(1);
        EXPECT_GE(degrees(end - start), c.least);
        EXPECT_LE(degrees(end - start), c.most);
        EXPECT_LT(degrees(end - settling), 10.0f) << "still turning a second after the key came up";
    }
    dcSetInputDevice(nullptr);
    DropDriver(driver);
}

} // namespace
