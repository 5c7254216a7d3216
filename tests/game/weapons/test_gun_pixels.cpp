// The chain gun of the demo data drawn on the headless device, seen from in
// front of its muzzle over white: the barrel cluster turns with the barrel
// angle, and the muzzle flash shows only while the gun fires and its flash
// is on.
#include "engine/render/Video.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcMeshData.h"
#include "game/vehicles/dcCarNet.h"
#include "game/vehicles/dcCarType.h"
#include "game/weapons/dcCarMiniGun.h"
#include "game/weapons/dcWeaponGive.h"
#include "tests/game/vehicles/DemoCarKit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using gametest::S;

constexpr uint32_t kWhite = 0xffffffu;

class GunPixels : public gametest::WorldFileTest {
protected:
    GunPixels() : WorldFileTest(true) {}

    void SetUp() override
    {
        savedCar = dcGetCarServices();
        savedGive = dcGetCarGiveServices();
        WorldFileTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(dcTestDemoData(dir.Path()));
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        gametest::AddFolderOnce(dcResourceFactory(), "Models");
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
        dcCarType* demo = dcFindCarType(S("DEMO"));
        ASSERT_NE(demo, nullptr);
        dcInstallCarWeapons();
        car = new dcCar_S(demo);
        ASSERT_TRUE(car->SpawnAt(0, dcGetRoadGraph().Nodes()[0].position, dcQuaternionIdentity, dcVector3Zero));
        gun = static_cast<dcCarMiniGun*>(dcGiveWeaponByCode(car, dcCarWeapon::kMiniGun));
        ASSERT_NE(gun, nullptr);
        ASSERT_NE(gun->Mesh(), nullptr);
        // In front of the muzzle, looking back along the barrels (+z).
        const dcVector3 gunAt = car->GetPosition() + demo->chaingunPos;
        camera.SetPosition(gunAt + dcVector3{0.0f, 0.0f, -9.0f});
        camera.SetOrientation({0.0f, 1.0f, 0.0f, 0.0f});
        camera.SetFieldOfView(0.6f);
        camera.SetFarPlane(1000.0f);
        camera.Update();
    }
    void TearDown() override
    {
        if (car) {
            car->SetWeapon(nullptr);
            car->Destroy();
            Scene()->FlushDeletions();
        }
        // The gun's mesh goes while its world and device are still there.
        dcShutdownCarWeapons();
        dcMeshData::SetVideo(nullptr);
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        WorldFileTest::TearDown();
        dcGetCarServices() = savedCar;
        dcGetCarGiveServices() = savedGive;
    }

    // The gun alone over white, in its pass.
    std::vector<uint32_t> Shoot()
    {
        video->BeginScene();
        video->Clear(ClearFlags::Target | ClearFlags::Depth, {1, 1, 1, 1}, 1.0f, 0);
        dcMatrix view = dcMatrixTranspose(camera.GetViewMatrix());
        dcMatrix proj = dcMatrixTranspose(camera.GetProjectionMatrix());
        World().SetViewProjection(view, proj);
        gun->Render(&camera, 1);
        video->EndScene();
        video->Present();
        dcArray<uint32_t> pixels;
        EXPECT_TRUE(video->GetScreenshot(pixels));
        std::vector<uint32_t> p(pixels.begin(), pixels.end());
        for (uint32_t& c : p)
            c &= 0xffffffu;
        return p;
    }
    static int32_t Count(const std::vector<uint32_t>& p, bool (*test)(uint32_t))
    {
        int32_t n = 0;
        for (uint32_t c : p)
            n += test(c) ? 1 : 0;
        return n;
    }
    static bool Metal(uint32_t c) { return c != kWhite && ((c >> 16) & 255u) < 200u; }
    // The flash adds yellow onto what is behind it: strong red and green,
    // weak blue where it lies over the metal.
    static bool Flash(uint32_t c)
    {
        const uint32_t r = (c >> 16) & 255u, g = (c >> 8) & 255u, b = c & 255u;
        return r > 200u && g > 150u && b + 60u < r;
    }

    dcCarServices savedCar;
    dcCarGiveServices savedGive;
    dcCar_S* car = nullptr;
    dcCarMiniGun* gun = nullptr;
};

TEST_F(GunPixels, TheBarrelsTurnAndTheFlashShowsOnlyWhileFiring)
{
    const std::vector<uint32_t> still = Shoot();
    ASSERT_GT(Count(still, Metal), 20) << "the gun is in view";
    EXPECT_EQ(Count(still, Flash), 0);
    EXPECT_EQ(Shoot(), still) << "nothing changes while it stands";

    // Spinning up, not yet firing: the barrels have turned, no flash.
    gun->Input(true, true, false, false);
    gun->Update(0.06f);
    gun->Update(0.06f);
    ASSERT_LT(gun->Spin(), dcCarMiniGun::kFiringSpin);
    const std::vector<uint32_t> turned = Shoot();
    int32_t moved = 0;
    for (size_t i = 0; i < still.size(); ++i)
        moved += (still[i] != kWhite) != (turned[i] != kWhite) ? 1 : 0;
    EXPECT_GT(moved, 10) << "barrel angle " << gun->BarrelAngle();
    EXPECT_EQ(Count(turned, Flash), 0);

    // Firing with the flash on, then off.
    gun->Update(0.01f);
    ASSERT_GT(gun->Spin(), dcCarMiniGun::kFiringSpin);
    ASSERT_TRUE(gun->FlashOn());
    EXPECT_GT(Count(Shoot(), Flash), 20);
    for (int32_t i = 0; i < 100 && gun->FlashOn(); ++i)
        gun->Update(0.005f);
    ASSERT_FALSE(gun->FlashOn());
    EXPECT_EQ(Count(Shoot(), Flash), 0);
}

} // namespace
