// The effect stand-ins: the shared emitter's spawn rules, the decal ring
// and its refresh through the world render's fill, and decals and particles
// drawn as plain textured quads on the headless device.
#include "engine/render/Shader.h"
#include "game/effects/dcDecalRenderer.h"
#include "game/effects/dcLensFlare.h"
#include "game/effects/dcParticleMakers.h"
#include "game/effects/dcParticleRenderer.h"
#include "game/effects/dcSteamer.h"
#include "game/particles/dcDecal.h"
#include "game/world/dcDynamicObject.h"
#include "game/world/dcGroundProbe.h"
#include "game/world/dcStreetLight.h"
#include "game/particles/dcParticle.h"
#include "tests/game/GameTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using gametest::kBlack;
using gametest::kGreen;
using gametest::kRed;
using gametest::S;

TEST(ParticleEmitter, SpawnTakesTheFreedFirstThenMakesOrRecycles)
{
    dcParticleEmitter emitter(0);
    EXPECT_EQ(emitter.Spawn(dcParticleEmitter::kRecycleOldest), nullptr) << "nothing to recycle";
    EXPECT_EQ(emitter.Spawn(0), nullptr);
    dcParticle* a = emitter.Spawn(dcParticleEmitter::kMakeNew);
    dcParticle* b = emitter.Spawn(dcParticleEmitter::kMakeNew);
    dcParticle* c = emitter.Spawn(dcParticleEmitter::kMakeNew);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(emitter.GetActive(), (std::vector<dcParticle*>{a, b, c}));

    // The oldest active one comes back, at the end of the list.
    EXPECT_EQ(emitter.Spawn(dcParticleEmitter::kRecycleOldest), a);
    EXPECT_EQ(emitter.GetActive(), (std::vector<dcParticle*>{b, c, a}));

    // Freed ones first, the most recently freed before the others, whatever
    // the mode.
    emitter.Kill(b);
    emitter.Kill(c);
    EXPECT_EQ(emitter.FreeCount(), 2);
    EXPECT_EQ(emitter.Spawn(dcParticleEmitter::kMakeNew), c);
    EXPECT_EQ(emitter.Spawn(dcParticleEmitter::kRecycleOldest), b);
    EXPECT_EQ(emitter.GetActive(), (std::vector<dcParticle*>{a, c, b}));
    dcParticle stranger;
    emitter.Kill(&stranger); // not its own: ignored
    EXPECT_EQ(emitter.FreeCount(), 0);
}

TEST(Particle, RadiusIsTheFarthestCorner)
{
    dcParticle p;
    p.quads.push_back({0, 0, 1, 1, -1.0f, -1.0f, 2.0f, 2.0f});
    p.quads.push_back({0, 0, 1, 1, 2.0f, 0.0f, 1.0f, 4.0f});
    p.UpdateRadius();
    EXPECT_FLOAT_EQ(p.radius, 5.0f); // the corner (3, 4)
}

TEST(DecalRing, RefreshUntilOverwritten)
{
    dcDecalSet set;
    dcDecal decal;
    decal.set = &set;
    decal.corners[2] = {1.0f, 2.0f, 3.0f};
    dcDecalBatch::Clear();
    dcDecalRing::Invalidate();
    const int32_t first = dcDecalRing::Store(decal);
    EXPECT_TRUE(dcDecalRing::Refresh(first));
    ASSERT_EQ(dcDecalBatch::Count(), 1);
    EXPECT_FLOAT_EQ(dcDecalBatch::Record(0)[2].position.z, 3.0f);
    EXPECT_EQ(set.submitted, (std::vector<int32_t>{0}));
    // White by default.
    EXPECT_EQ(dcDecalBatch::Record(0)[0].colour, 0xFFFFFFFFu);

    for (int32_t i = 1; i < dcDecalRing::kSize; ++i)
        dcDecalRing::Store(decal);
    EXPECT_TRUE(dcDecalRing::Refresh(first)) << "the 4096th after it still holds it";
    const int32_t overwriter = dcDecalRing::Store(decal);
    EXPECT_FALSE(dcDecalRing::Refresh(first));
    EXPECT_TRUE(dcDecalRing::Refresh(overwriter));
    EXPECT_FALSE(dcDecalRing::Refresh(overwriter + 1)) << "not stored yet";
    EXPECT_FALSE(dcDecalRing::Refresh(-1));

    // A new load makes every stored decal count as overwritten.
    dcDecalRing::Invalidate();
    EXPECT_FALSE(dcDecalRing::Refresh(overwriter));

    // A decal without a set submits nothing.
    dcDecalBatch::Clear();
    dcDecal loose;
    loose.Submit();
    EXPECT_EQ(dcDecalBatch::Count(), 0);
}

TEST(EffectStandIns, KeepWhatTheyWereMadeWith)
{
    SmokeMaker smoke(nullptr, S("Smoke.DCT"));
    smoke.slowFade = 1;
    EXPECT_STREQ(smoke.GetClassName().c_str(), "SmokeMaker");
    SparkMaker spark(nullptr, S("spark.dct"), 1);
    EXPECT_EQ(spark.variant, 1);
    EXPECT_STREQ(spark.GetClassName().c_str(), "SparkMaker");
    FireMaker fire(nullptr);
    EXPECT_STREQ(fire.GetClassName().c_str(), "FireMaker");
    BloodMaker blood(nullptr);
    EXPECT_STREQ(blood.GetClassName().c_str(), "BloodMaker");
    dcLensFlare flare;
    flare.direction = {0.0f, 1.0f, 0.0f};
    EXPECT_STREQ(flare.GetClassName().c_str(), "dcLensFlare");
    dcSteamer steamer;
    EXPECT_STREQ(steamer.GetClassName().c_str(), "dcSteamer");
}

class EffectPixels : public gametest::GameTest {
protected:
    EffectPixels() : GameTest(true) {}

    void SetUp() override
    {
        GameTest::SetUp();
        dcDecalBatch::Clear();
    }

    // A decal renderer under the world with one set of red decals drawn by
    // the fixture effect shader.
    struct RedDecals {
        explicit RedDecals(EffectPixels& test) : renderer(test.video.get())
        {
            renderer.SetParent(&test.World());
            texture.reset(test.video->GetTexture(S("Red.DCT")));
            set.texture = texture.get();
            set.shader = renderer.LoadShader(S("Effect.DCS"));
            renderer.AddDecalSet(&set);
        }
        dcDecalRenderer renderer;
        std::unique_ptr<Texture> texture;
        dcDecalSet set;
    };

    // A square decal of the set around (x, y) in the plane z = 0.
    static dcDecal Square(dcDecalSet* set, float x, float y, float half)
    {
        dcDecal d;
        d.set = set;
        d.corners[0] = {x - half, y - half, 0.0f};
        d.corners[1] = {x - half, y + half, 0.0f};
        d.corners[2] = {x + half, y - half, 0.0f};
        d.corners[3] = {x + half, y + half, 0.0f};
        const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
        std::memcpy(d.uv, uv, sizeof(uv));
        return d;
    }
};

TEST_F(EffectPixels, DecalsDrawAsTexturedQuadsInPassOne)
{
    RedDecals red(*this);
    dcDecalRenderer& decals = red.renderer;
    dcDecalSet& set = red.set;
    ASSERT_NE(set.shader, nullptr);
    EXPECT_EQ(set.shader->GetParent(), &decals);

    decals.BeginFrame(&camera, 0.02f);
    Square(&set, -4.0f, 0.0f, 1.5f).Submit();
    Square(&set, 4.0f, 0.0f, 1.5f).Submit();
    BeginFrame();
    decals.Render(&camera);
    EXPECT_EQ(decals.quadsDrawn, 2);
    EXPECT_EQ(video->stats.drawCalls, 1) << "one set, one draw";
    std::vector<uint32_t> shot = EndFrame();
    EXPECT_TRUE(Is(At(shot, {-4, 0, 0}), kRed));
    EXPECT_TRUE(Is(At(shot, {4, 0, 0}), kRed));
    EXPECT_TRUE(Is(At(shot, {0, 0, 0}), kBlack));

    // A new frame starts empty.
    decals.BeginFrame(&camera, 0.02f);
    EXPECT_TRUE(set.submitted.empty());
    BeginFrame();
    decals.Render(&camera);
    shot = EndFrame();
    EXPECT_EQ(Count(shot, kRed), 0);
    EXPECT_EQ(decals.beginFrames, 2);
    EXPECT_EQ(decals.renders, 2);
    EXPECT_FLOAT_EQ(decals.lastDt, 0.02f);
}

TEST_F(EffectPixels, TheWorldRefreshesItsHitDecals)
{
    RedDecals red(*this);
    dcDecalRenderer& decals = red.renderer;
    dcDecalSet& set = red.set;
    dcDecalRing::Invalidate();
    const int32_t stale = dcDecalRing::Store(Square(&set, 4.0f, 0.0f, 1.0f));
    dcDecalRing::Invalidate(); // a new load: the first decal is gone
    const int32_t fresh = dcDecalRing::Store(Square(&set, -4.0f, 0.0f, 1.0f));
    World().HitDecals() = {stale, fresh};

    // The refresh comes with a fill of streamed parts.
    const int32_t green = AddMaterial("World.DCS", "Green.DCT");
    const int32_t mesh = AddMesh({{-1, 4, 1, 6, green, false}});
    AddStatics({{mesh, {0, 0, 0}}});
    Grid().AddTested(&Static(0));
    decals.BeginFrame(&camera, 0.02f);
    Update();
    EXPECT_EQ(World().HitDecals(), (std::vector<int32_t>{fresh}));
    EXPECT_EQ(set.submitted.size(), 1u);

    BeginFrame();
    decals.Render(&camera);
    const std::vector<uint32_t> shot = EndFrame();
    EXPECT_TRUE(Is(At(shot, {-4, 0, 0}), kRed));
    EXPECT_TRUE(Is(At(shot, {4, 0, 0}), kBlack));
}

TEST_F(EffectPixels, ParticlesDrawAsCameraFacingQuads)
{
    dcParticleRenderer renderer(video.get(), 10000);
    renderer.SetParent(&World());
    renderer.AddShader("dcParticle_Add.DCS");
    ASSERT_EQ(renderer.Shaders().size(), 1u) << "dcParticle_Add.DCS";
    std::unique_ptr<Texture> green(video->GetTexture(S("Green.DCT")));
    std::unique_ptr<Texture> red(video->GetTexture(S("Red.DCT")));
    dcParticleEmitter emitter(0);
    struct Made {
        dcVector3 at;
        Texture* texture;
        uint16_t flags;
    };
    const Made made[] = {
        {{-4, 0, 0}, green.get(), dcParticle::kDraw | dcParticle::kOneFrame},
        {{0, 4, 0}, red.get(), dcParticle::kDraw},
        {{4, 0, 0}, green.get(), 0}, // not to be drawn
    };
    for (const Made& m : made) {
        dcParticle* p = emitter.Spawn(dcParticleEmitter::kMakeNew);
        p->position = m.at;
        p->texture = m.texture;
        p->flags = m.flags;
        p->quads.push_back({0, 0, 1, 1, -1.0f, -1.0f, 2.0f, 2.0f});
    }
    BeginFrame();
    renderer.Render(&camera, emitter.GetActive());
    EXPECT_EQ(renderer.quadsDrawn, 2);
    EXPECT_EQ(video->stats.drawCalls, 2) << "a draw per texture run";
    std::vector<uint32_t> shot = EndFrame();
    EXPECT_TRUE(Is(At(shot, {-4, 0, 0}), kGreen));
    EXPECT_TRUE(Is(At(shot, {0, 4, 0}), kRed));
    EXPECT_TRUE(Is(At(shot, {4, 0, 0}), kBlack));

    // The one-frame particle is gone the next frame.
    EXPECT_EQ(emitter.GetActive()[0]->flags & dcParticle::kDraw, 0);
    BeginFrame();
    renderer.Render(&camera, emitter.GetActive());
    shot = EndFrame();
    EXPECT_TRUE(Is(At(shot, {-4, 0, 0}), kBlack));
    EXPECT_TRUE(Is(At(shot, {0, 4, 0}), kRed));
}

TEST_F(EffectPixels, AStreetLightsPoolDrawsThroughTheWorldsDecalRenderer)
{
    ASSERT_TRUE(dir.Write("Textures\\Lightmap.DCT", gametest::SolidTexture(kRed)));
    auto owned = std::make_unique<dcDecalRenderer>(video.get());
    dcDecalRenderer* decals = owned.get();
    decals->SetParent(&World());
    World().SetDecalRenderer(std::move(owned));

    // A lamp whose pool lies in the plane z = 0, facing the camera: the
    // pool is larger than the view, so it fills the whole picture.
    auto prop = std::make_unique<dcDynamicObject>();
    auto* light = new dcStreetLight;
    light->Attach(prop.get());
    light->PlacePool({0.0f, 0.0f, 0.0f}, dcGroundProbe::GroundRotation({0.0f, 0.0f, 1.0f}));
    World().DynamicObjects().push_back(std::move(prop));
    ASSERT_NE(light->GetPool().set, nullptr);
    EXPECT_NE(light->GetPool().set->shader, nullptr) << "loaded through the renderer";

    // A hit decal of the world collision comes back too, though no
    // streamed part is in view.
    dcDecalSet marks;
    decals->AddDecalSet(&marks);
    World().HitDecals() = {dcDecalRing::Store(Square(&marks, 0.0f, 0.0f, 1.0f))};

    decals->BeginFrame(&camera, 0.02f);
    Update(); // the fill has every prop's extensions draw
    EXPECT_EQ(marks.submitted.size(), 1u);
    BeginFrame();
    decals->Render(&camera);
    EXPECT_EQ(decals->quadsDrawn, 1) << "the marks have no shader";
    const std::vector<uint32_t> shot = EndFrame();
    EXPECT_EQ(Count(shot, kRed), static_cast<int32_t>(shot.size())) << "the whole quad, both its triangles";
}

} // namespace
