// Pedestrians drawn headless from the demo package: the walker stands on
// screen where it is, on the ground at a person's size; a held script
// pedestrian draws in its clip and a walking one is drawn along its way.
#include "engine/core/dcEngineMessages.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcSkeleton.h"
#include "game/population/dcAmbientPed.h"
#include "game/population/dcScriptPed.h"
#include "game/layer/dcGameLayer.h"
#include "game/services/dcGameMode.h"
#include "game/layer/dcPlayer.h"
#include "tests/game/population/PedKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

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
        pedtest::LoadDemoPeds(dir, video.get());
        if (HasFatalFailure())
            return;
        // The camera looks along the ground at the foot point from 40 away:
        // the ground projects onto the middle row whatever the depth.
        camera.SetPosition({0.0f, 0.0f, 40.0f});
        camera.Update();
    }
    void TearDown() override
    {
        pedtest::FreeDemoPeds();
        GameTest::TearDown();
    }
    // A frame with the pedestrian's passes.
    std::vector<uint32_t> Shoot(dcSmartPed& ped)
    {
        dcVisTestParams vis{&camera, 0, 8, 0, 0};
        ped.HandleMessage(dcMsgVisTest, &vis, 1, 0);
        BeginFrame();
        for (int32_t pass = 0; pass < 8; ++pass) {
            dcRenderParams params{&camera, pass, 1 << pass};
            ped.HandleMessage(dcMsgRender, &params, 1, 0);
        }
        return EndFrame();
    }
    static bool IsLit(uint32_t p) { return (p & 0x00FFFFFFu) != 0; }
    // The mean column of the lit pixels of a frame (-1 when none is lit).
    float LitColumn(dcSmartPed& ped)
    {
        const std::vector<uint32_t> shot = Shoot(ped);
        float sum = 0.0f;
        int32_t count = 0;
        for (size_t i = 0; i < shot.size(); ++i)
            if (IsLit(shot[i])) {
                sum += static_cast<float>(i % kSize) + 0.5f;
                ++count;
            }
        return count ? sum / static_cast<float>(count) : -1.0f;
    }
    // The column a foot point's figure stands over.
    float ColumnOf(const dcVector3& foot) { return camera.ProjectPoint({foot.x, 12.6f, foot.z}).x; }
    // The lit pixels of a frame.
    int32_t Lit(dcSmartPed& ped)
    {
        int32_t lit = 0;
        for (uint32_t p : Shoot(ped))
            lit += IsLit(p) ? 1 : 0;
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
    ped.SetFootPoint({0.0f, 0.0f, 60.0f});
    EXPECT_EQ(Lit(ped), 0) << "behind the camera nothing is drawn";
}

// Seen from the side at ground height, the figure's lowest lit row is the
// ground's and its highest lies between where 16 and 20 units above the foot
// point project: it stands on the ground at a person's size.
TEST_F(PedPixels, TheDemoWalkerStandsOnTheGroundAtPersonSize)
{
    dcAmbientPed ped(dcPedTypes()[1].get());
    ped.SetFootPoint({0.0f, 0.0f, 0.0f});
    const std::vector<uint32_t> shot = Shoot(ped);
    ASSERT_EQ(shot.size(), static_cast<size_t>(kSize * kSize));
    int32_t top = kSize;
    int32_t bottom = -1;
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
            if (IsLit(shot[static_cast<size_t>(y) * kSize + x])) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(bottom, 0) << "the figure is drawn";
    // A row is 1.25 units here; the soles end on the ground line, so the
    // last lit row is the one just above it.
    const float ground = camera.ProjectPoint({0.0f, 0.0f, 0.0f}).y;
    EXPECT_NEAR(static_cast<float>(bottom) + 1.0f, ground, 1.0f) << "the feet are on the ground";
    // 1.6 to 2 m (a unit is 0.1 m), a person beside the city's cars.
    EXPECT_LE(static_cast<float>(top), camera.ProjectPoint({0.0f, 16.0f, 0.0f}).y) << "as tall as a person";
    EXPECT_GE(static_cast<float>(top) + 1.0f, camera.ProjectPoint({0.0f, 20.0f, 0.0f}).y) << "no giant";
}

// A pedestrian its query once found hidden (behind a wall as the camera
// passed) is asked again while in view: it shows within a few frames, as
// the game draws it, only when its visibility test says so. Until then its
// test box leaves no pixel: the demo's unit box writes depth test only.
TEST_F(PedPixels, APedestrianFoundHiddenOnceShowsAgainInPlainView)
{
    // The layer's unit box from the package, as the game loads it.
    MakeLayer();
    camera.SetPosition({0.0f, 0.0f, 40.0f});
    camera.Update();
    dcAmbientPed ped(dcPedTypes()[1].get());
    ped.SetFootPoint({0.0f, 0.0f, 0.0f});
    // Setup asks the engine's device; the test has a device of its own.
    video->CreateQuery(&ped);
    ASSERT_NE(ped.query, nullptr) << "the device gave it a query";
    auto frame = [&] {
        dcVisTestParams vis{&camera, 0, 8, 0, 0};
        ped.HandleMessage(dcMsgVisTest, &vis, 1, 0);
        BeginFrame();
        if (vis.visible)
            for (int32_t pass = 0; pass < 8; ++pass) {
                dcRenderParams params{&camera, pass, 1 << pass};
                ped.HandleMessage(dcMsgRender, &params, 1, 0);
            }
        int32_t lit = 0;
        for (uint32_t p : EndFrame())
            lit += IsLit(p) ? 1 : 0;
        return lit;
    };
    EXPECT_GT(frame(), 20);
    // Its first query answered (it saw the figure) ...
    for (int32_t i = 0; i < 60 && ped.issued; ++i)
        frame();
    ASSERT_FALSE(ped.issued);
    // ... then what the device tells it after a frame that saw none of it.
    ped.OnQueryResult(true);
    ped.countdown = 10;
    int32_t frames = 0;
    int32_t lit = 0;
    while (frames < 60 && (lit = frame()) == 0)
        ++frames;
    EXPECT_GT(lit, 20) << "shown again after " << frames << " frames";
    EXPECT_GE(frames, 1) << "the hidden frames draw only the invisible box";
    EXPECT_FALSE(ped.hidden);
}

class OnFootMode : public dcGameMode {
    DC_DECLARE_ENTITY(OnFootMode);
};
DC_DEFINE_ENTITY(OnFootMode, dcEntity)

// The skeleton draws the type's second body while the local player is on
// foot, and its first while the player sits in its car or without a game.
TEST_F(PedPixels, TheSecondBodyShowsWhileTheLocalPlayerIsOnFoot)
{
    dcPedType* type = dcPedTypes()[1].get();
    ASSERT_EQ(type->body2, nullptr);
    type->body2 = std::make_unique<dcMesh>(dcString::FromChars("Pedestrians\\WALKER\\Body.DCM"));
    dcAmbientPed ped(type);
    ped.SetFootPoint({0.0f, 0.0f, 0.0f});
    dcPlayer local;
    OnFootMode mode;
    mode.localPlayer = &local;
    game->SetGame(&mode);
    const struct {
        uint8_t inCar;
        bool body2;
    } cases[] = {{1, false}, {0, true}, {1, false}};
    for (const auto& c : cases) {
        local.inCar = c.inCar;
        EXPECT_GT(Lit(ped), 20);
        EXPECT_EQ(ped.GetSkeleton()->GetModel(), c.body2 ? type->body2.get() : type->body.get())
            << "in car " << int(c.inCar);
    }
    game->SetGame(nullptr);
    local.inCar = 0;
    Lit(ped);
    EXPECT_EQ(ped.GetSkeleton()->GetModel(), type->body.get()) << "no game: the first body";
    type->body2.reset();
}

TEST_F(PedPixels, AHeldScriptPedestrianDrawsInItsClip)
{
    dcScriptPed ped(dcPedTypes()[1].get());
    ped.SetFootPoint({0.0f, 0.0f, 0.0f});
    dcPedScriptMessage hold{3, dcPedTypes()[1]->GetClip(dcPedType::kPray), 0.0f, 0.0f};
    ped.HandleMessage(dcMsgPedScript, &hold, sizeof(hold), 0);
    EXPECT_EQ(ped.GetState(), dcSmartPed::kHold);
    EXPECT_GT(Lit(ped), 20);
    EXPECT_EQ(ped.GetSkeleton()->GetCurrentAnimation(), dcPedTypes()[1]->GetClip(dcPedType::kPray));
}

} // namespace

namespace {

float FlatDistanceSq(const dcVector3& a, const dcVector3& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z);
}

// A script pedestrian told to walk to its target, drawn along the way: each
// look finds the figure over its foot point, each step brings it nearer,
// and it ends idle within the arrival distance, drawn at the target and no
// longer where it set out from.
TEST_F(PedPixels, AScriptPedestrianWalksToItsTargetAndIdlesThere)
{
    pedtest::Beacon beacon;
    beacon.position = {25.0f, 0.0f, 0.0f};
    ASSERT_TRUE(Scene()->Add(&beacon));
    dcScriptPed ped(dcPedTypes()[1].get());
    ASSERT_TRUE(ped.Spawn({-25.0f, 0.0f, 0.0f}, dcQuaternionIdentity, beacon.GetInstanceId()));
    dcPedScriptMessage walk{1, nullptr, 0.0f, 0.0f};
    auto walkToTarget = [&] {
        ped.HandleMessage(dcMsgPedScript, &walk, sizeof(walk), 0);
        EXPECT_EQ(ped.GetState(), dcSmartPed::kWalk);
        float last = FlatDistanceSq(ped.GetPosition(), beacon.position);
        for (int32_t step = 0; step < 2000 && ped.GetState() == dcSmartPed::kWalk; ++step) {
            if (step % 10 == 0) {
                const dcVector3 at = ped.GetPosition();
                EXPECT_NEAR(LitColumn(ped), ColumnOf(at), 2.0f) << "step " << step << " at " << at.x;
            }
            ped.Step(0.05f);
            const float now = FlatDistanceSq(ped.GetPosition(), beacon.position);
            // Its smoothed velocity takes a few steps to turn from an
            // earlier walk; from then on every step brings it nearer.
            if (step >= 10) {
                EXPECT_LE(now, last + 0.001f) << "step " << step;
            }
            last = now;
        }
        EXPECT_EQ(ped.GetState(), dcSmartPed::kIdle);
        EXPECT_LT(last, 20.0f) << "it idles within the arrival distance";
    };
    // Entering puts it somewhere between its spawn point and the target.
    walkToTarget();
    // Then the whole way back to the target moved behind it.
    const dcVector3 from = ped.GetPosition();
    beacon.position = {-25.0f, 0.0f, 0.0f};
    walkToTarget();
    const float column = LitColumn(ped);
    // It stops anywhere within the arrival distance, a few pixels either
    // side of the target's own column: drawn where it stopped, by the target.
    EXPECT_NEAR(column, ColumnOf(ped.GetPosition()), 2.0f) << "drawn where it stopped";
    EXPECT_LT(FlatDistanceSq(ped.GetPosition(), beacon.position), 20.0f) << "by the target";
    EXPECT_GT(std::fabs(column - ColumnOf(from)), 20.0f) << "and not where it set out";
    Scene()->Remove(&ped);
    Scene()->Remove(&beacon);
}

} // namespace
