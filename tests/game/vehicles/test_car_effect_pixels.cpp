// The car's ground effects drawn on the headless device with the demo
// data's shaders and textures, looking down -z at the z = 0 plane over a
// white ground: shadow quads darken it, skid strips darken it and fade.
#include "engine/files/dcPackageFileSystem.h"
#include "engine/render/dcMeshData.h"
#include "game/vehicles/dcCarShadow.h"
#include "game/vehicles/dcSkidMarks.h"
#include "game/world/dcWorldMessages.h"
#include "tests/game/GameTestKit.h"
#include "tools/dcmkdata/DemoData.h"

#include <gtest/gtest.h>

namespace {

using gametest::S;

class CarEffectPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dcWriteDemoData(dir.Path()));
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        gametest::AddFolderOnce(dcTextureFactory(), "Textures");
        gametest::AddFolderOnce(dcShaderFactory(), "Shaders");
        video.reset(static_cast<D3D9Video*>(dcCreateVideo()));
        video->Init(nullptr, {64, 64});
        if (!video->Gpu())
            GTEST_SKIP() << "no headless GL device";
        game = std::make_unique<dcGameLayer>(video.get());
        camera.SetViewport(0, 0, 64, 64);
        camera.SetFieldOfView(1.5707963f);
        camera.SetFarPlane(1000.0f);
        camera.SetPosition({0, 0, 10});
        camera.Update();
        view = dcMatrixTranspose(camera.GetViewMatrix());
        proj = dcMatrixTranspose(camera.GetProjectionMatrix());
        World().SetMatrix(World().ViewVar(), &view);
        World().SetMatrix(World().ProjVar(), &proj);
    }
    void TearDown() override
    {
        game.reset();
        video.reset();
    }

    dcWorld& World() { return game->GetWorld(); }

    // Draws the entity's pass 1 over white; returns the picture.
    template <typename Effect>
    dcArray<uint32_t> Draw(Effect& effect, int32_t pass = 1)
    {
        video->BeginScene();
        video->Clear(ClearFlags::Target | ClearFlags::Depth, {1, 1, 1, 1}, 1.0f, 0);
        dcRenderParams params = {&camera, pass, dcPassBit(pass)};
        effect.Render(&params, sizeof(params), 0);
        video->EndScene();
        video->Present();
        dcArray<uint32_t> pixels;
        EXPECT_TRUE(video->GetScreenshot(pixels));
        return pixels;
    }

    static uint32_t Red(const dcArray<uint32_t>& pixels, int32_t x, int32_t y)
    {
        return (pixels[y * 64 + x] >> 16) & 255u;
    }

    fixtures::WorkDir dir;
    std::unique_ptr<D3D9Video> video;
    std::unique_ptr<dcGameLayer> game;
    dcCamera camera;
    dcMatrix view;
    dcMatrix proj;
};

TEST_F(CarEffectPixels, SeventyShadowQuadsAllDrawInOneFrame)
{
    dcCarShadow shadow(video.get());
    shadow.SetParent(&World());
    // 10 x 7 quads of 2 x 2 units over most of the view.
    for (int32_t row = 0; row < 7; ++row) {
        for (int32_t col = 0; col < 10; ++col) {
            const float x = -10.0f + 2.0f * static_cast<float>(col);
            const float y = -7.0f + 2.0f * static_cast<float>(row);
            const dcVector3 corners[4] = {{x, y, 0}, {x, y + 2, 0}, {x + 2, y, 0}, {x + 2, y + 2, 0}};
            shadow.AddQuad(corners);
        }
    }
    const dcArray<uint32_t> pixels = Draw(shadow);
    EXPECT_EQ(shadow.quadsDrawn, 70);
    // The middle of the first and of the last quad are dark.
    EXPECT_LT(Red(pixels, 32 - 29, 32 + 19), 128u) << "first quad";
    EXPECT_LT(Red(pixels, 32 + 29, 32 - 19), 128u) << "last quad";
    EXPECT_GT(Red(pixels, 32, 1), 200u) << "above the quads the ground stays white";

    // Nothing added since the world's update: nothing drawn.
    float dt = 0.01f;
    shadow.OnUpdate(&dt, sizeof(dt), 0);
    const dcArray<uint32_t> empty = Draw(shadow);
    EXPECT_EQ(shadow.quadsDrawn, 0);
    EXPECT_GT(Red(empty, 32, 32), 200u);
}

TEST_F(CarEffectPixels, SkidStripsAreOpaqueFor20SecondsThenFadeOut)
{
    dcSkidMarks skid(video.get());
    skid.SetParent(&World());
    for (int32_t i = 0; i <= 10; ++i)
        skid.AddSegment({0.0f, -5.0f + static_cast<float>(i), 0.0f}, {0, 1, 0}, {0, 0, 1}, 0.0f);
    const uint32_t fresh = Red(Draw(skid), 32, 32);
    EXPECT_LT(fresh, 128u);
    skid.Tick(20.0f);
    EXPECT_EQ(Red(Draw(skid), 32, 32), fresh) << "still opaque at 20 s";
    skid.Tick(10.0f);
    const uint32_t half = Red(Draw(skid), 32, 32);
    EXPECT_GT(half, fresh + 20u) << "fading";
    skid.Tick(10.0f);
    EXPECT_GT(Red(Draw(skid), 32, 32), 250u) << "gone at 40 s";
}

} // namespace
