// The sun's lens flare on the headless device with the engine's sprite
// batcher: its ray against the world's real collision mesh drives the fade
// (out in 0.2 s while blocked, back in within 0.1 s when clear), and its
// sprites follow the sun's screen point, only the first one when the sun is
// ahead but off screen, none when it is behind.
#include "engine/core/dcEngineMessages.h"
#include "game/effects/dcLensFlare.h"
#include "game/world/dcWorldMessages.h"
#include "tests/game/CollisionKit.h"
#include "tests/game/SpriteKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gametest::S;

// Exact in binary: 5 x and 10 x this step are exact too.
constexpr float kStep = 0.0125f;

class LensFlare : public gametest::SpriteGameTest {
protected:
    void SetUp() override
    {
        SpriteGameTest::SetUp();
        if (IsSkipped())
            return;
        // Small flare sprites of one colour each, found before the demo's;
        // the first is the largest.
        const uint32_t colours[dcLensFlare::kSprites] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u,
                                                        0xFF00FFFFu};
        for (int32_t i = 0; i < dcLensFlare::kSprites; ++i) {
            fixtures::DctImage image;
            image.width = image.height = i == 0 ? 8 : 4;
            image.pixels.assign(static_cast<size_t>(image.width * image.height), colours[i]);
            ASSERT_TRUE(dir.Write("Textures\\vlare" + std::to_string(i) + ".DCT",
                                  fixtures::MakeDctFile(0, {image}).Bytes()));
        }
        flare = std::make_unique<dcLensFlare>(video.get());
        // A ceiling 20 above the camera: a sun up ahead is behind it, one
        // level with the camera is clear.
        rig = std::make_unique<gametest::CollisionRig>(World());
        rig->AddGround(-500.0f, -500.0f, 500.0f, 500.0f, 20.0f);
        rig->BuildMesh();
    }
    void TearDown() override
    {
        flare.reset();
        rig.reset();
        SpriteGameTest::TearDown();
    }

    // One frame as the game runs it: the flare's render pass, then the
    // world's update.
    void Frame(bool draw = false)
    {
        if (draw) {
            BeginFrame();
            Pass(dcLensFlare::kPass);
            shot = EndFrame();
        } else {
            Pass(dcLensFlare::kPass);
        }
        float dt = kStep;
        flare->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    }
    void Pass(int32_t pass)
    {
        dcRenderParams params = {&camera, pass, 1 << (pass % 32)};
        flare->HandleMessage(dcMsgRender, &params, sizeof(params), 0);
    }
    // Pixels whose channel (16 red, 8 green, 0 blue) is lit.
    int32_t Lit(int32_t shift) const
    {
        int32_t n = 0;
        for (uint32_t p : shot)
            n += ((p >> shift) & 0xFF) > 40 ? 1 : 0;
        return n;
    }
    uint32_t Pixel(int32_t x, int32_t y) const { return shot[static_cast<size_t>(y * kSize + x)] & 0xFFFFFFu; }

    std::unique_ptr<dcLensFlare> flare;
    std::unique_ptr<gametest::CollisionRig> rig;
    std::vector<uint32_t> shot;
    const dcVector3 clear = dcVec3Normalize({-0.5f, 0.0f, -1.0f});
    const dcVector3 blocked = dcVec3Normalize({0.0f, 0.5f, -1.0f});
};

TEST_F(LensFlare, BlockedItFadesOutIn0_2SecondsAndClearItIsBackWithin0_1)
{
    EXPECT_FLOAT_EQ(flare->direction.Length(), 1.0f);
    EXPECT_NEAR(flare->direction.x / flare->direction.z, 0.75f, 1e-6f) << "toward (0.75, 0.25, 1) at first";
    EXPECT_EQ(flare->fade, 0.0f);
    flare->direction = clear;
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_LT(flare->fade, 1.0f) << i;
        Frame();
    }
    EXPECT_EQ(flare->fade, 1.0f) << "in within 0.1 s";
    EXPECT_EQ(flare->occluded, 0);

    flare->direction = blocked;
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_GT(flare->fade, 0.0f) << i;
        Frame();
        EXPECT_EQ(flare->occluded, 1);
    }
    EXPECT_EQ(flare->fade, 0.0f) << "out in 0.2 s";
    Frame(true);
    EXPECT_EQ(flare->fade, 0.0f);
    EXPECT_EQ(flare->spritesDrawn, 0);

    flare->direction = clear;
    for (int32_t i = 0; i < 8; ++i)
        Frame();
    EXPECT_EQ(flare->fade, 1.0f) << "back within 0.1 s";

    // Only pass 28 tests the ray.
    flare->direction = blocked;
    for (int32_t pass : {0, 1, 27, 29, 31})
        Pass(pass);
    EXPECT_EQ(flare->occluded, 0);
}

TEST_F(LensFlare, TheSpritesLieOnTheLineThroughTheCentre)
{
    flare->direction = clear;
    for (int32_t i = 0; i < 8; ++i)
        Frame();
    ASSERT_EQ(flare->fade, 1.0f);
    Frame(true);
    EXPECT_EQ(flare->spritesDrawn, 5);
    // The sun at (48, 32); h = (32 - 48) / 2 = -8. Additive at alpha
    // sqrt(0.2): each sprite shows its colour at about 114.
    const dcVector2 sun = camera.ProjectPoint(camera.GetPosition() + clear);
    ASSERT_NEAR(sun.x, 48.0f, 0.01f);
    ASSERT_NEAR(sun.y, 32.0f, 0.01f);
    EXPECT_NEAR(static_cast<int32_t>(Pixel(48, 32) >> 16), 114, 3) << "vlare0, red, at the sun";
    EXPECT_EQ(Pixel(40, 32) & 0xFF00FF, 0u) << "vlare1, green, at sun + h";
    EXPECT_GT(Pixel(40, 32) & 0xFF00, 0x4000u);
    EXPECT_EQ(Pixel(32, 32) & 0xFFFF00, 0u) << "vlare2, blue, at the centre";
    EXPECT_NEAR(static_cast<int32_t>(Pixel(32, 32) & 0xFF), 114, 3);
    EXPECT_GT(Pixel(24, 32) & 0xFF0000, 0x400000u) << "vlare3, yellow, at centre + h";
    EXPECT_GT(Pixel(24, 32) & 0xFF00, 0x4000u);
    EXPECT_GT(Pixel(16, 32) & 0xFF00, 0x4000u) << "vlare4, cyan, mirrored";
    EXPECT_GT(Pixel(16, 32) & 0xFF, 0x40u);
    EXPECT_EQ(Pixel(32, 10), 0u);
    EXPECT_EQ(Lit(16), 64 + 16) << "the red sprite and the yellow one";
}

TEST_F(LensFlare, AheadButOffScreenOnlyTheFirstSpriteDrawsAndBehindNone)
{
    flare->direction = clear;
    for (int32_t i = 0; i < 8; ++i)
        Frame();
    // Just right of the view: the first sprite (8 wide) shows at the edge.
    flare->direction = dcVec3Normalize({-1.0625f, 0.0f, -1.0f});
    Frame(true);
    EXPECT_EQ(flare->spritesDrawn, 1);
    EXPECT_EQ(flare->fade, 1.0f);
    EXPECT_GT(Lit(16), 0) << "the red sprite's left edge";
    EXPECT_EQ(Lit(16), 2 * 8) << "two columns of it";
    EXPECT_EQ(Lit(8), 0) << "no green, yellow or cyan sprite";
    EXPECT_EQ(Lit(0), 0) << "no blue or cyan sprite";
    EXPECT_GT(static_cast<int32_t>(Pixel(63, 32) >> 16), 100);

    // Behind the camera: nothing drawn, no ray test, and the fade stays.
    flare->direction = {0.0f, 0.0f, 1.0f};
    Frame(true);
    EXPECT_EQ(flare->spritesDrawn, 0);
    EXPECT_EQ(Lit(16) + Lit(8) + Lit(0), 0);
    EXPECT_EQ(flare->fade, 1.0f);
}

} // namespace
