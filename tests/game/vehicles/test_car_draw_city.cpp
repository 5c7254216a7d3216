// The demo car standing in the demo city answers the frame's messages: its
// visibility test adds its shadow quad (none for a wreck or a car its
// camera hides), a wheel off the ground drops its corner to the city, and
// its passes draw its meshes, or only the unit box while its query saw
// nothing.
#include "engine/physics/dcPhysicsBody.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarDraw.h"
#include "game/vehicles/dcCarEffects.h"
#include "game/vehicles/dcSkidMarks.h"
#include "game/vehicles/dcSmokeTrail.h"
#include "game/vehicles/dcSpeedTrail.h"
#include "game/vehicles/dcCarShadow.h"
#include "game/layer/dcEntityCamera.h"
#include "game/world/dcWorldMessages.h"
#include "tests/game/vehicles/DemoCarKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using gametest::S;

// TestCar opens the car's visibility and render handlers to direct calls, so the tests can play
// the frame's messages by hand. The fixture spawns one on a road, sets its own shadow object and a
// mesh hook, and aims a camera at it; Test() then sends a visibility query, and results are read
// from the answer, the shadow's quads and the Drawn() list. Quads stay in the shadow until its
// OnUpdate, so a test that queries twice calls that in between. TearDown takes the hook, the car
// and the shadow away in that order.
class TestCar : public dcCar {
public:
    explicit TestCar(dcCarType* type) { Setup(type); }
    void VisTest(dcVisTestParams& p) { OnVisTest(&p, sizeof(p), 0); }
    void Draw(int32_t pass)
    {
        dcRenderParams p = {nullptr, pass, dcPassBit(pass)};
        Render(&p, sizeof(p), 0);
    }
};

// Stands for the car's driver.
class Nobody : public dcEntity {
public:
    dcString GetClassName() const override { return dcString::FromChars("Nobody"); }
    int32_t GetClassId() const override { return 13; }
    bool HandlesMessage(int32_t) const override { return false; }
    bool HandleMessage(int32_t, void*, int32_t, int32_t) override { return false; }
};

// Static because the mesh hook captures nothing; it outlives each test, so SetUp empties it.
std::vector<dcMesh*>& Drawn()
{
    static std::vector<dcMesh*> drawn;
    return drawn;
}

class CarDrawInTheCity : public gametest::DemoCityTest {
protected:
    void SetUp() override
    {
        DemoCityTest::SetUp();
        if (HasFatalFailure())
            return;
        // The shadow is a member of the fixture and is set by address, so TearDown has to unset it
        // before the fixture goes.
        dcCarShadow::Set(&shadow);
        car = new TestCar(demo);
        start = Road(0);
        ASSERT_TRUE(car->SpawnAt(0, start, dcQuaternionIdentity, dcVector3Zero));
        // Well above the car, looking down on it.
        viewer.SetViewport(0, 0, 64, 64);
        viewer.SetFieldOfView(1.5f);
        viewer.SetFarPlane(5000.0f);
        // The viewer stands 300 units along +z from the car at the same height, well inside the
        // far plane; the halo test relies on this side.
        viewer.SetPosition(start + dcVector3{0.0f, 0.0f, 300.0f});
        viewer.Update();
        Drawn().clear();
        // Hooked last, after the spawn, so the list holds only what a test draws.
        dcSetCarMeshDraw([](dcMesh* mesh, const dcMatrix&, int32_t) { Drawn().push_back(mesh); });
    }
    void TearDown() override
    {
        dcSetCarMeshDraw(nullptr);
        // The car takes its skid marks and trails along.
        if (car) {
            // A test that has deleted the car itself leaves the pointer null and skips this.
            // Otherwise the flush finishes the removal while the shadow is still set.
            car->Destroy();
            Scene()->FlushDeletions();
        }
        dcCarShadow::Set(nullptr);
        DemoCityTest::TearDown();
    }

    dcVisTestParams Test()
    {
        dcVisTestParams p = {&viewer, 0, 32, 0, 1};
        // The car writes its answer into p, which is why p is returned after the call.
        car->VisTest(p);
        return p;
    }

    TestCar* car = nullptr;
    dcVector3 start = {0.0f, 0.0f, 0.0f};
    dcCamera viewer;
    dcCarShadow shadow{nullptr};
};

TEST_F(CarDrawInTheCity, VisibleCarAddsItsShadowUnderItExceptAsAWreck)
{
    EXPECT_EQ(Test().visible, 1);
    ASSERT_EQ(shadow.GetQuadCount(), 1);
    const dcCarShadow::Vertex* v = shadow.GetVertices();
    const dcVector3 at = car->GetPosition();
    for (int32_t k = 0; k < 4; ++k) {
        // Vertex k belongs to wheel k. The wheel body's centre less its radius is the wheel's
        // foot.
        const float bottom = car->GetWheelBody(k)->GetPosition().y - demo->wheelRadius[k];
        EXPECT_NEAR(v[k].y, bottom + 1.0f, 1e-3f) << "at the wheel's foot, raised by 1";
        EXPECT_GT(std::fabs(v[k].x - at.x), demo->collisionBox.halfExtents.x) << "outside the box";
    }

    car->health = 0.0f;
    float dt = 0.01f;
    // Drops the quad of the first query; without it the count below would still be 1.
    shadow.OnUpdate(&dt, sizeof(dt), 0);
    EXPECT_EQ(Test().visible, 1);
    EXPECT_EQ(shadow.GetQuadCount(), 0) << "a wreck casts no shadow";
}

TEST_F(CarDrawInTheCity, AWheelOffTheGroundDropsItsCornerToTheCity)
{
    // Lift the car; its corners stay with it until a wheel has been off the
    // ground for more than 0.05 s.
    car->MoveTo(start + dcVector3{0.0f, 40.0f, 0.0f});
    Test();
    ASSERT_EQ(shadow.GetQuadCount(), 1);
    const float carried = shadow.GetVertices()[0].y;
    // Just past the 0.05 s limit, and for wheel 0 alone, so corner 1 serves as the comparison.
    car->wheelContact[0] = 0.06f;
    float dt = 0.01f;
    shadow.OnUpdate(&dt, sizeof(dt), 0);
    Test();
    ASSERT_EQ(shadow.GetQuadCount(), 1);
    const float dropped = shadow.GetVertices()[0].y;
    // The car was lifted 40, so a corner that reaches the city falls well over 20 below the one
    // carried along.
    EXPECT_LT(dropped, carried - 20.0f);
    EXPECT_NEAR(shadow.GetVertices()[1].y, carried, 1e-3f) << "the other wheels touch";
}

TEST_F(CarDrawInTheCity, ACameraSlotWithoutTheCarHidesCarAndShadow)
{
    dcEntityCamera camera;
    game->SetCamera(&camera);
    // The camera has to follow this very car for its viewCar of 0 to hide it.
    camera.followId = car->GetInstanceId();
    camera.viewCar = 0;
    Nobody driver;
    car->driver = &driver;
    EXPECT_EQ(Test().visible, 1) << "still answers visible";
    EXPECT_EQ(shadow.GetQuadCount(), 0);
    car->Draw(1);
    EXPECT_TRUE(Drawn().empty());
    // The driver and the camera are locals of this test, so both pointers are cleared before they
    // go out of scope; the car lives on until TearDown.
    car->driver = nullptr;
    game->SetCamera(nullptr);
}

TEST_F(CarDrawInTheCity, DrawsItsMeshesOrTheUnitBoxWhileHidden)
{
    car->Draw(1);
    size_t wheels = 0;
    // Front and back wheels share two meshes between them, so draws are counted rather than
    // searched for; each match adds 1.
    for (dcMesh* m : Drawn())
        wheels += m == demo->frontWheelMesh.get() || m == demo->backWheelMesh.get();
    EXPECT_EQ(wheels, 4u);
    EXPECT_NE(std::find(Drawn().begin(), Drawn().end(), car->chassisMesh), Drawn().end());
    // A type without doors skips this part. The closed door shows the first mesh, an opening of 1
    // the last.
    if (!demo->doorMeshes.empty()) {
        EXPECT_NE(std::find(Drawn().begin(), Drawn().end(), demo->doorMeshes.front().get()), Drawn().end());
        Drawn().clear();
        car->door = 1.0f;
        car->Draw(1);
        EXPECT_NE(std::find(Drawn().begin(), Drawn().end(), demo->doorMeshes.back().get()), Drawn().end());
    }

    Drawn().clear();
    // True means the query saw nothing. The list is emptied first because exactly one draw, the
    // box, is expected.
    car->OnQueryResult(true);
    car->Draw(1);
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_EQ(Drawn()[0], game->GetUnitBox());
}

TEST_F(CarDrawInTheCity, HalosFaceTheCameraAndFadeWithTheLights)
{
    ASSERT_FALSE(car->headHalos.empty());
    ASSERT_FALSE(car->tailHalos.empty());
    // The camera stands behind the car (its front is -z): the tail lights
    // face it, the head lights do not.
    car->flags |= dcCar::kLightsOn;
    // Starting from 0 makes the fade exact: 10 * 0.05 = 0.5 with the lights on, then 0.5 - 5 *
    // 0.05 = 0.25 with them off.
    car->headHalos[0]->colour[3] = 0.0f;
    dcUpdateCarHalos(*car, viewer, 0.05f);
    ASSERT_FALSE(car->headHalos[0]->quads.empty());
    // A halo facing away keeps its quad but at size 0, and its alpha still fades.
    EXPECT_FLOAT_EQ(car->headHalos[0]->quads[0].sizeX, 0.0f);
    EXPECT_GT(car->tailHalos[0]->quads[0].sizeX, 0.0f);
    // Half the size to the left centres the quad on its light.
    EXPECT_FLOAT_EQ(car->tailHalos[0]->quads[0].offsetX, -0.5f * car->tailHalos[0]->quads[0].sizeX);
    EXPECT_NEAR(car->headHalos[0]->colour[3], 0.5f, 1e-4f) << "lights on: alpha up by 10 dt";
    car->flags &= ~dcCar::kLightsOn;
    dcUpdateCarHalos(*car, viewer, 0.05f);
    EXPECT_NEAR(car->headHalos[0]->colour[3], 0.25f, 1e-4f) << "lights off: down by 5 dt";
}

TEST_F(CarDrawInTheCity, EntersTheSceneWithItsSkidMarksAndTrails)
{
    const dcCarEffectSet* set = dcGetCarEffects(*car);
    ASSERT_NE(set, nullptr);
    for (dcSkidMarks* skid : set->skid) {
        ASSERT_NE(skid, nullptr);
        EXPECT_EQ(skid->GetScene(), car->GetScene());
    }
    for (dcSmokeTrail* smoke : set->smoke)
        EXPECT_EQ(smoke->GetScene(), car->GetScene());
    // One trail for each of the type's trail points.
    EXPECT_EQ(set->trails.size(), demo->trailPoints.size());
    Scene()->Remove(car);
    EXPECT_EQ(dcGetCarEffects(*car), nullptr) << "they leave with the car";
    // The car has left the scene, so the test deletes it directly and clears the pointer to keep
    // TearDown from destroying it again.
    delete car;
    car = nullptr;
    Scene()->FlushDeletions();
}

} // namespace
