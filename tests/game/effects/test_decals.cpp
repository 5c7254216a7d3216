// The decal ring and the world's decal renderer on the headless device: the
// ring's slots and numbers, a load that invalidates every earlier decal,
// what a frame draws per set, and a frame with more decals than the vertex
// ring holds.
#include "game/effects/dcDecalRenderer.h"
#include "game/particles/dcDecal.h"
#include "tests/game/GameTestKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using gametest::kBlack;
using gametest::kGreen;
using gametest::kRed;
using gametest::S;

// A square decal of the set around (x, y) in the plane z = 0, corners in
// the renderer's order.
dcDecal Square(dcDecalSet* set, float x, float y, float half, const dcColor& colour = {1, 1, 1, 1})
{
    dcDecal d;
    d.set = set;
    const float corner[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int32_t i = 0; i < 4; ++i) {
        d.corners[i] = {x + half * corner[i][0], y + half * corner[i][1], 0.0f};
        d.uv[i][0] = (corner[i][0] + 1.0f) * 0.5f;
        d.uv[i][1] = (1.0f - corner[i][1]) * 0.5f;
    }
    d.colour = colour;
    return d;
}

TEST(DecalRing, TheSlotAfter4096IsTheFirstAgainAndItsOldNumberFails)
{
    dcDecalSet set;
    dcDecalBatch::Clear();
    const int32_t first = dcDecalRing::Counter();
    dcDecal& slot = dcDecalRing::Add(&set);
    EXPECT_EQ(slot.set, &set);
    EXPECT_EQ(dcDecalRing::Counter(), first + 1) << "its number is the counter before the call";
    slot.corners[0] = {7.0f, 0.0f, 0.0f};
    slot.colour = {0.5f, 1.0f, 0.25f, 1.0f};
    ASSERT_TRUE(dcDecalRing::Refresh(first));
    ASSERT_EQ(dcDecalBatch::Count(), 1);
    EXPECT_FLOAT_EQ(dcDecalBatch::Record(0)[0].position.x, 7.0f);
    // Each channel times 255, truncated: 0.5 -> 127, 0.25 -> 63.
    EXPECT_EQ(dcDecalBatch::Record(0)[0].colour, 0xFF7FFF3Fu);

    for (int32_t i = 1; i < dcDecalRing::kSize; ++i)
        dcDecalRing::Add(&set);
    EXPECT_TRUE(dcDecalRing::Refresh(first)) << "4095 later ones leave it";
    dcDecalSet other;
    dcDecal& reused = dcDecalRing::Add(&other);
    EXPECT_EQ(&reused, &slot) << "the 4097th takes the first one's slot";
    EXPECT_EQ(reused.set, &other);
    dcDecalBatch::Clear();
    set.submitted.clear();
    EXPECT_FALSE(dcDecalRing::Refresh(first));
    EXPECT_EQ(dcDecalBatch::Count(), 0) << "a failed refresh submits nothing";
    EXPECT_TRUE(set.submitted.empty());
    EXPECT_TRUE(dcDecalRing::Refresh(first + dcDecalRing::kSize));
    EXPECT_EQ(other.submitted.size(), 1u);
    dcDecalBatch::Clear();
}

class DecalPixels : public gametest::GameTest {
protected:
    DecalPixels() : GameTest(true) {}

    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        dcDecalBatch::Clear();
        renderer = std::make_unique<dcDecalRenderer>(video.get());
        renderer->SetParent(&World());
        red.reset(video->GetTexture(S("Red.DCT")));
        green.reset(video->GetTexture(S("Green.DCT")));
    }
    void TearDown() override
    {
        dcDecalBatch::Clear();
        renderer.reset();
        red.reset();
        green.reset();
        GameTest::TearDown();
    }

    // A set of the texture drawn with the shader file, registered.
    std::unique_ptr<dcDecalSet> MakeSet(Texture* texture, const char* shader)
    {
        auto set = std::make_unique<dcDecalSet>();
        set->texture = texture;
        set->shader = renderer->LoadShader(S(shader));
        renderer->AddDecalSet(set.get());
        return set;
    }

    std::vector<uint32_t> Frame()
    {
        BeginFrame();
        renderer->Render(&camera);
        return EndFrame();
    }

    static int32_t RedOf(uint32_t p) { return static_cast<int32_t>((p >> 16) & 0xFF); }

    std::unique_ptr<dcDecalRenderer> renderer;
    std::unique_ptr<Texture> red;
    std::unique_ptr<Texture> green;
};

TEST_F(DecalPixels, ADecalSubmittedTwiceDrawsTwice)
{
    // Additive, a quarter bright: twice over the same place is half bright.
    std::unique_ptr<dcDecalSet> set = MakeSet(red.get(), "dcDecal_Add.DCS");
    const dcColor quarter = {1.0f, 1.0f, 1.0f, 0.25f};
    renderer->BeginFrame(&camera, 0.02f);
    const dcDecal once = Square(set.get(), -4.0f, 0.0f, 1.5f, quarter);
    const dcDecal twice = Square(set.get(), 4.0f, 0.0f, 1.5f, quarter);
    once.Submit();
    twice.Submit();
    twice.Submit();
    const std::vector<uint32_t> shot = Frame();
    EXPECT_EQ(renderer->quadsDrawn, 3);
    EXPECT_EQ(drawCalls, 1) << "one set, one draw";
    const int32_t single = RedOf(At(shot, {-4, 0, 0}));
    const int32_t doubled = RedOf(At(shot, {4, 0, 0}));
    EXPECT_NEAR(single, 64, 3);
    EXPECT_NEAR(doubled, 2 * single, 3);
}

TEST_F(DecalPixels, OnlySetsWithDecalsDrawOneDrawEach)
{
    std::unique_ptr<dcDecalSet> reds = MakeSet(red.get(), "Effect.DCS");
    std::unique_ptr<dcDecalSet> greens = MakeSet(green.get(), "Effect.DCS");
    std::unique_ptr<dcDecalSet> idle = MakeSet(red.get(), "Effect.DCS");

    // Nothing submitted: no draw at all.
    renderer->BeginFrame(&camera, 0.02f);
    std::vector<uint32_t> shot = Frame();
    EXPECT_EQ(drawCalls, 0);
    EXPECT_EQ(renderer->draws, 0);
    EXPECT_EQ(Count(shot, kBlack), static_cast<int32_t>(shot.size()));

    // Greens submitted before reds still draw with their own texture; the
    // idle set draws nothing.
    renderer->BeginFrame(&camera, 0.02f);
    Square(greens.get(), 4.0f, 0.0f, 1.5f).Submit();
    Square(reds.get(), -4.0f, 0.0f, 1.5f).Submit();
    Square(greens.get(), 0.0f, 4.0f, 1.5f).Submit();
    shot = Frame();
    EXPECT_EQ(drawCalls, 2);
    EXPECT_EQ(renderer->draws, 2);
    EXPECT_EQ(renderer->quadsDrawn, 3);
    EXPECT_TRUE(Is(At(shot, {-4, 0, 0}), kRed));
    EXPECT_TRUE(Is(At(shot, {4, 0, 0}), kGreen));
    EXPECT_TRUE(Is(At(shot, {0, 4, 0}), kGreen));
    EXPECT_TRUE(Is(At(shot, {0, 0, 0}), kBlack));
    // The whole square, both its triangles.
    EXPECT_TRUE(Is(At(shot, {-5.2f, -1.2f, 0}), kRed));
    EXPECT_TRUE(Is(At(shot, {-2.8f, 1.2f, 0}), kRed));
    EXPECT_TRUE(Is(At(shot, {-2.8f, -1.2f, 0}), kRed));
    EXPECT_TRUE(Is(At(shot, {-5.2f, 1.2f, 0}), kRed));

    // The next frame begins empty.
    renderer->BeginFrame(&camera, 0.02f);
    EXPECT_TRUE(greens->submitted.empty());
    shot = Frame();
    EXPECT_EQ(drawCalls, 0);
    EXPECT_EQ(Count(shot, kRed) + Count(shot, kGreen), 0);
}

// More decals than the ring holds: the first 16,384 in set order are drawn,
// the rest are dropped and counted, and the frames after it draw as usual.
TEST_F(DecalPixels, AFrameBeyondTheRingDrawsWhatFitsAndCountsTheRest)
{
    std::unique_ptr<dcDecalSet> reds = MakeSet(red.get(), "Effect.DCS");
    std::unique_ptr<dcDecalSet> greens = MakeSet(green.get(), "Effect.DCS");
    constexpr int32_t kRing = dcDecalRenderer::kQuads;
    ASSERT_EQ(kRing, 16384);
    auto fill = [&](int32_t greensToo) {
        renderer->BeginFrame(&camera, 0.02f);
        // The greens are submitted first but registered second.
        for (int32_t i = 0; i < greensToo; ++i)
            Square(greens.get(), 4.0f, 0.0f, 1.5f).Submit();
        Square(greens.get(), 0.0f, 4.0f, 1.5f).Submit();
        for (int32_t i = 0; i < kRing - greensToo; ++i)
            Square(reds.get(), -4.0f, 0.0f, 1.5f).Submit();
    };

    fill(100);
    std::vector<uint32_t> shot = Frame();
    EXPECT_EQ(renderer->quadsDrawn, kRing);
    EXPECT_EQ(renderer->droppedQuads, 1);
    EXPECT_EQ(drawCalls, 2);
    EXPECT_TRUE(Is(At(shot, {-4, 0, 0}), kRed));
    EXPECT_TRUE(Is(At(shot, {4, 0, 0}), kGreen));
    EXPECT_TRUE(Is(At(shot, {0, 4, 0}), kBlack)) << "the last green did not fit";

    // Twice the ring in one frame, then a frame that fits.
    renderer->BeginFrame(&camera, 0.02f);
    for (int32_t i = 0; i < 2 * kRing; ++i)
        Square(reds.get(), -4.0f, 0.0f, 1.5f).Submit();
    Square(greens.get(), 4.0f, 0.0f, 1.5f).Submit();
    shot = Frame();
    EXPECT_EQ(renderer->quadsDrawn, kRing);
    EXPECT_EQ(renderer->droppedQuads, 1 + kRing + 1);
    EXPECT_EQ(drawCalls, 1);
    EXPECT_TRUE(Is(At(shot, {4, 0, 0}), kBlack));

    renderer->BeginFrame(&camera, 0.02f);
    Square(greens.get(), 4.0f, 0.0f, 1.5f).Submit();
    shot = Frame();
    EXPECT_EQ(renderer->quadsDrawn, 1);
    EXPECT_EQ(renderer->droppedQuads, kRing + 2) << "nothing more dropped";
    EXPECT_TRUE(Is(At(shot, {4, 0, 0}), kGreen));
    EXPECT_TRUE(Is(At(shot, {-4, 0, 0}), kBlack));
}

// The load screens begin a load through the layer: every decal added
// before fails to refresh, and the world's hit list lets them go.
TEST_F(DecalPixels, AfterALoadBeginsEveryEarlierDecalFails)
{
    std::unique_ptr<dcDecalSet> reds = MakeSet(red.get(), "Effect.DCS");
    std::vector<int32_t> before;
    for (int32_t i = 0; i < 5; ++i)
        before.push_back(dcDecalRing::Store(Square(reds.get(), -4.0f, 0.0f, 1.5f)));
    for (int32_t n : before)
        EXPECT_TRUE(dcDecalRing::Refresh(n));
    game->ClearHitsAndDecals();
    renderer->BeginFrame(&camera, 0.02f);
    for (int32_t n : before)
        EXPECT_FALSE(dcDecalRing::Refresh(n)) << n;
    EXPECT_EQ(dcDecalBatch::Count(), 0);
    const int32_t after = dcDecalRing::Store(Square(reds.get(), 4.0f, 0.0f, 1.5f));
    EXPECT_EQ(after, before.back() + 1 + dcDecalRing::kSize) << "the counter moved on by the ring";
    ASSERT_TRUE(dcDecalRing::Refresh(after));
    const std::vector<uint32_t> shot = Frame();
    EXPECT_TRUE(Is(At(shot, {4, 0, 0}), kRed));
    EXPECT_TRUE(Is(At(shot, {-4, 0, 0}), kBlack));
}

} // namespace
