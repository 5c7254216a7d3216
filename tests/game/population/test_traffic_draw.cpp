// What a traffic car decides about its drawing, by counters: seen within
// its half size plus 15 % of the camera's far distance and inside the
// frustum, its shadow quad only while whole, the mesh by damage and by
// distance, and its halos only in a sky with car lights, whole and not
// hidden.
#include "engine/core/dcEngineMessages.h"
#include "game/population/dcTrafficCar.h"
#include "game/vehicles/dcCarShadow.h"
#include "game/world/dcSky.h"
#include "game/world/dcWorldMessages.h"
#include "tests/game/population/TrafficKit.h"

#include <gtest/gtest.h>

namespace {

using traffictest::ServiceCounts;

class TrafficDraw : public traffictest::TrafficTest {
protected:
    void SetUp() override
    {
        TrafficTest::SetUp();
        previousShadow = dcCarShadow::Get();
        shadow = std::make_unique<dcCarShadow>(nullptr);
        dcCarShadow::Set(shadow.get());
    }
    void TearDown() override
    {
        dcCarShadow::Set(previousShadow);
        TrafficTest::TearDown();
        shadow.reset();
    }
    // The camera's visibility test; true when the car said it is seen.
    bool VisTest(dcTrafficCar& car)
    {
        dcVisTestParams params{&camera, 1, 31, 0, 1};
        car.HandleMessage(dcMsgVisTest, &params, sizeof(params), 0);
        EXPECT_EQ(params.visible, car.visible);
        return params.visible != 0;
    }

    // A sky whose folder holds "CarLights.MCS" has the flag set; the
    // flag is what the cars read.
    void SetSky(bool carLights)
    {
        auto sky = std::make_unique<dcSky>(gametest::S("Skies\\None"), &World());
        sky->carLights = carLights ? 1 : 0;
        World().SetSky(std::move(sky));
    }

    dcCarShadow* previousShadow = nullptr;
    std::unique_ptr<dcCarShadow> shadow;
};

// The camera stands at (0, 0, 10) looking down -Z.
TEST_F(TrafficDraw, SeenWithinFifteenPercentOfTheFarDistanceAndInsideTheFrustum)
{
    LoadTypes();
    Road({{0, 0, 0}, {0, 0, -5000}});
    dcTrafficCar_S* car = PlaceCar("CABA", 0);
    const struct {
        const char* where;
        dcVector3 at;
        float far;
        bool seen;
    } cases[] = {
        {"close in front", {0, -5, -100}, 1000.0f, true},
        {"beyond 15 % of a near far plane", {0, -5, -300}, 1000.0f, false},
        {"within 15 % of a farther plane", {0, -5, -300}, 4000.0f, true},
        {"behind the camera", {0, -5, 200}, 4000.0f, false},
        {"off to the side", {900, -5, -100}, 4000.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        camera.SetFarPlane(c.far);
        camera.Update();
        car->SetPosition(c.at);
        const int32_t quads = shadow->GetQuadCount();
        EXPECT_EQ(VisTest(*car), c.seen);
        EXPECT_EQ(shadow->GetQuadCount(), quads + (c.seen ? 1 : 0)) << "a shadow quad while seen";
    }
    // A wreck is seen but casts no shadow.
    camera.SetFarPlane(1000.0f);
    camera.Update();
    car->SetPosition({0, -5, -100});
    car->health = 0.0f;
    const int32_t quads = shadow->GetQuadCount();
    EXPECT_TRUE(VisTest(*car));
    EXPECT_EQ(shadow->GetQuadCount(), quads);
}

// The shadow's corners lie under the chassis, pushed out a tenth of the
// shorter side, and 1.5 above the ground the car stands on.
TEST_F(TrafficDraw, TheShadowQuadLiesUnderTheChassis)
{
    LoadTypes();
    Road({{100, 0, 200}, {100, 0, 5000}});
    dcTrafficCar_S* car = PlaceCar("CABA", 0);
    dcVector3 corners[4];
    car->ShadowCorners(corners);
    // Half width 9, half length 22: x pushed to 9.9, z to 22.9 (a tenth of
    // the shorter side, 9).
    const dcVector3 expected[4] = {{109.9f, 1.5f, 222.9f}, {90.1f, 1.5f, 222.9f}, {109.9f, 1.5f, 177.1f},
                                   {90.1f, 1.5f, 177.1f}};
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(corners[i].x, expected[i].x, 1e-3f);
        EXPECT_NEAR(corners[i].y, expected[i].y, 1e-3f);
        EXPECT_NEAR(corners[i].z, expected[i].z, 1e-3f);
    }
}

TEST_F(TrafficDraw, TheMeshFollowsTheDamageAndTheFarMeshesTheDistance)
{
    LoadTypes();
    Road({{0, 0, 0}, {0, 0, 5000}});
    const struct {
        const char* type;
        float health;
        float distance;
        bool far;
        int32_t index;
    } cases[] = {
        {"VAN", 500.0f, 10.0f, false, 0},   {"VAN", 250.0f, 10.0f, false, 1}, {"VAN", 1.0f, 10.0f, false, 2},
        {"VAN", 500.0f, 999.0f, false, 0},  {"VAN", 500.0f, 1000.0f, true, 0}, {"VAN", 1.0f, 1000.0f, true, 1},
        {"CABA", 500.0f, 5000.0f, false, 0}, {"CABA", 1.0f, 5000.0f, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.health) + " at " + std::to_string(c.distance));
        dcTrafficCar_S* car = PlaceCar(c.type, 0);
        car->health = c.health;
        const std::vector<dcMesh*>& list = c.far ? car->lodMeshes : car->damageMeshes;
        ASSERT_GT(list.size(), static_cast<size_t>(c.index));
        EXPECT_EQ(car->BodyMesh(c.distance * c.distance), list[static_cast<size_t>(c.index)]);
        car->Leave();
    }
}

// Pass 2 places and draws the halos only under a sky with car lights, for
// a whole car whose query saw it.
TEST_F(TrafficDraw, HalosOnlyAtNightForAWholeCarThatWasSeen)
{
    LoadTypes();
    Road({{0, 0, -100}, {0, 0, -5000}});
    ServiceCounts::Get().Install();
    dcTrafficCar_S* car = PlaceCar("CABA", 0);
    ASSERT_EQ(car->frontHalos.size(), 2u);
    ASSERT_EQ(car->rearHalos.size(), 1u);
    const struct {
        const char* what;
        bool carLights;
        float health;
        bool hidden;
        int32_t pass;
        bool drawn;
    } cases[] = {
        {"night", true, 500.0f, false, 2, true},
        {"another pass", true, 500.0f, false, 1, false},
        {"day", false, 500.0f, false, 2, false},
        {"wreck", true, 0.0f, false, 2, false},
        {"hidden", true, 500.0f, true, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetSky(c.carLights);
        car->health = c.health;
        car->hidden = c.hidden;
        const int32_t before = ServiceCounts::Get().haloDraws;
        dcRenderParams params{&camera, c.pass, dcPassBit(c.pass)};
        car->HandleMessage(dcMsgRender, &params, sizeof(params), 0);
        EXPECT_EQ(ServiceCounts::Get().haloDraws - before, c.drawn ? 1 : 0);
    }
    // The camera looks down -Z along the car, which drives away from it:
    // its rear lights face the camera and light, its front ones are off.
    SetSky(true);
    car->health = 500.0f;
    car->hidden = false;
    dcRenderParams params{&camera, 2, dcPassBit(2)};
    car->HandleMessage(dcMsgRender, &params, sizeof(params), 0);
    for (const auto& halo : car->frontHalos)
        EXPECT_EQ(halo.particle->quads[0].sizeX, 0.0f);
    for (const auto& halo : car->rearHalos)
        EXPECT_GT(halo.particle->quads[0].sizeX, 0.0f);
}

} // namespace
