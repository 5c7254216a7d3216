// The game camera: its function keys, the modes it follows a target in, the
// wrecked-car override, the turn rate, looking back, the wall ray and the orthographic
// mode. The target is a small entity that answers the camera's queries.
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "engine/input/dcDI8Input.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsTriMesh.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/layer/dcEntityCamera.h"
#include "os/osInput.h"
#include "tests/game/LayerKit.h"
#include "tools/dcmkdata/DemoCar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

struct CamOrientation {
    int32_t mode;
    dcVector3 position;
    dcQuaternion orientation;
};

// A car stand-in: its pose, one camera slot for every mode 0..9, and a
// wrecked flag that turns every mode but 13 into 9.
class FakeTarget : public dcEntity {
public:
    dcString GetClassName() const override { return dcString::FromChars("FakeTarget"); }
    int32_t GetClassId() const override { return 12; }
    bool HandlesMessage(int32_t id) const override
    {
        return id == dcHashName("dcCamOrientation") || id == dcHashName("dcCamModeOverride") ||
               id == dcHashName("dcCamMode") || id == dcHashName("dcOrientation");
    }
    bool HandleMessage(int32_t id, void* payload, int32_t, int32_t) override
    {
        if (id == dcHashName("dcCamOrientation")) {
            auto* m = static_cast<CamOrientation*>(payload);
            m->position = position;
            m->orientation = orientation;
        } else if (id == dcHashName("dcCamModeOverride")) {
            auto* mode = static_cast<int32_t*>(payload);
            if (wrecked && *mode != 13)
                *mode = 9;
        } else if (id == dcHashName("dcCamMode")) {
            auto* record = static_cast<dcCameraSlot*>(payload);
            if (record->reserved < 0 || record->reserved > 9)
                return false;
            const int32_t mode = record->reserved;
            *record = slot;
            record->reserved = mode;
        } else if (id == dcHashName("dcOrientation")) {
            auto* reply = static_cast<dcVector3*>(payload);
            *reply = position;
        } else {
            return false;
        }
        return true;
    }

    dcVector3 position = {0.0f, 0.0f, 0.0f};
    dcQuaternion orientation = dcQuaternionIdentity;
    dcCameraSlot slot;
    bool wrecked = false;
};

class IdScene : public dcScene {
public:
    IdScene() { m_nextId = 3; }
    uint32_t NextId() override { return m_nextId++; }
};

struct CameraRig {
    CameraRig()
    {
        scene.Add(&car);
        scene.Add(&camera);
        camera.followId = car.GetInstanceId();
        car.slot.distance = 20.0f;
        car.slot.lerp = 1.0f;
        car.slot.viewCar = 1;
        car.slot.attached = 1;
        // Nothing to hit unless a test adds a wall.
        camera.physics = &physics;
        camera.walls = &nothing;
        nothing.SetPosition({0.0f, -5000.0f, 0.0f});
    }
    ~CameraRig()
    {
        scene.Remove(&camera);
        scene.Remove(&car);
    }

    // The physics outlives the camera's ray.
    dcPhysicsWorld physics;
    dcPhysicsBox nothing{{1.0f, 1.0f, 1.0f}};
    IdScene scene;
    FakeTarget car;
    dcEntityCamera camera;
};

TEST(GameCamera, FunctionKeysChooseTheModes)
{
    layertest::ScriptedInput input;
    dcInputDevice* previous = dcGetInputDevice();
    dcSetInputDevice(&input);
    const struct {
        dcInputCode key;
        int32_t mode;
    } cases[] = {{0x3B, 0}, {0x3C, 1}, {0x3D, 2}, {0x3E, 3}, {0x3F, 4}, {0x40, 5},
                 {0x41, 6}, {0x42, 7}, {0x43, 8}, {0x44, 9}, {0x57, 10}, {0x58, 11}};
    dcEntityCamera camera;
    for (const auto& c : cases) {
        camera.mode = 13;
        input.down = {c.key};
        camera.ReadKeys();
        EXPECT_EQ(camera.mode, c.mode) << c.key;
    }
    // A later key of the order wins.
    input.down = {0x3B, 0x58};
    camera.ReadKeys();
    EXPECT_EQ(camera.mode, 11);
    // X alone needs the game layer's free-camera flag, which no layer gives.
    camera.mode = 2;
    input.down = {0x2D};
    camera.ReadKeys();
    EXPECT_EQ(camera.mode, 2);
    dcSetInputDevice(previous);
}

// A function key pressed and released between two polls of the program's
// input device, quicker than a frame: the camera still takes its mode.
TEST(GameCamera, AFunctionKeyTapShorterThanAFrameChoosesItsMode)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    dcInputDevice* previous = dcGetInputDevice();
    std::unique_ptr<dcDI8Input> input(dcCreateInputDevice());
    input->Init(nullptr, false);
    const struct {
        const char* key;
        int32_t mode;
    } cases[] = {{"F1", 0}, {"F5", 4}, {"F10", 9}, {"F11", 10}, {"F12", 11}};
    dcEntityCamera camera;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        camera.mode = 13;
        ASSERT_TRUE(osInjectKey(c.key, true));
        ASSERT_TRUE(osInjectKey(c.key, false));
        input->Update(1.0f / 60.0f);
        camera.ReadKeys();
        EXPECT_EQ(camera.mode, c.mode);
        // The next frame, with nothing pressed, keeps it.
        input->Update(1.0f / 60.0f);
        camera.ReadKeys();
        EXPECT_EQ(camera.mode, c.mode);
    }
    input.reset();
    dcSetInputDevice(previous);
}

TEST(GameCamera, AWreckedCarShowsMode9WithoutChangingTheStoredMode)
{
    CameraRig rig;
    rig.camera.SetPosition({0.0f, 0.0f, 50.0f});
    rig.car.wrecked = true;
    rig.car.slot.viewCar = 0;
    rig.camera.mode = 2;
    rig.camera.Step(0.1f);
    EXPECT_EQ(rig.camera.mode, 2);
    // Mode 9 stays in place and looks at the car.
    EXPECT_FLOAT_EQ(rig.camera.GetPosition().z, 50.0f);
    EXPECT_EQ(rig.camera.viewCar, 1);

    // Mode 13 is not overridden and leaves the camera alone.
    rig.camera.mode = 13;
    rig.camera.SetPosition({7.0f, 0.0f, 0.0f});
    rig.camera.Step(0.1f);
    EXPECT_FLOAT_EQ(rig.camera.GetPosition().x, 7.0f);
}

TEST(GameCamera, SlotsPlaceTheCameraAndTurnRateZeroNeverTurns)
{
    CameraRig rig;
    rig.camera.mode = 0;
    rig.camera.Step(0.1f);
    // Distance 20 behind the car along the slot's orientation.
    EXPECT_NEAR(rig.camera.GetPosition().z, 20.0f, 1e-3f);
    EXPECT_EQ(rig.camera.viewCar, 1);

    // A slot that hides the car.
    rig.car.slot.viewCar = 0;
    rig.camera.Step(0.1f);
    EXPECT_EQ(rig.camera.viewCar, 0);

    // Turn rate 0: the camera follows the car but keeps its orientation.
    rig.car.slot.lerp = 0.0f;
    const dcQuaternion before = rig.camera.GetOrientation();
    dcQuatRotateY(rig.car.orientation, 1.0f);
    rig.car.position = {100.0f, 0.0f, 0.0f};
    rig.camera.Step(0.1f);
    const dcQuaternion after = rig.camera.GetOrientation();
    EXPECT_FLOAT_EQ(after.x, before.x);
    EXPECT_FLOAT_EQ(after.y, before.y);
    EXPECT_FLOAT_EQ(after.w, before.w);
    EXPECT_NEAR(rig.camera.GetPosition().x, 100.0f, 1e-3f);
    EXPECT_NEAR(rig.camera.target.x, 100.0f, 1e-3f);
}

// The demo cars' chase view: after the car turns 45 degrees at once, half a
// second of 60 frames brings the view within 12 degrees of the car's
// heading, so that a short turn never leaves the car seeming to point
// elsewhere than the view looks.
TEST(GameCamera, TheDemoChaseViewCatchesUpWithATurnWithinHalfASecond)
{
    CameraRig rig;
    rig.camera.mode = 0;
    rig.car.slot.lerp = kDemoChaseTurnRate;
    rig.camera.Step(1.0f / 60.0f);
    const dcVector3 start = rig.camera.GetPosition();
    ASSERT_NEAR(start.z, 20.0f, 1e-3f);
    dcQuatRotateY(rig.car.orientation, 0.7853982f);
    for (int32_t i = 0; i < 30; ++i)
        rig.camera.Step(1.0f / 60.0f);
    // Where the camera stands round the car against where the turned car's
    // own view would put it.
    const dcVector3 at = rig.camera.GetPosition();
    const float seen = std::atan2(at.x, at.z);
    const float wanted = std::atan2(std::sin(0.7853982f), std::cos(0.7853982f));
    EXPECT_LT(std::fabs(std::remainder(seen - wanted, 6.2831853f)), 12.0f * 3.14159265f / 180.0f)
        << "view at " << seen << " rad, car at " << wanted;
}

TEST(GameCamera, LookBackTurnsTheViewHalfwayRoundAtTheTurnRate)
{
    CameraRig rig;
    rig.camera.mode = 0;
    rig.camera.Step(0.25f);
    EXPECT_NEAR(rig.camera.GetPosition().z, 20.0f, 1e-3f);
    // Turn rate 1 and 0.1 s: 0.4 of the half turn, part way round.
    rig.camera.lookBack = 1;
    rig.camera.Step(0.1f);
    const dcVector3 between = rig.camera.GetPosition();
    EXPECT_LT(between.z, 19.0f);
    EXPECT_GT(between.z, -19.0f);
    EXPECT_NEAR(std::hypot(between.x, between.z), 20.0f, 1e-3f);
    // A full step (rate x dt x 4 = 1) ends the turn in front of the car.
    rig.camera.Step(0.25f);
    EXPECT_NEAR(rig.camera.GetPosition().z, -20.0f, 1e-3f);
    rig.camera.lookBack = 0;
    rig.camera.Step(0.25f);
    EXPECT_NEAR(rig.camera.GetPosition().z, 20.0f, 1e-3f);
}

TEST(GameCamera, AWallBetweenCarAndCameraPullsItInFrontOfTheWall)
{
    const struct {
        float wallZ;
        float expectedZ;
    } cases[] = {
        {10.0f, 10.0f - 1.0f - 2.5f}, // between: 2.5 in front of the wall's near face
        {30.0f, 20.0f},               // behind the camera: no change
    };
    for (const auto& c : cases) {
        CameraRig rig;
        dcPhysicsBox wall({50.0f, 50.0f, 1.0f});
        wall.SetPosition({0.0f, 0.0f, c.wallZ});
        rig.camera.walls = &wall;
        rig.camera.mode = 0;
        rig.camera.Step(0.1f);
        EXPECT_NEAR(rig.camera.GetPosition().z, c.expectedZ, 1e-3f) << c.wallZ;
    }
}

// A wall of triangles, wound either way, between the car and its chase
// camera: the camera comes to rest on the car's side of the wall, never
// inside it.
TEST(GameCamera, AWallOfTrianglesWoundEitherWayKeepsTheCameraOnTheCarsSide)
{
    for (bool outward : {true, false}) {
        SCOPED_TRACE(outward ? "facing the car" : "facing away");
        CameraRig rig;
        dcPhysicsTriMesh wall;
        // The ray meets it off the triangles' shared edge.
        for (const dcVector3& v : {dcVector3{-30.0f, -40.0f, 10.0f}, dcVector3{-30.0f, 60.0f, 10.0f},
                                   dcVector3{70.0f, 60.0f, 10.0f}, dcVector3{70.0f, -40.0f, 10.0f}})
            wall.Vertices().Add(v);
        if (outward) {
            wall.Triangles().Add({{0, 1, 2}, 0});
            wall.Triangles().Add({{0, 2, 3}, 0});
        } else {
            wall.Triangles().Add({{0, 2, 1}, 0});
            wall.Triangles().Add({{0, 3, 2}, 0});
        }
        ASSERT_TRUE(wall.Build());
        rig.camera.walls = &wall;
        rig.camera.mode = 0;
        rig.camera.Step(0.1f);
        EXPECT_NEAR(rig.camera.GetPosition().z, 10.0f - 2.5f, 1e-3f);
    }
}

// A car whose own position has sunk a little under the road, its chase
// camera above and behind it: the wall ray does not meet the road from
// below, and the camera stays up where its slot puts it.
TEST(GameCamera, ACarSunkIntoTheRoadKeepsItsCameraAboveTheRoad)
{
    CameraRig rig;
    dcPhysicsBox road({200.0f, 1.0f, 200.0f});
    road.SetPosition({0.0f, -1.0f, 0.0f}); // its top at 0
    rig.car.position = {0.0f, -0.3f, 0.0f};
    rig.car.slot.offset = {0.0f, 20.0f, 0.0f};
    rig.camera.walls = &road;
    rig.camera.mode = 0;
    rig.camera.Step(0.1f);
    EXPECT_NEAR(rig.camera.GetPosition().y, 19.7f, 1e-3f);
    EXPECT_NEAR(rig.camera.GetPosition().z, 20.0f, 1e-3f);
}

TEST(GameCamera, Mode14IsOrthographicAndNotMoved)
{
    CameraRig rig;
    rig.camera.SetPosition({3.0f, 4.0f, 5.0f});
    rig.camera.mode = 14;
    rig.camera.Step(0.1f);
    EXPECT_TRUE(rig.camera.IsOrthographic());
    EXPECT_FLOAT_EQ(rig.camera.GetPosition().x, 3.0f);
    rig.camera.mode = 0;
    rig.camera.Step(0.1f);
    EXPECT_FALSE(rig.camera.IsOrthographic());
    EXPECT_FLOAT_EQ(rig.camera.GetFarPlane(), 20000.0f);
}

} // namespace
