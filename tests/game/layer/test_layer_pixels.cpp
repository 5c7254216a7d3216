// The game layer's drawing on the headless device with the demo data's
// shaders: the sky drawn first around the camera, the pause and fade-in
// overlays, and the reflection cube's faces, each read back.
#include "engine/files/dcPackageFileSystem.h"
#include "engine/render/Texture.h"
#include "engine/render/dcFont.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcMeshData.h"
#include "game/layer/dcEntityCamera.h"
#include "game/hud/dcHudFonts.h"
#include "game/world/dcShadowMap.h"
#include "game/world/dcSky.h"
#include "game/world/dcWorldConstants.h"
#include "tests/game/GameTestKit.h"
#include "tests/game/LayerKit.h"
#include "tests/DemoDataCache.h"
#include "tools/fixtures/ShadowWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <cstdlib>

namespace {

using gametest::S;

// At least the cube's edge: the faces share the screen's depth buffer.
constexpr int32_t kSize = 512;

struct Rgb {
    int32_t r, g, b;
};

Rgb Channels(uint32_t argb)
{
    return {static_cast<int32_t>((argb >> 16) & 0xFF), static_cast<int32_t>((argb >> 8) & 0xFF),
            static_cast<int32_t>(argb & 0xFF)};
}

bool Near(uint32_t argb, Rgb want, int32_t tolerance = 6)
{
    const Rgb c = Channels(argb);
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
           std::abs(c.b - want.b) <= tolerance;
}

// A sky of six coloured walls around the origin, one per direction, drawn
// as debug triangles (the demo data's line shader reads the world's "View"
// and "Proj").
struct Wall {
    dcVector3 direction;
    dcColor colour;
    Rgb rgb;
};
const Wall kWalls[6] = {
    {{1, 0, 0}, {1, 0, 0, 1}, {255, 0, 0}},     {{-1, 0, 0}, {0, 1, 0, 1}, {0, 255, 0}},
    {{0, 1, 0}, {0, 0, 1, 1}, {0, 0, 255}},     {{0, -1, 0}, {1, 1, 0, 1}, {255, 255, 0}},
    {{0, 0, 1}, {1, 0, 1, 1}, {255, 0, 255}},   {{0, 0, -1}, {0, 1, 1, 1}, {0, 255, 255}},
};

void DrawColouredSky(Video& video, const dcVector3& centre)
{
    constexpr float d = 50.0f;
    for (const Wall& w : kWalls) {
        const dcVector3 n = w.direction;
        // Two axes across the wall.
        const dcVector3 u = std::fabs(n.y) > 0.5f ? dcVector3{1, 0, 0} : dcVector3{0, 1, 0};
        const dcVector3 v = dcVec3Cross(n, u);
        const dcVector3 c = centre + n * d;
        const dcVector3 a = c + (u + v) * d, b = c + (u - v) * d, e = c - (u + v) * d, f = c - (u - v) * d;
        video.DrawTriangle(a, b, e, w.colour);
        video.DrawTriangle(a, e, f, w.colour);
    }
}

class LayerPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dcTestDemoData(dir.Path()));
        dcGetConfig() = dcConfig();
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        gametest::AddFolderOnce(dcTextureFactory(), "Textures");
        gametest::AddFolderOnce(dcShaderFactory(), "Shaders");
        gametest::AddFolderOnce(dcResourceFactory(), "Models");
        video = static_cast<D3D9Video*>(dcCreateVideo());
        dcEngine* engine = dcGetEngine();
        engine->Start(video, nullptr, nullptr, S("English"));
        started = true;
        video->Init(nullptr, {kSize, kSize});
        if (!video->Gpu())
            GTEST_SKIP() << "no headless GL device";
        engine->Begin();
        game = std::make_unique<dcGameLayer>(video);
        camera.SetViewport(0, 0, kSize, kSize);
        camera.SetFieldOfView(1.5707963f);
        camera.SetNearPlane(1.0f);
        camera.SetFarPlane(1000.0f);
        camera.mode = dcEntityCamera::kFreeMode;
        game->GetScene()->Add(&camera);
        game->SetCamera(&camera);
        game->GetWorld().SetCamera(&camera);
    }
    void TearDown() override
    {
        game.reset();
        if (started)
            dcGetEngine()->Shutdown();
    }

    // One frame of the layer's passes over a target cleared to `clear`.
    std::vector<uint32_t> Frame(const dcColor& clear)
    {
        video->BeginScene();
        video->Clear(ClearFlags::Target | ClearFlags::Depth, clear, 1.0f, 0);
        game->RenderPasses(1, 31);
        video->EndScene();
        video->Present();
        dcArray<uint32_t> pixels;
        EXPECT_TRUE(video->GetScreenshot(pixels));
        return std::vector<uint32_t>(pixels.begin(), pixels.end());
    }

    static uint32_t At(const std::vector<uint32_t>& shot, int32_t x, int32_t y)
    {
        return shot.size() == static_cast<size_t>(kSize * kSize) ? shot[static_cast<size_t>(y * kSize + x)] : 0;
    }

    fixtures::WorkDir dir;
    D3D9Video* video = nullptr;
    bool started = false;
    std::unique_ptr<dcGameLayer> game;
    dcEntityCamera camera;
};

TEST_F(LayerPixels, PauseFadesTheFrameToHalfBlackWithThePauseText)
{
    // The HUD's bold Arial at every size, the size-30 one for this text.
    for (int32_t size : dcHudFonts::kArialSizes)
        EXPECT_NE(game->Fonts().Arial(size), nullptr) << size;
    EXPECT_EQ(game->Fonts().Arial(16), nullptr);
    gametest::EngineFrames frames(game.get());
    game->paused = 1;
    for (int32_t i = 0; i < 10; ++i)
        frames.Frame(100);
    ASSERT_FLOAT_EQ(game->pauseFade, 1.0f);
    const std::vector<uint32_t> shot = Frame({1, 1, 1, 1});
    // Away from the text: white under half black.
    EXPECT_TRUE(Near(At(shot, 4, 4), {128, 128, 128}, 3)) << std::hex << At(shot, 4, 4);
    EXPECT_TRUE(Near(At(shot, kSize - 4, kSize - 4), {128, 128, 128}, 3));
    // The text: light pixels above the middle of the screen, none below.
    int32_t above = 0, below = 0;
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
            if (Channels(At(shot, x, y)).r > 200)
                (y < kSize / 2 ? above : below) += 1;
    EXPECT_GT(above, 20);
    EXPECT_EQ(below, 0);
    EXPECT_EQ(game->paused, 1);

    // Unpaused, the overlay fades out within a second.
    game->paused = 0;
    for (int32_t i = 0; i < 10; ++i)
        frames.Frame(100);
    const std::vector<uint32_t> clear = Frame({1, 1, 1, 1});
    EXPECT_TRUE(Near(At(clear, 4, 4), {255, 255, 255}, 2));
}

// The texels of a font's atlas, read back from the device.
std::vector<uint32_t> AtlasTexels(const dcFont* font)
{
    Texture* t = font ? font->GetTexture() : nullptr;
    if (!t)
        return {};
    const auto w = static_cast<int32_t>(t->SurfaceWidth());
    const auto h = static_cast<int32_t>(t->SurfaceHeight());
    const TextureLock lock = t->Lock(nullptr, 0);
    std::vector<uint32_t> texels;
    if (lock.bits) {
        for (int32_t y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lock.bits) + y * lock.pitch);
            texels.insert(texels.end(), row, row + w);
        }
    }
    t->Unlock(0);
    return texels;
}

TEST_F(LayerPixels, HudFontsAreMadeWhenFirstAskedForAsTheyWereMadeBefore)
{
    dcHudFonts fonts(video);
    EXPECT_EQ(fonts.Count(), 0) << "nothing is rasterised before it is asked for";
    struct Case {
        bool hud;
        int32_t size;
    };
    const Case cases[] = {{false, 8}, {false, 14}, {false, 50}, {true, 40}, {true, 10}};
    int32_t made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        dcFont* font = c.hud ? fonts.Hud(c.size) : fonts.Arial(c.size);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(fonts.Count(), ++made);
        EXPECT_EQ(c.hud ? fonts.Hud(c.size) : fonts.Arial(c.size), font) << "made once";
        EXPECT_EQ(fonts.Count(), made);

        // The same font as one made on its own, glyph by glyph and texel by texel.
        const dcString file = S("Fonts\\HUD Font.TTF");
        const bool added = c.hud && dcAddFontResource(file);
        std::unique_ptr<dcFont> alone(
            dcCreateFontOn(video, dcGlyphsAll, S(c.hud ? "Kitchen Police" : "Arial"), c.size, !c.hud, 0.0f));
        if (added)
            dcRemoveFontResource(file);
        for (int32_t code = 0; code < 256; ++code) {
            const dcGlyphRect& a = font->Glyph(static_cast<uint8_t>(code));
            const dcGlyphRect& b = alone->Glyph(static_cast<uint8_t>(code));
            EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom) << code;
        }
        const std::vector<uint32_t> texels = AtlasTexels(font);
        EXPECT_FALSE(texels.empty());
        EXPECT_TRUE(texels == AtlasTexels(alone.get()));
    }
    EXPECT_EQ(fonts.Arial(16), nullptr);
    EXPECT_EQ(fonts.Hud(12), nullptr);
    EXPECT_EQ(fonts.Count(), made);
    EXPECT_EQ(dcHudFonts(nullptr).Arial(14), nullptr) << "no device, no font";
}

TEST_F(LayerPixels, TheFadeInCoversTheFrameBlackAndClears)
{
    struct Case {
        float fadeIn;
        Rgb expected;
    };
    for (const Case& c : {Case{1.5f, {0, 0, 0}}, Case{1.0f, {0, 0, 0}}, Case{0.5f, {128, 128, 128}},
                          Case{0.0f, {255, 255, 255}}}) {
        game->fadeIn = c.fadeIn;
        const std::vector<uint32_t> shot = Frame({1, 1, 1, 1});
        EXPECT_TRUE(Near(At(shot, kSize / 2, kSize / 2), c.expected, 3)) << c.fadeIn;
    }
}

TEST_F(LayerPixels, EachReflectionCubeFaceHoldsTheSkyOfItsDirection)
{
    dcWorld& world = game->GetWorld();
    dcReflectionCube& cube = world.GetReflectionCube();
    ASSERT_NE(cube.GetTexture(), nullptr);
    video->SetViewport(&world, {0, 0, kSize, kSize}, 0.0f, 1.0f);
    auto sky = [this](dcCamera& c) { DrawColouredSky(*video, c.GetPosition()); };
    // Which wall a face's camera looks at, by the camera itself.
    auto wallOf = [](const dcQuaternion& orientation, int32_t face) -> const Wall* {
        dcCamera c;
        c.SetFieldOfView(1.5707963f);
        c.SetViewport(0, 0, 512, 512);
        c.SetNearPlane(1.0f);
        c.SetFarPlane(1000.0f);
        c.SetOrientation(dcReflectionCube::FaceOrientation(orientation, face));
        c.Update();
        for (const Wall& w : kWalls) {
            const dcVector3 v = dcVec3TransformCoord(w.direction * 50.0f, c.GetViewMatrix());
            if (v.z > 0.0f && std::fabs(v.x) < 1e-3f && std::fabs(v.y) < 1e-3f)
                return &w;
        }
        return nullptr;
    };

    for (const dcQuaternion& turn : {dcQuaternionIdentity, dcQuaternion{0, std::sqrt(0.5f), 0, std::sqrt(0.5f)}}) {
        camera.SetOrientation(turn);
        cube.Render(world, camera, sky);
        std::vector<const Wall*> seen;
        for (int32_t f = 0; f < 6; ++f) {
            const Wall* wall = wallOf(turn, f);
            ASSERT_NE(wall, nullptr) << "face " << f;
            seen.push_back(wall);
            dcArray<uint32_t> pixels;
            ASSERT_TRUE(video->GetTextureData(cube.GetTexture()->GetFace(f), pixels));
            ASSERT_EQ(pixels.Count(), 512 * 512);
            for (int32_t p : {256 * 512 + 256, 10 * 512 + 10, 500 * 512 + 500})
                EXPECT_TRUE(Near(pixels[p], wall->rgb)) << "face " << f << " at " << p << std::hex << " " << pixels[p];
        }
        // Six faces, six directions.
        for (size_t i = 0; i < seen.size(); ++i)
            for (size_t j = i + 1; j < seen.size(); ++j)
                EXPECT_NE(seen[i], seen[j]);
    }
    // The cube turns with the camera: face 4 sees another wall once turned.
    EXPECT_NE(wallOf(dcQuaternionIdentity, 4), wallOf({0, std::sqrt(0.5f), 0, std::sqrt(0.5f)}, 4));
}

TEST_F(LayerPixels, TheLayerRefreshesTheCubeOnlyInTheFirstSecondOfAStartedGame)
{
    layertest::TestGameMode mode;
    mode.started = 1;
    game->SetGame(&mode);
    dcReflectionCube& cube = game->GetWorld().GetReflectionCube();
    gametest::EngineFrames frames(game.get());
    for (int32_t i = 0; i < 10; ++i)
        frames.Frame(100);
    // The frames while the layer had been active under 1 s (the engine
    // counts the frame's time before the update).
    const int32_t firstSecond = cube.renders;
    EXPECT_GE(firstSecond, 9);
    EXPECT_LE(firstSecond, 10);
    for (int32_t i = 0; i < 10; ++i)
        frames.Frame(100);
    EXPECT_EQ(cube.renders, firstSecond);
    dcGetConfig().reflectionOption = 1;
    frames.Frame(100);
    EXPECT_EQ(cube.renders, firstSecond + 1);
    // A game not yet started refreshes it every frame.
    dcGetConfig().reflectionOption = 0;
    mode.started = 0;
    frames.Frame(100);
    EXPECT_EQ(cube.renders, firstSecond + 2);
    game->SetGame(nullptr);
}

// A cube drawn ahead of the layer's frame (a load screen's last frame draws
// it for the view the game opens on) stands for that frame's refresh while
// the view it was drawn for holds: its faces depend on nothing else. A
// turned camera, another far plane, another sky or a device reset in
// between draws it anew; the frame after refreshes it as ever.
TEST_F(LayerPixels, ACubeDrawnAheadForTheSameViewStandsForTheNextRefresh)
{
    layertest::TestGameMode mode;
    mode.started = 1;
    game->SetGame(&mode);
    dcWorld& world = game->GetWorld();
    dcReflectionCube& cube = world.GetReflectionCube();
    const struct {
        const char* between;
        std::function<void()> change;
        int32_t draws;
    } cases[] = {
        {"nothing", [] {}, 0},
        {"a turn",
         [&] {
             // The free camera takes its pose from its free orientation.
             camera.freeOrientation = {0, std::sqrt(0.5f), 0, std::sqrt(0.5f)};
             camera.SetOrientation(camera.freeOrientation);
         },
         1},
        {"another far plane", [&] { camera.SetFarPlane(camera.GetFarPlane() * 2.0f); }, 1},
        {"another sky", [&] { world.SetSky(std::make_unique<dcSky>(S("Skies\\Day"), &world)); }, 1},
        {"a device reset", [&] { game->OnDeviceReset(video); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.between);
        // A layer just made active: its first second refreshes the cube.
        gametest::EngineFrames frames(game.get());
        game->RenderReflectionCube();
        const int32_t ahead = cube.renders;
        c.change();
        frames.Frame(100);
        EXPECT_EQ(cube.renders - ahead, c.draws);
        frames.Frame(100);
        EXPECT_EQ(cube.renders - ahead, c.draws + 1);
    }
    game->SetGame(nullptr);
}

TEST_F(LayerPixels, TheShadowMapsTexelsLandInItsTexture)
{
    fixtures::ShadowFile file;
    file.farDistance = 640.0f;
    // Left half 1, right half 0, the bottom row a half.
    file.texel = [](int32_t x, int32_t y) { return y == 2047 ? 0.5f : (x < 1024 ? 1.0f : 0.0f); };
    ASSERT_TRUE(dir.Write("Misc\\Shadow.dcShadow", fixtures::MakeShadowFile(file)));
    dcShadowMap map;
    ASSERT_TRUE(map.Load(video));
    ASSERT_NE(map.GetTexture(), nullptr);
    EXPECT_EQ(map.GetTexture()->GetFormat(), TextureFormat::R32F);
    EXPECT_EQ(dcGetShadowProjection().map, map.GetTexture());
    EXPECT_EQ(dcGetShadowProjection().range, 640.0f);
    dcArray<uint32_t> texels;
    ASSERT_TRUE(video->GetTextureData(map.GetTexture(), texels));
    ASSERT_EQ(texels.Count(), 2048 * 2048);
    EXPECT_EQ(Channels(texels[0]).r, 255);
    EXPECT_EQ(Channels(texels[1023]).r, 255);
    EXPECT_EQ(Channels(texels[1024]).r, 0);
    EXPECT_NEAR(Channels(texels[2047 * 2048 + 5]).r, 128, 1);
    dcGetShadowProjection() = dcShadowProjection();
}

// The sky itself (its mesh, "Models\Sky.DCM" of the demo data) in pass 0
// around the camera: every direction of the frame shows it.
TEST_F(LayerPixels, TheSkyDrawsFirstAroundTheCamera)
{
    dcWorld& world = game->GetWorld();
    world.SetSky(std::make_unique<dcSky>(S("Skies\\Day"), &world));
    dcSky* sky = world.GetSky();
    if (!sky->GetMesh() || sky->GetMesh()->GetData()->IsEmpty())
        GTEST_SKIP() << "the sky draws nothing yet (no sky mesh in this build)";
    for (const dcVector3& at : {dcVector3{0, 0, 0}, dcVector3{5000, 300, -2000}}) {
        camera.SetPosition(at);
        const std::vector<uint32_t> shot = Frame({0, 0, 0, 1});
        int32_t black = 0;
        for (uint32_t p : shot)
            black += (p & 0xFFFFFF) == 0 ? 1 : 0;
        EXPECT_EQ(black, 0) << "the sky covers the frame wherever the camera is";
    }
}

} // namespace
