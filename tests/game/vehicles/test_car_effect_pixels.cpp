// The car's ground effects drawn on the headless device with the demo
// data's shaders and textures, looking down -z at the z = 0 plane over a
// white ground: shadow quads darken it, skid strips darken it and fade.
#include "engine/files/dcPackageFileSystem.h"
#include "engine/render/dcMeshData.h"
#include "game/vehicles/dcCarShadow.h"
#include "game/vehicles/dcSkidMarks.h"
#include "game/vehicles/dcSmokeTrail.h"
#include "game/vehicles/dcSpeedTrail.h"
#include "game/world/dcWorldMessages.h"
#include "tests/game/GameTestKit.h"
#include "tests/DemoDataCache.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using gametest::S;

// Renders car effects into a 64 x 64 headless device and judges them by reading back pixels and
// device counters. SetUp mounts the demo data, then makes the device, the game layer on it and a
// camera whose matrices go to the layer's world. A test parents an effect to that world, feeds it
// geometry and calls Draw, which renders one whole frame and returns its picture for Red to
// sample. Effects are locals of the tests, so they go before TearDown releases the layer and the
// device.
class CarEffectPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT returns from SetUp, and gtest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(dcTestDemoData(dir.Path()));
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
        // A right angle: from z = 10 the view reaches 10 units each way on the z = 0 plane, so 64
        // pixels span 20 units, 3.2 pixels a unit. World (x, y) lands near pixel (32 + 3.2x, 32 -
        // 3.2y); the sample points in the tests rest on this.
        camera.SetFieldOfView(1.5707963f);
        camera.SetFarPlane(1000.0f);
        camera.SetPosition({0, 0, 10});
        camera.Update();
        view = dcMatrixTranspose(camera.GetViewMatrix());
        proj = dcMatrixTranspose(camera.GetProjectionMatrix());
        World().SetViewProjection(view, proj);
    }
    void TearDown() override
    {
        // The layer was built on the device's pointer, so it has to go first. After a skipped
        // SetUp it is still null, and the reset does nothing.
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
        // EXPECT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(video->GetScreenshot(pixels));
        return pixels;
    }

    static uint32_t Red(const dcArray<uint32_t>& pixels, int32_t x, int32_t y)
    {
        // Rows are 64 pixels wide and run from the top down, with red in bits 16 to 23. The white
        // ground reads 255.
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
            // Corner order matters: AddQuad gives the four corners the texture coordinates (0,0),
            // (0,1), (1,0) and (1,1) in turn.
            const dcVector3 corners[4] = {{x, y, 0}, {x, y + 2, 0}, {x + 2, y, 0}, {x + 2, y + 2, 0}};
            shadow.AddQuad(corners);
        }
    }
    const dcArray<uint32_t> pixels = Draw(shadow);
    EXPECT_EQ(shadow.quadsDrawn, 70);
    // The middle of the first and of the last quad are dark.
    EXPECT_LT(Red(pixels, 32 - 29, 32 + 19), 128u) << "first quad";
    // The last quad spans x 8 to 10 and y 5 to 7. Its middle (9, 6) is 28.8 pixels right of the
    // centre and 19.2 above it.
    EXPECT_LT(Red(pixels, 32 + 29, 32 - 19), 128u) << "last quad";
    EXPECT_GT(Red(pixels, 32, 1), 200u) << "above the quads the ground stays white";

    // Nothing added since the world's update: nothing drawn.
    float dt = 0.01f;
    // The update empties the quad list, so shadows must be added again each frame.
    shadow.OnUpdate(&dt, sizeof(dt), 0);
    const dcArray<uint32_t> empty = Draw(shadow);
    EXPECT_EQ(shadow.quadsDrawn, 0);
    EXPECT_GT(Red(empty, 32, 32), 200u);
}

TEST_F(CarEffectPixels, SkidStripsAreOpaqueFor20SecondsThenFadeOut)
{
    dcSkidMarks skid(video.get());
    skid.SetParent(&World());
    // Eleven points make ten joined segments from y = -5 to 5, as the first only opens the strip.
    // The strip is 5.5 units wide across the motion, so it covers the centre pixel.
    for (int32_t i = 0; i <= 10; ++i)
        skid.AddSegment({0.0f, -5.0f + static_cast<float>(i), 0.0f}, {0, 1, 0}, {0, 0, 1}, 0.0f);
    const uint32_t fresh = Red(Draw(skid), 32, 32);
    EXPECT_LT(fresh, 128u);
    // A strip starts with 40 s of life and its alpha is life / 20, capped at 1. After 20 s it is
    // still 1, after 30 s it is 0.5, and at 40 s the strip is dropped.
    skid.Tick(20.0f);
    EXPECT_EQ(Red(Draw(skid), 32, 32), fresh) << "still opaque at 20 s";
    skid.Tick(10.0f);
    const uint32_t half = Red(Draw(skid), 32, 32);
    EXPECT_GT(half, fresh + 20u) << "fading";
    skid.Tick(10.0f);
    EXPECT_GT(Red(Draw(skid), 32, 32), 250u) << "gone at 40 s";
}

// Device objects of one kind that match a test.
template <typename List, typename Test>
int32_t CountOf(const List& list, Test test)
{
    int32_t n = 0;
    // Entries are dereferenced unchecked, so the list must hold no null.
    for (int32_t i = 0; i < list.Count(); ++i)
        n += test(*list[i]) ? 1 : 0;
    return n;
}

// Each trail makes its own vertex buffer, 16-bit index buffer and vertex
// format on the device, draws nothing in its shader's pass while it holds
// no section (the speed trail one record once fed twice), and gives the
// buffers back when it goes.
TEST_F(CarEffectPixels, EachTrailMakesItsBuffersAndFormatOnTheDevice)
{
    // The offsets must add up to the stride in the table below: three 12-byte fields and three
    // 4-byte ones make 48. The smoke format's third field takes 8 bytes, which gives 44.
    const VertexElement speedElements[6] = {{0, 0, 2, 0, 0, 0},  {0, 12, 2, 0, 3, 0}, {0, 24, 2, 0, 3, 1},
                                            {0, 36, 0, 0, 5, 0}, {0, 40, 0, 0, 5, 1}, {0, 44, 0, 0, 5, 2}};
    const VertexElement smokeElements[6] = {{0, 0, 2, 0, 0, 0},  {0, 12, 2, 0, 3, 0}, {0, 24, 1, 0, 5, 0},
                                            {0, 32, 0, 0, 5, 1}, {0, 36, 0, 0, 5, 2}, {0, 40, 0, 0, 5, 3}};
    const struct {
        const char* what;
        bool smoke;
        int32_t stride;
        int32_t vertices;
        int32_t indices;
        const VertexElement* elements;
    } cases[] = {
        {"speed trail", false, 48, 2415, 7200, speedElements},
        {"smoke trail", true, 44, 1610, 4800, smokeElements},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // These lambdas count afresh at each call, so the same check serves before and after the
        // trail is made.
        auto vertexBuffers = [&] {
            return CountOf(video->vertexBuffers,
                           [&](const VBuffer& b) { return b.GetStride() == c.stride && b.GetCount() == c.vertices; });
        };
        auto indexBuffers = [&] {
            return CountOf(video->indexBuffers, [&](const IBuffer& b) { return b.GetCount() == c.indices && b.Is16Bit(); });
        };
        auto formats = [&] {
            return CountOf(video->vertexDecls, [&](const D3D9VertexDecl& d) { return d.Matches(c.elements, 6); });
        };
        // Totals taken beforehand show that a trail adds exactly one buffer of each kind, whatever
        // else the device already holds.
        const int32_t allVertexBuffers = video->vertexBuffers.Count();
        const int32_t allIndexBuffers = video->indexBuffers.Count();
        EXPECT_EQ(vertexBuffers(), 0);
        EXPECT_EQ(formats(), 0);
        {
            std::unique_ptr<dcSmokeTrail> smoke;
            std::unique_ptr<dcSpeedTrail> speed;
            if (c.smoke)
                smoke = std::make_unique<dcSmokeTrail>(video.get());
            else
                speed = std::make_unique<dcSpeedTrail>(video.get());
            // The cast gives both arms of the conditional one common type; the two trail classes
            // alone have none.
            ShaderVarBlock& block = smoke ? static_cast<ShaderVarBlock&>(*smoke) : *speed;
            block.SetParent(&World());
            EXPECT_EQ(vertexBuffers(), 1);
            EXPECT_EQ(indexBuffers(), 1);
            EXPECT_EQ(formats(), 1);
            EXPECT_EQ(video->vertexBuffers.Count(), allVertexBuffers + 1);
            EXPECT_EQ(video->indexBuffers.Count(), allIndexBuffers + 1);

            // Trails draw in pass 2, not in Draw's default pass 1.
            const dcArray<uint32_t> empty = smoke ? Draw(*smoke, 2) : Draw(*speed, 2);
            EXPECT_EQ(video->stats.drawCalls, 0);
            EXPECT_EQ(Red(empty, 32, 32), 255u);
            if (speed) {
                // The first ring has nothing to join, so it makes no triangles; the second closes
                // one section, hence one draw call. Smoke is left out because its offered points
                // build no records.
                speed->Update({0, 0, -2}, {0, 0, 1}, 2.0f, 1.0f);
                speed->Update({0, 0, 2}, {0, 0, 1}, 2.0f, 1.0f);
                Draw(*speed, 2);
                EXPECT_EQ(video->stats.drawCalls, 1);
            }
        }
        // The trail was destroyed at the end of the inner scope, so the totals must be back where
        // they began.
        EXPECT_EQ(video->vertexBuffers.Count(), allVertexBuffers) << "given back";
        EXPECT_EQ(video->indexBuffers.Count(), allIndexBuffers);
    }
}

} // namespace
