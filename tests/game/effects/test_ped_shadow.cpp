// A demo pedestrian seen from above draws with its shadow: the visibility
// test lays the shadow square around its foot point through the world's
// decal renderer, darkest in the middle, and the figure stands on it. A
// pedestrian its occlusion query found hidden lays no shadow and no figure
// (only the unit box, which this test's package does not give the layer).
#include "engine/core/dcEngineMessages.h"
#include "game/effects/dcDecalRenderer.h"
#include "game/population/dcAmbientPed.h"
#include "game/population/dcPedType.h"
#include "game/particles/dcDecal.h"
#include "tests/game/population/PedKit.h"
#include "tools/dcmkdata/DemoPeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using gametest::S;

class PedShadowPixels : public gametest::GameTest {
protected:
    PedShadowPixels() : GameTest(true) {}
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        dcDecalBatch::Clear();
        pedtest::LoadDemoPeds(dir, video.get());
        if (HasFatalFailure())
            return;
        // The layer again, its unit box (a hidden figure's test box) the
        // package's.
        MakeLayer();
        auto owned = std::make_unique<dcDecalRenderer>(video.get());
        decals = owned.get();
        decals->SetParent(&World());
        World().SetDecalRenderer(std::move(owned));
        // Above and in front of the foot point, looking down at it at 45
        // degrees: the ground around it is in view.
        camera.SetPosition({0.0f, 30.0f, 30.0f});
        camera.SetOrientation({0.38268343f, 0.0f, 0.0f, 0.92387953f});
        camera.Update();
    }
    void TearDown() override
    {
        pedtest::FreeDemoPeds();
        GameTest::TearDown();
    }
    // A frame: the visibility test, the decals, then the pedestrian's passes.
    std::vector<uint32_t> Shoot(dcSmartPed& ped, int32_t* reported = nullptr)
    {
        decals->BeginFrame(&camera, 0.02f);
        dcVisTestParams vis{&camera, 0, 8, 0, 0};
        ped.HandleMessage(dcMsgVisTest, &vis, 1, 0);
        if (reported)
            *reported = vis.visible;
        BeginFrame({kGround / 255.0f, kGround / 255.0f, kGround / 255.0f, 1.0f});
        decals->Render(&camera);
        for (int32_t pass = 0; pass < 8; ++pass) {
            dcRenderParams params{&camera, pass, 1 << pass};
            ped.HandleMessage(dcMsgRender, &params, 1, 0);
        }
        return EndFrame();
    }
    // The ground's grey, which the shadow darkens.
    static constexpr int32_t kGround = 200;
    static bool IsGround(uint32_t p) { return (p & 0x00FFFFFFu) == 0x00C8C8C8u; }
    // The grey level of a pixel (its green byte).
    static int32_t Grey(uint32_t p) { return static_cast<int32_t>((p >> 8) & 0xFF); }

    dcDecalRenderer* decals = nullptr;
};

TEST_F(PedShadowPixels, APedestrianStandsOnItsShadow)
{
    const dcVector2 middle = camera.ProjectPoint({0.0f, 0.0f, 0.0f});
    ASSERT_NEAR(middle.x, kSize / 2.0f, 1.0f) << "the camera looks at the foot point";
    ASSERT_NEAR(middle.y, kSize / 2.0f, 1.0f);
    dcAmbientPed ped(dcPedTypes()[1].get());
    ped.SetFootPoint({0.0f, 0.0f, 0.0f});
    int32_t reported = 0;
    const std::vector<uint32_t> shot = Shoot(ped, &reported);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(decals->quadsDrawn, 1) << "one shadow";
    // The shadow multiplies the ground: its white rim leaves the ground as
    // it is (an opaque square would show brighter than the ground), its
    // middle darkens it; beyond the square the ground is untouched.
    const uint32_t rim = At(shot, {8.5f, 0.0f, 8.5f});
    const uint32_t inner = At(shot, {0.0f, 0.0f, 4.0f});
    EXPECT_GT(Grey(rim), kGround - 15) << std::hex << rim;
    EXPECT_LE(Grey(rim), kGround + 1) << std::hex << rim;
    EXPECT_GT(Grey(inner), 40) << std::hex << inner;
    EXPECT_LT(Grey(inner) + 40, Grey(rim)) << "darker toward the middle";
    for (const dcVector3& outside : {dcVector3{0.0f, 0.0f, 13.0f}, dcVector3{-13.0f, 0.0f, 0.0f},
                                     dcVector3{13.0f, 0.0f, 0.0f}})
        EXPECT_TRUE(IsGround(At(shot, outside))) << outside.x << " " << outside.z;
    // The figure rises above the shadow: its chest covers the far half.
    // The walker's chest joint stands 1.3 of its 1.8 model units up; the city
    // draws the model 1.4 times its size, its origin 14 above the feet.
    const uint32_t chest = At(shot, {0.0f, 14.0f + 1.4f * (1.3f * kDemoWalkerScale + kDemoWalkerLift[1]), 0.0f});
    EXPECT_FALSE(IsGround(chest)) << "the figure is drawn";

    // Moved aside, the shadow goes with it.
    ped.SetFootPoint({-12.0f, 0.0f, 0.0f});
    const std::vector<uint32_t> moved = Shoot(ped);
    EXPECT_LT(Grey(At(moved, {-12.0f, 0.0f, 4.0f})) + 40, kGround);
    EXPECT_TRUE(IsGround(At(moved, {4.0f, 0.0f, 0.0f}))) << "no shadow left where it stood";
}

TEST_F(PedShadowPixels, HiddenByItsQueryItLaysNoShadowAndDrawsNoFigure)
{
    dcAmbientPed ped(dcPedTypes()[1].get());
    ped.SetFootPoint({0.0f, 0.0f, 0.0f});
    ped.OnQueryResult(true);
    int32_t reported = 0;
    const std::vector<uint32_t> shot = Shoot(ped, &reported);
    EXPECT_EQ(reported, 1) << "drawn: its test box";
    EXPECT_FALSE(ped.IsVisible());
    EXPECT_EQ(decals->quadsDrawn, 0) << "no shadow";
    EXPECT_EQ(std::count_if(shot.begin(), shot.end(), [](uint32_t p) { return !IsGround(p); }), 0)
        << "neither shadow nor figure";

    // Seen again, the shadow is back.
    ped.OnQueryResult(false);
    Shoot(ped, &reported);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(decals->quadsDrawn, 1);
}

// Tells what its query found.
class QueriedPed : public dcAmbientPed {
public:
    using dcAmbientPed::dcAmbientPed;
    void OnQueryResult(bool hiddenNow) override
    {
        results.push_back(hiddenNow);
        dcAmbientPed::OnQueryResult(hiddenNow);
    }
    std::vector<bool> results;
};

// Its figure drawn in view passes pixels: the query finds it seen. Drawn
// where the camera cannot see it, the query finds it hidden, and the next
// visibility test counts it unseen though it is back in view, until the
// query of its test box finds it again.
TEST_F(PedShadowPixels, ItsQueryFollowsWhetherItsFigurePassedPixels)
{
    QueriedPed ped(dcPedTypes()[1].get());
    // No engine runs here to hand its device to Setup.
    video->CreateQuery(&ped);
    ASSERT_NE(ped.query, nullptr);
    ped.SetFootPoint({0.0f, 0.0f, 0.0f});
    for (int32_t frame = 0; frame < 4; ++frame)
        Shoot(ped);
    ASSERT_FALSE(ped.results.empty()) << "the device told it";
    EXPECT_FALSE(ped.results.back()) << "seen";
    EXPECT_TRUE(ped.IsVisible());

    ped.results.clear();
    ped.countdown = 0; // the device's wait before the next query is over
    ped.SetFootPoint({0.0f, 0.0f, 90.0f}); // behind the camera
    for (int32_t frame = 0; frame < 4; ++frame)
        Shoot(ped);
    ASSERT_FALSE(ped.results.empty());
    EXPECT_TRUE(ped.results.back()) << "hidden";

    ped.SetFootPoint({0.0f, 0.0f, 0.0f});
    Shoot(ped);
    EXPECT_FALSE(ped.IsVisible()) << "unseen until a query finds it again";
    ped.results.clear();
    for (int32_t frame = 0; frame < 60 && !ped.IsVisible(); ++frame)
        Shoot(ped);
    EXPECT_TRUE(ped.IsVisible()) << "found again";
    ASSERT_FALSE(ped.results.empty());
    EXPECT_FALSE(ped.results.back());
}

} // namespace
