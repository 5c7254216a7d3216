#include "game/effects/dcTrafficEffects.h"

#include "game/population/dcTrafficCar.h"
#include "game/weapons/dcExplosion.h"
#include "game/world/dcWorldMessages.h"

namespace {

dcCarParticleMakers g_makers;

// A maker that grows rather than recycles: a burning car asks for a
// hundred particles a second.
dcParticle* Fire()
{
    return g_makers.fire ? g_makers.fire->Spawn(dcParticleEmitter::kMakeNew) : nullptr;
}

dcParticle* Smoke()
{
    return g_makers.smoke ? g_makers.smoke->Spawn(dcParticleEmitter::kMakeNew) : nullptr;
}

void DrawHalos(dcParticleEmitter& emitter, const dcRenderParams& params)
{
    if (g_makers.lights->Gathering()) {
        g_makers.lights->Gather(emitter);
        return;
    }
    g_makers.lights->RenderEmitter(params.camera, emitter);
    g_makers.lights->DrawBatches(params);
}

// The weapons' explosion at the wreck, as a wrecked player car's.
void Explode(dcPhysicsGeom* chassis, const dcVector3& position)
{
    dcExplosion::Spawn(chassis, position, 5.0f, 200.0f, 50000.0f, true, dcString());
}

} // namespace

void dcInstallTrafficEffects(const dcCarParticleMakers& makers)
{
    g_makers = makers;
    dcTrafficServices& services = dcGetTrafficServices();
    services.fireParticle = makers.fire ? Fire : nullptr;
    services.smokeParticle = makers.smoke ? Smoke : nullptr;
    services.drawHalos = makers.lights ? DrawHalos : nullptr;
    const bool any = makers.fire || makers.smoke || makers.lights || makers.sparks;
    services.explode = any ? Explode : nullptr;
}
