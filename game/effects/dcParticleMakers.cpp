/*
 * Sets each kind of particle's starting size, life and spin, and runs the makers that create, age
 * and draw them. An update message goes through OnTick to Tick, which ages the active particles by
 * the maker's own Age; a render message goes through OnRender to Render, which builds vertices in
 * pass 1 and draws them in each pass. Derived constructors add shaders to the base's renderer in
 * the order that a particle's shaderIndex counts. A maker built without a world has no texture,
 * shaders or gravity.
 */
#include "game/effects/dcParticleMakers.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcMathUtil.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "game/particles/dcDecal.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;

// The whole texture on one square quad of the given half size around the
// centre.
dcParticleQuad Square(float half)
{
    // Texture corners first, then offset and size. BuildVertices doubles offsets and sizes, so
    // Square(2.5f) is drawn from -5 to 5, 10 units wide.
    return {0.0f, 0.0f, 1.0f, 1.0f, -half, -half, 2.0f * half, 2.0f * half};
}

// A life divisor of 2, 3 or 4 and a spin of -10..9 radians a second, from
// the C library's generator.
uint8_t RandomDivisor()
{
    return static_cast<uint8_t>(std::rand() % 3 + 2);
}

int8_t RandomSpin()
{
    return static_cast<int8_t>(std::rand() % 20 - 10);
}

// The decal renderer keeps the sets it is given for as long as it lives and
// has no way to let one go, so a set handed to it must outlive it: the
// blood splat sets are kept for the run and emptied when their maker goes.
std::vector<std::unique_ptr<dcDecalSet>>& RetiredSplatSets()
{
    // Held by pointer so that a set's address stays the same when the vector grows: the maker and
    // the decal renderer go on using that address.
    static std::vector<std::unique_ptr<dcDecalSet>> sets;
    return sets;
}

} // namespace

void dcBloodParticle::Reset()
{
    dcParticle::Reset();
    quads.assign(1, Square(2.5f));
    life = 1.0f;
}

void dcSparkParticle::Reset()
{
    dcParticle::Reset();
    // s is the full width, not the half that Square takes: 0.5 gives a quad from -0.25 to 0.25,
    // drawn from -0.5 to 0.5.
    const float s = dcRandomFloat(0.25f, 0.75f);
    quads.assign(1, {0.0f, 0.0f, 1.0f, 1.0f, -s / 2.0f, -s / 2.0f, s, s});
    life = 1.0f;
}

void dcFireParticle::Reset()
{
    dcParticle::Reset();
    // Alpha lost per second: 0.75, 0.5 or 0.375 for divisors 2, 3 and 4, so a flame that starts at
    // alpha 1 lasts about 1.3, 2 or 2.7 seconds.
    fadeRate = 1.5f / static_cast<float>(RandomDivisor());
    spin = RandomSpin();
    angle = dcRandomFloat(0.0f, kTurn);
    quads.assign(1, Square(5.0f));
}

// Drawn once per object and left alone by Reset, so values written over them later, as the steamer
// does, outlast a reset too.
dcSmokeParticle::dcSmokeParticle() : lifeDivisor(RandomDivisor()), spin(RandomSpin())
{
}

void dcSmokeParticle::Reset()
{
    dcParticle::Reset();
    quads.assign(1, Square(5.0f));
}

// ------------------------------------------------------------------ makers

DC_DEFINE_ENTITY(dcParticleMaker, dcEntity)

dcParticleMaker::dcParticleMaker(int32_t capacity, dcWorld* world, const char* texture)
    : dcParticleEmitter(capacity), m_renderer(world ? world->GetVideo() : nullptr, kRendererQuads)
{
    DC_MESSAGE(dcMsgUpdate, OnTick);
    DC_MESSAGE(dcMsgRender, OnRender);
    if (!world)
        return;
    m_renderer.SetParent(world);
    if (Video* video = world->GetVideo())
        m_texture.reset(video->GetTexture(dcString::FromChars(texture)));
}

dcParticleMaker::~dcParticleMaker() = default;

void dcParticleMaker::UseWorldGravity(dcWorld* world)
{
    if (world)
        SetAcceleration(world->GetPhysicsWorld().GetGravity());
}

dcParticle* dcParticleMaker::Textured(dcParticle* particle)
{
    particle->Reset();
    particle->texture = m_texture.get();
    return particle;
}

void dcParticleMaker::Tick(float dt)
{
    Update(dt);
    KillWhere([&](dcParticle& p) { return Age(p, dt); });
}

void dcParticleMaker::Render(const dcRenderParams& params)
{
    // Later passes draw the batches that pass 1 left, so pass 1 has to come first in a frame. A
    // particle spawned after it shows from the next build.
    if (params.pass == 1)
        m_renderer.RenderEmitter(params.camera, *this);
    m_renderer.DrawBatches(params);
}

bool dcParticleMaker::OnTick(void* payload, int32_t size, int32_t)
{
    // The payload is untyped, so its size is checked before it is read as a float.
    if (!payload || size < static_cast<int32_t>(sizeof(float)))
        return false;
    Tick(*static_cast<const float*>(payload));
    return true;
}

bool dcParticleMaker::OnRender(void* payload, int32_t size, int32_t)
{
    if (!payload || size < static_cast<int32_t>(sizeof(dcRenderParams)))
        return false;
    Render(*static_cast<const dcRenderParams*>(payload));
    return true;
}

// ------------------------------------------------------------------- blood

DC_DEFINE_ENTITY(BloodMaker, dcParticleMaker)

BloodMaker::BloodMaker(dcWorld* world) : dcParticleMaker(2000, world, "Blood.DCT")
{
    GetRenderer().AddShader("dcParticle_Mod.DCS");
    UseWorldGravity(world);
    dcDecalService* decals = world ? world->GetDecalRenderer() : nullptr;
    Video* video = world ? world->GetVideo() : nullptr;
    // Without a decal renderer or a device m_splats stays null, which the destructor tests for.
    if (!decals || !video)
        return;
    RetiredSplatSets().push_back(std::make_unique<dcDecalSet>());
    m_splats = RetiredSplatSets().back().get();
    m_splatTexture.reset(video->GetTexture(dcString::FromChars("BloodSplat.DCT")));
    m_splats->texture = m_splatTexture.get();
    m_splats->shader = decals->LoadShader(dcString::FromChars("dcDecal_Mod.DCS"));
    decals->AddDecalSet(m_splats);
}

BloodMaker::~BloodMaker()
{
    // The set stays with the decal renderer, drawing nothing.
    if (m_splats) {
        // m_splatTexture frees the texture once this body ends, while the set lives on in
        // RetiredSplatSets, so its pointer must be cleared here.
        m_splats->texture = nullptr;
        m_splats->shader = nullptr;
        m_splats->submitted.clear();
    }
}

dcParticle* BloodMaker::CreateParticle()
{
    return Textured(new dcBloodParticle);
}

bool BloodMaker::Age(dcParticle& particle, float dt)
{
    auto& p = static_cast<dcBloodParticle&>(particle);
    // Alpha is not touched: blood does not fade here but goes at once when its second is up.
    p.life -= dt;
    return p.life > 0.0f;
}

// -------------------------------------------------------------------- fire

DC_DEFINE_ENTITY(FireMaker, dcParticleMaker)

FireMaker::FireMaker(dcWorld* world) : dcParticleMaker(500, world, "Fire.DCT")
{
    GetRenderer().AddShader("dcParticle_Add.DCS");
}

dcParticle* FireMaker::CreateParticle()
{
    return Textured(new dcFireParticle);
}

bool FireMaker::Age(dcParticle& particle, float dt)
{
    auto& p = static_cast<dcFireParticle&>(particle);
    // The clamp lets alpha land exactly on 0, the value that ends the flame, however long the
    // step.
    p.colour[3] = std::max(0.0f, p.colour[3] - p.fadeRate * dt);
    p.angle += static_cast<float>(p.spin) * dt;
    return p.colour[3] > 0.0f;
}

// ------------------------------------------------------------------- smoke

DC_DEFINE_ENTITY(SmokeMaker, dcParticleMaker)

SmokeMaker::SmokeMaker(dcWorld* world, const dcString& textureName)
    : dcParticleMaker(500, world, textureName.c_str())
{
    // The order matters: the list positions are the shaderIndex values, and the steamer asks for
    // the second with 1.
    GetRenderer().AddShader("dcParticle_Mod.DCS");
    GetRenderer().AddShader("dcParticle_Add.DCS");
}

dcParticle* SmokeMaker::CreateParticle()
{
    auto* p = static_cast<dcSmokeParticle*>(Textured(new dcSmokeParticle));
    // Only a new puff starts turned; a reused one starts at angle 0.
    p->angle = dcRandomFloat(0.0f, kTurn);
    return p;
}

bool SmokeMaker::Age(dcParticle& particle, float dt)
{
    auto& p = static_cast<dcSmokeParticle&>(particle);
    // From alpha 1, the steady fade with divisor 3 loses 1 a second and ends after about 0.99
    // seconds. The slow fade ignores the divisor and takes about 15 seconds to fall to kGone; its
    // min keeps a very long step from taking more than is left.
    float& alpha = p.colour[3];
    // The slow fade takes a share of what is left and so never reaches 0
    // by itself: the threshold ends it.
    if (slowFade)
        alpha -= alpha * std::min(1.0f, 0.3f * dt);
    else
        alpha -= 3.0f * dt / static_cast<float>(std::max<uint8_t>(p.lifeDivisor, 1));
    p.angle += static_cast<float>(p.spin) * dt;
    return alpha > kGone;
}

// ------------------------------------------------------------------ sparks

DC_DEFINE_ENTITY(SparkMaker, dcParticleMaker)

SparkMaker::SparkMaker(dcWorld* world, const dcString& textureName, int32_t variant)
    : dcParticleMaker(5000, world, textureName.c_str()), variant(variant)
{
    GetRenderer().AddShader("dcParticle_Add.DCS");
    UseWorldGravity(world);
}

dcParticle* SparkMaker::CreateParticle()
{
    return Textured(new dcSparkParticle);
}

bool SparkMaker::Age(dcParticle& particle, float dt)
{
    auto& p = static_cast<dcSparkParticle&>(particle);
    p.life -= dt;
    // The square dims a spark fast at first and slowly at the end: half a second in, alpha is
    // 0.25. It overwrites whatever alpha was set at the spawn.
    p.colour[3] = p.life * p.life;
    return p.life > 0.0f;
}
