// The demo data's explosion, debris, flare and blood-splat files as the game
// finds them: an explosion draws the demo's shell faded by "AlphaFader" and
// finds its sounds, its shower draws its pieces with the demo's model
// shader, the flare finds its five sprites and the blood splat its texture.
#include "engine/render/Texture.h"
#include "engine/render/dcMeshData.h"
#include "game/effects/dcLensFlare.h"
#include "game/weapons/dcDebris.h"
#include "game/weapons/dcExplosion.h"
#include "tests/game/SpriteKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using gametest::S;

class DemoEffects : public gametest::SpriteGameTest {
protected:
    void SetUp() override
    {
        dcExplosion::Shutdown();
        dcDebris::Shutdown();
        SpriteGameTest::SetUp();
    }
    void TearDown() override
    {
        dcExplosion::Shutdown();
        dcDebris::Shutdown();
        SpriteGameTest::TearDown();
    }
};

// Twenty units in front of the camera: a fiery ball, brightest in the
// middle; at its end radius (fade 0) the same shells leave nothing, so the
// demo's shader takes its alpha from "AlphaFader".
TEST_F(DemoEffects, AnExplosionDrawsTheDemosShellAndFindsItsSounds)
{
    const dcVector3 at = {0.0f, 0.0f, -10.0f};
    dcExplosion* burning = dcExplosion::Spawn(nullptr, at, 4.0f, 10.0f, 0.0f, false, dcString());
    ASSERT_NE(burning, nullptr);
    ASSERT_EQ(dcExplosion::SoundNames().size(), 2u);
    EXPECT_STRCASEEQ(dcExplosion::SoundNames()[0].c_str(), "Explosion1.WAV");
    EXPECT_STRCASEEQ(dcExplosion::SoundNames()[1].c_str(), "Explosion2.WAV");
    EXPECT_EQ(dcDebris::LiveCount(), 1) << "and its shower, of the demo's pieces";
    auto shoot = [&](dcExplosion* e) {
        BeginFrame();
        Render().SetShaderConstants(&camera);
        e->Render(&camera);
        return EndFrame();
    };
    const std::vector<uint32_t> shot = shoot(burning);
    EXPECT_EQ(drawCalls, 9);
    auto red = [](uint32_t p) { return static_cast<int32_t>((p >> 16) & 0xFF); };
    auto green = [](uint32_t p) { return static_cast<int32_t>((p >> 8) & 0xFF); };
    const uint32_t middle = At(shot, at);
    const uint32_t rim = At(shot, at + dcVector3{4.5f, 0.0f, 0.0f});
    EXPECT_GT(red(middle), 100) << std::hex << middle;
    EXPECT_GT(red(middle), red(rim));
    EXPECT_GE(red(middle), green(middle)) << "fire, not smoke";
    EXPECT_TRUE(Is(At(shot, at + dcVector3{8.0f, 0.0f, 0.0f}), gametest::kBlack));

    dcExplosion* spent = dcExplosion::Spawn(nullptr, at, 10.0f, 10.0f, 0.0f, false, dcString());
    EXPECT_EQ(Count(shoot(spent), gametest::kBlack), kSize * kSize);
    EXPECT_EQ(drawCalls, 9) << "drawn, at alpha 0";
}

TEST_F(DemoEffects, AnExplosionsShowerDrawsTheDemosDebrisPieces)
{
    // Twenty units in front of the camera, at rest.
    dcDebris* debris = dcDebris::Spawn({0.0f, 0.0f, -10.0f}, 7.0f, 12, 23, 0.0f, false, nullptr);
    ASSERT_NE(debris, nullptr);
    EXPECT_EQ(dcDebris::MeshCount(), 3) << "Debris1 to Debris3";
    EXPECT_GE(debris->Pieces().size(), 12u);
    EXPECT_LE(debris->Pieces().size(), 22u);
    BeginFrame();
    Render().SetShaderConstants(&camera);
    debris->Render(&camera);
    const std::vector<uint32_t> shot = EndFrame();
    EXPECT_EQ(debris->piecesDrawn, static_cast<int32_t>(debris->Pieces().size()));
    const uint32_t middle = At(shot, {0.0f, 0.0f, -10.0f});
    EXPECT_NE(middle & 0xFFFFFF, 0u) << "lit stone where the pieces are";
    EXPECT_TRUE(Is(At(shot, {8.0f, 8.0f, -10.0f}), gametest::kBlack));
}

TEST_F(DemoEffects, TheFlareFindsItsFiveSpritesAndTheBloodSplatIsThere)
{
    dcLensFlare flare(video.get());
    const float sizes[dcLensFlare::kSprites] = {128.0f, 64.0f, 32.0f, 48.0f, 96.0f};
    for (int32_t i = 0; i < dcLensFlare::kSprites; ++i) {
        ASSERT_NE(flare.GetTexture(i), nullptr) << i;
        EXPECT_EQ(flare.GetTexture(i)->ImageWidth(), sizes[i]) << i;
    }
    std::unique_ptr<Texture> blood(video->GetTexture(S("BloodSplat.DCT")));
    ASSERT_NE(blood, nullptr);
    EXPECT_EQ(blood->ImageWidth(), 64.0f);
    EXPECT_EQ(blood->ImageHeight(), 64.0f);
}

} // namespace
