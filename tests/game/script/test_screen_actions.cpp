// The camera, bar and picture nodes: the camera node's and the picture's
// timelines step by step, and on the headless device the bars and the
// picture's fade in pixels.
#include "engine/core/dcEngineMessages.h"
#include "engine/render/dcSpriteBatch.h"
#include "game/script/dcScreenTriggers.h"
#include "game/layer/dcEntityCamera.h"
#include "game/world/dcWorldMessages.h"
#include "tests/game/GameTestKit.h"
#include "tests/game/SpriteKit.h"
#include "tests/game/script/ScriptTestKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using scripttest::FireLog;
using scripttest::Mortal;
using scripttest::Probe;

using scripttest::FireNode;

void Fire(dcEntity* e, int32_t sender = 0)
{
    FireNode(e, sender);
}

void Step(dcEntity* e, float dt)
{
    e->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
}

class CameraNode : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        game->SetCamera(&gameCamera);
    }
    void TearDown() override
    {
        scripttest::DeleteAll(Scene());
        game->SetCamera(nullptr);
        GameTest::TearDown();
    }
    template <typename T>
    T* Add(T* e)
    {
        return scripttest::AddTo(Scene(), e);
    }
    dcCreateCamera* Node(FireLog& log)
    {
        auto* node = Add(new dcCreateCamera);
        node->startPosition = {0.0f, 100.0f, 0.0f};
        node->endPosition = {50.0f, 100.0f, 0.0f};
        node->startSpeed = node->endSpeed = 100.0f;
        node->endOrientation = {0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};
        node->targets = {Add(new Probe(&log, "P"))->GetInstanceId()};
        return node;
    }

    dcEntityCamera gameCamera;
};

// Speed 100, steps of 1/8 s: 12.5 units a step until the 12.5 left are no
// longer more than a step (the camera stays short of the end), the turn
// runs until its progress passes 1, and the targets fire at the first step
// that neither moves nor turns.
TEST_F(CameraNode, MovesTurnsAndFiresAsItsTimelineSays)
{
    FireLog log;
    dcCreateCamera* node = Node(log);
    Fire(node);
    EXPECT_EQ(gameCamera.mode, dcCreateCamera::kScriptMode);
    EXPECT_FLOAT_EQ(gameCamera.GetPosition().x, 0.0f) << "placed at the start at once";
    const struct {
        float x;
        size_t fired;
    } after[] = {{12.5f, 0}, {25.0f, 0}, {37.5f, 0}, {37.5f, 0}, {37.5f, 0}, {37.5f, 0},
                 {37.5f, 0}, {37.5f, 0}, {37.5f, 1}, {37.5f, 1}};
    for (size_t i = 0; i < std::size(after); ++i) {
        SCOPED_TRACE(i + 1);
        Step(node, 0.125f);
        EXPECT_FLOAT_EQ(gameCamera.GetPosition().x, after[i].x);
        EXPECT_FLOAT_EQ(gameCamera.GetPosition().y, 100.0f);
        EXPECT_EQ(log.fired.size(), after[i].fired);
    }
    EXPECT_FALSE(node->active);
    EXPECT_NEAR(gameCamera.GetOrientation().y, std::sqrt(0.5f), 1e-5f);
}

TEST_F(CameraNode, LeavesTheFreeCameraAloneAndYieldsToTheNextNode)
{
    FireLog log;
    dcCreateCamera* first = Node(log);
    dcCreateCamera* second = Node(log);
    // The free camera: mode kept, nothing moves, nothing fires.
    gameCamera.mode = dcCreateCamera::kFreeMode;
    gameCamera.freePosition = {1.0f, 2.0f, 3.0f};
    Fire(first);
    for (int32_t i = 0; i < 20; ++i)
        Step(first, 0.125f);
    EXPECT_EQ(gameCamera.mode, dcCreateCamera::kFreeMode);
    EXPECT_FLOAT_EQ(gameCamera.GetPosition().x, 1.0f);
    EXPECT_TRUE(log.fired.empty());

    // Two nodes fired in turn: the first stops at its next update.
    gameCamera.mode = 0;
    Fire(first);
    second->startPosition = {-5.0f, 0.0f, 0.0f};
    Fire(second);
    EXPECT_EQ(dcCreateCamera::Current(), second);
    Step(first, 0.125f);
    EXPECT_FALSE(first->active);
    EXPECT_FLOAT_EQ(gameCamera.GetPosition().x, -5.0f);
    Step(second, 0.125f);
    EXPECT_TRUE(second->active);

    // A reset stops it.
    uint8_t byte = 0;
    second->HandleMessage(dcMsgTriggerReset, &byte, 1, 0);
    EXPECT_FALSE(second->active);
}

TEST_F(CameraNode, FollowsTheEntityItsTargetAnswers)
{
    FireLog log;
    auto* carrier = Add(new Mortal);
    carrier->position = {1000.0f, 0.0f, 0.0f};
    auto* point = Add(new scripttest::Answerer({carrier->GetInstanceId()}));
    dcCreateCamera* node = Node(log);
    node->cameraTarget = point->GetInstanceId();
    Fire(node);
    EXPECT_EQ(gameCamera.followId, carrier->GetInstanceId());
    for (int32_t i = 0; i < 20; ++i)
        Step(node, 0.125f);
    // Relative to the carrier, not turned with it; a node with a target
    // never fires.
    EXPECT_FLOAT_EQ(gameCamera.GetPosition().x, 1037.5f);
    EXPECT_TRUE(log.fired.empty());
    EXPECT_TRUE(node->active);
}

// A picture node without a device: the timeline alone.
TEST(PictureNode, FadesHoldsFiresAndGoesIdleAsItsTimelineSays)
{
    scripttest::OwningScene scene;
    FireLog log;
    auto* picture = new dcScreenImage;
    auto* probe = new Probe(&log, "P");
    scene.Add(picture);
    scene.Add(probe);
    picture->targets = {probe->GetInstanceId()};
    EXPECT_LT(picture->Fade(), 0.0f) << "idle when made";
    picture->fadeIn = 1.0f;
    picture->hold = 2.0f;
    picture->fadeOut = 1.0f;
    Fire(picture);
    const struct {
        float fade;
        size_t fired;
    } after[] = {{0.5f, 0}, {1.0f, 0}, {1.0f, 0}, {1.0f, 0}, {1.0f, 0}, {1.0f, 1}, {0.5f, 1}, {-1.0f, 1}, {-1.0f, 1}};
    for (size_t i = 0; i < std::size(after); ++i) {
        SCOPED_TRACE(i + 1);
        Step(picture, 0.5f);
        EXPECT_FLOAT_EQ(picture->Fade() < 0.0f ? -1.0f : picture->Fade(), after[i].fade);
        EXPECT_EQ(log.fired.size(), after[i].fired);
    }
    // The defaults: a reset fades it out over 0.5 s without firing.
    auto* plain = new dcScreenImage;
    scene.Add(plain);
    plain->targets = {probe->GetInstanceId()};
    Fire(plain);
    Step(plain, 0.5f);
    EXPECT_FLOAT_EQ(plain->Fade(), 1.0f);
    uint8_t byte = 0;
    plain->HandleMessage(dcMsgTriggerReset, &byte, 1, 0);
    Step(plain, 0.25f);
    EXPECT_FLOAT_EQ(plain->Fade(), 0.5f);
    Step(plain, 0.25f);
    EXPECT_LT(plain->Fade(), 0.0f);
    EXPECT_EQ(log.fired.size(), 1u);
}

class ScreenOnDevice : public gametest::SpriteGameTest {
protected:
    // One frame over the colour: the node drawn in the pass.
    std::vector<uint32_t> Frame(dcEntity* node, int32_t pass, const dcColor& clear)
    {
        video->BeginScene();
        video->Clear(ClearFlags::Target | ClearFlags::Depth, clear, 1.0f, 0);
        dcRenderParams params = {&camera, pass, dcPassBit(pass)};
        node->HandleMessage(dcMsgRender, &params, sizeof(params), 0);
        return EndFrame();
    }
    static uint32_t Row(const std::vector<uint32_t>& shot, int32_t y) { return shot[static_cast<size_t>(y) * kSize + kSize / 2]; }
};

TEST_F(ScreenOnDevice, BarsCoverTheTopAndBottomSixthInPassThirtyOneOnly)
{
    dcCutSceneBars bars;
    const dcColor white = {1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_EQ(gametest::GameTest::Count(Frame(&bars, 31, white), gametest::kBlack), 0) << "hidden until fired";
    Fire(&bars);
    const std::vector<uint32_t> shot = Frame(&bars, 31, white);
    ASSERT_EQ(shot.size(), static_cast<size_t>(kSize * kSize));
    // 64 / 6 = 10.7 rows at each edge.
    for (int32_t y : {0, 5, 9, 54, 58, 63})
        EXPECT_TRUE(Is(Row(shot, y), gametest::kBlack)) << "row " << y;
    for (int32_t y : {11, 32, 52})
        EXPECT_EQ(Row(shot, y) | 0xFF000000u, 0xFFFFFFFFu) << "row " << y;
    EXPECT_EQ(gametest::GameTest::Count(Frame(&bars, 30, white), gametest::kBlack), 0) << "pass 30";
    uint8_t byte = 0;
    bars.HandleMessage(dcMsgTriggerReset, &byte, 1, 0);
    EXPECT_EQ(gametest::GameTest::Count(Frame(&bars, 31, white), gametest::kBlack), 0) << "reset";
}

TEST_F(ScreenOnDevice, APictureHalfwayThroughItsFadeInDrawsAtHalfAlpha)
{
    dcScreenImage picture;
    picture.fadeIn = 1.0f;
    picture.colour = {1.0f, 0.0f, 0.0f, 1.0f};
    Fire(&picture);
    ASSERT_TRUE(picture.GetShader());
    Step(&picture, 0.5f);
    const dcColor black = {0.0f, 0.0f, 0.0f, 1.0f};
    const uint32_t half = Frame(&picture, 31, black)[kSize * kSize / 2 + kSize / 2];
    EXPECT_NEAR(static_cast<int32_t>((half >> 16) & 0xFF), 0x7F, 2);
    EXPECT_EQ(half & 0xFFFF, 0u);
    Step(&picture, 0.5f);
    const uint32_t full = Frame(&picture, 31, black)[kSize * kSize / 2 + kSize / 2];
    EXPECT_NEAR(static_cast<int32_t>((full >> 16) & 0xFF), 0xFF, 1);
    EXPECT_EQ(gametest::GameTest::Count(Frame(&picture, 30, black), gametest::kBlack), kSize * kSize) << "pass 30";
}

int32_t Handles(Video* video, const char* name)
{
    for (const TextureCacheEntry& e : video->textureCache)
        if (std::strstr(e.name.c_str(), name))
            return static_cast<int32_t>(e.handles.size());
    return 0;
}

// A refired picture gives its previous texture and shader back first; an
// idle one gives them back at its next update.
TEST_F(ScreenOnDevice, APictureReleasesItsTextureAndShader)
{
    dcScreenImage picture;
    picture.textureName = gametest::S("Red.DCT");
    picture.fadeIn = picture.hold = picture.fadeOut = 1.0f;
    Fire(&picture);
    ASSERT_TRUE(picture.GetTexture());
    EXPECT_EQ(Handles(video.get(), "RED"), 1);
    Fire(&picture);
    EXPECT_EQ(Handles(video.get(), "RED"), 1);
    for (int32_t i = 0; i < 6; ++i)
        Step(&picture, 0.5f);
    EXPECT_TRUE(picture.GetTexture()) << "still fading out";
    Step(&picture, 0.5f);
    EXPECT_FALSE(picture.GetTexture());
    EXPECT_FALSE(picture.GetShader());
    EXPECT_EQ(Handles(video.get(), "RED"), 0);
}

} // namespace
