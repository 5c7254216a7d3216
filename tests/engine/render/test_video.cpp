// The video device on the headless GL stand-in: frames, screenshots, resets,
// the draw path and its pixel conventions, statistics, caches and queries.
#include "engine/render/D3D9Texture.h"
#include "engine/render/OcclusionQuery.h"
#include "tests/engine/render/RenderTestKit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace rendertest;

namespace {

// Colours are 0xAARRGGBB, the layout in which read-back pixels are compared: a clear to {1, 0, 0,
// 1} reads as 0xFFFF0000.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;

// Each call appends the width the video holds at that moment, so the log shows the order of the
// calls and also whether the size had already changed when each one came.
struct CountingListener : DeviceListener {
    void OnDeviceLost(Video* v) override { log += "lost" + std::to_string(v->screenWidth) + " "; }
    void OnDeviceReset(Video* v) override { log += "reset" + std::to_string(v->screenWidth) + " "; }
    std::string log;
};

TEST(VideoFrame, ClearPresentScreenshotTopDownAcrossReset)
{
    Scene s(64, 48);
    ASSERT_TRUE(s.video->Gpu());
    D3D9Video& v = *s.video;
    v.BeginScene();
    v.Clear(ClearFlags::Target | ClearFlags::Depth, {1, 0, 0, 1}, 1.0f, 0);
    // A clear covers the viewport only: the top 16 rows turn blue.
    v.SetViewport(nullptr, {0, 0, 64, 16}, 0, 1);
    v.Clear(ClearFlags::Target, {0, 0, 1, 1}, 1.0f, 0);
    // The whole picture is made the viewport again before the shot, since GetScreenshot takes the
    // size of its result from the viewport.
    v.SetViewport(nullptr, {0, 0, 64, 48}, 0, 1);
    v.EndScene();
    std::vector<uint32_t> shot = s.Shot();
    ASSERT_EQ(shot.size(), 64u * 48u);
    EXPECT_EQ(shot[0], kBlue);
    // Row 15 is the last blue one, so index 15 * 64 + 63 = 1023 is its right end and index 1024
    // starts the red rows. An image stored bottom-up would fail here.
    EXPECT_EQ(shot[15 * 64 + 63], kBlue);
    EXPECT_EQ(shot[16 * 64], kRed);
    EXPECT_EQ(shot[47 * 64 + 63], kRed);

    CountingListener listener;
    v.AddDeviceListener(&listener);
    v.Init(nullptr, {40, 30});
    // Listeners hear of the loss while the video still has its old width of 64, and of the reset
    // once it has the new one of 40.
    EXPECT_EQ(listener.log, "lost64 reset40 ");
    EXPECT_EQ(v.screenWidth, 40);
    EXPECT_EQ(v.screenHeight, 30);
    EXPECT_EQ(v.viewportWidth, 40);
    v.BeginScene();
    v.Clear(ClearFlags::Target, {0, 1, 0, 1}, 1.0f, 0);
    v.SetViewport(nullptr, {0, 20, 40, 30}, 0, 1);
    v.Clear(ClearFlags::Target, {0, 0, 1, 1}, 1.0f, 0);
    v.SetViewport(nullptr, {0, 0, 40, 30}, 0, 1);
    shot = s.Shot();
    ASSERT_EQ(shot.size(), 40u * 30u);
    // The second clear starts at row 20, so index 19 * 40 + 39 = 799 is the last green pixel and
    // index 800 the first blue one.
    EXPECT_EQ(shot[0], kGreen);
    EXPECT_EQ(shot[19 * 40 + 39], kGreen);
    EXPECT_EQ(shot[20 * 40], kBlue);
    // The video was given the address of a local that dies before the scene does, so it has to be
    // taken off the list here.
    v.RemoveDeviceListener(&listener);
}

// The new size's back buffers are made a piece a call ahead of the reset,
// which then makes none of its own: the colour buffers black, the size the
// reset's.
TEST(VideoFrame, AResetReadiedAPieceACallTakesTheBuffersMadeAhead)
{
    Scene s(32, 24);
    ASSERT_TRUE(s.video->Gpu());
    D3D9Video& v = *s.video;
    // The size the back buffers already have needs no work and answers true at once. A new size
    // answers false while pieces are still to be made, here twice, and true on the third call.
    EXPECT_TRUE(v.PrepareReset(32, 24));
    EXPECT_FALSE(v.PrepareReset(40, 30));
    EXPECT_FALSE(v.PrepareReset(40, 30));
    EXPECT_TRUE(v.PrepareReset(40, 30));
    // Readied, the reset makes fewer GL calls than one that was not.
    int64_t before = v.Gpu()->Counters().glCalls;
    // Init takes over the readied buffers only because it asks for the same 40 by 30 that
    // PrepareReset was given.
    v.Init(nullptr, {40, 30});
    // Kept as the yardstick for the reset further down that finds no buffers of its size.
    const int64_t readied = v.Gpu()->Counters().glCalls - before;
    EXPECT_EQ(v.Gpu()->BackBufferWidth(), 40);
    EXPECT_EQ(v.Gpu()->BackBufferHeight(), 30);
    std::vector<uint32_t> shot = s.Shot();
    ASSERT_EQ(shot.size(), 40u * 30u);
    // Nothing has cleared the picture since the reset, so opaque black in the first and last pixel
    // must come from the buffers as they were made.
    EXPECT_EQ(shot[0], 0xFF000000u);
    EXPECT_EQ(shot[29 * 40 + 39], 0xFF000000u);
    v.Clear(ClearFlags::Target, {0, 1, 0, 1}, 1.0f, 0);
    EXPECT_EQ(s.Shot()[29 * 40 + 39], kGreen);

    // Readied for one size, reset to another: the buffers of the reset's.
    EXPECT_FALSE(v.PrepareReset(24, 16));
    before = v.Gpu()->Counters().glCalls;
    v.Init(nullptr, {48, 36});
    // The single call above began work for 24 by 16, which is of no use to a 48 by 36 reset, so
    // this Init has to make its own buffers and costs more GL calls than the readied one.
    EXPECT_GT(v.Gpu()->Counters().glCalls - before, readied);
    EXPECT_EQ(v.Gpu()->BackBufferWidth(), 48);
    EXPECT_EQ(s.Shot().size(), 48u * 36u);
}

// A render target keeps its texture through a reset: a new back buffer
// size takes nothing from it, and making it anew took most of a display
// switch's frame.
TEST(VideoTarget, ARenderTargetKeepsItsTextureThroughAReset)
{
    Scene s(32, 24);
    ASSERT_TRUE(s.video->Gpu());
    std::unique_ptr<Texture> target(s.video->CreateRenderTarget(16, 8));
    ASSERT_NE(target, nullptr);
    // The capture starts once the target exists, so a creation line in it could only come from the
    // reset.
    fixtures::LogCapture log(3);
    s.video->Reset(nullptr, 40, 30, 32);
    // The check depends on the exact wording of the log line, so the two have to change together.
    EXPECT_FALSE(log.Contains("D3D9Video: Texture created"));
    s.video->SetRenderTarget(target.get());
    s.video->Clear(ClearFlags::Target, {1, 0, 0, 1}, 1, 0);
    dcArray<uint32_t> pixels;
    ASSERT_TRUE(s.video->GetTextureData(target.get(), pixels));
    ASSERT_EQ(pixels.Count(), 16 * 8);
    // Index 127 is the last pixel of 16 by 8. Finding it red shows that the kept texture still
    // takes a clear over its full size after the screen went to 40 by 30.
    EXPECT_EQ(pixels[16 * 8 - 1], kRed);
    s.video->SetRenderTarget(nullptr);
}

TEST(VideoFrame, MinimisedWindowDoesNotReset)
{
    Scene s(32, 24);
    ASSERT_TRUE(s.video->Gpu());
    CountingListener listener;
    s.video->AddDeviceListener(&listener);
    // A size of zero in both directions and one of zero in width alone are both ignored: no
    // listener is called and the old 32 by 24 stays in force.
    s.video->Init(nullptr, {0, 0});
    s.video->Init(nullptr, {0, 24});
    EXPECT_EQ(listener.log, "");
    EXPECT_EQ(s.video->screenWidth, 32);
    EXPECT_EQ(s.video->Gpu()->BackBufferWidth(), 32);
    // The device must still draw after the ignored sizes, so a frame is cleared and read back at
    // the old size.
    s.video->Clear(ClearFlags::Target, {0, 1, 0, 1}, 1, 0);
    EXPECT_EQ(s.Shot().size(), 32u * 24u);
    s.video->RemoveDeviceListener(&listener);
}

TEST(VideoFrame, ScreenshotNeverReadsOutsideThePicture)
{
    Scene s(16, 8);
    ASSERT_TRUE(s.video->Gpu());
    s.video->Clear(ClearFlags::Target, {1, 0, 0, 1}, 1, 0);
    s.video->Present();
    // A viewport larger than the picture: the rest reads as 0.
    s.video->SetViewport(nullptr, {0, 0, 20, 10}, 0, 1);
    dcArray<uint32_t> pixels;
    ASSERT_TRUE(s.video->GetScreenshot(pixels));
    // The result has the viewport's size, 20 * 10 = 200 pixels, although the picture holds only 16
    // * 8 = 128.
    ASSERT_EQ(pixels.Count(), 200);
    EXPECT_EQ(pixels[0], kRed);
    // Rows are 20 wide here. Index 155 is column 15 of row 7, the picture's last pixel; 156 lies
    // just right of it and 160 starts the first row below it.
    EXPECT_EQ(pixels[7 * 20 + 15], kRed);
    EXPECT_EQ(pixels[7 * 20 + 16], 0u);
    EXPECT_EQ(pixels[8 * 20], 0u);
    EXPECT_EQ(pixels[199], 0u);
}

TEST(VideoFrame, ListenersAreToldOncePerRegistration)
{
    Scene s(16, 16);
    ASSERT_TRUE(s.video->Gpu());
    CountingListener a;
    s.video->AddDeviceListener(&a);
    // A second registration of the same listener is kept as its own entry, so each event reaches
    // it twice. All the lost calls come before the first reset call.
    s.video->AddDeviceListener(&a);
    s.video->Init(nullptr, {20, 16});
    EXPECT_EQ(a.log, "lost16 lost16 reset20 reset20 ");
    a.log.clear();
    s.video->RemoveDeviceListener(&a);
    s.video->Init(nullptr, {24, 16});
    // One removal takes away one registration, not both: the listener is still told once. The
    // second removal below clears the last entry before the local dies.
    EXPECT_EQ(a.log, "lost20 reset24 ");
    s.video->RemoveDeviceListener(&a);
}

TEST(VideoFrame, GammaRampAndDisplayImage)
{
    Scene s(8, 8);
    ASSERT_TRUE(s.video->Gpu());
    osGpuDevice* gpu = s.video->Gpu();
    s.video->SetGamma(0.0f);
    // At gamma 0 entry v of the ramp is v * 255: 0, then 255, and 255 * 255 = 65025 for the last.
    EXPECT_EQ(gpu->GammaRamp(0)[0], 0);
    EXPECT_EQ(gpu->GammaRamp(0)[1], 255);
    EXPECT_EQ(gpu->GammaRamp(2)[255], 65025);
    s.video->SetGamma(0.5f);
    // At gamma 0.5 the ramp starts at 32767 and rises by 128 an entry, so entry 1 is 32895.
    EXPECT_EQ(gpu->GammaRamp(0)[0], 32767);
    EXPECT_EQ(gpu->GammaRamp(1)[1], 32767 + 128);
    // The half green is stored as 127, not 128, which is why entry 127 of the ramp decides the
    // green of the display image below.
    s.video->Clear(ClearFlags::Target, {0, 0.5f, 1, 1}, 1, 0);
    s.video->Present();
    std::vector<uint32_t> display;
    ASSERT_TRUE(gpu->ReadDisplayImage(display));
    // Entry v is 32767 + v * 128 on a scale of 255 per level: 0 -> 128,
    // 127 -> 192, 255 -> (above the top) 255.
    EXPECT_EQ(display[0], 0xFF80C0FFu);
    s.video->SetGamma(1.0f);
    // The frame is not presented again: a new ramp changes the display image of the frame already
    // there. At gamma 1 even the red channel, which is 0 in the frame, reads as 255.
    ASSERT_TRUE(gpu->ReadDisplayImage(display));
    EXPECT_EQ(display[5], 0xFFFFFFFFu);
    // The screenshot is the frame itself, before the ramp.
    dcArray<uint32_t> shot;
    s.video->GetScreenshot(shot);
    EXPECT_EQ(shot[0], 0xFF007FFFu);
}

TEST(VideoDraw, TriangleFollowsPixelCentreAndTopLeftConventions)
{
    Scene s(8, 8);
    ASSERT_TRUE(s.video->Gpu());
    // Pixel centres lie on integer coordinates: this triangle covers the
    // centres (1,1) (2,1) (3,1) (1,2) (2,2) (1,3), counted from the top left.
    s.Bind({{0.5f, 0.5f, 0.5f, kGreen, 0, 0}, {4.5f, 0.5f, 0.5f, kGreen, 0, 0}, {0.5f, 4.5f, 0.5f, kGreen, 0, 0}});
    s.video->BeginScene();
    s.video->Clear(ClearFlags::Target | ClearFlags::Depth, {0, 0, 0, 1}, 1, 0);
    // The range counts vertices, not primitives, so {0, 3} draws one triangle.
    s.video->Draw({0, 3}, PrimitiveType::TriangleList);
    auto green = [](uint32_t p) { return p == kGreen; };
    // The long edge runs along x + y = 5. Centres with a sum of 4, such as (3,1) and (2,2), are
    // inside; those with a sum of 5, such as (4,1) and (3,2), lie exactly on this lower right edge
    // and stay empty.
    EXPECT_EQ(Picture(s.Shot(), 8, green), "........\n"
                                            ".###....\n"
                                            ".##.....\n"
                                            ".#......\n"
                                            "........\n"
                                            "........\n"
                                            "........\n"
                                            "........\n");
    // The triangle winds clockwise on the screen: culling clockwise faces
    // hides it, culling counter-clockwise ones keeps it.
    s.video->SetRenderState(osGpuRenderState::CullMode, osGpuValue::CullClockwise);
    // Colour and depth are cleared before each redraw, so the green pixels counted afterwards
    // belong to that draw alone.
    s.video->Clear(ClearFlags::Target | ClearFlags::Depth, {0, 0, 0, 1}, 1, 0);
    s.video->Draw({0, 3}, PrimitiveType::TriangleList);
    std::vector<uint32_t> shot = s.Shot();
    EXPECT_EQ(std::count(shot.begin(), shot.end(), kGreen), 0);
    s.video->SetRenderState(osGpuRenderState::CullMode, osGpuValue::CullCounterClockwise);
    s.video->Clear(ClearFlags::Target | ClearFlags::Depth, {0, 0, 0, 1}, 1, 0);
    s.video->Draw({0, 3}, PrimitiveType::TriangleList);
    shot = s.Shot();
    // The same six centres as in the picture above: 3 + 2 + 1.
    EXPECT_EQ(std::count(shot.begin(), shot.end(), kGreen), 6);
}

TEST(VideoDraw, EdgesOnPixelCentresFollowTheTopLeftRule)
{
    // A rectangle whose edges pass exactly through pixel centres, as every
    // sprite at a whole-pixel position does: the left and top centres are
    // inside, the right and bottom ones outside, in both axes.
    Scene s(8, 8);
    ASSERT_TRUE(s.video->Gpu());
    // Edges at 2 and 6 take in columns 2 to 5, and edges at 3 and 7 take in rows 3 to 6, a block
    // of 4 by 4. A rule that kept both edges would give 5 by 5.
    const float l = 2.0f, t = 3.0f, r = 6.0f, b = 7.0f;
    s.Bind({{l, t, 0.5f, kGreen, 0, 0}, {r, t, 0.5f, kGreen, 0, 0}, {l, b, 0.5f, kGreen, 0, 0},
            {r, b, 0.5f, kGreen, 0, 0}});
    // With culling off the result depends on the edges alone and not on the winding of the strip's
    // triangles.
    s.video->SetRenderState(osGpuRenderState::CullMode, osGpuValue::CullNone);
    s.video->Clear(ClearFlags::Target | ClearFlags::Depth, {0, 0, 0, 1}, 1, 0);
    s.video->Draw({0, 4}, PrimitiveType::TriangleStrip);
    auto green = [](uint32_t p) { return p == kGreen; };
    EXPECT_EQ(Picture(s.Shot(), 8, green), "........\n"
                                            "........\n"
                                            "........\n"
                                            "..####..\n"
                                            "..####..\n"
                                            "..####..\n"
                                            "..####..\n"
                                            "........\n");
}

TEST(VideoDraw, ScreenQuadMapsTexelsOneToOne)
{
    Scene s(8, 4);
    ASSERT_TRUE(s.video->Gpu());
    TextureDesc desc;
    desc.format = TextureFormat::A8R8G8B8;
    desc.width = desc.thirdSize = 8;
    desc.height = desc.surfaceHeight = 4;
    std::unique_ptr<Texture> texture(s.video->CreateTexture(desc));
    TextureLock lock = texture->Lock(nullptr, 0);
    ASSERT_NE(lock.bits, nullptr);
    std::vector<uint32_t> texels(32);
    for (int32_t i = 0; i < 32; ++i) {
        // Every texel gets its own colour, so a shift or a flip of the image shows. The largest
        // factor, 31, gives channels of 217, 155 and 93, so no channel carries into the next.
        texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x070503);
        // Rows are placed by the pitch the lock reports, since a row of the surface may take more
        // than its 8 * 4 bytes.
        std::memcpy(static_cast<uint8_t*>(lock.bits) + (i / 8) * lock.pitch + (i % 8) * 4, &texels[i], 4);
    }
    texture->Unlock(0);
    // Point filtering returns a texel's exact colour. Blending with neighbours could change values
    // that are compared bit for bit.
    texture->minFilter = texture->magFilter = osGpuValue::FilterPoint;
    // The quad's edges lie half a pixel before the first and after the last
    // pixel centre; texture coordinate 0 is the top of the image.
    const float l = -0.5f, t = -0.5f, r = 7.5f, b = 3.5f;
    // With these corners pixel x samples at (x + 0.5) / 8: pixel 0 at 0.0625, the centre of texel
    // 0, and pixel 7 at 0.9375, the centre of texel 7. Without the half pixel the samples would
    // fall on the borders between texels.
    s.Bind({{l, t, 0.5f, 0, 0, 0}, {r, t, 0.5f, 0, 1, 0}, {l, b, 0.5f, 0, 0, 1}, {r, b, 0.5f, 0, 1, 1}});
    s.shader->UseTexture(texture.get());
    s.video->SetRenderState(osGpuRenderState::CullMode, osGpuValue::CullNone);
    s.video->Clear(ClearFlags::Target | ClearFlags::Depth, {0, 0, 0, 1}, 1, 0);
    s.video->Draw({0, 4}, PrimitiveType::TriangleStrip);
    EXPECT_EQ(s.Shot(), texels);
    // The texture is a local that dies before the scene, so both the device and the shader let go
    // of it first.
    s.video->BindTexture(0, nullptr);
    s.shader->UseTexture(nullptr);
}

// One draw of a primitive type with a number of vertices, and the number of whole primitives it
// must be counted as.
struct DrawCountCase {
    int32_t type;
    int32_t vertices;
    int32_t primitives;
};

TEST(VideoDraw, StatisticsCountPrimitivesVerticesAndFragments)
{
    Scene s(8, 8, 2);
    ASSERT_TRUE(s.video->Gpu());
    s.Bind({{0, 0, 0.5f, kGreen, 0, 0},
            {4, 0, 0.5f, kGreen, 0, 0},
            {0, 4, 0.5f, kGreen, 0, 0},
            {4, 4, 0.5f, kGreen, 0, 0},
            {6, 6, 0.5f, kGreen, 0, 0}});
    // Vertices that do not complete a primitive are left out: 5 make one listed triangle with two
    // over, or two lines with one over. A fan of 5 gives 5 - 2 = 3 triangles. Type 7 is none of
    // the known types and counts as nothing.
    const DrawCountCase cases[] = {
        {PrimitiveType::TriangleList, 5, 1}, {PrimitiveType::TriangleList, 2, 0},
        {PrimitiveType::TriangleStrip, 2, 0}, {PrimitiveType::LineStrip, 1, 0},
        {PrimitiveType::PointList, 0, 0},    {PrimitiveType::TriangleFan, 5, 3},
        {PrimitiveType::LineList, 5, 2},     {7, 5, 0},
    };
    const VideoStats zero = {};
    for (const DrawCountCase& c : cases) {
        // This draw leaves the statistics non-zero, so the comparison after BeginScene shows that
        // a new scene really clears them.
        s.video->Draw({0, 3}, PrimitiveType::TriangleList);
        s.video->BeginScene();
        EXPECT_EQ(std::memcmp(&s.video->stats, &zero, sizeof(VideoStats)), 0);
        int64_t glDraws = s.video->Gpu()->Counters().draws;
        s.video->Draw({0, c.vertices}, c.type);
        SCOPED_TRACE(c.type);
        EXPECT_EQ(s.video->stats.primitives, c.primitives);
        // The vertex count is the one passed in, leftovers included, and the second fragment does
        // not double it. A draw without a whole primitive adds nothing, not even its vertices.
        EXPECT_EQ(s.video->stats.vertices, c.primitives ? c.vertices : 0);
        // Two fragments: each draw happens twice, counted twice.
        EXPECT_EQ(s.video->stats.drawCalls, c.primitives ? 2 : 0);
        EXPECT_EQ(s.video->Gpu()->Counters().draws - glDraws, c.primitives ? 2 : 0);
    }
}

// The materials of a frame are the distinct shaders that drew: runs of one
// shader, a shader coming back after another, and a shader bound without a
// draw; a new frame counts afresh.
TEST(VideoDraw, StatisticsCountTheShadersThatDrewOnce)
{
    Scene s(8, 8);
    ASSERT_TRUE(s.video->Gpu());
    GlslShader other(s.video.get(), 1);
    GlslShader unused(s.video.get(), 1);
    s.Bind({{0, 0, 0.5f, kGreen, 0, 0}, {4, 0, 0.5f, kGreen, 0, 0}, {0, 4, 0.5f, kGreen, 0, 0}});
    s.video->BeginScene();
    s.video->Draw({0, 3}, PrimitiveType::TriangleList);
    s.video->Draw({0, 3}, PrimitiveType::TriangleList);
    s.video->SetShader(&other, 1);
    s.video->Draw({0, 3}, PrimitiveType::TriangleList);
    s.video->SetShader(s.shader.get(), 1);
    s.video->Draw({0, 3}, PrimitiveType::TriangleList);
    // The shader is bound after the last draw and never used, so it must not show up in the
    // material count.
    s.video->SetShader(&unused, 1);
    // Four draws by two shaders: the first one returns after the other and is still counted once.
    EXPECT_EQ(s.video->stats.drawCalls, 4);
    EXPECT_EQ(s.video->stats.materials, 2);
    s.video->EndScene();
    s.video->BeginScene();
    s.video->SetShader(s.shader.get(), 1);
    s.video->Draw({0, 3}, PrimitiveType::TriangleList);
    // The shader was already counted in the frame before. It counts again here, so the record of
    // shaders seen has to be cleared along with the numbers.
    EXPECT_EQ(s.video->stats.materials, 1);
    s.video->EndScene();
}

TEST(VideoCache, RedundantStatesNeverReachGL)
{
    Scene s(8, 8);
    ASSERT_TRUE(s.video->Gpu());
    TextureDesc desc;
    desc.width = desc.height = desc.thirdSize = desc.surfaceHeight = 4;
    std::unique_ptr<Texture> texture(s.video->CreateTexture(desc));
    s.Bind({{0, 0, 0.5f, kGreen, 0, 0}, {4, 0, 0.5f, kGreen, 0, 0}, {0, 4, 0.5f, kGreen, 0, 0}});
    // Sets one of each kind of cached state and draws. The first run brings the device to these
    // values; the second repeats them exactly, so whatever GL calls it makes beyond the draw are
    // redundant.
    auto setAll = [&] {
        s.video->SetRenderState(osGpuRenderState::AlphaBlendEnable, 1);
        s.video->SetRenderState(osGpuRenderState::SrcBlend, 5);
        s.video->SetRenderState(osGpuRenderState::DestBlend, 6);
        s.video->SetRenderState(osGpuRenderState::ZFunc, 4);
        s.video->SetSamplerState(2, osGpuSamplerState::AddressU, osGpuValue::AddressClamp);
        s.video->SetTextureStageState(0, 1, 2);
        s.video->BindTexture(1, texture.get());
        s.video->SetStreamSource(0, s.buffer.get());
        s.video->SetVertexFormat(s.format.get());
        s.video->Draw({0, 3}, PrimitiveType::TriangleList);
    };
    setAll();
    // The counters are copied after the first run, so its real state changes stay out of the
    // comparison.
    osGpuCounters before = s.video->Gpu()->Counters();
    setAll();
    osGpuCounters after = s.video->Gpu()->Counters();
    EXPECT_EQ(after.stateCalls, before.stateCalls);
    EXPECT_EQ(after.textureCalls, before.textureCalls);
    EXPECT_EQ(after.streamCalls, before.streamCalls);
    // The second draw sends GL the draw call and nothing else.
    EXPECT_EQ(after.draws - before.draws, 1);
    EXPECT_EQ(after.glCalls - before.glCalls, 1);
    // A changed state reaches the device once.
    s.video->SetRenderState(osGpuRenderState::ZFunc, 2);
    s.video->SetRenderState(osGpuRenderState::ZFunc, 2);
    EXPECT_EQ(s.video->Gpu()->Counters().stateCalls, after.stateCalls + 1);
    // After a reset the first set of every state reaches the device again,
    // even with the value it had before.
    s.video->BindTexture(1, nullptr);
    // Init with an unchanged, non-zero size still performs a reset, and the cache must forget what
    // it knew, as the new device state need not match it.
    s.video->Init(nullptr, {8, 8});
    int64_t states = s.video->Gpu()->Counters().stateCalls;
    s.video->SetRenderState(osGpuRenderState::ZFunc, 2);
    s.video->SetSamplerState(1, osGpuSamplerState::AddressU, osGpuValue::AddressClamp);
    // ZFunc was 2 before the reset as well, yet it is sent: one call for it and one for the
    // sampler state.
    EXPECT_EQ(s.video->Gpu()->Counters().stateCalls, states + 2);
}

TEST(VideoCache, StreamBindingsFollowTheirRules)
{
    Scene s(8, 8);
    ASSERT_TRUE(s.video->Gpu());
    s.video->SetStreamSource(1, s.buffer.get());
    // Setting slot 1 on an empty list grows the list to two entries and leaves slot 0 without a
    // buffer.
    ASSERT_EQ(s.video->streams.Count(), 2);
    EXPECT_EQ(s.video->streams[0].buffer, nullptr);
    EXPECT_EQ(s.video->streams[1].buffer, s.buffer.get());
    s.video->SetStreamSource(0, nullptr);
    // Clearing slot 0 empties the whole list, so the buffer that was set in slot 1 goes too.
    EXPECT_EQ(s.video->streams.Count(), 0);
    s.video->SetStreamSource(99, s.buffer.get());
    // Slot 99 is out of range: the call is ignored and does not grow the list.
    EXPECT_EQ(s.video->streams.Count(), 0);
}

TEST(VideoCache, ConstantUploadsSkipUnchangedBindings)
{
    Scene s(8, 8);
    ASSERT_TRUE(s.video->Gpu());
    ShaderVarBlock a;
    ShaderVarBlock b;
    int32_t id = a.AddVar(dcString::FromChars("TestConstant"), 3, 0);
    // The id returned by the first block is used on this one too, so the test relies on the same
    // name giving the same id in both blocks.
    b.AddVar(dcString::FromChars("TestConstant"), 3, 0);
    float value[4] = {1, 2, 3, 4};
    a.SetVar(id, value, 16);
    b.SetVar(id, value, 16);
    s.video->BeginScene();
    s.video->SetVertexConstants({10, 1}, a.FindVar(id));
    EXPECT_EQ(s.video->stats.constantUploads, 1);
    s.video->SetVertexConstants({10, 1}, a.FindVar(id));
    EXPECT_EQ(s.video->stats.constantUploads, 1);
    // The same binding with an unchanged change count ends the call early and counts neither as an
    // upload nor as a skip. A skip is counted only when the bytes had to be compared.
    EXPECT_EQ(s.video->stats.constantSkips, 0);
    // The same bytes from another binding: one skipped upload.
    s.video->SetVertexConstants({10, 1}, b.FindVar(id));
    EXPECT_EQ(s.video->stats.constantSkips, 1);
    // A setter call raises the change count; equal bytes still skip.
    a.SetVar(id, value, 16);
    s.video->SetVertexConstants({10, 1}, a.FindVar(id));
    EXPECT_EQ(s.video->stats.constantSkips, 2);
    // A four-byte value fills one register without reading past itself,
    // and a range outside the register file is dropped.
    int32_t f = a.AddVar(dcString::FromChars("TestFloat"), 0, 0);
    a.SetVector(f, 0.25f);
    s.video->SetPixelConstants({3, 1}, a.FindVar(f));
    // The range would cover registers 127 and 128. It is dropped whole, so the uploads end at two:
    // the vertex constant in register 10 and the pixel constant in register 3.
    s.video->SetPixelConstants({127, 2}, a.FindVar(f));
    EXPECT_EQ(s.video->stats.constantUploads, 2);
}

TEST(VideoCache, FreedBindingRecordsDoNotShadowNewOnes)
{
    // A binding record freed with its block may come back at the same
    // address for a new binding whose change count matches the old one: the
    // new value must still be uploaded.
    Scene s(8, 8);
    ASSERT_TRUE(s.video->Gpu());
    s.video->BeginScene();
    float first[4] = {1, 2, 3, 4};
    float second[4] = {5, 6, 7, 8};
    const ShaderVarBinding* freed = nullptr;
    {
        ShaderVarBlock a;
        int32_t id = a.AddVar(dcString::FromChars("TestReused"), 3, 0);
        a.SetVar(id, first, 16);
        // The address is kept only to be compared with the new record's. Once the block below ends
        // it must not be read through.
        freed = a.FindVar(id);
        s.video->SetVertexConstants({20, 1}, freed);
    }
    ASSERT_EQ(s.video->stats.constantUploads, 1);
    ShaderVarBlock b;
    int32_t id = b.AddVar(dcString::FromChars("TestReused"), 3, 0);
    b.SetVar(id, second, 16);
    // Whether the address comes back is up to the allocator, so a different one skips the test
    // instead of failing it.
    if (b.FindVar(id) != freed)
        GTEST_SKIP() << "the allocator gave the new record another address";
    // Address, register and number of sets all match the freed record; only the bytes differ. A
    // cache that trusted the first three would leave 1, 2, 3, 4 in the register.
    s.video->SetVertexConstants({20, 1}, b.FindVar(id));
    EXPECT_EQ(s.video->stats.constantUploads, 2);
    EXPECT_EQ(s.video->stats.constantSkips, 0);
}

// Counts how often a result arrives and stores the answer in the inherited hidden flag, so a test
// can tell a missing result from a visible one.
struct QueryProbe : OcclusionQuery {
    void OnQueryResult(bool h) override
    {
        ++results;
        hidden = h;
    }
    int32_t results = 0;
};

TEST(VideoQuery, ResultsSetCountdownAndReachTheObject)
{
    Scene s(8, 8);
    ASSERT_TRUE(s.video->Gpu());
    s.Bind({{0, 0, 0.5f, kGreen, 0, 0}, {8, 0, 0.5f, kGreen, 0, 0}, {0, 8, 0.5f, kGreen, 0, 0}});
    QueryProbe seen;
    QueryProbe unseen;
    s.video->CreateQuery(&seen);
    s.video->CreateQuery(&unseen);
    ASSERT_NE(seen.query, nullptr);
    s.video->Clear(ClearFlags::Target | ClearFlags::Depth, {0, 0, 0, 1}, 1, 0);
    seen.Begin();
    s.video->Draw({0, 3}, PrimitiveType::TriangleList);
    seen.End();
    unseen.Begin();
    // Nothing is drawn between Begin and End, so no pixel passes and the object must be reported
    // hidden.
    unseen.End();
    EXPECT_TRUE(seen.issued);
    // Finish waits until GL has done its work, so that the results are ready when Present polls
    // for them.
    s.video->Gpu()->Finish();
    s.video->Present();
    EXPECT_EQ(seen.results, 1);
    EXPECT_FALSE(seen.hidden);
    EXPECT_EQ(unseen.results, 1);
    EXPECT_TRUE(unseen.hidden);
    int32_t seenCount = seen.countdown;
    EXPECT_EQ(seenCount, 100);
    // A seen object starts its countdown at 100 and a hidden one at 10.
    EXPECT_EQ(unseen.countdown, 10);
    // The countdown falls by one per presented frame and stays at 0.
    for (int32_t i = 0; i < 12; ++i)
        s.video->Present();
    // Twelve frames take 100 down to 88, while 10 would pass zero and has to stop there.
    EXPECT_EQ(seen.countdown, seenCount - 12);
    EXPECT_EQ(unseen.countdown, 0);
    // A reset keeps the objects' queries working.
    s.video->Init(nullptr, {8, 8});
    EXPECT_NE(seen.query, nullptr);
    s.video->ReleaseQuery(&seen);
    s.video->ReleaseQuery(&unseen);
    EXPECT_EQ(seen.video, nullptr);
    // Releasing a query cuts the object's link to the video but keeps the GL query for reuse, so
    // both are now in the free list.
    EXPECT_EQ(s.video->freeQueries.Count(), 2);

    // An object deleted without releasing its query leaves the poll list
    // and hands its query back.
    {
        auto forgotten = std::make_unique<QueryProbe>();
        s.video->CreateQuery(forgotten.get());
        ASSERT_EQ(s.video->queries.Count(), 1);
        // The query is begun and ended, so the object is deleted while a result is still
        // outstanding.
        forgotten->Begin();
        forgotten->End();
    }
    EXPECT_EQ(s.video->queries.Count(), 0);
    // Still two: the forgotten object had taken a query from the free list and its destructor put
    // it back.
    EXPECT_EQ(s.video->freeQueries.Count(), 2);
    // Polling after the deletion must not reach the dead object.
    s.video->Present();
}

TEST(VideoTarget, RenderTargetTextureAndViewport)
{
    Scene s(32, 24);
    ASSERT_TRUE(s.video->Gpu());
    TextureDesc desc;
    desc.width = desc.thirdSize = 16;
    desc.height = desc.surfaceHeight = 8;
    desc.renderTarget = true;
    std::unique_ptr<Texture> target(s.video->CreateTexture(desc));
    s.video->SetRenderTarget(target.get());
    EXPECT_EQ(s.video->GetRenderTarget(), target.get());
    // Setting a target also sets the viewport to the target's size, and setting none brings back
    // that of the screen.
    EXPECT_EQ(s.video->viewportWidth, 16);
    EXPECT_EQ(s.video->viewportHeight, 8);
    s.video->Clear(ClearFlags::Target | ClearFlags::Depth, {0, 0, 1, 1}, 1, 0);
    s.Bind({{0.5f, 0.5f, 0.5f, kGreen, 0, 0}, {4.5f, 0.5f, 0.5f, kGreen, 0, 0}, {0.5f, 4.5f, 0.5f, kGreen, 0, 0}});
    // The vertices are given in pixels, so the shader has to be told the target's size in place of
    // the scene's 32 by 24.
    s.shader->SetScreen(16, 8);
    s.video->Draw({0, 3}, PrimitiveType::TriangleList);
    dcArray<uint32_t> pixels;
    ASSERT_TRUE(s.video->GetTextureData(target.get(), pixels));
    ASSERT_EQ(pixels.Count(), 16 * 8);
    EXPECT_EQ(pixels[0], kBlue);
    EXPECT_EQ(pixels[1 * 16 + 1], kGreen);
    EXPECT_EQ(pixels[3 * 16 + 1], kGreen);
    // Column 2 of row 3 lies on the triangle's long edge, 2 + 3 = 5, and stays blue. The target is
    // read top row first and follows the same pixel rules as the screen.
    EXPECT_EQ(pixels[3 * 16 + 2], kBlue);
    s.video->SetRenderTarget(nullptr);
    EXPECT_EQ(s.video->viewportWidth, 32);

    // A reset remakes the render target (contents lost) and it still works.
    D3D9Resource* resource = target->GetResource();
    s.video->Init(nullptr, {32, 24});
    ASSERT_NE(resource->platform, nullptr);
    s.video->SetRenderTarget(target.get());
    s.video->Clear(ClearFlags::Target, {1, 0, 0, 1}, 1, 0);
    ASSERT_TRUE(s.video->GetTextureData(target.get(), pixels));
    EXPECT_EQ(pixels[5], kRed);
    s.video->SetRenderTarget(nullptr);

    // A cube face is a target too.
    TextureDesc cube;
    cube.kind = TextureKind::Cube;
    cube.width = 8;
    cube.renderTarget = true;
    std::unique_ptr<Texture> cubeTexture(s.video->CreateTexture(cube));
    // The face belongs to the cube texture and is not deleted on its own.
    Texture* face = cubeTexture->GetFace(4);
    ASSERT_NE(face, nullptr);
    s.video->SetRenderTarget(face);
    EXPECT_EQ(s.video->viewportWidth, 8);
    s.video->Clear(ClearFlags::Target, {0, 1, 0, 1}, 1, 0);
    ASSERT_TRUE(s.video->GetTextureData(face, pixels));
    EXPECT_EQ(pixels[63], kGreen);
    s.video->SetRenderTarget(nullptr);
}

TEST(VideoTarget, ARenderTargetOfASizeAndAResetToAnother)
{
    Scene s(32, 24);
    ASSERT_TRUE(s.video->Gpu());
    std::unique_ptr<Texture> target(s.video->CreateRenderTarget(16, 8));
    ASSERT_NE(target, nullptr);
    // The image size is the one asked for, not that of the 32 by 24 screen.
    EXPECT_FLOAT_EQ(target->ImageWidth(), 16.0f);
    EXPECT_FLOAT_EQ(target->ImageHeight(), 8.0f);
    s.video->SetRenderTarget(target.get());
    s.video->Clear(ClearFlags::Target, {1, 0, 0, 1}, 1, 0);
    dcArray<uint32_t> pixels;
    ASSERT_TRUE(s.video->GetTextureData(target.get(), pixels));
    ASSERT_EQ(pixels.Count(), 16 * 8);
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[16 * 8 - 1], 0xFFFF0000u);
    s.video->SetRenderTarget(nullptr);

    s.video->Reset(nullptr, 40, 30, 32);
    EXPECT_EQ(s.video->screenWidth, 40);
    EXPECT_EQ(s.video->screenHeight, 30);
}

TEST(VideoInit, VertexProcessingAndShaderModels)
{
    osGpuCaps caps;
    caps.vertexShaderMajor = 1;
    caps.vertexShaderMinor = 1;
    caps.maxVertexShaderConstants = 96;
    caps.vendorId = 0x10DE;
    caps.deviceId = 0x0187;
    caps.hardwareTransformAndLight = true;
    D3D9Video::VertexProcessing vp = D3D9Video::ChooseVertexProcessing(caps);
    // With hardware transform the mode is 1 and the constant count is 8192, whatever the 96 in the
    // caps says.
    EXPECT_EQ(vp.mode, 1);
    EXPECT_EQ(vp.flags, Video::HardwareTransform);
    EXPECT_EQ(vp.constantCount, 8192);
    caps.hardwareTransformAndLight = false;
    vp = D3D9Video::ChooseVertexProcessing(caps);
    EXPECT_EQ(vp.mode, 2);
    EXPECT_EQ(vp.flags, 0u);
    // Only the device id differs from the case before, and that alone moves the choice from mode 2
    // to mode 0, where the constant count comes from the caps.
    caps.deviceId = 0x0188;
    vp = D3D9Video::ChooseVertexProcessing(caps);
    EXPECT_EQ(vp.mode, 0);
    EXPECT_EQ(vp.constantCount, 96);
    EXPECT_STREQ(D3D9Video::ShaderModel("vs", 1, 1).c_str(), "vs_1_1");
    // A pixel shader version above 2.0 is held at 2.0, while 1.1 above passes unchanged.
    EXPECT_STREQ(D3D9Video::ShaderModel("ps", 3, 0).c_str(), "ps_2_0");

    // The capture has to exist before the scene, since these lines are written while the device is
    // being made.
    fixtures::LogCapture log(3);
    Scene s(8, 8);
    ASSERT_TRUE(s.video->Gpu());
    EXPECT_TRUE(log.Contains("D3D9Video: Created renderer."));
    EXPECT_TRUE(log.Contains("D3D9Video: PixelShaderVersion = ps_2_0"));
    EXPECT_TRUE(log.Contains("D3D9Video: VertexShaderVersion = vs_2_0"));
    EXPECT_TRUE(s.video->HasDevice());
    EXPECT_GT(s.video->displayModes.Count(), 0);
    EXPECT_EQ(s.video->Gpu()->Counters().skippedDraws, 0);
}

TEST(VideoInit, ColourConversionAndPrimitiveCounts)
{
    // Half of 255 is 127.5 and is cut to 127, hence 7F and not 80.
    EXPECT_EQ(Video::ColorToARGB({1, 0.5f, 0, 1}), 0xFFFF7F00u);
    // Channels outside 0 to 1 are clamped first: 2 becomes FF and -1 becomes 00, so neither spills
    // into its neighbour.
    EXPECT_EQ(Video::ColorToARGB({2, -1, 0, 0.5f}), 0x7FFF0000u);
    EXPECT_EQ(Video::PrimitiveCount(PrimitiveType::TriangleList, 5), 1);
    EXPECT_EQ(Video::PrimitiveCount(PrimitiveType::TriangleStrip, 2), 0);
    EXPECT_EQ(Video::PrimitiveCount(PrimitiveType::LineStrip, 1), 0);
    // An unknown type yields no primitives however many vertices it is given.
    EXPECT_EQ(Video::PrimitiveCount(0, 9), 0);
}

} // namespace
