// The effects the game layer makes through the front end's maker: the
// particle makers (the smokes in the scene), the world's decal renderer,
// the lens flare of the first load step, the projectiles a reset returns
// (explosions, grenades, rockets and missiles), the sound cooldowns a frame
// runs down, and what the world draws in a range of passes ending with 31.
#include "engine/core/dcScene.h"
#include "game/effects/dcGameEffectsSet.h"
#include "game/vehicles/dcCar.h"
#include "game/weapons/dcDebris.h"
#include "game/weapons/dcExplosion.h"
#include "game/weapons/dcGrenadeProjectile.h"
#include "game/weapons/dcHomingMissile.h"
#include "game/weapons/dcRocketProjectile.h"
#include "game/weapons/dcWeaponSounds.h"
#include "game/particles/dcDecal.h"
#include "game/services/dcGameServices.h"
#include "tests/game/GameTestKit.h"
#include "tools/fixtures/DcmWriter.h"

#include <gtest/gtest.h>

namespace {

class GameEffects : public gametest::GameTest {
protected:
    GameEffects() : GameTest(true) {}
    void SetUp() override
    {
        dcSetGameEffectsMaker(dcMakeGameEffects);
        GameTest::SetUp();
    }
    void TearDown() override
    {
        GameTest::TearDown();
        dcSetGameEffectsMaker(nullptr);
    }
    dcGameEffectsSet& Effects() { return *static_cast<dcGameEffectsSet*>(game->GetEffects()); }
};

TEST_F(GameEffects, TheLayerMakesTheMakersTheRendererAndTheWorldsDecalRenderer)
{
    ASSERT_NE(game->GetEffects(), nullptr);
    // The seven makers in their order, each an entity of the scene drawing
    // under the world, with its room, its shaders and its gravity.
    struct Expected {
        const char* name;
        int32_t capacity;
        size_t shaders;
        bool gravity;
    };
    const Expected expected[7] = {{"FireMaker", 500, 1, false},  {"SmokeMaker", 500, 2, false},
                                  {"SparkMaker", 5000, 1, true}, {"SparkMaker", 5000, 1, true},
                                  {"SmokeMaker", 500, 2, false}, {"SparkMaker", 5000, 1, true},
                                  {"BloodMaker", 2000, 1, true}};
    const std::vector<dcParticleMaker*> makers = Effects().Makers();
    ASSERT_EQ(makers.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(expected[i].name);
        dcParticleMaker& m = *makers[i];
        EXPECT_STREQ(m.GetClassName().c_str(), expected[i].name);
        EXPECT_EQ(m.GetScene(), Scene());
        EXPECT_EQ(m.GetRenderer().GetParent(), &World());
        EXPECT_EQ(m.GetRenderer().GetCapacity(), 10000);
        EXPECT_EQ(m.FreeCount(), expected[i].capacity);
        EXPECT_EQ(m.GetRenderer().Shaders().size(), expected[i].shaders);
        EXPECT_FLOAT_EQ(m.GetAcceleration().y, expected[i].gravity ? -275.0f : 0.0f);
    }
    EXPECT_EQ(Effects().GetSmoke(0).slowFade, 0);
    EXPECT_EQ(Effects().GetSmoke(1).slowFade, 1);
    EXPECT_EQ(&Effects().GetSmoke(1), makers[4]) << "the steam's smoke is the fifth";
    EXPECT_EQ(static_cast<SparkMaker*>(makers[5])->variant, 1);
    ASSERT_NE(Effects().GetBlood().GetSplats(), nullptr);
    EXPECT_NE(Effects().GetBlood().GetSplats()->shader, nullptr) << "dcDecal_Mod.DCS";
    EXPECT_TRUE(Effects().GetSteamer().GetPoints().empty());
    EXPECT_EQ(Effects().GetSteamer().GetScene(), nullptr) << "made, not added";
    // The cars' lights have one renderer of their own, for the run.
    ASSERT_NE(Effects().GetCarLightRenderer(), nullptr);
    EXPECT_EQ(Effects().GetCarLightRenderer()->GetCapacity(), 100);
    EXPECT_EQ(Effects().GetCarLightRenderer()->Shaders().size(), 1u);
    EXPECT_EQ(Effects().GetCarLightRenderer()->GetParent(), &World());
    ASSERT_NE(Effects().GetParticleRenderer(), nullptr);
    EXPECT_EQ(Effects().GetParticleRenderer()->GetCapacity(), 10000);
    EXPECT_EQ(Effects().GetParticleRenderer()->Shaders().size(), 1u);
    // Its shader finds the world's "View" and "Proj" through it.
    EXPECT_EQ(Effects().GetParticleRenderer()->GetParent(), &World());
    auto* decals = dynamic_cast<dcDecalRenderer*>(World().GetDecalRenderer());
    ASSERT_NE(decals, nullptr);
    EXPECT_EQ(decals->GetParent(), &World());
}

TEST_F(GameEffects, TheCarsReachTheMakersWhileTheSetLasts)
{
    const dcCarServices& services = dcGetCarServices();
    EXPECT_NE(services.damagePuff, nullptr);
    EXPECT_NE(services.hitSmoke, nullptr);
    EXPECT_NE(services.contactSparks, nullptr);
    EXPECT_NE(services.engineSmoke, nullptr);
    EXPECT_NE(services.engineFire, nullptr);
    EXPECT_NE(services.drawHalos, nullptr);
    EXPECT_NE(services.explode, nullptr);
    game.reset();
    EXPECT_EQ(services.damagePuff, nullptr);
    EXPECT_EQ(services.hitSmoke, nullptr);
    EXPECT_EQ(services.contactSparks, nullptr);
    EXPECT_EQ(services.engineSmoke, nullptr);
    EXPECT_EQ(services.engineFire, nullptr);
    EXPECT_EQ(services.drawHalos, nullptr);
    EXPECT_EQ(services.explode, nullptr);
}

TEST_F(GameEffects, TheFirstLoadStepMakesTheLensFlareInTheScene)
{
    EXPECT_EQ(Effects().GetLensFlare(), nullptr);
    game->RunLoadStep();
    dcLensFlare* flare = Effects().GetLensFlare();
    ASSERT_NE(flare, nullptr);
    EXPECT_EQ(flare->GetScene(), Scene());
    game->RunLoadStep();
    EXPECT_EQ(Effects().GetLensFlare(), flare);
    Effects().SetFlareDirection({0, 1, 0});
    EXPECT_EQ(flare->direction.y, 1.0f);
}

TEST_F(GameEffects, AResetReturnsTheExplosionsAndProjectilesButNotTheDebris)
{
    ASSERT_TRUE(dir.Write("Models\\Debris1.dcm", fixtures::WriteDcm(fixtures::MakeBoxModel(1.0f))));
    // Two that would never end by themselves (no growth), each throwing a
    // shower.
    for (int32_t i = 0; i < 2; ++i)
        ASSERT_NE(dcExplosion::Spawn(nullptr, {0.0f, 0.0f, 0.0f}, 5.0f, 200.0f, 0.0f, false, dcString()), nullptr);
    const dcVector3 ahead = {0.0f, 0.0f, -1.0f};
    ASSERT_NE(dcRocketProjectile::Spawn(nullptr, {0.0f, 500.0f, 0.0f}, ahead, ahead, 0.0f, 0.0f), nullptr);
    ASSERT_NE(dcHomingMissile::Spawn(nullptr, {0.0f, 500.0f, 0.0f}, ahead, ahead, 0.0f, nullptr), nullptr);
    ASSERT_NE(dcGrenadeProjectile::Spawn(dcWeaponTarget(), {0.0f, 500.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 100.0f, 1.0f),
              nullptr);
    EXPECT_EQ(dcDebris::LiveCount(), 2);
    game->Reset();
    EXPECT_EQ(dcExplosion::LiveCount(), 0);
    EXPECT_TRUE(dcRocketProjectile::Active().empty());
    EXPECT_TRUE(dcHomingMissile::Active().empty());
    EXPECT_EQ(dcGrenadeProjectile::LiveCount(), 0);
    EXPECT_EQ(dcDebris::LiveCount(), 2);
    EXPECT_EQ(World().Renderables().size(), 2u) << "only the showers are left to draw";
    // The explosions and showers end with the layer that ran them.
    ASSERT_NE(dcExplosion::Spawn(nullptr, {0.0f, 0.0f, 0.0f}, 5.0f, 200.0f, 0.0f, false, dcString()), nullptr);
    game.reset();
    EXPECT_EQ(dcExplosion::LiveCount(), 0);
    EXPECT_EQ(dcDebris::LiveCount(), 0);
    EXPECT_EQ(dcDebris::MeshCount(), 0);
}

TEST_F(GameEffects, EachFrameRunsDownTheExplosionSoundCooldownsAndBeginsTheDecalsFrame)
{
    dcGrenadeSoundCooldown = 1.0f;
    dcRocketSoundCooldown = 0.5f;
    auto* decals = static_cast<dcDecalRenderer*>(World().GetDecalRenderer());
    const int32_t begun = decals->beginFrames;
    // The layer has no game camera: the frame runs the steps only.
    {
        gametest::EngineFrames frames(game.get());
        frames.Frame(250);
    }
    EXPECT_FLOAT_EQ(dcGrenadeSoundCooldown, 0.75f);
    EXPECT_FLOAT_EQ(dcRocketSoundCooldown, 0.25f);
    EXPECT_EQ(decals->beginFrames, begun) << "no camera, no decals' frame";
    World().Update(&camera, 0.02f);
    EXPECT_EQ(decals->beginFrames, begun + 1);
    EXPECT_FLOAT_EQ(decals->lastDt, 0.02f);
}

// A live effect on the world's late-render list that counts its draws.
struct CountedEffect : dcWorldRenderable {
    void Render(dcCamera*) override { ++renders; }
    int32_t renders = 0;
};

TEST_F(GameEffects, ARangeEndingWithPass31DrawsTheParticlesAndTheLiveEffects)
{
    CountedEffect effect;
    CountedEffect* grenade = &effect;
    World().AddRenderable(grenade);
    dcParticleRenderer& particles = *Effects().GetParticleRenderer();
    auto* decals = static_cast<dcDecalRenderer*>(World().GetDecalRenderer());
    struct Case {
        int32_t first;
        int32_t count;
        int32_t after;
        int32_t decalRenders;
    };
    // Pass 1 draws the decals; the range ending with 31 the rest.
    for (const Case& c : {Case{1, 31, 1, 1}, Case{2, 30, 1, 0}, Case{1, 2, 0, 1}, Case{3, 5, 0, 0}}) {
        const int32_t renders = grenade->renders, drawn = particles.renders, decalRenders = decals->renders;
        video->BeginScene();
        World().Render(&camera, c.first, c.count);
        video->EndScene();
        EXPECT_EQ(grenade->renders - renders, c.after) << c.first << "+" << c.count;
        EXPECT_EQ(particles.renders - drawn, c.after);
        EXPECT_EQ(decals->renders - decalRenders, c.decalRenders);
    }
    World().RemoveRenderable(grenade);
}

TEST_F(GameEffects, TheMakersAgeInTheWorldsStepsAndDrawInItsPasses)
{
    // A spark and a puff in front of the camera (at (0, 0, 10) looking down
    // -z), both given colour by a texture of the test folder.
    std::unique_ptr<Texture> red(video->GetTexture(gametest::S("Red.DCT")));
    std::unique_ptr<Texture> green(video->GetTexture(gametest::S("Green.DCT")));
    SparkMaker& sparks = Effects().GetSparks();
    SmokeMaker& smoke = Effects().GetSmoke(0);
    dcParticle* spark = sparks.Spawn(dcParticleEmitter::kRecycleOldest);
    spark->texture = red.get();
    spark->position = {-4.0f, 0.0f, 0.0f};
    spark->quads[0] = {0, 0, 1, 1, -0.5f, -0.5f, 1.0f, 1.0f};
    dcParticle* puff = smoke.Spawn(dcParticleEmitter::kRecycleOldest);
    puff->texture = green.get();
    puff->shaderIndex = 1; // added
    puff->position = {4.0f, 0.0f, 0.0f};
    puff->velocity = {0.0f, 0.0f, 0.0f};
    puff->quads[0] = {0, 0, 1, 1, -0.5f, -0.5f, 1.0f, 1.0f};

    // One step of the world: the spark falls, the puff stays and fades.
    World().Update(&camera, 1.0f / 75.0f);
    EXPECT_LT(spark->position.y, 0.0f);
    EXPECT_LT(puff->colour[3], 1.0f);
    spark->position = {-4.0f, 0.0f, 0.0f};
    spark->colour[3] = 1.0f;
    puff->colour[3] = 1.0f;

    BeginFrame();
    World().Render(&camera, 1, 31);
    const std::vector<uint32_t> shot = EndFrame();
    EXPECT_EQ(sparks.GetRenderer().lastQuads, 1) << "built in pass 1";
    EXPECT_EQ(smoke.GetRenderer().lastQuads, 1);
    EXPECT_TRUE(Is(At(shot, {-4, 0, 0}), gametest::kRed));
    EXPECT_TRUE(Is(At(shot, {4, 0, 0}), gametest::kGreen));
    EXPECT_TRUE(Is(At(shot, {0, 0, 0}), gametest::kBlack));
    sparks.Kill(spark);
    smoke.Kill(puff);
}

} // namespace
