// What the drop point and the fare draw, counted on the headless device:
// the drop point's ring in the model pass only; a waiting fare's currency
// symbol over its head; a riding fare not at all while the game camera
// looks from inside the cab.
#include "engine/core/dcEngineMessages.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/render/dcMeshData.h"
#include "game/modes/dcVurnDropPoint.h"
#include "game/modes/dcVurnPed.h"
#include "game/modes/dcVurn_S.h"
#include "game/population/dcPedType.h"
#include "game/vehicles/dcCarType.h"
#include "game/layer/dcEntityCamera.h"
#include "tests/game/GameTestKit.h"
#include "tests/DemoDataCache.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using gametest::S;

constexpr int32_t kModelPass = 1;

class CabDraw : public gametest::GameTest {
protected:
    CabDraw() : GameTest(true) {}
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(dcTestDemoData(dir.Path()));
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        gametest::AddFolderOnce(dcResourceFactory(), "Models");
        dcMeshData::SetVideo(video.get());
        dcFreePedTypes();
        dcLoadPedTypes();
        walker = dcFindPedType(S("Walker"));
        ASSERT_NE(walker, nullptr);
    }
    void TearDown() override
    {
        fare.reset();
        game->SetCamera(nullptr);
        dcFreePedTypes();
        dcMeshData::SetVideo(nullptr);
        GameTest::TearDown();
    }
    // Draw calls of one pass of the entity.
    int32_t DrawCalls(dcEntity& entity, int32_t pass)
    {
        video->BeginScene();
        video->stats = {};
        dcRenderParams params = {&camera, pass, dcPassBit(pass)};
        entity.HandleMessage(dcMsgRender, &params, sizeof(params), 0);
        const int32_t calls = video->stats.drawCalls;
        video->EndScene();
        return calls;
    }

    dcPedType* walker = nullptr;
    std::unique_ptr<dcVurnPed> fare;
};

TEST_F(CabDraw, TheDropPointDrawsItsRingInTheModelPass)
{
    dcVurnDropPoint point;
    point.SetPosition({0.0f, -5.0f, -40.0f});
    EXPECT_EQ(DrawCalls(point, kModelPass), 1);
    for (int32_t pass : {2, 29, 30, 31})
        EXPECT_EQ(DrawCalls(point, pass), 0) << pass << ": no map without a game";
}

TEST_F(CabDraw, AWaitingFareShowsItsCurrencyARidingOneHidesInTheCab)
{
    fare = std::make_unique<dcVurnPed>(walker);
    dcVurnDropPoint point;
    fare->AssignFare({0.0f, -20.0f, -60.0f}, dcQuaternionIdentity, &point, 100.0f, 200.0f);
    fare->visible = 0;
    fare->lastVisibility = 1;
    const int32_t waiting = DrawCalls(*fare, kModelPass);
    fare->lastVisibility = 0;
    EXPECT_EQ(DrawCalls(*fare, kModelPass), 0) << "unseen: neither body nor symbol";

    // Riding: the body as before, without the symbol; nothing at all while
    // the camera sits inside the cab.
    std::unique_ptr<dcCarType> type = dcCarType::Make(S("DEMO"));
    dcVurn_S cab(type.get());
    fare->GetIn(&cab);
    fare->lastVisibility = 1;
    dcEntityCamera inside;
    game->SetCamera(&inside);
    const int32_t riding = DrawCalls(*fare, kModelPass);
    EXPECT_EQ(waiting, riding + 1) << "the currency symbol";
    inside.viewCar = 0;
    EXPECT_EQ(DrawCalls(*fare, kModelPass), 0);
    game->SetCamera(nullptr);
    cab.passenger = nullptr;
    fare->ForgetCab(&cab);
}

// A waiting fare whose query found it hidden still takes its draw: the test
// box the next query measures, and neither body nor currency symbol.
TEST_F(CabDraw, AHiddenFareDrawsOnlyItsTestBoxWhileInView)
{
    MakeLayer();
    fare = std::make_unique<dcVurnPed>(walker);
    dcVurnDropPoint point;
    fare->AssignFare({0.0f, -20.0f, -60.0f}, dcQuaternionIdentity, &point, 100.0f, 200.0f);
    auto test = [&] {
        dcVisTestParams vis{&camera, 0, 8, 0, 0};
        fare->HandleMessage(dcMsgVisTest, &vis, sizeof(vis), 0);
        return vis.visible;
    };
    ASSERT_TRUE(test());
    ASSERT_TRUE(fare->lastVisibility);
    const int32_t shown = DrawCalls(*fare, kModelPass);
    fare->OnQueryResult(true);
    ASSERT_TRUE(test());
    EXPECT_FALSE(fare->lastVisibility);
    EXPECT_EQ(DrawCalls(*fare, kModelPass), 1) << "the unit box alone";
    EXPECT_GE(shown, 2) << "body and symbol";
    // Out of view, nothing at all.
    camera.SetPosition({0.0f, 0.0f, -200.0f});
    camera.Update();
    test();
    EXPECT_EQ(DrawCalls(*fare, kModelPass), 0);
}

} // namespace
