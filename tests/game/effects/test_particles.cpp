// Particles, emitters and the particle renderer: the free and active lists
// and their spawn modes, the emitter's move, and the renderer's quads,
// batches and passes drawn on the headless device (camera at (0, 0, 10)
// looking down -z; additive shaders over black).
#include "engine/render/Shader.h"
#include "engine/render/VBuffer.h"
#include "game/effects/dcParticleRenderer.h"
#include "game/particles/dcParticle.h"
#include "game/world/dcWorldMessages.h"
#include "tests/game/GameTestKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using gametest::kBlack;
using gametest::kGreen;
using gametest::kRed;
using gametest::S;

TEST(ParticleEmitter, CapacityZeroGrowsInModeTwoAndRecyclesTheOldestInModeOne)
{
    dcParticleEmitter emitter(0);
    EXPECT_EQ(emitter.FreeCount(), 0);
    // Recycling needs an active particle to take. With both lists empty the spawn gives null,
    // which callers of this mode have to expect.
    EXPECT_EQ(emitter.Spawn(dcParticleEmitter::kRecycleOldest), nullptr) << "nothing to recycle yet";
    dcParticle* a = emitter.Spawn(dcParticleEmitter::kMakeNew);
    dcParticle* b = emitter.Spawn(dcParticleEmitter::kMakeNew);
    dcParticle* c = emitter.Spawn(dcParticleEmitter::kMakeNew);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(emitter.made, 3);
    // The active list is kept in spawn order, so its front is the oldest; recycling depends on
    // that.
    EXPECT_EQ(emitter.GetActive(), (std::vector<dcParticle*>{a, b, c}));
    // Modes other than 1 and 2 get nothing from an empty free list.
    EXPECT_EQ(emitter.Spawn(0), nullptr);
    EXPECT_EQ(emitter.Spawn(3), nullptr);

    // Mode 1 takes the oldest, reset, to the end of the list.
    a->position = {1.0f, 2.0f, 3.0f};
    a->colour[3] = 0.25f;
    // Replaces all the flags, so the check after the recycling shows kMoving and kDraw being set
    // again and kOneFrame being dropped.
    a->flags = dcParticle::kOneFrame;
    EXPECT_EQ(emitter.Spawn(dcParticleEmitter::kRecycleOldest), a);
    EXPECT_EQ(emitter.GetActive(), (std::vector<dcParticle*>{b, c, a}));
    EXPECT_FLOAT_EQ(a->position.x, 0.0f);
    EXPECT_FLOAT_EQ(a->colour[3], 1.0f);
    EXPECT_EQ(a->flags, dcParticle::kMoving | dcParticle::kDraw);
    EXPECT_EQ(emitter.made, 3) << "recycled, not made";
}

TEST(ParticleEmitter, TheFreeListStartsWithEmptyEntriesAndGivesBackTheLastKilled)
{
    // The capacity is a number of empty entries. A particle is made when an entry is first taken,
    // so made stays at 0 until the spawns below.
    dcParticleEmitter emitter(2);
    EXPECT_EQ(emitter.FreeCount(), 2);
    EXPECT_EQ(emitter.made, 0) << "entries, not particles";
    // While an entry is free the mode makes no difference: the recycle mode and mode 0 both take
    // it.
    dcParticle* a = emitter.Spawn(dcParticleEmitter::kRecycleOldest);
    dcParticle* b = emitter.Spawn(0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(emitter.made, 2);
    EXPECT_EQ(emitter.FreeCount(), 0);
    EXPECT_EQ(emitter.Spawn(0), nullptr) << "full, and mode 0 neither grows nor recycles";

    emitter.Kill(a);
    // With a gone b has moved down to index 0. An index is good only until the next kill.
    emitter.KillAt(0); // b
    EXPECT_TRUE(emitter.GetActive().empty());
    EXPECT_EQ(emitter.FreeCount(), 2);
    // b is dead but still owned by the emitter, so it can be written to. The quad is put there to
    // show that the next spawn clears it.
    b->quads.push_back({0, 0, 1, 1, -1, -1, 2, 2});
    EXPECT_EQ(emitter.Spawn(0), b) << "the last killed first";
    EXPECT_TRUE(b->quads.empty()) << "reset";
    EXPECT_EQ(emitter.Spawn(0), a);

    // Strangers and indices outside the list change nothing.
    dcParticle stranger;
    // Kill looks for the pointer in the active list. Were an unknown one put on the free list, the
    // emitter would later hand out a particle it does not own.
    emitter.Kill(&stranger);
    // 2 is one past the end of a list of two, and -1 is just before its start.
    emitter.KillAt(2);
    emitter.KillAt(-1);
    EXPECT_EQ(emitter.GetActive().size(), 2u);
    EXPECT_EQ(emitter.FreeCount(), 0);
}

TEST(ParticleEmitter, UpdateMovesTheMovingByTheAccelerationAndStopsTheMoveOnce)
{
    dcParticleEmitter emitter(0);
    emitter.SetAcceleration({0.0f, -10.0f, 0.0f});
    dcParticle* moving = emitter.Spawn(dcParticleEmitter::kMakeNew);
    dcParticle* once = emitter.Spawn(dcParticleEmitter::kMakeNew);
    dcParticle* still = emitter.Spawn(dcParticleEmitter::kMakeNew);
    for (dcParticle* p : {moving, once, still})
        p->velocity = {2.0f, 0.0f, 0.0f};
    // Added to kMoving, not in place of it: the particle needs both to make its one move, after
    // which the emitter clears kMoving.
    once->flags |= dcParticle::kMoveOnce;
    // Without kMoving neither velocity nor position is advanced, though the particle is still
    // active and drawn.
    still->flags = dcParticle::kDraw;
    emitter.Update(0.5f);
    // Velocity is advanced first: -10 x 0.5 = -5, and then y = -5 x 0.5 = -2.5. Moving by the old
    // velocity would leave y at 0 in this step.
    EXPECT_FLOAT_EQ(moving->velocity.y, -5.0f);
    EXPECT_FLOAT_EQ(moving->position.x, 1.0f);
    EXPECT_FLOAT_EQ(moving->position.y, -2.5f) << "the new velocity moves it";
    EXPECT_FLOAT_EQ(once->position.x, 1.0f);
    EXPECT_EQ(once->flags & dcParticle::kMoving, 0);
    EXPECT_FLOAT_EQ(still->position.x, 0.0f);
    emitter.Update(0.5f);
    EXPECT_FLOAT_EQ(once->position.x, 1.0f) << "moved once only";
    EXPECT_FLOAT_EQ(moving->position.x, 2.0f);
}

TEST(Particle, ResetKeepsTheRenderersBitAndTheTexture)
{
    dcParticle p;
    // Any pointer that is not null will do, as nothing here follows it.
    auto* texture = reinterpret_cast<Texture*>(&p); // only compared
    p.texture = texture;
    p.flags = dcParticle::kDrawn | dcParticle::kOneFrame | dcParticle::kMoveOnce;
    p.shaderIndex = 3;
    p.angle = 1.0f;
    p.colour[1] = 0.0f;
    p.Reset();
    // Reset clears the owner's flags and sets the two defaults, but keeps kDrawn, which the
    // renderer sets and clears in its own builds.
    EXPECT_EQ(p.flags, dcParticle::kDrawn | dcParticle::kMoving | dcParticle::kDraw);
    EXPECT_EQ(p.texture, texture);
    EXPECT_EQ(p.shaderIndex, 0);
    EXPECT_FLOAT_EQ(p.angle, 0.0f);
    EXPECT_FLOAT_EQ(p.colour[1], 1.0f);
    EXPECT_FLOAT_EQ(p.radius, 0.0f);
    p.UpdateRadius();
    EXPECT_FLOAT_EQ(p.radius, 0.0f) << "no quads";
}

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Tests that look at the picture. The emitter supplies particles, RenderEmitter turns them into
// quads and batches, and Draw renders one pass of those batches and returns the pixels, which At
// reads at a world position.
class ParticlePixels : public gametest::GameTest {
protected:
    ParticlePixels() : GameTest(true) {}

    void SetUp() override
    {
        GameTest::SetUp();
        // A failed ASSERT or a skip in the base's SetUp only returns from that function, so
        // without this check the lines below would go on with a video that may not be there.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Both files have to be on disk before they are asked for by name: the texture just below,
        // the shader when a test adds it.
        ASSERT_TRUE(dir.Write("Shaders\\Pass3.DCS", fixtures::EffectShaderDcs(3, true)));
        ASSERT_TRUE(dir.Write("Textures\\White.DCT", gametest::SolidTexture(kWhite)));
        red.reset(video->GetTexture(S("Red.DCT")));
        green.reset(video->GetTexture(S("Green.DCT")));
        white.reset(video->GetTexture(S("White.DCT")));
    }
    void TearDown() override
    {
        // Before the device that made them.
        red.reset();
        green.reset();
        white.reset();
        GameTest::TearDown();
    }

    // A shader's place in the list is the shaderIndex particles refer to it by, so the order of
    // the names matters. The capacity counts quads, not particles.
    std::unique_ptr<dcParticleRenderer> MakeRenderer(int32_t capacity, std::vector<const char*> shaders = {"dcParticle_Add.DCS"})
    {
        auto renderer = std::make_unique<dcParticleRenderer>(video.get(), capacity);
        renderer->SetParent(&World());
        for (const char* s : shaders)
            EXPECT_NE(renderer->AddShader(s), nullptr) << s;
        return renderer;
    }

    // A square particle 2 units wide (half units, doubled by the renderer).
    dcParticle* Make(const dcVector3& at, Texture* texture, uint16_t shader = 0)
    {
        dcParticle* p = emitter.Spawn(dcParticleEmitter::kMakeNew);
        p->position = at;
        p->texture = texture;
        p->shaderIndex = shader;
        // The last four numbers are the corner's offset and the size: from -0.5 with size 1,
        // doubled to the span from -1 to 1 around the position.
        p->quads.push_back({0, 0, 1, 1, -0.5f, -0.5f, 1.0f, 1.0f});
        return p;
    }

    // Draws what the last RenderEmitter built and builds nothing itself. A test must build first,
    // and may then draw the same build in several passes.
    std::vector<uint32_t> Draw(dcParticleRenderer& renderer, int32_t pass)
    {
        BeginFrame();
        renderer.DrawBatches({&camera, pass, dcPassBit(pass)});
        return EndFrame();
    }

    // Capacity 0: it starts without free entries, so Make's kMakeNew spawns grow it as needed and
    // the active list keeps the order of the Make calls.
    dcParticleEmitter emitter{0};
    std::unique_ptr<Texture> red;
    std::unique_ptr<Texture> green;
    std::unique_ptr<Texture> white;
};

TEST_F(ParticlePixels, AOneFrameParticleDrawsOnceAndAPlainOneEveryFrame)
{
    auto renderer = MakeRenderer(100);
    dcParticle* once = Make({-4, 0, 0}, green.get());
    once->flags |= dcParticle::kOneFrame;
    Make({4, 0, 0}, red.get());
    dcParticle* hidden = Make({0, 4, 0}, red.get());
    // Without kDraw the particle stays active but adds no quad, so the build counts two and not
    // three.
    hidden->flags = 0;

    renderer->RenderEmitter(&camera, emitter);
    EXPECT_EQ(renderer->lastQuads, 2);
    // The build itself, not the drawing, swaps kDraw for kDrawn on a one-frame particle; no frame
    // has been drawn at this point.
    EXPECT_NE(once->flags & dcParticle::kDrawn, 0);
    EXPECT_EQ(once->flags & dcParticle::kDraw, 0) << "counted, so no longer visible";
    EXPECT_EQ(hidden->flags & dcParticle::kDrawn, 0);
    std::vector<uint32_t> shot = Draw(*renderer, 2);
    EXPECT_TRUE(Is(At(shot, {-4, 0, 0}), kGreen));
    EXPECT_TRUE(Is(At(shot, {4, 0, 0}), kRed));
    EXPECT_TRUE(Is(At(shot, {0, 4, 0}), kBlack));

    // The second build finds kDraw gone, leaves the particle out and clears kDrawn, so its owner
    // can tell that its frame is over.
    renderer->RenderEmitter(&camera, emitter);
    EXPECT_EQ(renderer->lastQuads, 1);
    EXPECT_EQ(once->flags & dcParticle::kDrawn, 0);
    shot = Draw(*renderer, 2);
    EXPECT_TRUE(Is(At(shot, {-4, 0, 0}), kBlack)) << "not made visible again";
    EXPECT_TRUE(Is(At(shot, {4, 0, 0}), kRed));

    // Made visible again by its owner, it is drawn again.
    once->flags |= dcParticle::kDraw;
    renderer->RenderEmitter(&camera, emitter);
    shot = Draw(*renderer, 2);
    EXPECT_TRUE(Is(At(shot, {-4, 0, 0}), kGreen));
}

TEST_F(ParticlePixels, ConsecutiveParticlesOfOneTextureAndShaderShareABatch)
{
    // The same shader file twice gives two indices. Batches are split by index, so the last
    // particle gets its own although both shaders draw alike.
    auto renderer = MakeRenderer(100, {"dcParticle_Add.DCS", "dcParticle_Add.DCS"});
    Make({-6, 0, 0}, red.get());
    Make({-2, 0, 0}, red.get());
    Make({2, 0, 0}, green.get());
    Make({6, 0, 0}, red.get());          // red again, but not next to the others
    Make({6, 6, 0}, red.get(), 1);       // the same texture through another shader
    renderer->RenderEmitter(&camera, emitter);
    const std::vector<dcParticleRenderer::Batch>& b = renderer->GetBatches();
    // In spawn order the five particles give red x 2, green, red, and red through shader 1. The
    // renderer does not sort here: the lone red keeps its place after the green.
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0].texture, red.get());
    EXPECT_EQ(b[0].quads, 2);
    EXPECT_EQ(b[1].texture, green.get());
    EXPECT_EQ(b[1].quads, 1);
    EXPECT_EQ(b[2].quads, 1);
    EXPECT_EQ(b[3].shaderIndex, 1);
    const std::vector<uint32_t> shot = Draw(*renderer, 2);
    EXPECT_EQ(drawCalls, 4) << "one draw a batch";
    EXPECT_EQ(renderer->quadsDrawn, 5);
    EXPECT_TRUE(Is(At(shot, {-6, 0, 0}), kRed));
    EXPECT_TRUE(Is(At(shot, {-2, 0, 0}), kRed));
    EXPECT_TRUE(Is(At(shot, {2, 0, 0}), kGreen));
    EXPECT_TRUE(Is(At(shot, {6, 0, 0}), kRed));
    EXPECT_TRUE(Is(At(shot, {6, 6, 0}), kRed));
    EXPECT_TRUE(Is(At(shot, {0, 0, 0}), kBlack));
}

TEST_F(ParticlePixels, ABatchWithoutThePassIsSkippedAndTheNextDrawsItsOwnQuads)
{
    // Shader 0 draws in pass 3 only, shader 1 in pass 2.
    auto renderer = MakeRenderer(100, {"Pass3.DCS", "dcParticle_Add.DCS"});
    // These two quads come first in the vertices. When their batch is skipped, the start must
    // still move on by two quads, or the green batch would draw the first red's quad.
    Make({-4, 0, 0}, red.get(), 0);
    Make({-4, 4, 0}, red.get(), 0);
    Make({4, 0, 0}, green.get(), 1);
    renderer->RenderEmitter(&camera, emitter);
    std::vector<uint32_t> shot = Draw(*renderer, 2);
    EXPECT_EQ(drawCalls, 1);
    EXPECT_TRUE(Is(At(shot, {4, 0, 0}), kGreen));
    EXPECT_TRUE(Is(At(shot, {-4, 0, 0}), kBlack)) << "the skipped batch's quads are not drawn in its place";
    EXPECT_TRUE(Is(At(shot, {-4, 4, 0}), kBlack));

    // The same vertices in pass 3: only the first batch.
    shot = Draw(*renderer, 3);
    EXPECT_TRUE(Is(At(shot, {-4, 0, 0}), kRed));
    EXPECT_TRUE(Is(At(shot, {-4, 4, 0}), kRed));
    EXPECT_TRUE(Is(At(shot, {4, 0, 0}), kBlack));
    // A pass neither has draws nothing.
    shot = Draw(*renderer, 5);
    EXPECT_EQ(drawCalls, 0);
}

TEST_F(ParticlePixels, VertexColoursAreStoredAsBgraBytes)
{
    const float colour[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    const uint32_t packed = dcParticleRenderer::PackColour(colour);
    // 0.5 x 255 = 127.5 becomes 0x7F and 0.25 x 255 = 63.75 becomes 0x3F. Rounding would give 0x80
    // and 0x40. Alpha is the top byte.
    EXPECT_EQ(packed, 0xFFFF7F3Fu) << "each channel x 255, truncated";
    uint8_t bytes[4];
    // Copied out as bytes because the order in memory is what the vertex format reads; on a
    // little-endian machine the lowest byte, blue, comes first.
    std::memcpy(bytes, &packed, 4);
    EXPECT_EQ(bytes[0], 0x3F) << "blue first in memory";
    EXPECT_EQ(bytes[2], 0xFF) << "then green, red";
    EXPECT_EQ(bytes[3], 0xFF);

    // Drawn over a white texture, the picture shows red as red.
    auto renderer = MakeRenderer(100);
    // White leaves the vertex colour as it is, and at full alpha over black the pixel shows it
    // directly. Swapped red and blue would show up as 63 and 255.
    dcParticle* p = Make({0, 0, 0}, white.get());
    std::copy(colour, colour + 4, p->colour);
    renderer->RenderEmitter(&camera, emitter);
    const std::vector<uint32_t> shot = Draw(*renderer, 2);
    const uint32_t pixel = At(shot, {0, 0, 0});
    EXPECT_NEAR(static_cast<int32_t>((pixel >> 16) & 255u), 255, 2);
    EXPECT_NEAR(static_cast<int32_t>((pixel >> 8) & 255u), 127, 2);
    EXPECT_NEAR(static_cast<int32_t>(pixel & 255u), 63, 2);
}

TEST_F(ParticlePixels, QuadsFaceTheCameraAndTurnWithTheirAngle)
{
    auto renderer = MakeRenderer(100);
    // A bar from the centre to the right of the view, 6 units long.
    dcParticle* bar = Make({0, 0, 0}, green.get());
    // The offset starts at 0, so the bar runs from the particle's position to one side only, 3
    // half units doubled to 6. Being lopsided, it shows which way is right and which way it turns.
    bar->quads[0] = {0, 0, 1, 1, 0.0f, -0.25f, 3.0f, 0.5f};
    renderer->RenderEmitter(&camera, emitter);
    std::vector<uint32_t> shot = Draw(*renderer, 2);
    // The camera looks down -z, so the view's right is world -x.
    EXPECT_TRUE(Is(At(shot, {-4, 0, 0}), kGreen));
    EXPECT_TRUE(Is(At(shot, {4, 0, 0}), kBlack));
    EXPECT_TRUE(Is(At(shot, {0, -4, 0}), kBlack));

    // A quarter turn takes it below the centre.
    bar->angle = std::numbers::pi_v<float> / 2.0f;
    renderer->RenderEmitter(&camera, emitter);
    shot = Draw(*renderer, 2);
    EXPECT_TRUE(Is(At(shot, {0, -4, 0}), kGreen));
    EXPECT_TRUE(Is(At(shot, {-4, 0, 0}), kBlack));

    // Seen from above, the flat quad still faces the camera.
    bar->angle = 0.0f;
    bar->quads[0] = {0, 0, 1, 1, -0.5f, -0.5f, 1.0f, 1.0f};
    camera.SetPosition({0.0f, 10.0f, 0.0f});
    // A quarter turn about the x axis, so that the camera, now 10 units above the origin, looks
    // straight down on the particle.
    camera.SetOrientation({0.70710678f, 0.0f, 0.0f, 0.70710678f});
    camera.Update();
    renderer->RenderEmitter(&camera, emitter);
    shot = Draw(*renderer, 2);
    EXPECT_TRUE(Is(At(shot, {0, 0, 0}), kGreen));
    // A quad left standing in the world's xy plane would be edge-on from here and cover hardly any
    // pixels, so the count matters as well as the pixel at the centre.
    EXPECT_GT(Count(shot, kGreen), 20) << "a square, not an edge";
}

TEST_F(ParticlePixels, MoreQuadsThanTheRendererHoldsDrawsWhatFitsAndCountsTheRest)
{
    auto renderer = MakeRenderer(2);
    Make({-6, 0, 0}, red.get());
    Make({0, 0, 0}, red.get());
    dcParticle* third = Make({6, 0, 0}, green.get());
    for (int32_t frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        renderer->RenderEmitter(&camera, emitter);
        EXPECT_EQ(renderer->lastQuads, 2);
        // lastQuads is for one build, while quadsDropped adds up over the renderer's life: one a
        // frame here, so it equals the frame number. The first particles in the active list are
        // the ones that fit.
        EXPECT_EQ(renderer->quadsDropped, frame);
        const std::vector<uint32_t> shot = Draw(*renderer, 2);
        EXPECT_TRUE(Is(At(shot, {-6, 0, 0}), kRed));
        EXPECT_TRUE(Is(At(shot, {0, 0, 0}), kRed));
        EXPECT_TRUE(Is(At(shot, {6, 0, 0}), kBlack)) << "dropped";
    }
    ASSERT_EQ(renderer->GetBatches().size(), 1u);
    EXPECT_EQ(renderer->GetBatches()[0].quads, 2);

    // A particle of more quads than the whole ring keeps those that fit.
    emitter.Kill(emitter.GetActive()[0]);
    emitter.Kill(emitter.GetActive()[0]);
    third->quads.assign(3, {0, 0, 1, 1, -0.5f, -0.5f, 1.0f, 1.0f});
    third->quads[1].offsetX = -3.5f; // 4 units to the right of the view
    third->quads[2].offsetX = 2.5f;
    renderer->RenderEmitter(&camera, emitter);
    EXPECT_EQ(renderer->lastQuads, 2);
    // Three from the frames above and one of this particle's three quads. A particle that does not
    // fit is cut short, not left out whole.
    EXPECT_EQ(renderer->quadsDropped, 4);
    const std::vector<uint32_t> shot = Draw(*renderer, 2);
    EXPECT_TRUE(Is(At(shot, {6, 0, 0}), kGreen));
    EXPECT_TRUE(Is(At(shot, {2, 0, 0}), kBlack)) << "the third quad, beyond the ring";
}

// Emitters gathered for a pass are drawn together: each texture's quads
// joined whatever emitter they came from, in builds of at most the
// renderer's capacity, so none is dropped that the emitters' own builds
// would have drawn.
TEST_F(ParticlePixels, GatheredEmittersDrawTogetherByTextureInBuildsTheRendererHolds)
{
    auto renderer = MakeRenderer(2);
    dcParticleEmitter other{0};
    Make({-6, 0, 0}, red.get());
    Make({2, 0, 0}, green.get());
    // The second emitter repeats the textures of the first, so drawing the emitters one after the
    // other would give red, green, red, green: four batches instead of two.
    const std::pair<dcVector3, Texture*> others[] = {{{-2, 0, 0}, red.get()}, {{6, 0, 0}, green.get()}};
    for (const auto& [at, texture] : others) {
        dcParticle* p = other.Spawn(dcParticleEmitter::kMakeNew);
        p->position = at;
        p->texture = texture;
        p->shaderIndex = 0;
        p->quads.push_back({0, 0, 1, 1, -0.5f, -0.5f, 1.0f, 1.0f});
    }
    EXPECT_FALSE(renderer->Gathering());
    renderer->BeginGather();
    EXPECT_TRUE(renderer->Gathering());
    renderer->Gather(emitter);
    renderer->Gather(other);
    BeginFrame();
    // Does its own builds, so no RenderEmitter comes before it. Four quads at a capacity of two
    // make two builds, one for each texture. It also ends the gathering, as the next check shows.
    renderer->DrawGathered({&camera, 2, dcPassBit(2)});
    const std::vector<uint32_t> shot = EndFrame();
    EXPECT_FALSE(renderer->Gathering());
    EXPECT_EQ(drawCalls, 2) << "the two reds, then the two greens";
    EXPECT_EQ(renderer->quadsDropped, 0);
    EXPECT_EQ(renderer->quadsDrawn, 4);
    EXPECT_TRUE(Is(At(shot, {-6, 0, 0}), kRed));
    EXPECT_TRUE(Is(At(shot, {-2, 0, 0}), kRed));
    EXPECT_TRUE(Is(At(shot, {2, 0, 0}), kGreen));
    EXPECT_TRUE(Is(At(shot, {6, 0, 0}), kGreen));
}

// The cars' lights are gathered and drawn in every pass of every frame: the
// sorting lists grow in the first frame and are kept, so the frames after
// allocate nothing while drawing the same picture.
TEST_F(ParticlePixels, GatheredDrawsKeepTheirListsFromFrameToFrame)
{
    auto renderer = MakeRenderer(2);
    dcParticleEmitter other{0};
    Make({-6, 0, 0}, red.get());
    Make({2, 0, 0}, green.get());
    const std::pair<dcVector3, Texture*> others[] = {{{-2, 0, 0}, red.get()}, {{6, 0, 0}, green.get()}};
    for (const auto& [at, texture] : others) {
        dcParticle* p = other.Spawn(dcParticleEmitter::kMakeNew);
        p->position = at;
        p->texture = texture;
        p->shaderIndex = 0;
        p->quads.push_back({0, 0, 1, 1, -0.5f, -0.5f, 1.0f, 1.0f});
    }
    // Starts at a value no count can have, so the check after the loop fails if the first frame
    // never recorded one.
    int32_t afterFirst = -1;
    for (int32_t frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        // Needed in every frame, since DrawGathered closes the gathering each time.
        renderer->BeginGather();
        renderer->Gather(emitter);
        renderer->Gather(other);
        drawCalls = 0;
        BeginFrame();
        renderer->DrawGathered({&camera, 2, dcPassBit(2)});
        const std::vector<uint32_t> shot = EndFrame();
        EXPECT_EQ(drawCalls, 2);
        EXPECT_TRUE(Is(At(shot, {-2, 0, 0}), kRed));
        EXPECT_TRUE(Is(At(shot, {6, 0, 0}), kGreen));
        if (frame == 0)
            afterFirst = renderer->gatherGrowths;
    }
    EXPECT_GE(afterFirst, 1) << "the first frame makes the lists";
    EXPECT_EQ(renderer->gatherGrowths, afterFirst) << "later frames reuse them";
    // The four quads are gathered and drawn anew in each of the six frames, so reusing the lists
    // neither loses quads nor carries old ones over.
    EXPECT_EQ(renderer->quadsDrawn, 6 * 4);
}

TEST_F(ParticlePixels, TheRingRestartsWhenABuildWouldReachItsEnd)
{
    // Five is odd on purpose of the case: the third build would need places 4 and 5, and place 5
    // does not exist, so it starts again at 0 and the fourth goes to 2. Four frames cover the
    // restart and the build after it.
    auto renderer = MakeRenderer(5);
    Make({-4, 0, 0}, red.get());
    Make({4, 0, 0}, green.get());
    // Two quads a build in a ring of five: builds at 0, 2, then back to 0.
    for (int32_t frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        renderer->RenderEmitter(&camera, emitter);
        const std::vector<uint32_t> shot = Draw(*renderer, 2);
        EXPECT_TRUE(Is(At(shot, {-4, 0, 0}), kRed));
        EXPECT_TRUE(Is(At(shot, {4, 0, 0}), kGreen));
    }
    // A restart costs no quads. Dropping is for a build larger than the whole ring, not for one
    // that meets its end.
    EXPECT_EQ(renderer->quadsDropped, 0);
}

} // namespace
