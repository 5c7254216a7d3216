// Explosions in the game layer's world: their growth through the world's
// physics steps and their pool, what a spawn sets up and plays, the damage
// they deal through a real collision pass on a ground (touch, push, the
// bodies they leave alone, the twentieth-explosion limit, a cause that has
// gone), and the nine shells on the headless device.
#include "engine/core/dcEntity.h"
#include "engine/core/dcScene.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsJoint.h"
#include "engine/physics/dcPhysicsMessages.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/render/dcMeshData.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/weapons/dcDebris.h"
#include "game/weapons/dcExplosion.h"
#include "game/services/dcDamageMessage.h"
#include "tests/game/AudioKit.h"
#include "tests/game/CollisionKit.h"
#include "tests/game/GameTestKit.h"
#include "tools/fixtures/DcmWriter.h"
#include "tools/fixtures/DcsWriter.h"
#include "tools/fixtures/WavWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Keeps the damage it is dealt and the contact forces of its geometry.
class ExplosionVictim : public dcEntity {
    DC_DECLARE_ENTITY(ExplosionVictim);

public:
    ExplosionVictim()
    {
        DC_MESSAGE(dcMsgDamage, OnDamage);
        DC_MESSAGE(dcMsgPhysicsForce, OnForce);
    }
    void OnDamage(dcDamageMessage* message, int32_t size, int32_t)
    {
        if (size == static_cast<int32_t>(sizeof(dcDamageMessage)))
            taken.push_back(*message);
    }
    void OnForce(dcPhysicsForceMessage* message) { forces.push_back(message->force1); }
    std::vector<dcDamageMessage> taken;
    std::vector<dcVector3> forces;
};
DC_DEFINE_ENTITY(ExplosionVictim, dcEntity)

namespace {

using gametest::S;

constexpr float kStepTime = gametest::CollisionRig::kStep;

// The entity an explosion is blamed on, in the scene, and the geometry of its
// that spawns the explosion.
struct Culprit {
    explicit Culprit(dcScene* scene)
    {
        scene->Add(&entity);
        weapon.SetOwner(&entity);
    }
    ExplosionVictim entity;
    dcPhysicsSphere weapon{1.0f};
};

class ExplosionTest : public gametest::GameTest {
protected:
    explicit ExplosionTest(bool withVideo = false) : GameTest(withVideo) {}
    void SetUp() override
    {
        dcExplosion::Shutdown();
        dcDebris::Shutdown();
        GameTest::SetUp();
    }
    void TearDown() override
    {
        rig.reset();
        dcExplosion::Shutdown();
        dcDebris::Shutdown();
        dcMeshData::SetVideo(nullptr);
        GameTest::TearDown();
    }

    static dcExplosion* Blast(const dcVector3& at, float start, float end, float growth, dcPhysicsGeom* owner = nullptr)
    {
        return dcExplosion::Spawn(owner, at, start, end, growth, false, dcString());
    }

    bool Listed(dcWorldRenderable* r) const
    {
        const std::vector<dcWorldRenderable*>& list = game->GetWorld().Renderables();
        return std::find(list.begin(), list.end(), r) != list.end();
    }

    dcPhysicsWorld& Physics() { return World().GetPhysicsWorld(); }

    // A ground under the origin, the main space over it.
    void MakeGround()
    {
        rig = std::make_unique<gametest::CollisionRig>(World());
        rig->AddGround(-500.0f, -500.0f, 500.0f, 500.0f, 0.0f);
        rig->BuildMesh();
    }

    // A box of half size 5 without a body, of a vehicle's category.
    dcPhysicsBox* StaticBox(const dcVector3& at, dcEntity* owner)
    {
        statics.push_back(std::make_unique<dcPhysicsBox>(dcVector3{5.0f, 5.0f, 5.0f}));
        dcPhysicsBox* box = statics.back().get();
        box->SetCategoryBits(4);
        box->SetCollideBits(0);
        box->SetOwner(owner);
        box->SetPosition(at);
        box->AddToWorld(&Physics());
        return box;
    }

    // A box body of a vehicle's category resting on the ground, asleep.
    dcPhysicsBody* RestingBox(const dcVector3& at, dcEntity* owner)
    {
        dcPhysicsBody* body = rig->DropBox(at, 4, owner);
        body->Disable();
        return body;
    }

    std::unique_ptr<gametest::CollisionRig> rig;
    std::vector<std::unique_ptr<dcPhysicsBox>> statics;
};

// The radius squared grows by the growth each second of physics steps; the
// step that would take it past the end radius ends the explosion at the end
// radius: a wreck's explosion after 60 steps (0.8 s), a missile's after 90.
TEST_F(ExplosionTest, ItGrowsWithThePhysicsStepsUntilItsEndRadius)
{
    struct Case {
        const char* spawner;
        float start, end, growth;
        int32_t steps;
    };
    const Case cases[] = {{"wreck", 5.0f, 200.0f, 50000.0f, 60}, {"missile", 5.0f, 300.0f, 75000.0f, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spawner);
        dcExplosion* e = Blast({0.0f, 10.0f, 0.0f}, c.start, c.end, c.growth);
        ASSERT_NE(e, nullptr);
        EXPECT_FLOAT_EQ(e->GetRadius(), c.start);
        EXPECT_EQ(e->dcPhysicsStepListener::GetWorld(), &Physics());
        EXPECT_TRUE(Listed(e));
        int32_t steps = 0;
        while (dcExplosion::LiveCount() > 0 && steps < 1000) {
            Physics().Step(kStepTime);
            ++steps;
            if (steps == 30) {
                EXPECT_NEAR(e->GetRadius(), std::sqrt(c.start * c.start + 30.0f * kStepTime * c.growth), 1e-2f);
            }
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_NEAR(static_cast<float>(steps) * kStepTime, (c.end * c.end - c.start * c.start) / c.growth, kStepTime);
        EXPECT_FLOAT_EQ(e->GetRadius(), c.end) << "held at the end radius in its last step";
        EXPECT_FALSE(Listed(e));
        EXPECT_EQ(e->dcPhysicsStepListener::GetWorld(), nullptr);
        EXPECT_EQ(e->dcPhysicsGeom::GetWorld(), nullptr) << "out of the physics world";
        EXPECT_FALSE(e->IsTouching());
        Physics().Step(kStepTime);
        EXPECT_EQ(Physics().GetStats().stepListeners, 0);
    }
}

TEST_F(ExplosionTest, WithoutGrowthItLastsUntilReleaseAll)
{
    dcExplosion* e = Blast({0.0f, 0.0f, 0.0f}, 5.0f, 200.0f, 0.0f);
    for (int32_t i = 0; i < 75 * 20; ++i)
        Physics().Step(kStepTime);
    EXPECT_EQ(dcExplosion::Active(), (std::vector<dcExplosion*>{e}));
    EXPECT_FLOAT_EQ(e->GetRadius(), 5.0f);
    dcExplosion::ReleaseAll();
    EXPECT_EQ(dcExplosion::LiveCount(), 0);
    EXPECT_FALSE(Listed(e));
    dcExplosion::Release(e); // not running: nothing happens
    EXPECT_EQ(dcExplosion::LiveCount(), 0);
}

// An explosion that ends gives itself back at the end of the free list,
// behind those already there; the next spawns take from the front.
TEST_F(ExplosionTest, EndedOnesGoToTheEndOfTheFreeList)
{
    const int32_t pooled = dcExplosion::PooledCount();
    dcExplosion* brief = Blast({0.0f, 0.0f, 0.0f}, 5.0f, 6.0f, 75.0f * 12.0f);
    dcExplosion* lasting = Blast({0.0f, 0.0f, 0.0f}, 5.0f, 200.0f, 0.0f);
    ASSERT_TRUE(brief && lasting && brief != lasting);
    EXPECT_EQ(dcExplosion::Active(), (std::vector<dcExplosion*>{brief, lasting}));
    EXPECT_EQ(dcExplosion::PooledCount(), std::max(pooled - 2, 0));
    const int32_t before = dcExplosion::PooledCount();
    Physics().Step(kStepTime);
    EXPECT_EQ(dcExplosion::Active(), (std::vector<dcExplosion*>{lasting}));
    EXPECT_EQ(dcExplosion::PooledCount(), before + 1);
    dcExplosion::ReleaseAll();
    std::vector<dcExplosion*> taken;
    for (int32_t i = 0; i < before + 2; ++i)
        taken.push_back(Blast({0.0f, 0.0f, 0.0f}, 5.0f, 200.0f, 0.0f));
    EXPECT_EQ(taken[static_cast<size_t>(before)], brief);
    EXPECT_EQ(taken.back(), lasting);
    EXPECT_EQ(dcExplosion::PooledCount(), 0);
}

TEST_F(ExplosionTest, ASpawnSetsUpTheSphereAndThrowsDebris)
{
    ASSERT_TRUE(dir.Write("Models\\Debris1.dcm", fixtures::WriteDcm(fixtures::MakeBoxModel(1.0f))));
    Culprit culprit(Scene());
    const dcVector3 at = {30.0f, 4.0f, -7.0f};
    dcExplosion* e = dcExplosion::SpawnWithFactor(&culprit.weapon, at, 5.0f, 200.0f, 50000.0f, 0.5f, false, dcString());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetOwnerGeometry(), &culprit.weapon);
    EXPECT_FLOAT_EQ(e->GetStartRadius(), 5.0f);
    EXPECT_FLOAT_EQ(e->GetEndRadius(), 200.0f);
    EXPECT_FLOAT_EQ(e->GetGrowth(), 50000.0f);
    EXPECT_FLOAT_EQ(e->GetDamageFactor(), 0.5f);
    EXPECT_GE(e->GetYaw(), 0.0f);
    EXPECT_LE(e->GetYaw(), 5.0f);
    const dcVector3 p = e->GetPosition();
    EXPECT_TRUE(p.x == at.x && p.y == at.y && p.z == at.z);
    EXPECT_EQ(e->GetCategoryBits(), 64u);
    EXPECT_EQ(e->GetCollideBits(), 4u);
    EXPECT_EQ(e->dcPhysicsGeom::GetFlags(), static_cast<uint32_t>(dcPhysicsGeom::kHearsAll));
    EXPECT_EQ(e->GetOwner(), nullptr) << "the sphere itself belongs to nobody";
    ASSERT_EQ(e->GetCollisionHandler(), e);
    EXPECT_EQ(static_cast<dcCollisionHandler*>(e)->GetFlags(),
              static_cast<uint32_t>(dcCollisionHandler::kCull | dcCollisionHandler::kForceListener));
    ASSERT_NE(e->GetMaterial(), nullptr);
    EXPECT_EQ(e->GetMaterial()->mu, 0.0f);
    EXPECT_FLOAT_EQ(e->GetMaterial()->softERP, 0.1f);
    EXPECT_FLOAT_EQ(e->GetMaterial()->softCFM, 0.01f);
    EXPECT_TRUE(e->IsTouching());
    EXPECT_EQ(e->dcPhysicsGeom::GetWorld(), &Physics());
    // A spawn without the factor has the factor 1 again.
    dcExplosion::Release(e);
    EXPECT_FLOAT_EQ(Blast(at, 5.0f, 200.0f, 0.0f)->GetDamageFactor(), 1.0f);

    // Each threw a shower at its position.
    ASSERT_EQ(dcDebris::LiveCount(), 2);
    for (dcDebris* shower : dcDebris::Active()) {
        EXPECT_GE(shower->Pieces().size(), 12u);
        EXPECT_LE(shower->Pieces().size(), 22u);
        const dcVector3 q = shower->Pieces().front().position;
        EXPECT_TRUE(q.x == at.x && q.y == at.y && q.z == at.z);
        EXPECT_NEAR(shower->Pieces().front().velocity.Length(), 100.0f, 1e-3f);
        EXPECT_FLOAT_EQ(shower->Pieces().front().life, 7.0f);
    }

    // Without a game layer there is no world to explode in.
    dcExplosion::ReleaseAll();
    game.reset();
    EXPECT_EQ(Blast(at, 5.0f, 200.0f, 0.0f), nullptr);
    EXPECT_EQ(dcExplosion::LiveCount(), 0);
}

// Through a real collision pass on a ground: a bodiless owner takes touch
// damage in every pass while the sphere overlaps it (step time x factor x
// 100 at once, with the cause as source); a geometry without an owner is
// never damaged.
TEST_F(ExplosionTest, AGeometryWithoutABodyTakesTouchDamageEveryPassWhileItOverlaps)
{
    MakeGround();
    Culprit culprit(Scene());
    ExplosionVictim victim;
    Scene()->Add(&victim);
    dcPhysicsBox* prop = StaticBox({0.0f, 5.0f, 0.0f}, &victim);
    StaticBox({3.0f, 5.0f, 0.0f}, nullptr);
    dcExplosion* e = dcExplosion::SpawnWithFactor(&culprit.weapon, {6.0f, 5.0f, 0.0f}, 3.0f, 100.0f, 0.0f, 2.0f, false,
                                                  dcString());
    rig->Simulate(); // the first pass knows no step time yet
    for (int32_t pass = 0; pass < 5; ++pass) {
        victim.taken.clear();
        rig->Simulate();
        ASSERT_EQ(victim.taken.size(), 1u) << "once per pass";
        const dcDamageMessage& d = victim.taken[0];
        EXPECT_EQ(d.source, &culprit.entity);
        EXPECT_EQ(d.geometry, nullptr);
        EXPECT_FLOAT_EQ(d.amount, kStepTime * 2.0f * 100.0f);
        EXPECT_EQ(d.damageClass, dcDamageMessage::kExplosion);
        EXPECT_EQ(d.cause, dcDamageMessage::kCauseExplosionTouch);
    }
    EXPECT_TRUE(culprit.entity.taken.empty());
    // Out of the sphere, no more.
    prop->SetPosition({50.0f, 5.0f, 0.0f});
    victim.taken.clear();
    for (int32_t pass = 0; pass < 3; ++pass)
        rig->Simulate();
    EXPECT_TRUE(victim.taken.empty());
    // Nor from an explosion with no cause: the source is none.
    e->SetPosition({50.0f, 5.0f, 0.0f});
    dcExplosion::Release(e);
    Blast({50.0f, 5.0f, 0.0f}, 3.0f, 100.0f, 0.0f);
    rig->Simulate();
    ASSERT_EQ(victim.taken.size(), 1u);
    EXPECT_EQ(victim.taken[0].source, nullptr);
    EXPECT_FLOAT_EQ(victim.taken[0].amount, kStepTime * 100.0f);
}

// A body is woken and pushed; its owner takes push damage for each contact
// joint, from the force the joint put on it: |force|^2 x factor x step time
// x 5e-8. A body whose geometry has no owner is woken and pushed all the
// same, and nobody is damaged for it.
TEST_F(ExplosionTest, ABodyTakesPushDamageThroughItsContactJoints)
{
    MakeGround();
    Culprit culprit(Scene());
    ExplosionVictim victim;
    Scene()->Add(&victim);
    dcPhysicsBody* box = RestingBox({0.0f, 5.0f, 0.0f}, &victim);
    dcPhysicsBody* loose = RestingBox({0.0f, 5.0f, 60.0f}, nullptr);
    dcExplosion::SpawnWithFactor(&culprit.weapon, {9.0f, 5.0f, 0.0f}, 6.0f, 100.0f, 0.0f, 3.0f, false, dcString());
    dcExplosion::SpawnWithFactor(&culprit.weapon, {9.0f, 5.0f, 60.0f}, 6.0f, 100.0f, 0.0f, 3.0f, false, dcString());
    for (int32_t step = 0; step < 3; ++step) {
        victim.taken.clear();
        victim.forces.clear();
        rig->Simulate();
        EXPECT_TRUE(box->IsEnabled()) << "woken";
        // The victim hears the forces of every contact of its box: those
        // with the ground and those with the sphere, which are damage.
        std::vector<float> expected;
        for (const dcVector3& f : victim.forces) {
            const float amount = f.LengthSq() * 3.0f * kStepTime * 5e-8f;
            if (std::fabs(f.x) > 1e-3f)
                expected.push_back(amount);
        }
        ASSERT_FALSE(victim.taken.empty());
        for (const dcDamageMessage& d : victim.taken) {
            EXPECT_EQ(d.source, &culprit.entity);
            EXPECT_EQ(d.geometry, nullptr);
            EXPECT_EQ(d.damageClass, dcDamageMessage::kExplosion);
            EXPECT_EQ(d.cause, dcDamageMessage::kCauseExplosionPush);
            EXPECT_GT(d.amount, 0.0f);
            const bool matched = std::any_of(expected.begin(), expected.end(),
                                             [&](float a) { return std::fabs(a - d.amount) <= 1e-4f * a; });
            EXPECT_TRUE(matched) << d.amount;
        }
    }
    EXPECT_LT(box->GetLinearVel().x, -1.0f) << "pushed away from the blast";
    EXPECT_TRUE(loose->IsEnabled());
    EXPECT_LT(loose->GetLinearVel().x, -1.0f);
    EXPECT_TRUE(culprit.entity.taken.empty());
}

// Bodies with body flag 0 (frozen) or 1 (immovable), trams among them, are
// never woken, pushed or damaged.
TEST_F(ExplosionTest, FrozenAndImmovableBodiesAreLeftAlone)
{
    MakeGround();
    for (uint32_t flag : {static_cast<uint32_t>(dcPhysicsBody::kFrozen), static_cast<uint32_t>(dcPhysicsBody::kImmovable)}) {
        SCOPED_TRACE(flag);
        ExplosionVictim victim;
        Scene()->Add(&victim);
        dcPhysicsBody* box = RestingBox({0.0f, 5.0f, 0.0f}, &victim);
        box->SetFlags(box->GetFlags() | flag);
        const dcVector3 rest = box->GetPosition();
        Blast({7.0f, 5.0f, 0.0f}, 6.0f, 100.0f, 0.0f);
        for (int32_t step = 0; step < 5; ++step)
            rig->Simulate();
        EXPECT_FALSE(box->IsEnabled());
        EXPECT_TRUE(victim.taken.empty());
        EXPECT_EQ(box->GetPosition().x, rest.x);
        dcExplosion::ReleaseAll();
        box->SetGeom(nullptr);
        rig->boxes.clear();
        rig->geometries.clear();
        Scene()->Remove(&victim);
    }
}

// Only twenty explosions touch anything at once: the twenty-first grows but
// deals no damage and pushes nothing, even after others end; one spawned
// while fewer run touches again.
TEST_F(ExplosionTest, TheTwentyFirstDealsNoDamageAndPushesNothing)
{
    MakeGround();
    ExplosionVictim prop, car;
    Scene()->Add(&prop);
    Scene()->Add(&car);
    StaticBox({0.0f, 5.0f, 0.0f}, &prop);
    dcPhysicsBody* box = RestingBox({0.0f, 5.0f, 20.0f}, &car);
    std::vector<dcExplosion*> far;
    for (int32_t i = 0; i < dcExplosion::kMaxTouching; ++i)
        far.push_back(Blast({300.0f, 5.0f, 10.0f * static_cast<float>(i)}, 3.0f, 100.0f, 0.0f));
    for (dcExplosion* e : far)
        EXPECT_TRUE(e->IsTouching());
    dcExplosion* late = Blast({0.0f, 5.0f, 10.0f}, 15.0f, 100.0f, 0.0f);
    EXPECT_FALSE(late->IsTouching());
    EXPECT_EQ(late->dcPhysicsGeom::GetWorld(), nullptr);
    for (int32_t step = 0; step < 3; ++step)
        rig->Simulate();
    dcExplosion::Release(far[0]);
    for (int32_t step = 0; step < 3; ++step)
        rig->Simulate();
    EXPECT_TRUE(prop.taken.empty());
    EXPECT_TRUE(car.taken.empty());
    EXPECT_FALSE(box->IsEnabled()) << "not even woken";
    EXPECT_TRUE(Listed(late)) << "it still draws";

    // With nineteen running, the next one touches.
    dcExplosion::Release(far[1]);
    ASSERT_EQ(dcExplosion::LiveCount(), 19);
    EXPECT_TRUE(Blast({0.0f, 5.0f, 10.0f}, 15.0f, 100.0f, 0.0f)->IsTouching());
    rig->Simulate();
    rig->Simulate();
    EXPECT_FALSE(prop.taken.empty());
    EXPECT_FALSE(car.taken.empty());
}

// The entity that caused an explosion may go while it burns (a player who
// leaves, a car taken away), its geometry with it: the damage then names no
// source, and nothing reaches for the geometry.
TEST_F(ExplosionTest, ACauseThatHasGoneIsNoSource)
{
    MakeGround();
    ExplosionVictim victim;
    Scene()->Add(&victim);
    StaticBox({0.0f, 5.0f, 0.0f}, &victim);
    auto culprit = std::make_unique<Culprit>(Scene());
    Blast({6.0f, 5.0f, 0.0f}, 3.0f, 100.0f, 0.0f, &culprit->weapon);
    rig->Simulate();
    ASSERT_EQ(victim.taken.size(), 1u);
    EXPECT_EQ(victim.taken[0].source, &culprit->entity);
    culprit.reset(); // the geometry, then the entity
    victim.taken.clear();
    rig->Simulate();
    ASSERT_EQ(victim.taken.size(), 1u);
    EXPECT_EQ(victim.taken[0].source, nullptr);
}

class ExplosionSound : public ExplosionTest {
protected:
    void SetUp() override
    {
        ExplosionTest::SetUp();
        audio = gametest::StartHeardAudio();
        dcGetSoundEffectsGroup()->SetVolume(0.5f);
    }
    void TearDown() override
    {
        ExplosionTest::TearDown();
        dcGetSoundEffectsGroup()->SetVolume(1.0f);
        dcGetEngine()->Shutdown(); // deletes the device
    }
    gametest::HeardAudio* audio = nullptr;
};

// The sound plays where it explodes, heard fully within 2500 units and not
// beyond 10000, at the game sounds' volume: the name given, else one of the
// "Audio\Explosion*.WAV" files; nothing without the sound flag.
TEST_F(ExplosionSound, ItPlaysTheNamedSoundOrARandomExplosionSound)
{
    const std::string wav = fixtures::MakeWav16(std::vector<int16_t>(2205, 1000), 1, 22050);
    for (const char* name : {"Explosion1.WAV", "Explosion2.WAV", "Missile_Explosion1.WAV", "Grenade.WAV"})
        ASSERT_TRUE(dir.Write(std::string("Audio\\") + name, wav));
    const dcVector3 at = {100.0f, 2.0f, -40.0f};
    dcExplosion* e = dcExplosion::Spawn(nullptr, at, 5.0f, 200.0f, 50000.0f, true, S("Grenade.WAV"));
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(dcExplosion::SoundNames().size(), 2u);
    EXPECT_STREQ(dcExplosion::SoundNames()[0].c_str(), "Explosion1.WAV");
    EXPECT_STREQ(dcExplosion::SoundNames()[1].c_str(), "Explosion2.WAV");
    ASSERT_EQ(audio->heard.size(), 1u);
    const gametest::HeardAudio::Heard& h = audio->heard[0];
    EXPECT_EQ(h.name, "GRENADE.WAV");
    EXPECT_TRUE(h.position.x == at.x && h.position.y == at.y && h.position.z == at.z);
    EXPECT_EQ(h.nearDistance, 2500.0f);
    EXPECT_EQ(h.farDistance, 10000.0f);
    EXPECT_FLOAT_EQ(h.volume, 0.5f);

    // Without a name, a random one of the list: both are heard in time.
    std::vector<std::string> names;
    for (int32_t i = 0; i < 40; ++i) {
        ASSERT_NE(dcExplosion::Spawn(nullptr, at, 5.0f, 200.0f, 50000.0f, true, dcString()), nullptr);
        names.push_back(audio->heard.back().name);
    }
    EXPECT_EQ(audio->heard.size(), 41u);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"EXPLOSION1.WAV", "EXPLOSION2.WAV"}));

    // The flag off: chosen all the same, nothing played.
    e = dcExplosion::Spawn(nullptr, at, 5.0f, 200.0f, 50000.0f, false, dcString());
    EXPECT_EQ(audio->heard.size(), 41u);
    EXPECT_EQ(std::string(e->GetSoundName().c_str()).rfind("Explosion", 0), 0u);
}

TEST_F(ExplosionSound, WithoutExplosionSoundsItFallsBackToExplosionWav)
{
    dcExplosion* e = dcExplosion::Spawn(nullptr, {0.0f, 0.0f, 0.0f}, 5.0f, 200.0f, 50000.0f, true, dcString());
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(dcExplosion::SoundNames().empty());
    EXPECT_STREQ(e->GetSoundName().c_str(), "Explosion.WAV");
    EXPECT_TRUE(audio->heard.empty()) << "no such file: nothing to hear";
}

// The shells drawn with a shader that paints white at "AlphaFader", blended
// over black: so the brighter a pixel, the more opaque the drawing there.
const char kShellVertex[] = R"(
float4x4 World;
float4x4 View;
float4x4 Proj;
float AlphaFader;
struct Out { float4 pos : POSITION; float4 colour : COLOR0; };
Out main(float4 pos : POSITION)
{
    Out o;
    o.pos = mul(mul(mul(pos, World), View), Proj);
    o.colour = float4(1.0, 1.0, 1.0, AlphaFader);
    return o;
}
)";

const char kShellPixel[] = R"(
float4 main(float4 colour : COLOR0) : COLOR
{
    return colour;
}
)";

class ExplosionPixels : public ExplosionTest {
protected:
    ExplosionPixels() : ExplosionTest(true) {}
    void SetUp() override
    {
        ExplosionTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dcMeshData::SetVideo(video.get());
        ASSERT_TRUE(dir.Write("Shaders\\Shell.VSH", kShellVertex));
        ASSERT_TRUE(dir.Write("Shaders\\Shell.PSH", kShellPixel));
        // Drawn while the world holds pass 0, over what is there.
        ASSERT_TRUE(dir.Write("Shaders\\Shell.DCS",
                              fixtures::WriteDcs(fixtures::MakeDcs("Default", "Shell.VSH", "Shell.PSH", 0,
                                                                   {{"Culling", "None"},
                                                                    {"ZWrite", "0"},
                                                                    {"AlphaBlend", "1"},
                                                                    {"SrcBlend", "SrcAlpha"},
                                                                    {"DestBlend", "InvSrcAlpha"}}))));
        fixtures::DcmModel shell = fixtures::MakeSphereModel(12, 24, 1.0f);
        shell.materials[0].shader = "Shell.DCS";
        shell.materials[0].params.clear();
        ASSERT_TRUE(dir.Write("Models\\Explosion.DCM", fixtures::WriteDcm(shell)));
    }

    std::vector<uint32_t> Shot(dcExplosion* e)
    {
        BeginFrame();
        Render().SetShaderConstants(&camera);
        e->Render(&camera);
        return EndFrame();
    }

    static int32_t Level(uint32_t pixel) { return static_cast<int32_t>(pixel & 0xFF); }
};

TEST_F(ExplosionPixels, NineShellsMostOpaqueInTheMiddleFadingAsTheRadiusGrows)
{
    // Twenty units in front of the camera, radius 4 of 10 (the outermost
    // shell reaches 4 x 1.41), growing to radius 8 in ten steps.
    const dcVector3 at = {0.0f, 0.0f, -10.0f};
    dcExplosion* e = Blast(at, 4.0f, 10.0f, (64.0f - 16.0f) / (10.0f * kStepTime));
    ASSERT_NE(e, nullptr);
    std::vector<uint32_t> shot = Shot(e);
    EXPECT_EQ(drawCalls, 9) << "nine shells";
    const int32_t middle = Level(At(shot, at));
    const int32_t inner = Level(At(shot, at + dcVector3{2.0f, 0.0f, 0.0f}));
    const int32_t rim = Level(At(shot, at + dcVector3{4.8f, 0.0f, 0.0f}));
    const int32_t outside = Level(At(shot, at + dcVector3{7.0f, 0.0f, 0.0f}));
    EXPECT_GT(middle, inner);
    EXPECT_GT(inner, rim);
    EXPECT_GT(rim, 0) << "the outermost shell reaches beyond the radius";
    EXPECT_EQ(outside, 0);
    // The fade: (1 - 4/10)^0.5; the outermost shell alone at its tenth,
    // drawn twice (front and back) over black.
    const float fade = std::sqrt(0.6f);
    const float a = 0.1f * fade;
    EXPECT_NEAR(static_cast<float>(rim), 255.0f * (1.0f - (1.0f - a) * (1.0f - a)), 3.0f);

    for (int32_t step = 0; step < 10; ++step)
        Physics().Step(kStepTime);
    ASSERT_NEAR(e->GetRadius(), 8.0f, 0.01f);
    shot = Shot(e);
    const int32_t laterMiddle = Level(At(shot, at));
    EXPECT_LT(laterMiddle, middle) << "fainter as it nears its end";
    EXPECT_GT(laterMiddle, 0);
    EXPECT_GT(Level(At(shot, at + dcVector3{7.0f, 0.0f, 0.0f})), 0) << "and larger";
}

} // namespace
