// The demo car standing in the demo city, drawn on the headless device
// through the occlusion grid's visibility test and passes with the shadow
// its setup made, seen from straight above over a white target: the car's
// pixels where it stands with the shadow darkening the ground around it,
// a wreck without shadow, nothing at all while its camera slot hides it,
// and the unit box while its query saw nothing.
#include "engine/render/dcMeshData.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarEffects.h"
#include "game/vehicles/dcCarShadow.h"
#include "game/layer/dcEntityCamera.h"
#include "game/world/dcWorldMessages.h"
#include "tests/game/LayerKit.h"
#include "tests/game/vehicles/DemoCarKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using gametest::S;

class PlainCar : public dcCar {
public:
    explicit PlainCar(dcCarType* type) { Setup(type); }
};

constexpr uint32_t kWhite = 0xffffffu;

class CarPixels : public gametest::WorldFileTest {
protected:
    CarPixels() : WorldFileTest(true) {}

    void SetUp() override
    {
        WorldFileTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(dcTestDemoData(dir.Path()));
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        gametest::AddFolderOnce(dcResourceFactory(), "Models");
        ASSERT_NO_FATAL_FAILURE(StartGame());
        dcInstallCarEffects();
        car = new PlainCar(demo);
        // Only the first car of the process makes the shadow: an earlier
        // test's layer took that one along.
        if (!dcCarShadow::Get())
            dcGetCarServices().makeShadow();
        ASSERT_NO_FATAL_FAILURE(PlaceCarUnderCamera());
        ASSERT_NE(dcCarShadow::Get(), nullptr);
    }
    // A new game layer on the device with the demo city loaded, and the car
    // types read anew.
    void StartGame()
    {
        // The meshes load onto the device; the layer loads its unit box when
        // made: after the package.
        dcMeshData::SetVideo(video.get());
        game.reset();
        game = std::make_unique<dcGameLayer>(video.get());
        World().SetCamera(&camera);
        World().GetRender().SetVertexFormat(video->CreateVertexFormat(gametest::kWorldElements, 3));
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        World().SetFileName(S("Maps\\Test.DCW"));
        gametest::LoadDriver driver;
        driver.RunAll(World());
        ASSERT_TRUE(driver.Loaded());
        dcLoadCarTypes();
        dcMeshData::SetVideo(nullptr);
        demo = dcFindCarType(S("DEMO"));
        ASSERT_NE(demo, nullptr);
        ASSERT_GT(dcGetRoadGraph().Count(), 1);
    }
    // The car on the first road node, the camera straight above it looking
    // down at it.
    void PlaceCarUnderCamera()
    {
        const dcVector3 at = dcGetRoadGraph().Nodes()[0].position;
        ASSERT_TRUE(car->SpawnAt(0, at, dcQuaternionIdentity, dcVector3Zero));
        camera.SetPosition(car->GetPosition() + dcVector3{0.0f, 600.0f, 0.0f});
        camera.SetOrientation({0.70710678f, 0.0f, 0.0f, 0.70710678f});
        camera.SetFarPlane(1000.0f);
        camera.SetFieldOfView(0.15f);
        camera.Update();
    }
    void TearDown() override
    {
        for (dcCar* c : {car, second}) {
            if (!c)
                continue;
            c->driver = nullptr;
            c->Destroy();
            Scene()->FlushDeletions();
        }
        if (game)
            game->SetCamera(nullptr);
        dcMeshData::SetVideo(nullptr);
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        WorldFileTest::TearDown();
    }

    // A frame: the shadow emptied as the world's update does, the grid's
    // visibility test, then its passes over white.
    std::vector<uint32_t> Shoot() { return gametest::ShootCarsOverWhite(World(), *video, camera); }

    static uint32_t Rgb(const std::vector<uint32_t>& p, int32_t x, int32_t y) { return p[static_cast<size_t>(y * kSize + x)] & 0xffffffu; }
    static int32_t Grey(uint32_t c) { return static_cast<int32_t>(((c >> 16) & 255u) + ((c >> 8) & 255u) + (c & 255u)) / 3; }
    static int32_t NotWhite(const std::vector<uint32_t>& p)
    {
        int32_t n = 0;
        for (uint32_t c : p)
            n += (c & 0xffffffu) != kWhite;
        return n;
    }

    dcCarType* demo = nullptr;
    dcCar* car = nullptr;
    dcCar* second = nullptr;
};

// Leaving a game for the menu and starting another: the shadow goes with
// its layer, and the next layer's first car makes one that draws there.
TEST_F(CarPixels, TheNextGameLayersFirstCarMakesAShadowThatDraws)
{
    car->Destroy();
    Scene()->FlushDeletions();
    car = nullptr;
    game.reset();
    EXPECT_EQ(dcCarShadow::Get(), nullptr) << "gone with its layer";
    ASSERT_NO_FATAL_FAILURE(StartGame());
    car = new PlainCar(demo);
    ASSERT_NO_FATAL_FAILURE(PlaceCarUnderCamera());
    ASSERT_NE(dcCarShadow::Get(), nullptr) << "the first car of the new layer made it";
    EXPECT_EQ(dcCarShadow::Get()->GetScene(), Scene());
    const std::vector<uint32_t> p = Shoot();
    EXPECT_EQ(dcCarShadow::Get()->quadsDrawn, 1);
    car->health = 0.0f;
    const std::vector<uint32_t> wreck = Shoot();
    int32_t shadow = 0;
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
            shadow += Rgb(wreck, x, y) == kWhite && Rgb(p, x, y) != kWhite;
    EXPECT_GT(shadow, 20) << "the shadow shows around the car";
}

TEST_F(CarPixels, CarDrawsWhereItStandsWithItsShadowAroundIt)
{
    const std::vector<uint32_t> p = Shoot();
    EXPECT_EQ(dcCarShadow::Get()->quadsDrawn, 1) << "counted over the frame's passes";
    EXPECT_NE(Rgb(p, 32, 32), kWhite) << "the car under the camera";
    EXPECT_EQ(Rgb(p, 0, 0), kWhite) << "the ground away from it stays white";
    EXPECT_EQ(Rgb(p, 63, 63), kWhite);

    // The same car as a wreck: the body stays, the shadow goes.
    car->health = 0.0f;
    const std::vector<uint32_t> wreck = Shoot();
    EXPECT_EQ(dcCarShadow::Get()->quadsDrawn, 0);
    EXPECT_NE(Rgb(wreck, 32, 32), kWhite) << "a wreck still draws";

    // The shadow: ground pixels darkened just around the wreck's footprint.
    int32_t left = kSize, right = -1, top = kSize, bottom = -1;
    for (int32_t y = 0; y < kSize; ++y) {
        for (int32_t x = 0; x < kSize; ++x) {
            if (Rgb(wreck, x, y) == kWhite)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            EXPECT_NE(Rgb(p, x, y), kWhite) << "the car covers what the wreck does at " << x << "," << y;
        }
    }
    ASSERT_GE(right, left);
    int32_t shadow = 0;
    for (int32_t y = 0; y < kSize; ++y) {
        for (int32_t x = 0; x < kSize; ++x) {
            if (Rgb(wreck, x, y) != kWhite || Rgb(p, x, y) == kWhite)
                continue;
            ++shadow;
            EXPECT_LT(Grey(Rgb(p, x, y)), 250) << "darker than the ground at " << x << "," << y;
            EXPECT_TRUE(x >= left - 3 && x <= right + 3 && y >= top - 3 && y <= bottom + 3)
                << "next to the car at " << x << "," << y;
        }
    }
    EXPECT_GT(shadow, 20) << "the shadow shows around the car";
}

TEST_F(CarPixels, ACameraSlotWithoutTheCarHidesCarAndShadow)
{
    dcEntityCamera slot;
    game->SetCamera(&slot);
    slot.followId = car->GetInstanceId();
    slot.viewCar = 0;
    layertest::Idle driver;
    car->driver = &driver;
    const std::vector<uint32_t> p = Shoot();
    EXPECT_EQ(NotWhite(p), 0);
    EXPECT_EQ(dcCarShadow::Get()->quadsDrawn, 0);
    slot.viewCar = 1;
    EXPECT_GT(NotWhite(Shoot()), 0) << "a slot that views the car shows it";
    car->driver = nullptr;
    game->SetCamera(nullptr);
}

// A second car beside the first, both drawn through the world's mesh
// batch: it adds no draw call, and the picture is the one the cars drawn
// one by one make. A car whose query is due draws at once meanwhile, so
// the query counts its pixels.
TEST_F(CarPixels, CarsInOnePassDrawEachMaterialOnceOnTheSamePixels)
{
    dcMeshBatch* batch = World().GetRender().MeshBatch();
    ASSERT_NE(batch, nullptr);
    auto shoot = [&](bool batched) {
        for (dcCar* c : {car, second})
            if (c)
                c->issued = true; // no query due: the cars may wait for the batch
        const std::vector<uint32_t> p = gametest::ShootCarsOverWhite(World(), *video, camera, batched);
        return std::make_pair(p, video->stats.drawCalls);
    };
    // Wider, over the first car and the place of the second, far enough
    // for the place to count as free.
    const dcVector3 beside = dcGetRoadGraph().Nodes()[0].position + dcVector3{110.0f, 0.0f, 0.0f};
    camera.SetPosition(car->GetPosition() + dcVector3{55.0f, 600.0f, 0.0f});
    camera.SetFieldOfView(0.45f);
    camera.Update();
    const auto [oneBatched, oneCalls] = shoot(true);
    second = new PlainCar(dcFindCarType(S("DEMO")));
    // Turned a little, so that its placement sums round: the batch must
    // round them as the vertex program does.
    const dcQuaternion turned = {0.0f, 0.3428978f, 0.0f, 0.9393727f};
    ASSERT_TRUE(second->SpawnAt(0, beside, turned, dcVector3Zero));
    const auto [twoAlone, twoAloneCalls] = shoot(false);
    const auto [twoBatched, twoCalls] = shoot(true);
    EXPECT_GT(twoAloneCalls, oneCalls);
    EXPECT_EQ(twoCalls, oneCalls) << "the second car's meshes join the first's draws";
    EXPECT_GT(NotWhite(twoBatched), NotWhite(oneBatched)) << "the second car shows";
    EXPECT_EQ(twoBatched, twoAlone);

    // A query due: that car's meshes are drawn at once, inside its query.
    second->issued = false;
    second->countdown = 0;
    EXPECT_EQ(gametest::ShootCarsOverWhite(World(), *video, camera, true), twoAlone);
    EXPECT_GT(video->stats.drawCalls, twoCalls);
}

TEST_F(CarPixels, ACarWhoseQuerySawNothingDrawsTheUnitBox)
{
    ASSERT_NE(game->GetUnitBox(), nullptr);
    const std::vector<uint32_t> full = Shoot();
    car->OnQueryResult(true);
    const std::vector<uint32_t> box = Shoot();
    EXPECT_NE(Rgb(box, 32, 32), kWhite) << "the box stands where the car does";
    EXPECT_NE(box, full) << "a box, not the car's meshes";
}

} // namespace
