// Pedestrians drawn headless from the demo package: the walker stands on
// screen where it is, and a held script pedestrian draws in its clip.
#include "engine/core/dcEngineMessages.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/render/dcMeshData.h"
#include "engine/render/dcSkeleton.h"
#include "game/population/dcAmbientPed.h"
#include "game/population/dcScriptPed.h"
#include "tests/game/population/PedKit.h"
#include "tools/dcmkdata/DemoData.h"

#include <gtest/gtest.h>

namespace {

using gametest::S;

class PedPixels : public gametest::GameTest {
protected:
    PedPixels() : GameTest(true) {}
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        dcFreePedTypes();
        dcMeshData::SetVideo(video.get());
        ASSERT_TRUE(dcWriteDemoData(dir.Path()));
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        gametest::AddFolderOnce(dcResourceFactory(), "Models");
        dcLoadPedTypes();
        ASSERT_EQ(dcPedTypes().size(), 2u);
        // The demo figure is 1.8 units tall (2.5 drawn) with its model
        // origin 14 above the foot point: the camera looks at it from 5 away.
        camera.SetPosition({0.0f, 15.25f, 5.0f});
        camera.Update();
    }
    void TearDown() override
    {
        dcFreePedTypes();
        dcMeshData::SetVideo(nullptr);
        GameTest::TearDown();
    }
    // A frame with the pedestrian's passes; the lit pixels.
    int32_t Lit(dcSmartPed& ped)
    {
        dcVisTestParams vis{&camera, 0, 8, 0, 0};
        ped.HandleMessage(dcMsgVisTest, &vis, 1, 0);
        BeginFrame();
        for (int32_t pass = 0; pass < 8; ++pass) {
            dcRenderParams params{&camera, pass, 1 << pass};
            ped.HandleMessage(dcMsgRender, &params, 1, 0);
        }
        const std::vector<uint32_t> shot = EndFrame();
        int32_t lit = 0;
        for (uint32_t p : shot)
            lit += (p & 0x00FFFFFFu) != 0 ? 1 : 0;
        return lit;
    }
};

TEST_F(PedPixels, AWalkerDrawsWhereItStandsAndNothingBehindTheCamera)
{
    dcAmbientPed ped(dcPedTypes()[1].get());
    ped.SetFootPoint({0.0f, 0.0f, 0.0f});
    const int32_t seen = Lit(ped);
    EXPECT_GT(seen, 20) << "the figure covers part of the picture";
    EXPECT_LT(seen, kSize * kSize / 2);
    ped.SetFootPoint({0.0f, 0.0f, 20.0f});
    EXPECT_EQ(Lit(ped), 0) << "behind the camera nothing is drawn";
}

TEST_F(PedPixels, AHeldScriptPedestrianDrawsInItsClip)
{
    dcScriptPed ped(dcPedTypes()[1].get());
    ped.SetFootPoint({0.0f, 0.0f, 0.0f});
    dcPedScriptMessage hold{3, dcPedTypes()[1]->GetClip(dcPedType::kPray), 0.0f, 0.0f};
    ped.HandleMessage(dcMsgPedScript, &hold, 1, 0);
    EXPECT_EQ(ped.GetState(), dcSmartPed::kHold);
    EXPECT_GT(Lit(ped), 20);
    EXPECT_EQ(ped.GetSkeleton()->GetCurrentAnimation(), dcPedTypes()[1]->GetClip(dcPedType::kPray));
}

} // namespace
