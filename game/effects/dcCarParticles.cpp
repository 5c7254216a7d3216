/*
 * Connects the cars' effect hooks to particle emitters: smoke, fire, sparks and light halos.
 * dcInstallCarParticles stores the emitters in g_makers and fills the car services with the
 * functions above it, leaving a hook null when its emitter is missing. The cars then call those
 * hooks, which take particles from the stored emitters and set their position, motion and look.
 * The emitters are not owned here, so they must outlive their use through the hooks.
 */
#include "game/effects/dcCarParticles.h"

#include "engine/core/dcMathUtil.h"
#include "engine/physics/dcPhysicsGeom.h"
#include "engine/physics/dcPhysicsMessages.h"
#include "game/vehicles/dcCar.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
#include <cmath>

namespace {

dcCarParticleMakers g_makers;

float R(float a, float b)
{
    return dcRandomFloat(a, b);
}

// The makers recycle their oldest particle rather than grow: a car burns
// for as long as it likes.
dcParticle* Take(dcParticleEmitter* maker)
{
    // Null for a missing emitter or when Spawn yields nothing; the loops that call this stop at
    // the first null.
    return maker ? maker->Spawn(dcParticleEmitter::kRecycleOldest) : nullptr;
}

// A burst around the chassis: offsets and velocities within +-12.5 across,
// 0..25 up.
void Burst(dcCar& car, int32_t count, float alpha, uint16_t shader)
{
    const dcVector3 at = car.GetPosition();
    for (int32_t i = 0; i < count; ++i) {
        dcParticle* p = Take(g_makers.smoke);
        if (!p)
            return;
        p->position = at + dcVector3{R(-12.5f, 12.5f), R(0.0f, 25.0f), R(-12.5f, 12.5f)};
        p->velocity = {R(-12.5f, 12.5f), R(0.0f, 25.0f), R(-12.5f, 12.5f)};
        p->colour[3] = alpha;
        p->shaderIndex = shader;
    }
}

// Rising from the engine point, drifting to the side.
void FromEngine(dcParticleEmitter* maker, const dcVector3& point, int32_t count, float grey, uint16_t shader)
{
    for (int32_t i = 0; i < count; ++i) {
        dcParticle* p = Take(maker);
        if (!p)
            return;
        p->position = point + dcVector3{R(-0.5f, 0.5f), R(0.0f, 1.0f), R(-0.5f, 0.5f)};
        p->velocity = {50.0f * R(0.0f, 1.0f), 20.0f + 30.0f * R(0.0f, 1.0f), R(-5.0f, 5.0f)};
        p->colour[0] = p->colour[1] = p->colour[2] = grey;
        p->colour[3] = 1.0f;
        p->shaderIndex = shader;
    }
}

void DamagePuff(dcCar& car)
{
    Burst(car, 32, 0.5f, 0);
}

void HitSmoke(dcCar& car, float amount)
{
    // Guards the division below.
    if (car.maxHealth <= 0.0f)
        return;
    // Damage of 10 on a maximum of 100 gives a share of 5 and so 20 particles; the limits keep
    // every hit between 1 and 40.
    const float share = std::clamp(amount / car.maxHealth * 50.0f, 0.25f, 10.0f);
    Burst(car, static_cast<int32_t>(share * 4.0f), 0.25f, 1);
}

void ContactSparks(dcCar& car, const dcContactMessage& contact)
{
    // Only for a driven car scraping along something that is not a
    // pedestrian-class geometry.
    if (!car.driver)
        return;
    const dcVector3 v = car.GetLinearVelocity();
    const int32_t kmh = static_cast<int32_t>(std::sqrt(dcVec3Dot(v, v)) * 0.36f);
    if (kmh <= 30 || (contact.other && (contact.other->GetCategoryBits() & 0x1000u) != 0))
        return;
    // A speed of 200 counts as 72 and gives 7 sparks. Slower contacts above the threshold still
    // get 4, and very fast ones stop at 25.
    const int32_t count = std::clamp(kmh / 10, 4, 25);
    for (int32_t i = 0; i < count; ++i) {
        dcParticle* p = Take(g_makers.sparks);
        if (!p)
            return;
        // Starting off the contact point along its normal, with some scatter, spreads the sparks
        // out from the surface.
        p->position = contact.position + (contact.normal + dcVector3{R(-0.5f, 0.5f), R(-0.5f, 0.5f), R(-0.5f, 0.5f)}) * 2.0f;
        p->velocity = dcVector3{R(-0.5f, 0.5f), R(-0.5f, 0.5f), R(-0.5f, 0.5f)} * 150.0f;
    }
}

void EngineSmoke(dcCar&, const dcVector3& point, int32_t count, bool dark, int32_t shader)
{
    FromEngine(g_makers.smoke, point, count, dark ? 0.0f : 1.0f, static_cast<uint16_t>(shader));
}

void EngineFire(dcCar&, const dcVector3& point, int32_t count)
{
    FromEngine(g_makers.fire, point, count, 1.0f, 0);
}

// The boost's trail: short-lived fire.
bool LayBoostFire(const dcVector3& position, const dcVector3& velocity)
{
    dcParticle* p = Take(g_makers.fire);
    if (!p)
        return false;
    p->position = position;
    p->shaderIndex = 0;
    p->velocity = velocity;
    // A recycled particle may already have quads, so one is added only when there are none; the
    // first is then overwritten as a unit square centred on the particle.
    if (p->quads.empty())
        p->quads.resize(1);
    p->quads[0].offsetX = p->quads[0].offsetY = -0.5f;
    p->quads[0].sizeX = p->quads[0].sizeY = 1.0f;
    if (auto* fire = dynamic_cast<dcFireParticle*>(p))
        fire->fadeRate = 20.0f;
    p->colour[0] = p->colour[1] = p->colour[2] = p->colour[3] = 1.0f;
    return true;
}

void DrawHalos(dcCar& car, const dcRenderParams& params)
{
    if (!car.haloEmitter)
        return;
    // While the emitter is gathering, the halos are only added to its collection; otherwise they
    // are rendered and drawn at once. The emitter needs no null test because this hook is
    // installed only when it exists.
    if (g_makers.lights->Gathering()) {
        g_makers.lights->Gather(*car.haloEmitter);
        return;
    }
    g_makers.lights->RenderEmitter(params.camera, *car.haloEmitter);
    g_makers.lights->DrawBatches(params);
}

} // namespace

// Can be called again to exchange the emitters; a null one also removes the hooks that depend on
// it.
void dcInstallCarParticles(const dcCarParticleMakers& makers)
{
    g_makers = makers;
    dcCarServices& services = dcGetCarServices();
    const bool smoke = makers.smoke != nullptr;
    services.damagePuff = smoke ? DamagePuff : nullptr;
    services.hitSmoke = smoke ? HitSmoke : nullptr;
    services.engineSmoke = smoke ? EngineSmoke : nullptr;
    services.engineFire = makers.fire ? EngineFire : nullptr;
    services.contactSparks = makers.sparks ? ContactSparks : nullptr;
    services.drawHalos = makers.lights ? DrawHalos : nullptr;
    dcCarBoost::SetFireLayer(makers.fire ? LayBoostFire : nullptr);
}
