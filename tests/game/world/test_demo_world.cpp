// The demo data's world files, read from the package as the game reads
// them: the world shader compiles and draws a streamed part with a city
// texture, and the world's own textures and the unit meshes load without a
// complaint; so do the hit sounds, the ambient sounds, the decoration model
// and what the lamps share.
#include "engine/files/dcPackageFileSystem.h"
#include "engine/sound/DS8Audio.h"
#include "engine/sound/dcSoundLoader.h"
#include "engine/sound/dcSoundVoice.h"
#include "game/world/dcAmbientSound.h"
#include "os/osSound.h"
#include "engine/render/dcMesh.h"
#include "engine/render/ShaderVarRegistry.h"
#include "engine/render/dcMeshData.h"
#include "tests/game/GameTestKit.h"
#include "tests/DemoDataCache.h"
#include "tools/dcmkdata/DemoCityPlan.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using gametest::S;

// Mounts the demo package behind a plain directory, points the factories at their folders and
// makes a headless video, so that the tests load files by name through the same factories as the
// game. Each test builds the game layer itself, after it has started to capture the log, and ends
// by checking that the log stayed empty. The first test fills the world by hand, from material and
// batches to mesh, object and grid, then renders one frame and reads pixels back. The second
// starts the sound engine too and checks what the loaders return. The layer uses the video, so it
// has to go first.
class DemoWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dcTestDemoData(dir.Path()));
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        gametest::AddFolderOnce(dcTextureFactory(), "Textures");
        gametest::AddFolderOnce(dcShaderFactory(), "Shaders");
        gametest::AddFolderOnce(dcResourceFactory(), "Models");
        video.reset(static_cast<D3D9Video*>(dcCreateVideo()));
        video->Init(nullptr, {64, 64});
        // Skipping leaves SetUp here and the test body does not run, but TearDown still does. It
        // has to cope with a null game and with mesh data that never got a video.
        if (!video->Gpu())
            GTEST_SKIP() << "no headless GL device";
        dcMeshData::SetVideo(video.get());
    }
    void TearDown() override
    {
        // The layer was built on the raw video pointer, so it is destroyed while the video still
        // lives. The mesh data's pointer is cleared before the video is freed, or it would dangle
        // into the next test.
        game.reset();
        dcMeshData::SetVideo(nullptr);
        video.reset();
    }

    fixtures::WorkDir dir;
    std::unique_ptr<D3D9Video> video;
    std::unique_ptr<dcGameLayer> game;
};

TEST_F(DemoWorld, TheWorldFilesLoadAndDraw)
{
    // The capture starts before the layer is built, so that complaints made while the layer loads
    // its own files are caught too.
    fixtures::LogCapture log(2);
    game = std::make_unique<dcGameLayer>(video.get());
    dcWorld& world = game->GetWorld();
    for (const char* name : {"ShadowTex", "DirtTex", "ShininessTex"}) {
        const ShaderVarBinding* b = world.FindVar(ShaderVarRegistry::GetId(S(name)));
        ASSERT_NE(b, nullptr) << name;
        ASSERT_NE(b->GetTexture(), nullptr) << name;
    }
    ASSERT_NE(game->GetUnitBox(), nullptr);
    EXPECT_FALSE(game->GetUnitBox()->GetData()->IsEmpty());
    EXPECT_FALSE(game->GetUnitSphere()->GetData()->IsEmpty());
    EXPECT_FLOAT_EQ(game->GetUnitBox()->GetHalfExtents().x, 0.5f);
    EXPECT_FLOAT_EQ(game->GetUnitSphere()->GetHalfExtents().y, 0.5f);

    // One road quad, streamed, in front of the camera.
    dcWorldMaterial road;
    road.shader.reset(video->LoadShader(S("World.DCS")));
    ASSERT_NE(road.shader, nullptr);
    // The mask is 2: bit 1 is set and no other, so the shader takes part in pass 1 alone, the pass
    // drawn below.
    EXPECT_EQ(road.shader->GetPassMask(), 1 << 1);
    road.shader->SetParent(&world);
    road.textureNames.push_back(S("Road.DCT"));
    road.textures.emplace_back(video->GetTexture(S("Road.DCT")));
    // The shader is given a bare pointer. The owning one stays in the material's texture list and
    // moves into the world along with it.
    road.shader->SetTexture(road.shader->AddVar(S("Tex0"), 4, 0), road.textures.back().get());
    // The local material is moved from here, so the mesh part below takes its shader from the
    // world's list instead.
    world.Materials().push_back(std::move(road));
    world.SetUpBatches();
    dcWorldRender& render = world.GetRender();
    render.SetVertexFormat(video->CreateVertexFormat(gametest::kWorldElements, 3));
    render.SourceVertices() = {{{-4, -4, 0}, {0, 0, 1}, 0, 1},
                               {{-4, 4, 0}, {0, 0, 1}, 0, 0},
                               {{4, 4, 0}, {0, 0, 1}, 1, 0},
                               {{4, -4, 0}, {0, 0, 1}, 1, 1}};
    // Two triangles that share the diagonal from corner 0 to corner 2.
    render.SourceIndices() = {0, 1, 2, 0, 2, 3};
    dcWorldMesh mesh;
    // The 6 and the 4 match the six indices and four vertices above and must change with them.
    mesh.parts.push_back({0, 6, 0, 4, 0, -1, world.Materials()[0].shader.get()});
    mesh.halfExtents = {4, 4, 0.5f};
    mesh.UpdateBounds();
    world.Meshes().push_back(mesh);
    world.ResizeStaticObjects(1);
    // The object points at the world's copy of the mesh, not at the local one it was copied from.
    world.StaticObjects()[0].SetMesh(&world.Meshes()[0]);
    world.StaticObjects()[0].Place({0, 0, 0}, dcQuaternionIdentity);
    world.GetGrid().AddTested(&world.StaticObjects()[0]);

    dcCamera camera;
    camera.SetViewport(0, 0, 64, 64);
    // A right angle: from 10 units away the view reaches 10 units to each side, so 64 pixels span
    // 20 units, or 3.2 pixels a unit. The quad's half width of 4 covers 12.8 pixels, from about
    // column 19.2 to 44.8. Column 20, sampled below, is therefore just inside its edge, and pixel
    // (2, 2) is well outside.
    camera.SetFieldOfView(1.5707963f);
    camera.SetFarPlane(1000.0f);
    camera.SetPosition({0, 0, 10});
    camera.Update();
    const dcMatrix view = dcMatrixTranspose(camera.GetViewMatrix());
    const dcMatrix proj = dcMatrixTranspose(camera.GetProjectionMatrix());
    world.SetViewProjection(view, proj);
    render.ClearBatches();
    world.GetGrid().VisTest(&camera, 1, 31);
    render.FillBatches();
    video->BeginScene();
    video->Clear(ClearFlags::Target | ClearFlags::Depth, {0, 0, 0, 1}, 1.0f, 0);
    render.SetShaderConstants(&camera);
    render.DrawPass(&camera, 1);
    video->EndScene();
    video->Present();
    dcArray<uint32_t> pixels;
    ASSERT_TRUE(video->GetScreenshot(pixels));
    // Asphalt grey in the middle of the quad, black outside it.
    const uint32_t middle = pixels[32 * 64 + 20];
    const uint32_t r = (middle >> 16) & 255, g = (middle >> 8) & 255, b = middle & 255;
    EXPECT_GT(r, 30u);
    EXPECT_LT(r, 100u);
    // The channels are unsigned, so the smaller is taken from the larger; 60 - 64 would wrap to a
    // huge number and fail the check.
    EXPECT_LE(r > g ? r - g : g - r, 8u);
    EXPECT_LE(b > g ? b - g : g - b, 8u);
    EXPECT_EQ(pixels[2 * 64 + 2] & 0xFFFFFFu, 0u);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

TEST_F(DemoWorld, TheCityLifeFilesLoad)
{
    gametest::AddFolderOnce(dcSoundFactory(), "Audio");
    // The static makes the registration happen once per process, even when the test is repeated;
    // the comma expression only supplies a value to store.
    static const bool loaders = (dcRegisterSoundLoaders(dcSoundFactory()), true);
    (void)loaders;
    dcGetEngine()->Start(nullptr, new DS8Audio(new osManualSoundOutput), nullptr, S("English"));
    {
        fixtures::LogCapture log(2);
        game = std::make_unique<dcGameLayer>(video.get());
        dcWorld& world = game->GetWorld();
        // Each of the eight sets finds its two files: every voice plays one
        // of them (a name that is not found gives a plain silent voice).
        world.RegisterHitSounds();
        for (int32_t id = 0; id < dcWorld::kHitSoundSets; ++id) {
            SCOPED_TRACE(dcWorld::kHitSoundNames[id]);
            const dcHitSoundSet* set = world.GetHitSound(id);
            ASSERT_EQ(set->Voices().size(), 8u);
            for (dcSoundVoice* v : set->Voices())
                EXPECT_TRUE(v->Is3D());
            // The pattern matches by prefix, so another set whose name begins with this one would
            // add its files to the count.
            EXPECT_EQ(dcListFiles(dcFormat("Audio\\%s*.WAV", dcWorld::kHitSoundNames[id])).Count(), 2);
        }
        // A loop and a set of three one-shots.
        dcAmbientSound fountain;
        fountain.farDistance = 100.0f;
        fountain.Setup(S("Fountain"));
        ASSERT_NE(fountain.GetVoice(), nullptr);
        EXPECT_TRUE(fountain.GetVoice()->Is3D());
        dcAmbientSound gulls;
        gulls.Setup(S("Gulls"));
        EXPECT_EQ(gulls.Files().size(), 3u);

        // The barge.
        dcMesh barge(S("Models\\A.DCM"));
        EXPECT_FALSE(barge.GetData()->IsEmpty());
        EXPECT_FLOAT_EQ(barge.GetHalfExtents().x, kDemoBargeHalf[0]);
        EXPECT_FLOAT_EQ(barge.GetHalfExtents().z, kDemoBargeHalf[2]);

        // The halos, the pools' textures and both effect shaders.
        dcLightResources& lights = world.GetLightResources();
        const dcLightResources::TrafficLamps& lamps = lights.ForTrafficLamps();
        const dcLightResources::StreetLights& streets = lights.ForStreetLights();
        for (Texture* t : {lamps.halo.get(), lamps.redTexture.get(), lamps.greenTexture.get(), streets.halo.get(),
                           streets.poolTexture.get()})
            EXPECT_NE(t, nullptr);
        ASSERT_NE(lamps.red.shader, nullptr);
        EXPECT_EQ(lamps.red.shader->GetPassMask(), 1 << 1);
        // Compared by pointer: the three materials share one shader, so the pass mask checked on
        // the red lamp holds for the green lamp and the pool as well.
        EXPECT_EQ(lamps.green.shader, lamps.red.shader);
        EXPECT_EQ(streets.pool.shader, lamps.red.shader);
        EXPECT_NE(streets.particleShader, nullptr);
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
        // Released by hand, because TearDown would do it only after the engine has shut down. The
        // block ends before Shutdown for the same reason: the sounds and the barge go first.
        game.reset();
    }
    dcGetEngine()->Shutdown();
}

} // namespace
