// The demo data's debris, flare and blood-splat files as the game finds
// them: an explosion's shower draws its pieces with the demo's model shader,
// the flare finds its five sprites and the blood splat its texture.
#include "engine/render/Texture.h"
#include "engine/render/dcMeshData.h"
#include "game/effects/dcLensFlare.h"
#include "game/weapons/dcDebris.h"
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
        dcDebris::Shutdown();
        SpriteGameTest::SetUp();
    }
    void TearDown() override
    {
        dcDebris::Shutdown();
        SpriteGameTest::TearDown();
    }
};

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
